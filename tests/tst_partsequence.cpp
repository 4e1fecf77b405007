// The part sequence of a test plan: scripts of scans, captures, redos and aborts, and
// what each step must give (point results and part verdicts); the values a point's
// row records after the lead zero and the temperature correction.

#include "device/protocol.h"
#include "device/storedrecord.h"
#include "results/resultsformat.h"
#include "plan/partsequence.h"
#include "plan/planrows.h"
#include "sim/probescenario.h"

#include <QTranslator>
#include <QtTest>

#include <cmath>

using plans::PartSequence;

namespace {

// J1 11.9m..12.4m; J2 12.1m ± 2 % (11.858m..12.342m) after a lead zero of 15 μΩ;
// J3 24.5m..25.5m.
const char ThreePoints[] = R"({"name": "three", "id_pattern": "^P[0-9]$", %1 "points": [
    {"name": "J1", "low": "11.9m", "high": "12.4m"},
    {"name": "J2", "nominal": "12.1m", "percent": 2, "zero": "15u"},
    {"name": "J3", "low": "24.5m", "high": "25.5m"}]})";

plans::TestPlan threePoints(const QString &sections = QString())
{
    const plans::LoadedPlan loaded = plans::readPlan(QString::fromLatin1(ThreePoints).arg(sections).toUtf8(),
                                                     QStringLiteral("three.json"));
    if (!loaded.ok())
        qFatal("%s", qPrintable(loaded.error.message()));
    return loaded.plan;
}

// A capture of five readings whose mean is `milliohms`, shown with three decimals
// (resolution 1 μΩ); unstable when the timeout came first. NaN: no reading at all.
inspection::Capture capture(double milliohms, bool stable)
{
    inspection::Capture c;
    c.stable = stable;
    if (!std::isnan(milliohms)) {
        c.figures.samples = 5;
        c.figures.mean = milliohms / 1000.0;
        c.figures.resolution = -6;
        c.figures.spread = 0;
    }
    return c;
}

QString startErrorText(PartSequence::StartError error)
{
    switch (error) {
    case PartSequence::StartError::None:
        return QStringLiteral("started");
    case PartSequence::StartError::EmptyId:
        return QStringLiteral("refused: no id");
    case PartSequence::StartError::TemperatureNeeded:
        return QStringLiteral("refused: no temperature");
    case PartSequence::StartError::TemperatureOutOfRange:
        return QStringLiteral("refused: temperature out of range");
    }
    return QString();
}

QString partLine(const plans::PartResult &p)
{
    return QStringLiteral("%1 %2 %3/%4 captures %5 redos %6%7 failed [%8]")
            .arg(p.dut, plans::partVerdictText(p.verdict))
            .arg(p.passed)
            .arg(p.points)
            .arg(p.captures)
            .arg(p.redos)
            .arg(p.endedEarly ? QStringLiteral(" early") : QString())
            .arg(p.failedPoints.join(QLatin1Char(',')));
}

// Runs a script on the sequence and lists what every step gave. The script's steps,
// separated by blanks:
//   S:ID  scan (start; S:- scans blanks)    C:12.000  a stable capture, in mΩ
//   U:12.2  a capture that timed out (U: without a value: no reading at all)
//   R  redo                     A  abort
// The lines: "start" results, "P1 J2#2 PASS" per capture, the part line when a part
// ends, "no part" for a capture or abort without an open part, "no redo".
QStringList run(PartSequence &sequence, const QString &script, double temperature = trend::NoValue)
{
    QStringList lines;
    const auto part = [&](const std::optional<plans::PartResult> &p) {
        if (p)
            lines << partLine(*p);
    };
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString arg = step.mid(2);
        if (step.startsWith(QLatin1String("S:"))) {
            const PartSequence::Started started = sequence.start(arg == QLatin1String("-") ? QStringLiteral("  ") : arg,
                                                                 temperature);
            part(started.ended);
            if (started.error != PartSequence::StartError::None)
                lines << startErrorText(started.error);
        } else if (step.startsWith(QLatin1String("C:")) || step.startsWith(QLatin1String("U:"))) {
            const double value = arg.isEmpty() ? trend::NoValue : arg.toDouble();
            const auto result = sequence.capture(capture(value, step.startsWith(QLatin1Char('C'))));
            if (!result) {
                lines << QStringLiteral("no part");
                continue;
            }
            lines << QStringLiteral("%1 %2#%3 %4")
                             .arg(result->point.dut, result->point.point)
                             .arg(result->point.attempt)
                             .arg(inspection::verdictText(result->point.verdict));
            part(result->part);
        } else if (step == QLatin1String("R")) {
            if (!sequence.redo())
                lines << QStringLiteral("no redo");
        } else if (step == QLatin1String("A")) {
            const auto ended = sequence.abort();
            if (!ended)
                lines << QStringLiteral("no part");
            part(ended);
        } else {
            qFatal("bad step %s", qPrintable(step));
        }
    }
    return lines;
}

