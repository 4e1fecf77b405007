// The control chart of a test point: the run rules at the shortest sequence that makes each
// signal and at a near miss that does not, the limits from a baseline (frozen once it is
// complete) and from an earlier study, and which results rows enter a point's series.
//
// The rule rows use fixed limits from an earlier study, centre 10 and sigma 1, so the lines
// are whole numbers: 1 sigma at 9 and 11, 2 sigma at 8 and 12, UCL/LCL at 13 and 7, and the
// moving-range UCL at 3.267 * 1.128 * 1 = 3.685176.

#include "results/resultsformat.h"
#include "spc/alarmmonitor.h"
#include "spc/controlchart.h"
#include "spc/resultseries.h"

#include <QtTest>

#include <cmath>

namespace {

QVector<spc::Result> numbered(const QVector<double> &values)
{
    QVector<spc::Result> results;
    for (int i = 0; i < values.size(); ++i)
        results << spc::Result{i + 1, QStringLiteral("P%1").arg(i + 1), values[i]};
    return results;
}

QVector<double> repeated(const QVector<double> &pattern, int times)
{
    QVector<double> values;
    for (int i = 0; i < times; ++i)
        values << pattern;
    return values;
}

// "WE2:1,2": the rule and the rows that make the signal.
QStringList signalTexts(const spc::Chart &chart)
{
    QStringList texts;
    for (const spc::Signal &signal : chart.signalList) {
        QStringList numbers;
        for (qint64 n : signal.numbers)
            numbers << QString::number(n);
        texts << QString::fromLatin1(spc::ruleCode(signal.rule)) + QLatin1Char(':') + numbers.join(QLatin1Char(','));
    }
    return texts;
}

spc::Settings fixedTenAndOne(spc::RuleSet rules)
{
    spc::Settings settings;
    settings.baseline.centre = 10;
    settings.baseline.sigma = 1;
    settings.rules = rules;
    return settings;
}

results::Row pointRow(qint64 number, const QString &plan, const QString &point, const QString &reading, double ohms,
                      results::Verdict verdict)
{
    results::Row row;
    row.number = number;
    row.kind = results::Kind::Point;
    row.plan = plan;
    row.point = point;
    row.dut = QStringLiteral("A7-%1").arg(number, 6, 10, QLatin1Char('0'));
    row.reading = reading;
    row.ohms = ohms;
    row.verdict = verdict;
    return row;
}

} // namespace

Q_DECLARE_METATYPE(spc::RuleSet)

class TestSpc : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void baselineLimitsAreFrozen();
    void baselineNeedsItsResults_data();
    void baselineNeedsItsResults();
    void fixedLimits();
    void sigmaFromMovingRange();
    void codesAndWords();
    void seriesOfAPoint();
    void alarmsOfARun();
    void newBaselineStartsTheChartAgain();
};