bool close(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::fabs(actual - expected) <= 1e-9 * std::fabs(expected) + 1e-15;
}

} // namespace

class TestPartSequence : public QObject
{
    Q_OBJECT

private slots:
    void scripts_data();
    void scripts();
    void stateBetweenSteps();
    void rowValues_data();
    void rowValues();
    void temperatureToStart();
    void conditionalPointsAndTheirPart_data();
    void conditionalPointsAndTheirPart();
    void simulatedPartsUnderTheExamplePlan_data();
    void simulatedPartsUnderTheExamplePlan();
    void phaseBalance_data();
    void phaseBalance();
};

void TestPartSequence::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all pass") << "S:P1 C:12.000 C:12.115 C:25.000"
                              << QStringList{"P1 J1#1 PASS", "P1 J2#1 PASS", "P1 J3#1 PASS",
                                             "P1 PASS 3/3 captures 3 redos 0 failed []"};
    QTest::newRow("one fails: FAIL, the others still taken")
            << "S:P1 C:12.000 C:12.115 C:25.600"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 PASS", "P1 J3#1 FAIL-HI", "P1 FAIL 2/3 captures 3 redos 0 failed [J3]"};
    // J2's limits apply after its lead zero of 15 μΩ: 12.357m is 12.342m, the high edge;
    // 11.872m is 11.857m, below the low one.
    QTest::newRow("a point's zero, on and past its edges")
            << "S:P1 C:12.000 C:12.357 C:25.000 S:P2 C:12.000 C:11.872 C:25.000 S:P3 C:12.000 C:12.358 C:24.500"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 PASS", "P1 J3#1 PASS", "P1 PASS 3/3 captures 3 redos 0 failed []",
                           "P2 J1#1 PASS", "P2 J2#1 FAIL-LO", "P2 J3#1 PASS", "P2 FAIL 2/3 captures 3 redos 0 failed [J2]",
                           "P3 J1#1 PASS", "P3 J2#1 FAIL-HI", "P3 J3#1 PASS", "P3 FAIL 2/3 captures 3 redos 0 failed [J2]"};
    QTest::newRow("a redo: the newer capture counts")
            << "S:P1 C:12.000 C:11.000 R C:12.100 C:25.000"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 FAIL-LO", "P1 J2#2 PASS", "P1 J3#1 PASS",
                           "P1 PASS 3/3 captures 4 redos 1 failed []"};
    QTest::newRow("a redo that fails again")
            << "S:P1 C:12.000 C:12.000 R C:12.500 C:25.000"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 PASS", "P1 J2#2 FAIL-HI", "P1 J3#1 PASS",
                           "P1 FAIL 2/3 captures 4 redos 1 failed [J2]"};
    QTest::newRow("redo: before any capture, twice, after the part")
            << "S:P1 R C:12.000 R R C:12.000 C:12.100 C:25.000 R"
            << QStringList{"no redo", "P1 J1#1 PASS", "no redo", "P1 J1#2 PASS", "P1 J2#1 PASS", "P1 J3#1 PASS",
                           "P1 PASS 3/3 captures 4 redos 1 failed []", "no redo"};
    QTest::newRow("abort: INCOMPLETE, then nothing open")
            << "S:P1 C:12.000 A A C:12.000"
            << QStringList{"P1 J1#1 PASS", "P1 INCOMPLETE 1/3 captures 1 redos 0 early failed []", "no part", "no part"};
    QTest::newRow("abort after a failed point: still INCOMPLETE")
            << "S:P1 C:13.000 A"
            << QStringList{"P1 J1#1 FAIL-HI", "P1 INCOMPLETE 0/3 captures 1 redos 0 early failed [J1]"};
    QTest::newRow("a new scan mid-part ends it and starts the new one")
            << "S:P1 C:12.000 C:12.100 S:P2 C:12.000 C:12.100 C:25.000"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 PASS", "P1 INCOMPLETE 2/3 captures 2 redos 0 early failed []",
                           "P2 J1#1 PASS", "P2 J2#1 PASS", "P2 J3#1 PASS", "P2 PASS 3/3 captures 3 redos 0 failed []"};
    // A point not measured ends the part at once: the points after it are not touched.
    QTest::newRow("a point timed out: INCOMPLETE at once")
            << "S:P1 C:12.000 U:12.2 C:25.000"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 UNSTABLE", "P1 INCOMPLETE 1/3 captures 2 redos 0 early failed [J2]",
                           "no part"};
    QTest::newRow("timed out without contact: no redo, the part has ended")
            << "S:P1 C:12.000 U: R C:12.100"
            << QStringList{"P1 J1#1 PASS", "P1 J2#1 UNSTABLE", "P1 INCOMPLETE 1/3 captures 2 redos 0 early failed [J2]",
                           "no redo", "no part"};
    QTest::newRow("a timeout on the first point, a failure after a redo")
            << "S:P1 C:13.000 R U:11.0"
            << QStringList{"P1 J1#1 FAIL-HI", "P1 J1#2 UNSTABLE", "P1 INCOMPLETE 0/3 captures 2 redos 1 early failed [J1]"};
    QTest::newRow("an empty scan leaves the open part as it was")
            << "S:P1 C:12.000 S:- C:12.100 C:25.000"
            << QStringList{"P1 J1#1 PASS", "refused: no id", "P1 J2#1 PASS", "P1 J3#1 PASS", "P1 PASS 3/3 captures 3 redos 0 failed []"};
    QTest::newRow("captures without a part") << "C:12.000 S:P1 C:12.000"
                                             << QStringList{"no part", "P1 J1#1 PASS"};
}

void TestPartSequence::scripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    PartSequence sequence(threePoints());
    QCOMPARE(run(sequence, script), expected);
}

void TestPartSequence::stateBetweenSteps()
{
    PartSequence sequence(threePoints());
    QCOMPARE(sequence.currentIndex(), -1);
    QVERIFY(!sequence.isOpen());

    QCOMPARE(run(sequence, QStringLiteral("S:P1 C:12.000 C:11.000")).size(), 2);
    QCOMPARE(sequence.currentIndex(), 2);
    QVERIFY(sequence.result(1).has_value());
    QVERIFY(!sequence.result(2).has_value());

    // While J2 is captured again it is the current point; its earlier result stays until
    // the new one comes.
    QVERIFY(sequence.redo());
    QCOMPARE(sequence.currentIndex(), 1);
    QVERIFY(sequence.redoing());
    QCOMPARE(sequence.result(1)->verdict, inspection::Verdict::FailLow);
    run(sequence, QStringLiteral("C:12.100"));
    QVERIFY(!sequence.redoing());
    QCOMPARE(sequence.currentIndex(), 2);
    QCOMPARE(sequence.result(1)->verdict, inspection::Verdict::Pass);
    QCOMPARE(sequence.result(1)->attempt, 2);

    // A new part forgets the last one's points.
    run(sequence, QStringLiteral("C:25.000 S:P2"));
    QCOMPARE(sequence.dut(), QStringLiteral("P2"));
    QCOMPARE(sequence.currentIndex(), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!sequence.result(i).has_value());
}