void TestSpc::rules_data()
{
    QTest::addColumn<spc::RuleSet>("rules");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QStringList>("expected");
    const auto we = spc::RuleSet::WesternElectric;
    const auto nelson = spc::RuleSet::Nelson;

    // Western Electric.
    QTest::newRow("WE1: one point above UCL 13") << we << QVector<double>{13.5} << QStringList{"WE1:1"};
    QTest::newRow("WE1: one point below LCL 7") << we << QVector<double>{6.5} << QStringList{"WE1:1"};
    QTest::newRow("WE1 near miss: on UCL is inside") << we << QVector<double>{13.0} << QStringList{};
    QTest::newRow("WE2: 2 beyond 2 sigma above") << we << QVector<double>{12.5, 12.5} << QStringList{"WE2:1,2"};
    QTest::newRow("WE2: 2 of 3 with one inside between")
            << we << QVector<double>{12.5, 10, 12.5} << QStringList{"WE2:1,3"};
    QTest::newRow("WE2 near miss: the two 3 apart") << we << QVector<double>{12.5, 10.5, 10.5, 12.5} << QStringList{};
    QTest::newRow("WE2 near miss: on the 2 sigma line") << we << QVector<double>{12.0, 12.5} << QStringList{};
    // 12.5 and 7.5 are beyond 2 sigma on opposite sides: no WE2, but their moving range 5
    // is beyond 3.685176.
    QTest::newRow("WE2 near miss: opposite sides (MR signals)")
            << we << QVector<double>{12.5, 7.5} << QStringList{"MR:1,2"};
    QTest::newRow("WE3: 4 beyond 1 sigma above") << we << QVector<double>{11.5, 11.5, 11.5, 11.5}
                                                 << QStringList{"WE3:1,2,3,4"};
    QTest::newRow("WE3: 4 of 5 below") << we << QVector<double>{8.5, 9.5, 8.5, 8.5, 8.5} << QStringList{"WE3:1,3,4,5"};
    QTest::newRow("WE3 near miss: 3 of every 5")
            << we << QVector<double>{11.5, 11.5, 10.5, 10.5, 11.5, 11.5} << QStringList{};
    QTest::newRow("WE3 near miss: the first on the 1 sigma line")
            << we << QVector<double>{11.0, 11.5, 11.5, 11.5} << QStringList{};
    QTest::newRow("WE4: 8 above the centre") << we << QVector<double>(8, 10.5) << QStringList{"WE4:1,2,3,4,5,6,7,8"};
    QTest::newRow("WE4 near miss: the 8th on the centre line")
            << we << QVector<double>{10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 10.0, 10.5} << QStringList{};
    QTest::newRow("WE4 near miss: 7 above, then below")
            << we << QVector<double>{10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 9.5} << QStringList{};
    QTest::newRow("WE4: a run of 16 signals twice, not 9 times")
            << we << QVector<double>(16, 9.5) << QStringList{"WE4:1,2,3,4,5,6,7,8", "WE4:9,10,11,12,13,14,15,16"};
    QTest::newRow("MR: a step of 3.7 (8.2 to 11.9)") << we << QVector<double>{8.2, 11.9} << QStringList{"MR:1,2"};
    QTest::newRow("MR near miss: a step of 3.6") << we << QVector<double>{8.3, 11.9} << QStringList{};

    // Nelson.
    QTest::newRow("N1: one point above UCL") << nelson << QVector<double>{13.5} << QStringList{"N1:1"};
    QTest::newRow("N2: 9 below the centre") << nelson << QVector<double>(9, 9.5)
                                            << QStringList{"N2:1,2,3,4,5,6,7,8,9"};
    QTest::newRow("N2 near miss: 8 below (WE4 would signal)") << nelson << QVector<double>(8, 9.5) << QStringList{};
    QTest::newRow("N3: 6 rising") << nelson << QVector<double>{9.5, 9.7, 9.9, 10.1, 10.3, 10.5}
                                  << QStringList{"N3:1,2,3,4,5,6"};
    QTest::newRow("N3: 6 falling") << nelson << QVector<double>{10.5, 10.3, 10.1, 9.9, 9.7, 9.5}
                                   << QStringList{"N3:1,2,3,4,5,6"};
    QTest::newRow("N3 near miss: a flat step among 6")
            << nelson << QVector<double>{9.5, 9.7, 9.9, 9.9, 10.1, 10.3} << QStringList{};
    QTest::newRow("N3 near miss: 5 rising") << nelson << QVector<double>{9.5, 9.7, 9.9, 10.1, 10.3} << QStringList{};
    QTest::newRow("N4: 14 alternating") << nelson << repeated({9.5, 10.5}, 7)
                                        << QStringList{"N4:1,2,3,4,5,6,7,8,9,10,11,12,13,14"};
    QTest::newRow("N4 near miss: 13 alternating") << nelson << repeated({9.5, 10.5}, 7).mid(0, 13) << QStringList{};
    QTest::newRow("N4 near miss: one flat step among 14")
            << nelson << (repeated({9.5, 10.5}, 6) << 10.5 << 9.5) << QStringList{};
    QTest::newRow("N5: 2 of 3 beyond 2 sigma") << nelson << QVector<double>{12.5, 10, 12.5} << QStringList{"N5:1,3"};
    QTest::newRow("N5 near miss: 3 apart") << nelson << QVector<double>{12.5, 10, 10, 12.5} << QStringList{};
    QTest::newRow("N6: 4 of 5 below 9") << nelson << QVector<double>{8.5, 8.5, 9.5, 8.5, 8.5}
                                        << QStringList{"N6:1,2,4,5"};
    QTest::newRow("N6 near miss: 3 of every 5")
            << nelson << QVector<double>{8.5, 8.5, 9.5, 9.5, 8.5, 8.5} << QStringList{};
    // 15 within 1 sigma in pairs (10.5 10.5 9.5 9.5 ...): the flat steps keep N3 and N4
    // away, the pairs keep N2 away.
    QTest::newRow("N7: 15 within 1 sigma") << nelson << repeated({10.5, 10.5, 9.5, 9.5}, 4).mid(0, 15)
                                           << QStringList{"N7:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"};
    QTest::newRow("N7: on the 1 sigma line is within")
            << nelson << (repeated({10.5, 10.5, 9.5, 9.5}, 4).mid(0, 14) << 11.0)
            << QStringList{"N7:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"};
    QTest::newRow("N7 near miss: the 15th beyond 1 sigma")
            << nelson << (repeated({10.5, 10.5, 9.5, 9.5}, 4).mid(0, 14) << 11.5) << QStringList{};
    QTest::newRow("N8: 8 beyond 1 sigma on both sides") << nelson << repeated({11.5, 8.5}, 4)
                                                        << QStringList{"N8:1,2,3,4,5,6,7,8"};
    QTest::newRow("N8 near miss: the 8th within")
            << nelson << (repeated({11.5, 8.5}, 3) << 11.5 << 10.5) << QStringList{};
    QTest::newRow("N8 near miss: 8 beyond on one side (N6 signals twice)")
            << nelson << QVector<double>(8, 11.5) << QStringList{"N6:1,2,3,4", "N6:5,6,7,8"};
    QTest::newRow("MR under Nelson") << nelson << QVector<double>{8.2, 11.9} << QStringList{"MR:1,2"};
}