void TestPartSequence::rowValues_data()
{
    QTest::addColumn<QString>("sections");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<int>("point");       // the point captured (J1 is 0)
    QTest::addColumn<double>("captured"); // mΩ; NaN: no reading
    QTest::addColumn<bool>("stable");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<double>("ohms");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("columns"); // zero, temperature, alpha, reference

    const double nan = trend::NoValue;
    QTest::newRow("no correction") << "" << nan << 0 << 12.3456 << true << "12.346mΩ" << 0.012346 << "PASS"
                                   << "0 - - -";
    QTest::newRow("lead zero") << "" << nan << 1 << 12.115 << true << "12.115mΩ" << 0.0121 << "PASS"
                               << "0.000015 - - -";
    // (12.400m - 0) / (1 + 0.00393 (30 - 20)) = 11.93111m: passes at 30 °C what would fail
    // at 20 °C, and the other way round below.
    QTest::newRow("copper at 30 °C") << R"("temperature": {"material": "copper"},)" << 30.0 << 0 << 12.4 << true
                                     << "12.400mΩ" << 0.0124 / 1.0393 << "PASS" << "0 30 0.00393 20";
    QTest::newRow("copper at 30 °C, high")
            << R"("temperature": {"material": "copper"},)" << 30.0 << 0 << 12.95 << true << "12.950mΩ"
            << 0.01295 / 1.0393 << "FAIL-HI" << "0 30 0.00393 20";
    QTest::newRow("copper at 10 °C, zero then temperature")
            << R"("temperature": {"material": "copper"},)" << 10.0 << 1 << 11.5 << true << "11.500mΩ"
            << (0.0115 - 0.000015) / (1 - 0.0393) << "PASS" << "0.000015 10 0.00393 20";
    // α₂₀ 0.004 gives k = 1/0.004 - 20 = 230: 24.500m (230 + 25) / (230 + 20) = 24.990m
    // (the linear form with α₂₀ at 25 °C gave 24.500m / 0.98 = 25.000m).
    QTest::newRow("alpha and reference 25 °C")
            << R"("temperature": {"alpha": 0.004, "reference_c": 25},)" << 20.0 << 2 << 24.5 << true << "24.500mΩ"
            << 0.02499 << "PASS" << "0 20 0.004 25";
    QTest::newRow("timed out: the last window, not judged")
            << "" << nan << 0 << 12.0 << false << "12.000mΩ" << 0.012 << "UNSTABLE" << "0 - - -";
    QTest::newRow("timed out without a reading") << "" << nan << 0 << nan << false << "" << nan << "UNSTABLE"
                                                 << "0 - - -";
}

void TestPartSequence::rowValues()
{
    QFETCH(QString, sections);
    QFETCH(double, temperature);
    QFETCH(int, point);
    QFETCH(double, captured);
    QFETCH(bool, stable);
    QFETCH(QString, reading);
    QFETCH(double, ohms);
    QFETCH(QString, verdict);
    QFETCH(QString, columns);

    PartSequence sequence(threePoints(sections));
    QCOMPARE(sequence.start(QStringLiteral("P1"), temperature).error, PartSequence::StartError::None);
    const double passing[] = {12.0, 12.115, 25.0};
    for (int i = 0; i < point; ++i)
        QVERIFY(sequence.capture(capture(passing[i], true)));
    const auto step = sequence.capture(capture(captured, stable));
    QVERIFY(step);
    const plans::PointResult &r = step->point;
    QCOMPARE(r.index, point);
    QCOMPARE(r.point, sequence.plan().points[std::size_t(point)].name);
    QCOMPARE(r.reading, reading);
    QVERIFY2(close(r.ohms, ohms), qPrintable(QString::number(r.ohms, 'g', 17)));
    QCOMPARE(inspection::verdictText(r.verdict), verdict);
    QVERIFY(r.limits.enabled);
    QCOMPARE(r.limits.low, sequence.plan().points[std::size_t(point)].limits.low);
    QCOMPARE(r.limits.high, sequence.plan().points[std::size_t(point)].limits.high);
    const auto column = [](double v) { return std::isnan(v) ? QStringLiteral("-") : QString::number(v); };
    QCOMPARE(QStringList({results::plainNumberText(r.zeroOhms), column(r.temperatureC), column(r.alpha),
                          column(r.referenceC)})
                     .join(QLatin1Char(' ')),
             columns);
    QCOMPARE(r.temperatureCorrected, columns.endsWith(QLatin1String("-")) == false);
}