void TestSpc::rules()
{
    QFETCH(spc::RuleSet, rules);
    QFETCH(QVector<double>, values);
    QFETCH(QStringList, expected);
    const spc::Chart chart = spc::evaluate(numbered(values), fixedTenAndOne(rules));
    QVERIFY(chart.ready());
    QCOMPARE(signalTexts(chart), expected);
}

void TestSpc::baselineLimitsAreFrozen()
{
    // A baseline of 5: 10 12 10 12 10. Centre 54 / 5 = 10.8; moving ranges 2 2 2 2, MR-bar 2;
    // sigma 2 / 1.128 = 1.7730496; UCL 10.8 + 2.66 * 2 = 16.12, LCL 5.48; MR UCL 3.267 * 2 = 6.534.
    spc::Settings settings;
    settings.baseline.count = 5;
    QVector<double> values{10, 12, 10, 12, 10};
    values << 16.2;                      // #6 beyond UCL 16.12; its moving range 6.2 is under 6.534
    values << 11.0 << 10.0;              // #7 above the centre within 1 sigma, #8 below the centre
    values << QVector<double>(30, 16.0); // #9 on: a shifted process, the limits must not follow it
    const spc::Chart chart = spc::evaluate(numbered(values), settings);
    QVERIFY(chart.ready());
    QCOMPARE(chart.limits.baselineCount, 5);
    QCOMPARE(chart.monitoredFrom, 5);
    QVERIFY(!chart.limits.fixed);
    QVERIFY(qAbs(chart.limits.centre - 10.8) < 1e-12);
    QVERIFY(qAbs(chart.limits.movingRangeMean - 2.0) < 1e-12);
    QVERIFY(qAbs(chart.limits.sigma - 1.7730496) < 1e-7);
    QVERIFY(qAbs(chart.limits.ucl - 16.12) < 1e-12);
    QVERIFY(qAbs(chart.limits.lcl - 5.48) < 1e-12);
    QVERIFY(qAbs(chart.limits.movingRangeUcl - 6.534) < 1e-12);
    QVERIFY(qAbs(chart.limits.line(1) - 12.5730496) < 1e-7);
    QVERIFY(qAbs(chart.limits.line(-2) - 7.2539007) < 1e-7);
    // #6 beyond UCL. 16.0 is beyond 2 sigma (14.346) and 1 sigma (12.573): #9 and #10 are
    // 2 of 3 (WE2), then #11 and #12 (the rule counts again after #10), and #9-#12 are 4
    // of 5 beyond 1 sigma (#7 and #8 are not). #8 is below the centre, so the run of 8 on
    // one side is #9-#16 (WE4). #9's moving range |16.0 - 10.0| = 6.0 is under 6.534.
    const QStringList texts = signalTexts(chart);
    QCOMPARE(texts.mid(0, 4), (QStringList{"WE1:6", "WE2:9,10", "WE2:11,12", "WE3:9,10,11,12"}));
    QVERIFY(texts.contains("WE4:9,10,11,12,13,14,15,16"));
    QVERIFY(!texts.join(' ').contains("MR"));
    // None of the baseline's rows is in a signal.
    for (const spc::Signal &signal : chart.signalList)
        QVERIFY(signal.numbers.first() > 5);
}