void TestPartSequence::conditionalPointsAndTheirPart_data()
{
    QTest::addColumn<QVector<double>>("captured"); // mΩ, J1 J2 J3
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("passed");

    // Accuracy 0.1 % + 3 at 1 μΩ: U = 2 (0.1 % R + 3 μΩ) / √3. J1 12.390: U = 2 · 15.39 / √3
    // = 17.77 μΩ, 12.390 + 0.0178 crosses 12.4: CONDITIONAL-PASS, and the part passes
    // (its value is inside). J2 12.115 less the zero 12.100, U 17.45 μΩ, and J3 25.000,
    // U 32.33 μΩ, lie wholly inside.
    QTest::newRow("a conditional pass: PASS") << QVector<double>{12.390, 12.115, 25.0}
                                              << QStringList{"CONDITIONAL-PASS", "PASS", "PASS"} << "PASS" << 3;
    // J1 12.410 - 0.0178 = 12.392 reaches back under 12.4: CONDITIONAL-FAIL-HI, not a pass.
    QTest::newRow("a conditional fail: FAIL") << QVector<double>{12.410, 12.115, 25.0}
                                              << QStringList{"CONDITIONAL-FAIL-HI", "PASS", "PASS"} << "FAIL" << 2;
    // J3 24.480 + 0.0323 = 24.512 reaches 24.5.
    QTest::newRow("conditional fail low on the last point")
            << QVector<double>{12.200, 12.115, 24.480} << QStringList{"PASS", "PASS", "CONDITIONAL-FAIL-LO"} << "FAIL"
            << 2;
}

void TestPartSequence::conditionalPointsAndTheirPart()
{
    QFETCH(QVector<double>, captured);
    QFETCH(QStringList, verdicts);
    QFETCH(QString, part);
    QFETCH(int, passed);
    PartSequence sequence(
            threePoints(QStringLiteral(R"("accuracy": {"percent": 0.1, "counts": 3}, "decision_rule": "non-binary",)")));
    QCOMPARE(sequence.start(QStringLiteral("P1")).error, PartSequence::StartError::None);
    QStringList words;
    std::optional<plans::PartResult> ended;
    for (int i = 0; i < 3; ++i) {
        const auto step = sequence.capture(capture(captured[i], true));
        QVERIFY(step);
        words << inspection::verdictText(step->point.verdict);
        QCOMPARE(step->point.decisionRule, judgement::DecisionRule::NonBinary);
        if (i == 0) {
            // U of J1's value: 2 (0.001 · R + 3 μΩ) / √3.
            const double u = 2 * (0.001 * captured[0] / 1000 + 3e-6) / std::sqrt(3.0);
            QVERIFY2(std::fabs(step->point.uOhms - u) < 1e-15, qPrintable(QString::number(step->point.uOhms)));
            const results::Row row = plans::pointRow(sequence.plan(), step->point, {QStringLiteral("op"), QStringLiteral("sim")});
            QCOMPARE(row.uOhms, step->point.uOhms);
            QCOMPARE(row.decisionRule, judgement::DecisionRule::NonBinary);
        }
        ended = step->part;
    }
    QCOMPARE(words, verdicts);
    QVERIFY(ended);
    QCOMPARE(plans::partVerdictText(ended->verdict), part);
    QCOMPARE(ended->passed, passed);
}

void TestPartSequence::temperatureToStart()
{
    // A plan that corrects for temperature needs one, within what the correction takes.
    PartSequence sequence(threePoints(QStringLiteral(R"("temperature": {"alpha": -0.01},)")));
    QCOMPARE(sequence.start(QStringLiteral("P1")).error, PartSequence::StartError::TemperatureNeeded);
    QCOMPARE(sequence.start(QStringLiteral("P1"), 301).error, PartSequence::StartError::TemperatureOutOfRange);
    // 1 - 0.01 (120 - 20) = 0: a division by zero.
    QCOMPARE(sequence.start(QStringLiteral("P1"), 120).error, PartSequence::StartError::TemperatureOutOfRange);
    QVERIFY(!sequence.isOpen());
    QCOMPARE(sequence.start(QStringLiteral("P1"), 119).error, PartSequence::StartError::None);
    QVERIFY(sequence.isOpen());
    // A plan without temperature takes none and records none.
    PartSequence plain(threePoints());
    QCOMPARE(plain.start(QStringLiteral("P1"), 500).error, PartSequence::StartError::None);
    const auto step = plain.capture(capture(12.0, true));
    QVERIFY(step);
    QVERIFY(!step->point.temperatureCorrected);
    QVERIFY(std::isnan(step->point.temperatureC));
}

void TestPartSequence::simulatedPartsUnderTheExamplePlan_data()
{
    QTest::addColumn<int>("intervalMs"); // between readings
    QTest::addColumn<QString>("unstable"); // the third part's J2, as its last window shows it

    // J2 of the third part drifts 8 μΩ a reading from 12.100 mΩ after five settling
    // readings, and times out 10 s after its first contact reading, the settling one:
    // - at 500 ms on the 20th reading after it, drift readings 11 to 15 in the window:
    //   12.188m to 12.220m, mean 12.204m;
    // - at 100 ms on the 100th, drift readings 91 to 95: 12.828m to 12.860m, mean 12.844m.
    //   The simulated operator still holds J2 then, and J3's value is never J2's.
    QTest::newRow("a reading every 500 ms") << 500 << QStringLiteral("12.204mΩ");
    QTest::newRow("every 100 ms, the fastest") << 100 << QStringLiteral("12.844mΩ");
}