void TestSpc::baselineNeedsItsResults_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("state");
    const QVector<double> alternating = repeated({10, 11}, 13); // 26 results
    QTest::newRow("default 25: 24 results collect") << spc::DefaultBaseline << alternating.mid(0, 24)
                                                    << int(spc::Chart::State::Collecting);
    QTest::newRow("default 25: 25 results are ready") << spc::DefaultBaseline << alternating.mid(0, 25)
                                                      << int(spc::Chart::State::Ready);
    QTest::newRow("a plan's 30: 26 collect") << 30 << alternating << int(spc::Chart::State::Collecting);
    QTest::newRow("all equal: no spread") << 5 << QVector<double>(6, 10.0) << int(spc::Chart::State::NoSpread);
    QTest::newRow("a baseline of 4 is refused") << 4 << alternating << int(spc::Chart::State::Collecting);
}

void TestSpc::baselineNeedsItsResults()
{
    QFETCH(int, count);
    QFETCH(QVector<double>, values);
    QFETCH(int, state);
    spc::Settings settings;
    settings.baseline.count = count;
    QCOMPARE(int(spc::evaluate(numbered(values), settings).state), state);
    // A result far beyond any limit after them signals only on a ready chart. With the 25
    // alternating 10 and 11: centre 10.48, MR-bar 1, UCL 13.14; 1000 is #26, beyond UCL and
    // 990 from #25 (10).
    values << 1000.0;
    const QStringList texts = signalTexts(spc::evaluate(numbered(values), settings));
    if (state == int(spc::Chart::State::Ready))
        QCOMPARE(texts, (QStringList{"WE1:26", "MR:25,26"}));
    else
        QCOMPARE(texts, QStringList{});
}

void TestSpc::fixedLimits()
{
    // centre 12.1, sigma 0.05: UCL 12.25, LCL 11.95, MR UCL 3.267 * 1.128 * 0.05 = 0.1842588.
    spc::Settings settings;
    settings.baseline.centre = 12.1;
    settings.baseline.sigma = 0.05;
    const spc::Chart chart = spc::evaluate(numbered({12.26}), settings);
    QVERIFY(chart.ready());
    QVERIFY(chart.limits.fixed);
    QCOMPARE(chart.monitoredFrom, 0);
    QVERIFY(qAbs(chart.limits.ucl - 12.25) < 1e-12);
    QVERIFY(qAbs(chart.limits.lcl - 11.95) < 1e-12);
    QVERIFY(qAbs(chart.limits.movingRangeUcl - 0.1842588) < 1e-9);
    QCOMPARE(signalTexts(chart), QStringList{"WE1:1"});
    QCOMPARE(chart.signalList.first().parts, QStringList{"P1"});

    // A sigma of zero or below, or a centre that is not a number, gives no limits.
    for (double sigma : {0.0, -0.05, std::nan("")}) {
        settings.baseline.sigma = sigma;
        QCOMPARE(int(spc::evaluate(numbered({12.26}), settings).state), int(spc::Chart::State::Collecting));
    }
    settings.baseline.sigma = 0.05;
    settings.baseline.centre = std::nan("");
    QCOMPARE(int(spc::evaluate(numbered({12.26}), settings).state), int(spc::Chart::State::Collecting));
}

void TestSpc::sigmaFromMovingRange()
{
    // 1 3 2: moving ranges 2 and 1, mean 1.5; sigma 1.5 / 1.128 = 1.3297872.
    QVERIFY(qAbs(spc::meanMovingRange({1, 3, 2}) - 1.5) < 1e-15);
    QVERIFY(qAbs(spc::sigmaFromMovingRange(1.5) - 1.3297872) < 1e-7);
    QVERIFY(std::isnan(spc::meanMovingRange({1})));
}

void TestSpc::codesAndWords()
{
    const QVector<spc::Rule> we = spc::rulesOf(spc::RuleSet::WesternElectric);
    const QVector<spc::Rule> nelson = spc::rulesOf(spc::RuleSet::Nelson);
    QStringList codes;
    for (spc::Rule rule : we + nelson)
        codes << QString::fromLatin1(spc::ruleCode(rule));
    QCOMPARE(codes, (QStringList{"WE1", "WE2", "WE3", "WE4", "MR", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8",
                                 "MR"}));
    for (spc::Rule rule : we + nelson) {
        QCOMPARE(spc::ruleFromCode(spc::ruleCode(rule)), std::optional<spc::Rule>(rule));
        QVERIFY(!spc::ruleText(rule).isEmpty());
    }
    QCOMPARE(spc::ruleNumber(spc::Rule::WE4), 4);
    QCOMPARE(spc::ruleNumber(spc::Rule::N8), 18);
    QCOMPARE(spc::ruleNumber(spc::Rule::MR), 20);
    QVERIFY(!spc::ruleFromCode("WE5"));
    QCOMPARE(spc::ruleSetFromWord("nelson"), std::optional<spc::RuleSet>(spc::RuleSet::Nelson));
    QCOMPARE(spc::ruleSetFromWord("western-electric"), std::optional<spc::RuleSet>(spc::RuleSet::WesternElectric));
    QVERIFY(!spc::ruleSetFromWord("Nelson"));
    QVERIFY(!spc::ruleSetFromWord(""));
}