void TestPartSequence::simulatedPartsUnderTheExamplePlan()
{
    QFETCH(int, intervalMs);
    QFETCH(QString, unstable);
    // The simulated operator of the multi-point mode, one reading every `intervalMs`,
    // through the capture rule and the example plan installed with the program: each
    // part is started as the last one ends, as a scan between parts would.
    QFile file(QStringLiteral(":/plans/example.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const plans::LoadedPlan loaded = plans::readPlan(file.readAll(), file.fileName());
    QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
    PartSequence sequence(loaded.plan);
    inspection::CaptureRule rule(loaded.plan.capture.over(inspection::CaptureSettings()));
    QStringList lines;
    int part = 1;
    int untouched = 0;
    QCOMPARE(sequence.start(QStringLiteral("EX-0001")).error, PartSequence::StartError::None);
    for (std::uint64_t i = 0; i < sim::PlanProbeCycle::length(); ++i) {
        const sim::ReadingCode code = sim::PlanProbeCycle::reading(i);
        const auto shown = protocol::liveShownValue(protocol::decodeReading(code.data()));
        const auto captured = rule.add(inspection::Reading::fromShown(qint64(i) * intervalMs, shown));
        if (!captured)
            continue;
        if (untouched > 0) { // the touches of a part that ended early, before the next part's
            --untouched;
            continue;
        }
        const auto step = sequence.capture(*captured);
        QVERIFY(step);
        lines << step->point.point + QLatin1Char(' ') + step->point.reading + QLatin1Char(' ')
                        + inspection::verdictText(step->point.verdict);
        if (step->part) {
            lines << partLine(*step->part);
            if (step->part->endedEarly)
                untouched = step->part->points - step->point.index - 1;
            QCOMPARE(sequence.start(QStringLiteral("EX-%1").arg(++part, 4, 10, QLatin1Char('0'))).error,
                     PartSequence::StartError::None);
        }
    }
    // The first stable window of a settling touch lies 0.0625 % and less above the value,
    // whatever the interval.
    const QStringList expected{
            "J1 12.153mΩ PASS", "J2 12.103mΩ PASS", "J3 25.005mΩ PASS", "J4 8.217mΩ PASS",
            "EX-0001 PASS 4/4 captures 4 redos 0 failed []",
            "J1 12.153mΩ PASS", "J2 12.103mΩ PASS", "J3 25.905mΩ FAIL-HI", "J4 8.217mΩ PASS",
            "EX-0002 FAIL 3/4 captures 4 redos 0 failed [J3]",
            "J1 12.153mΩ PASS", "J2 " + unstable + " UNSTABLE", "EX-0003 INCOMPLETE 1/4 captures 2 redos 0 early failed [J2]",
            "J1 11.703mΩ FAIL-LO", "J2 12.103mΩ PASS", "J3 25.005mΩ PASS", "J4 8.217mΩ PASS",
            "EX-0004 FAIL 3/4 captures 4 redos 0 failed [J1]"};
    QCOMPARE(lines, expected);
}

void TestPartSequence::phaseBalance_data()
{
    QTest::addColumn<QString>("zero"); // the lead zero of U1-U2
    QTest::addColumn<double>("maxPercent");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("reason"); // empty: the group passed or was not judged
    QTest::addColumn<QString>("row");    // the part row's verdict in the results file
    QTest::addColumn<double>("imbalance"); // the part row's imbalance_percent; NaN: none recorded

    // Every point within 11m..13m; the group judged by (max − min) / mean · 100.
    QTest::newRow("1.65 % within 2 %") << "0" << 2.0 << "S:M1 C:12.000 C:12.100 C:12.200" // 0.2 / 12.1
                                       << "M1 PASS 3/3 captures 3 redos 0 failed []" << "" << "PASS" << 1.652892;
    QTest::newRow("exactly 2 % passes") << "0" << 2.0 << "S:M1 C:11.979 C:12.100 C:12.221" // 0.242 / 12.1
                                        << "M1 PASS 3/3 captures 3 redos 0 failed []" << "" << "PASS" << 2.0;
    QTest::newRow("2.008 % above 2 %: FAIL with every point PASS")
            << "0" << 2.0 << "S:M1 C:11.979 C:12.100 C:12.222" // 0.243 / 12.100333 = 2.00821 %
            << "M1 FAIL 3/3 captures 3 redos 0 failed []"
            << "U1-U2, V1-V2, W1-W2: imbalance 2.01 %, above the 2 % allowed" << "FAIL" << 2.008209;
    // After the lead zero: U1-U2 12.100 − 0.100 = 12.000, so 0.03 / 12.01 = 0.25 % (the raw
    // readings would be 0.83 %).
    QTest::newRow("judged after the lead zero") << "0.1m" << 0.5 << "S:M1 C:12.100 C:12.000 C:12.030"
                                                << "M1 PASS 3/3 captures 3 redos 0 failed []" << "" << "PASS"
                                                << 0.249791;
    // W1-W2 timed out: the group is not judged, the part is INCOMPLETE for the point.
    QTest::newRow("a phase not measured: not judged")
            << "0" << 2.0 << "S:M1 C:11.000 C:12.100 U:12.900" << "M1 INCOMPLETE 2/3 captures 3 redos 0 early failed [W1-W2]"
            << "" << "INCOMPLETE" << qQNaN();
    // A failed point and a failed balance: FAIL, both said.
    QTest::newRow("a point low and the balance") << "0" << 2.0 << "S:M1 C:10.900 C:12.100 C:12.200"
                                                 << "M1 FAIL 2/3 captures 3 redos 0 failed [U1-U2]" // 1.3 / 11.7333
                                                 << "U1-U2, V1-V2, W1-W2: imbalance 11.08 %, above the 2 % allowed" << "FAIL"
                                                 << 11.079545;
}

void TestPartSequence::phaseBalance()
{
    QFETCH(QString, zero);
    QFETCH(double, maxPercent);
    QFETCH(QString, script);
    QFETCH(QString, part);
    QFETCH(QString, reason);
    QFETCH(QString, row);
    QFETCH(double, imbalance);
    // The reasons in English, as the logger and the window at their start show them.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/lang_en.qm")));
    QCoreApplication::installTranslator(&english);
    const QString json = QStringLiteral(R"({"name": "motor", "id_pattern": "^M[0-9]$", "points": [
        {"name": "U1-U2", "low": "11m", "high": "13m", "zero": "%1"},
        {"name": "V1-V2", "low": "11m", "high": "13m"}, {"name": "W1-W2", "low": "11m", "high": "13m"}],
        "balance": [{"points": ["U1-U2", "V1-V2", "W1-W2"], "max_percent": %2}]})")
                                 .arg(zero)
                                 .arg(maxPercent);
    const plans::LoadedPlan loaded = plans::readPlan(json.toUtf8(), QStringLiteral("motor.json"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
    PartSequence sequence(loaded.plan);
    std::optional<plans::PartResult> ended;
    for (const QString &step : script.split(QLatin1Char(' '))) {
        if (step.startsWith(QLatin1String("S:"))) {
            sequence.start(step.mid(2));
        } else {
            const auto taken = sequence.capture(capture(step.mid(2).toDouble(), step.startsWith(QLatin1Char('C'))));
            QVERIFY(taken);
            if (taken->part)
                ended = taken->part;
        }
    }
    if (!ended)
        ended = sequence.abort();
    QCOMPARE(partLine(*ended), part);
    QCOMPARE(ended->balances.size(), std::size_t(1));
    QCOMPARE(ended->balanceReasons().join(QLatin1Char('\n')), reason);
    QCOMPARE(ended->balanceFailed(), !reason.isEmpty());

    // The rows the part leaves make a results file its reader takes, the group's imbalance,
    // limit and points on the part row: a part failed on its balance alone is FAIL there.
    QVector<results::Row> rows;
    for (int i = 0; i < int(loaded.plan.points.size()); ++i)
        if (sequence.result(i))
            rows << plans::pointRow(loaded.plan, *sequence.result(i), {QStringLiteral("Ann"), QStringLiteral("bench")});
    rows << plans::partRow(loaded.plan, *ended, {QStringLiteral("Ann"), QStringLiteral("bench")});
    QByteArray file = results::header() + '\n';
    QByteArray chain = results::firstChain();
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].number = i + 1;
        rows[i].time = QStringLiteral("2026-11-05T14:00:0%1.000+01:00").arg(i);
        const QByteArray line = results::rowLine(rows[i], chain);
        file += line;
        chain = line.mid(line.lastIndexOf(',') + 1).trimmed();
    }
    results::File read;
    results::Problem problem;
    QVERIFY2(results::parse(file, read, problem, [](const char *s) { return QString::fromUtf8(s); }),
             qPrintable(problem.message));
    QCOMPARE(QString::fromLatin1(results::verdictWord(read.rows.last().verdict)), row);
    const results::Row &partRow = read.rows.last();
    if (qIsNaN(imbalance)) {
        QVERIFY(qIsNaN(partRow.imbalancePercent));
        QVERIFY(partRow.balancePoints.isEmpty());
    } else {
        QVERIFY2(std::fabs(partRow.imbalancePercent - imbalance) < 1e-5, qPrintable(QString::number(partRow.imbalancePercent)));
        QCOMPARE(partRow.maxImbalancePercent, maxPercent);
        QCOMPARE(partRow.balancePoints, (QStringList{"U1-U2", "V1-V2", "W1-W2"}));
    }
    QCoreApplication::removeTranslator(&english);
}

QTEST_GUILESS_MAIN(TestPartSequence)
#include "tst_partsequence.moc"