void TestSpc::seriesOfAPoint()
{
    using V = results::Verdict;
    QVector<results::Row> rows;
    rows << pointRow(1, "A7", "J1", "12.000mΩ", 0.012, V::Pass);
    rows << pointRow(2, "A7", "J2", "12.100mΩ", 0.0121, V::Pass);      // another point
    rows << pointRow(3, "A7", "J1", "", std::nan(""), V::Unstable);    // no stable window
    rows << pointRow(4, "A7", "J1", "OL", std::nan(""), V::FailHigh);  // no value
    rows << pointRow(5, "", "J1", "12.300mΩ", 0.0123, V::NotJudged);   // no plan: another series
    rows << pointRow(6, "A7", "J1", "12.500mΩ", 0.0125, V::FailHigh);  // judged: enters
    results::Row part = pointRow(7, "A7", "", "", std::nan(""), V::Pass);
    part.kind = results::Kind::Part;
    rows << part;
    // Judged after the lead zero: 12.400 mΩ - 0.100 mΩ = 12.300 mΩ.
    results::Row zeroed = pointRow(8, "A7", "J1", "12.400mΩ", 0.0124, V::Pass);
    zeroed.zeroOhms = 0.0001;
    rows << zeroed;

    const QVector<spc::Result> j1 = spc::seriesOf(rows, {QStringLiteral("A7"), QStringLiteral("J1")});
    QCOMPARE(j1.size(), 3);
    QCOMPARE(j1[0].number, qint64(1));
    QCOMPARE(j1[1].number, qint64(6));
    QCOMPARE(j1[2].number, qint64(8));
    QCOMPARE(j1[1].part, QStringLiteral("A7-000006"));
    QVERIFY(qAbs(j1[2].value - 0.0123) < 1e-15);
    QCOMPARE(spc::seriesOf(rows, {QString(), QStringLiteral("J1")}).size(), 1);

    const QVector<spc::SeriesKey> keys = spc::seriesKeys(rows);
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys[0].point, QStringLiteral("J1"));
    QCOMPARE(keys[1].point, QStringLiteral("J2"));
    QVERIFY(keys[2].plan.isEmpty());
}

void TestSpc::alarmsOfARun()
{
    // J1 of plan A7 with fixed limits (centre 12 mΩ, sigma 0.01 mΩ: UCL 12.03 mΩ), J2 with
    // the defaults (no limits before 25 results).
    spc::AlarmMonitor monitor([](const spc::SeriesKey &key) {
        spc::Settings settings;
        if (key.point == QLatin1String("J1")) {
            settings.baseline.centre = 0.012;
            settings.baseline.sigma = 0.00001;
        }
        return settings;
    });
    using V = results::Verdict;
    QVERIFY(monitor.add(pointRow(1, "A7", "J1", "12.010mΩ", 0.01201, V::Pass)).isEmpty());
    QVERIFY(monitor.add(pointRow(2, "A7", "J2", "12.500mΩ", 0.0125, V::Pass)).isEmpty());
    QVERIFY(monitor.add(pointRow(3, "A7", "J1", "", std::nan(""), V::Unstable)).isEmpty());
    QCOMPARE(monitor.unacknowledged(), 0);
    QVERIFY(!monitor.lastRule());
    // 12.040 mΩ: beyond UCL 12.03; 0.030 mΩ from 12.010 is under the MR UCL 0.0368.
    const QVector<spc::Alarm> first = monitor.add(pointRow(4, "A7", "J1", "12.040mΩ", 0.01204, V::Pass));
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].key.point, QStringLiteral("J1"));
    QCOMPARE(first[0].signal.rule, spc::Rule::WE1);
    QCOMPARE(first[0].signal.numbers, QVector<qint64>{4});
    QVERIFY(qAbs(first[0].ucl - 0.01203) < 1e-12);
    // 11.960 mΩ: beyond LCL 11.97, and 0.080 mΩ from the last: WE1 and MR.
    QCOMPARE(monitor.add(pointRow(5, "A7", "J1", "11.960mΩ", 0.01196, V::Pass)).size(), 2);
    QCOMPARE(monitor.unacknowledged(), 3);
    QCOMPARE(monitor.lastRule(), std::optional<spc::Rule>(spc::Rule::MR));
    QCOMPARE(monitor.acknowledge(QStringLiteral("Li Wei")).size(), 3);
    QCOMPARE(monitor.unacknowledged(), 0);
    QCOMPARE(monitor.alarms().at(0).acknowledgedBy, QStringLiteral("Li Wei"));
    // A result inside the limits raises nothing; the old alarms stay acknowledged.
    QVERIFY(monitor.add(pointRow(6, "A7", "J1", "11.990mΩ", 0.01199, V::Pass)).isEmpty()); // MR 0.030 mΩ
    QVERIFY(monitor.acknowledge(QStringLiteral("Li Wei")).isEmpty());
    QCOMPARE(monitor.keys().size(), 2);
    QCOMPARE(monitor.chart({QStringLiteral("A7"), QStringLiteral("J1")}).results.size(), 4);
    QCOMPARE(int(monitor.chart({QStringLiteral("A7"), QStringLiteral("J2")}).state), int(spc::Chart::State::Collecting));
}

// A baseline row of J1 starts its chart again: a baseline of 5, rows 1-5 alternating 12.000
// and 12.010 mΩ (centre 12.004, MR-bar 0.010, UCL 12.0306 mΩ), then the baseline row, then
// rows 8-12 alternating 12.100 and 12.120 mΩ. By hand, from rows 8-12 alone: centre
// (3 × 12.100 + 2 × 12.120) / 5 = 12.108 mΩ, MR-bar 0.020 mΩ, UCL 12.108 + 2.66 × 0.020 =
// 12.1612 mΩ, LCL 12.0548 mΩ; no signal. Without the baseline row every one of rows 8-12
// is beyond the old UCL 12.0306 (WE1). J2's baseline row (7) moves nothing of J1.
void TestSpc::newBaselineStartsTheChartAgain()
{
    using V = results::Verdict;
    QVector<results::Row> rows;
    for (int i = 0; i < 5; ++i)
        rows << pointRow(i + 1, "A7", "J1", i % 2 ? "12.010mΩ" : "12.000mΩ", i % 2 ? 0.01201 : 0.012, V::Pass);
    results::Row baseline;
    baseline.number = 6;
    baseline.kind = results::Kind::Baseline;
    baseline.plan = QStringLiteral("A7");
    baseline.point = QStringLiteral("J1");
    baseline.operatorName = QStringLiteral("Li Wei");
    rows << baseline;
    results::Row other = baseline;
    other.number = 7;
    other.point = QStringLiteral("J2");
    rows << other;
    for (int i = 0; i < 5; ++i)
        rows << pointRow(i + 8, "A7", "J1", i % 2 ? "12.120mΩ" : "12.100mΩ", i % 2 ? 0.01212 : 0.0121, V::Pass);
    const spc::SeriesKey j1{QStringLiteral("A7"), QStringLiteral("J1")};
    QVERIFY(spc::startsBaseline(baseline, j1));
    QVERIFY(!spc::startsBaseline(other, j1));
    QVERIFY(!spc::startsBaseline(rows[0], j1));

    spc::Settings settings;
    settings.baseline.count = 5;
    const QVector<spc::Result> series = spc::seriesOf(rows, j1);
    QCOMPARE(series.size(), 5);
    QCOMPARE(series.first().number, qint64(8));
    const spc::Chart chart = spc::evaluate(series, settings);
    QVERIFY(chart.ready());
    QVERIFY(qAbs(chart.limits.centre - 0.012108) < 1e-12);
    QVERIFY(qAbs(chart.limits.ucl - 0.0121612) < 1e-12);
    QVERIFY(qAbs(chart.limits.lcl - 0.0120548) < 1e-12);
    QVERIFY(chart.signalList.isEmpty());
    // The same rows without the baseline row: the old limits, and row 8 beyond them.
    QVector<results::Row> without = rows;
    without.remove(5);
    const spc::Chart old = spc::evaluate(spc::seriesOf(without, j1), settings);
    QVERIFY(qAbs(old.limits.ucl - 0.0120306) < 1e-12);
    QVERIFY(signalTexts(old).contains(QStringLiteral("WE1:8")));

    // The monitor of a run honours it as the rows come.
    spc::AlarmMonitor monitor([](const spc::SeriesKey &) {
        spc::Settings s;
        s.baseline.count = 5;
        return s;
    });
    for (const results::Row &row : rows)
        QVERIFY(monitor.add(row).isEmpty());
    const spc::Chart live = monitor.chart(j1);
    QCOMPARE(live.results.size(), 5);
    QVERIFY(qAbs(live.limits.centre - 0.012108) < 1e-12);
}

QTEST_APPLESS_MAIN(TestSpc)
#include "tst_spc.moc"
