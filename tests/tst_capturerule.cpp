// The capture rule of inspection: sequences of live readings, as the instrument gives
// them every half second, and the results they must give; the verdict of a result; the
// row of the results file.

#include "device/shownvalue.h"
#include "inspection/capturerule.h"
#include "inspection/resultsformat.h"
#include "typed/typedvalue.h"
#include "version.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

using inspection::Capture;
using inspection::CaptureRule;
using inspection::CaptureSettings;
using inspection::Reading;
using inspection::Verdict;

namespace {

// One result the sequence must give: at which token, stable or UNSTABLE, and its figures.
struct Expected {
    // Index of the token in the sequence, counted from 0. ARM and AGAIN count as tokens too, so
    // 500 * at is also the time the capture must carry.
    int at = 0;
    bool stable = true;
    // Readings the figures were made of. This is the configured number for a stable result but can
    // be smaller when the timeout comes first.
    int samples = 0;
    // The mean as capturedText() writes it, rounded to the resolution of the readings, while the
    // mean below is in ohms and unrounded.
    QString text;
    double mean = 0;
    double sd = 0;    // NaN: none
    double slope = 0; // NaN: none
};
using ExpectedList = QVector<Expected>;

// These two helpers differ only in the stable flag. The text goes through fromUtf8 because it
// holds Ω and μ, which are not ASCII.
Expected stable(int at, int samples, const char *text, double mean, double sd, double slope)
{
    return Expected{at, true, samples, QString::fromUtf8(text), mean, sd, slope};
}
Expected unstable(int at, int samples, const char *text, double mean, double sd, double slope)
{
    return Expected{at, false, samples, QString::fromUtf8(text), mean, sd, slope};
}

// Equal to a relative 1e-9 (the figures go through binary arithmetic), or both NaN.
bool close(double actual, double expected)
{
    // NaN compares unequal to everything, itself included, so a figure expected to be absent needs
    // this branch; the comparison below would be false for it.
    if (std::isnan(expected))
        return std::isnan(actual);
    // The fixed 1e-15 is for expected zeros, where the relative part vanishes: the slope of a
    // steady window may come out as a tiny rounding remainder. For a mean of 0.012345 the relative
    // part, about 1.2e-11, decides.
    return std::fabs(actual - expected) <= 1e-9 * std::fabs(expected) + 1e-15;
}

} // namespace

// QtTest keeps table cells by metatype, so addColumn and QFETCH need the list declared. The macro
// specializes a Qt template and has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ExpectedList)

class TestCaptureRule : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this slot once, by its name, before the tests. It likewise pairs each test with
    // the slot of the same name ending in _data and runs the test once per row.
    void initTestCase();
    void sequences_data();
    void sequences();
    void verdicts_data();
    void verdicts();
    void settingsBounds_data();
    void settingsBounds();
    void resultsRow();
};

void TestCaptureRule::initTestCase()
{
    // A zone with the same +08:00 offset as the times in resultsRow(), so the expected text does
    // not depend on the zone of the machine that runs the test.
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library read the changed TZ variable.
    tzset();
}

// Each sequence is readings as the table shows them, one every 500 ms from t = 0:
// "12.345mΩ", "OL", "X" for a sample without a value; "ARM" is a new part scanned at
// that moment instead of a reading (arm()), "AGAIN" the same part's contact started
// over (rearm()).
void TestCaptureRule::sequences_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("spreadPercent");
    QTest::addColumn<double>("timeoutSeconds");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<ExpectedList>("expected");

    // A window of one reading has neither a deviation nor a slope; close() accepts only NaN for
    // these.
    const double none = std::nan("");
    // mΩ readings with three decimals: their resolution is 1 μΩ.
    QTest::newRow("steady: captured on the 5th reading, once per contact")
            << 5 << 0.1 << 10.0
            << "12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ"
            << ExpectedList{stable(4, 5, "12.345mΩ", 0.012345, 0, 0)};
    // The two readings at tokens 3 and 4 are lost to the OL at token 5, so the five that count are
    // tokens 6 to 10.
    QTest::newRow("bounce: OL between touches empties the window")
            << 5 << 0.1 << 10.0
            << "OL 12.100mΩ OL 12.345mΩ 12.345mΩ OL 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ"
            << ExpectedList{stable(10, 5, "12.345mΩ", 0.012345, 0, 0)};
    // Window 12.350 12.346 12.345 12.345 12.344: spread 6 μΩ within 0.1 % of 12.346 mΩ;
    // the window before it (12.360 ... 12.345) spreads 15 μΩ, beyond 12.349 μΩ.
    QTest::newRow("settling: captured on the first window within the spread")
            << 5 << 0.1 << 10.0
            << "12.500mΩ 12.420mΩ 12.380mΩ 12.360mΩ 12.350mΩ 12.346mΩ 12.345mΩ 12.345mΩ 12.344mΩ 12.344mΩ"
            << ExpectedList{stable(8, 5, "12.346mΩ", 0.012346, 2.345207879911715e-6, -2.6e-6)};
    // +10 μΩ a reading: a window spreads 40 μΩ, never within 12.3 μΩ; UNSTABLE at 2 s
    // with the last window 12.300 ... 12.340.
    QTest::newRow("drift: UNSTABLE at the timeout with the last window's figures")
            << 5 << 0.1 << 2.0
            << "12.300mΩ 12.310mΩ 12.320mΩ 12.330mΩ 12.340mΩ 12.350mΩ 12.360mΩ"
            << ExpectedList{unstable(4, 5, "12.320mΩ", 0.01232, 1.5811388300841896e-5, 2e-5)};
    // Spread 10 μΩ against 0.1 % of 10.0024 mΩ.
    QTest::newRow("noise within the spread")
            << 5 << 0.1 << 10.0 << "10.000mΩ 10.008mΩ 9.998mΩ 10.005mΩ 10.001mΩ"
            << ExpectedList{stable(4, 5, "10.002mΩ", 0.0100024, 4.03732584763727e-6, -2e-7)};
    // 10.012 and 9.998 spread 14 μΩ: captured once the 10.012 has left the window.
    QTest::newRow("noise beyond the spread delays the capture")
            << 5 << 0.1 << 10.0 << "10.000mΩ 10.012mΩ 9.998mΩ 10.005mΩ 10.001mΩ 10.003mΩ 10.004mΩ 10.004mΩ"
            << ExpectedList{stable(6, 5, "10.002mΩ", 0.0100022, 2.7748873851023217e-6, 2e-6)};
    // Without the restart the window would be full at token 5, with two readings from after the
    // OL; it has to fill again from tokens 4 to 8.
    QTest::newRow("OL in the middle restarts the window")
            << 5 << 0.1 << 10.0
            << "12.345mΩ 12.345mΩ 12.345mΩ OL 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ"
            << ExpectedList{stable(8, 5, "12.345mΩ", 0.012345, 0, 0)};
    // The fourth equal reading, token 3, gives nothing because this contact has its result. The OL
    // alone opens the next one, without arm().
    QTest::newRow("lifted after a capture: the next contact is captured")
            << 3 << 0.1 << 10.0 << "12.345mΩ 12.345mΩ 12.345mΩ 12.345mΩ OL 12.400mΩ 12.400mΩ 12.400mΩ"
            << ExpectedList{stable(2, 3, "12.345mΩ", 0.012345, 0, 0), stable(7, 3, "12.400mΩ", 0.0124, 0, 0)};
    // One uninterrupted contact is never captured for two parts.
    QTest::newRow("a new part while the probes still touch: nothing until they lift")
            << 3 << 0.1 << 10.0
            << "12.345mΩ 12.345mΩ 12.345mΩ ARM 12.346mΩ 12.346mΩ 12.346mΩ OL 12.400mΩ 12.400mΩ 12.400mΩ"
            << ExpectedList{stable(2, 3, "12.345mΩ", 0.012345, 0, 0), stable(10, 3, "12.400mΩ", 0.0124, 0, 0)};
    // A valueless sample settles the lift that arm() asks for, although within a contact being
    // measured it does not end that contact, as a later row shows. The window is then tokens 6 to
    // 8.
    QTest::newRow("a new part while held: a reading without a value is a lift")
            << 3 << 0.1 << 10.0 << "12.345mΩ 12.345mΩ 12.345mΩ ARM 12.346mΩ X 12.400mΩ 12.400mΩ 12.400mΩ"
            << ExpectedList{stable(2, 3, "12.345mΩ", 0.012345, 0, 0), stable(8, 3, "12.400mΩ", 0.0124, 0, 0)};
    // The OL comes before ARM, so no lift is owed when the part is armed and tokens 5 to 7 are
    // captured at once.
    QTest::newRow("a new part armed in the air: its first contact counts")
            << 3 << 0.1 << 10.0 << "12.345mΩ 12.345mΩ 12.345mΩ OL ARM 12.346mΩ 12.346mΩ 12.346mΩ"
            << ExpectedList{stable(2, 3, "12.345mΩ", 0.012345, 0, 0), stable(7, 3, "12.346mΩ", 0.012346, 0, 0)};
    // With no reading yet, the rule cannot tell whether the probes still rest on an earlier part.
    // It takes the contact at tokens 1 to 3 as old and captures only after the OL.
    QTest::newRow("a part armed before any reading: a contact first seen waits for a lift")
            << 3 << 0.1 << 10.0 << "ARM 12.345mΩ 12.345mΩ 12.345mΩ OL 12.346mΩ 12.346mΩ 12.346mΩ"
            << ExpectedList{stable(7, 3, "12.346mΩ", 0.012346, 0, 0)};
    // The first reading is already OL, which settles the lift, so the contact from token 2 counts.
    QTest::newRow("a part armed before any reading, probes in the air")
            << 3 << 0.1 << 10.0 << "ARM OL 12.346mΩ 12.346mΩ 12.346mΩ"
            << ExpectedList{stable(4, 3, "12.346mΩ", 0.012346, 0, 0)};
    // The same part again (the readings started over, the last point redone): no lift.
    QTest::newRow("the same contact again: captured anew without a lift")
            << 3 << 0.1 << 10.0 << "12.345mΩ 12.345mΩ 12.345mΩ AGAIN 12.346mΩ 12.346mΩ 12.346mΩ"
            << ExpectedList{stable(2, 3, "12.345mΩ", 0.012345, 0, 0), stable(6, 3, "12.346mΩ", 0.012346, 0, 0)};
    // ARM at token 1 came during a contact, so a lift is owed. If rearm() cleared that debt,
    // tokens 4 to 6 would give a capture at 6; the only result must come at 10, after the OL.
    QTest::newRow("the same contact again keeps a lift still owed")
            << 3 << 0.1 << 10.0 << "12.345mΩ ARM 12.345mΩ AGAIN 12.345mΩ 12.345mΩ 12.345mΩ OL 12.346mΩ 12.346mΩ 12.346mΩ"
            << ExpectedList{stable(10, 3, "12.346mΩ", 0.012346, 0, 0)};
    // Contact from 500 ms: the timeout falls on the reading at 2500 ms, not at 2000.
    QTest::newRow("timeout counts from the first contact reading")
            << 5 << 0.1 << 2.0 << "OL 10.000mΩ 10.050mΩ 10.000mΩ 10.050mΩ 10.000mΩ 10.050mΩ"
            << ExpectedList{unstable(5, 5, "10.020mΩ", 0.01002, 2.7386127875258307e-5, 0)};
    // 1 s after the first contact reading is token 2, with three of the five readings taken: mean
    // 10.033 mΩ, and slope 0 because the first and last are equal. The timeout result also uses up
    // the contact, so token 3 adds nothing.
    QTest::newRow("timeout reached before N readings: figures of fewer")
            << 5 << 0.1 << 1.0 << "10.000mΩ 10.100mΩ 10.000mΩ 10.000mΩ"
            << ExpectedList{unstable(2, 3, "10.033mΩ", 0.010033333333333333, 5.7735026918962375e-5, 0)};
    // 10.005 less 9.995 is 10 μΩ, and 0.1 % of the mean 10.000 mΩ is 10 μΩ too. These decimals are
    // not exact in binary, so the rule must not lose the equal case to rounding.
    QTest::newRow("spread exactly at the limit is within it")
            << 3 << 0.1 << 10.0 << "9.995mΩ 10.005mΩ 10.000mΩ"
            << ExpectedList{stable(2, 3, "10.000mΩ", 0.01, 5e-6, 5e-6)};
    // The spread is 11 μΩ against a limit of about 10.0003 μΩ. The sequence ends at 1 s, long
    // before the 10 s timeout, so there is no UNSTABLE result either.
    QTest::newRow("spread one step beyond the limit") << 3 << 0.1 << 10.0 << "9.995mΩ 10.006mΩ 10.000mΩ"
                                                      << ExpectedList{};
    // The X at token 2 throws away the two readings before it; the window is tokens 3 to 5.
    QTest::newRow("a sample without a value breaks the run, not the contact")
            << 3 << 0.1 << 10.0 << "12.345mΩ 12.345mΩ X 12.345mΩ 12.345mΩ 12.345mΩ"
            << ExpectedList{stable(5, 3, "12.345mΩ", 0.012345, 0, 0)};
    // The clock started at token 0 and keeps running through the X samples, so the timeout falls
    // on token 2. The one reading from before them still supplies the mean.
    QTest::newRow("samples without a value still reach the timeout")
            << 3 << 0.1 << 1.0 << "12.345mΩ X X X" << ExpectedList{unstable(2, 1, "12.345mΩ", 0.012345, none, none)};
    // The sequence lasts 2.5 s, well past the 1 s timeout, but the clock starts only with a
    // contact reading.
    QTest::newRow("probes never touch: nothing") << 5 << 0.1 << 1.0 << "OL OL OL OL OL OL" << ExpectedList{};
    // μΩ readings with two decimals: the figures are recorded at their 0.01 μΩ.
    QTest::newRow("microohm readings keep their resolution")
            << 4 << 0.05 << 10.0 << "123.45μΩ 123.46μΩ 123.45μΩ 123.44μΩ"
            << ExpectedList{stable(3, 4, "123.45μΩ", 0.00012345, 8.164965809275636e-9, -8e-9)};
}

void TestCaptureRule::sequences()
{
    QFETCH(int, samples);
    QFETCH(double, spreadPercent);
    QFETCH(double, timeoutSeconds);
    QFETCH(QString, sequence);
    QFETCH(ExpectedList, expected);

    CaptureSettings settings;
    settings.samples = samples;
    settings.spreadPercent = spreadPercent;
    settings.timeoutSeconds = timeoutSeconds;
    // Stops a row whose settings the rule does not allow, so that a mistake in the table is not
    // taken for a fault of the rule.
    QVERIFY(settings.isValid());
    CaptureRule rule(settings);

    const QStringList list = sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVector<QPair<int, Capture>> got;
    for (int i = 0; i < list.size(); ++i) {
        // The time comes from the token index, so ARM and AGAIN use up a 500 ms slot although they
        // add no reading. The expected capture times rely on this.
        const qint64 t = 500 * qint64(i);
        if (list[i] == QLatin1String("ARM")) {
            rule.arm();
            continue;
        }
        if (list[i] == QLatin1String("AGAIN")) {
            rule.rearm();
            continue;
        }
        const Reading reading = list[i] == QLatin1String("X")
                ? Reading::invalid(t)
                : Reading::fromShown(t, protocol::parseShownValue(list[i]));
        // A misspelt reading in the table would otherwise pass as a sample without a value and
        // quietly change what the row tests.
        QVERIFY2(list[i] == QLatin1String("X") || reading.kind != Reading::Kind::Invalid, qPrintable(list[i]));
        if (const auto capture = rule.add(reading))
            got.append({i, *capture});
    }

    // A failed QCOMPARE leaves the function, so the loop below cannot index past the end of the
    // expected list.
    QCOMPARE(got.size(), expected.size());
    for (int k = 0; k < got.size(); ++k) {
        const Capture &c = got[k].second;
        const Expected &e = expected[k];
        QCOMPARE(got[k].first, e.at);
        QCOMPARE(c.stable, e.stable);
        // A capture carries the time of the reading that completed it, not of the start of its
        // window.
        QCOMPARE(c.timeMs, 500 * qint64(e.at));
        QCOMPARE(c.figures.samples, e.samples);
        QCOMPARE(inspection::capturedText(c), e.text);
        // 17 significant digits tell any two doubles apart, so a failure message shows even the
        // smallest difference.
        QVERIFY2(close(c.figures.mean, e.mean), qPrintable(QString::number(c.figures.mean, 'g', 17)));
        QVERIFY2(close(c.figures.standardDeviation, e.sd),
                 qPrintable(QString::number(c.figures.standardDeviation, 'g', 17)));
        QVERIFY2(close(c.figures.slopePerSecond, e.slope), qPrintable(QString::number(c.figures.slopePerSecond, 'g', 17)));
    }
}

void TestCaptureRule::verdicts_data()
{
    QTest::addColumn<QString>("value"); // the window's mean, as one reading
    QTest::addColumn<bool>("stable");
    QTest::addColumn<QString>("low");   // empty: no limits
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("within") << "10.050mΩ" << true << "9.9m" << "10.1m" << "PASS";
    QTest::newRow("on the low limit passes") << "9.900mΩ" << true << "9.9m" << "10.1m" << "PASS";
    QTest::newRow("on the high limit passes") << "10.100mΩ" << true << "9.9m" << "10.1m" << "PASS";
    QTest::newRow("one step below") << "9.899mΩ" << true << "9.9m" << "10.1m" << "FAIL-LO";
    QTest::newRow("one step above") << "10.101mΩ" << true << "9.9m" << "10.1m" << "FAIL-HI";
    QTest::newRow("microohm limits") << "45.01μΩ" << true << "40u" << "45u" << "FAIL-HI";
    // The verdict shown without limits is a dash; the results file writes NONE for the same case,
    // which resultsRow() checks.
    QTest::newRow("no limits") << "10.050mΩ" << true << "" << "" << "—";
    QTest::newRow("unstable with limits") << "10.050mΩ" << false << "9.9m" << "10.1m" << "UNSTABLE";
    // Being unstable comes before the question of limits: the verdict is the same with and without
    // them.
    QTest::newRow("unstable without limits") << "10.050mΩ" << false << "" << "" << "UNSTABLE";
}

void TestCaptureRule::verdicts()
{
    QFETCH(QString, value);
    QFETCH(bool, stable);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, verdict);

    CaptureSettings settings;
    settings.samples = 3;
    // The readings come at 0, 500 and 1000 ms. A timeout of 0.5 s falls on the second, before the
    // three samples are there, and gives an unstable capture; 10 s lets the third complete a
    // stable one.
    settings.timeoutSeconds = stable ? 10 : 0.5;
    CaptureRule rule(settings);
    std::optional<Capture> capture;
    // The loop has to stop at the capture: another add() in the same contact returns nothing and
    // would overwrite it.
    for (int i = 0; i < 3 && !capture; ++i)
        capture = rule.add(Reading::fromShown(500 * i, protocol::parseShownValue(value)));
    QVERIFY(capture);
    QCOMPARE(capture->stable, stable);
    // An empty low alone selects no limits, so a row must leave both cells empty or fill both.
    const judgement::Limits limits = low.isEmpty()
            ? judgement::Limits()
            : judgement::Limits::between(typed::parseOhms(low).value, typed::parseOhms(high).value);
    QCOMPARE(inspection::verdictText(inspection::judge(*capture, limits)), verdict);
}

// The settings the window's spin boxes and the logger's options may give the rule.
void TestCaptureRule::settingsBounds_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("spread");
    QTest::addColumn<double>("timeout");
    QTest::addColumn<bool>("valid");

    // Comparisons with NaN are false, so a check that only looks for values below or above the
    // bounds would let it through.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("defaults: 5, 0.1 %, 10 s") << 5 << 0.1 << 10.0 << true;
    QTest::newRow("2 samples") << 2 << 0.1 << 10.0 << false;
    QTest::newRow("3 samples") << 3 << 0.1 << 10.0 << true;
    QTest::newRow("50 samples") << 50 << 0.1 << 10.0 << true;
    QTest::newRow("51 samples") << 51 << 0.1 << 10.0 << false;
    // Zero is outside the range for the spread, and for the timeout below, while the upper bounds,
    // 100 % and 86400 s, are inside it.
    QTest::newRow("spread 0") << 5 << 0.0 << 10.0 << false;
    QTest::newRow("spread 100 %") << 5 << 100.0 << 10.0 << true;
    QTest::newRow("spread above 100 %") << 5 << 100.001 << 10.0 << false;
    QTest::newRow("spread NaN") << 5 << nan << 10.0 << false;
    QTest::newRow("timeout 0") << 5 << 0.1 << 0.0 << false;
    QTest::newRow("timeout a day") << 5 << 0.1 << 86400.0 << true;
    QTest::newRow("timeout above a day") << 5 << 0.1 << 86400.5 << false;
    QTest::newRow("timeout NaN") << 5 << 0.1 << nan << false;
    QTest::newRow("timeout infinite") << 5 << 0.1 << inf << false;
}

void TestCaptureRule::settingsBounds()
{
    CaptureSettings s;
    QFETCH(int, samples);
    QFETCH(double, spread);
    QFETCH(double, timeout);
    s.samples = samples;
    s.spreadPercent = spread;
    s.timeoutSeconds = timeout;
    QTEST(s.isValid(), "valid");
}

void TestCaptureRule::resultsRow()
{
    // The header is compared byte by byte: a column added, renamed or moved must be changed here
    // and in the expected rows below together.
    QCOMPARE(inspection::resultsCsvHeader(),
             QByteArray("number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,high_ohms,"
                        "samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,"
                        "instrument,program,referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,max_imbalance_percent,balance_points,chain\n"));

    // The settling window of the table above, judged against 12.3 ± 0.1 %.
    CaptureSettings settings;
    // Uses the default settings, so the capture below also depends on the default of five samples.
    CaptureRule rule(settings);
    std::optional<Capture> capture;
    const char *readings[] = {"12.350mΩ", "12.346mΩ", "12.345mΩ", "12.345mΩ", "12.344mΩ"};
    // There is no early stop here: capture keeps only what the fifth add() returned. A result on
    // an earlier reading would be overwritten with nothing and fail the check after the loop.
    for (int i = 0; i < 5; ++i)
        capture = rule.add(Reading::fromShown(1000 + 500 * i, protocol::parseShownValue(QString::fromUtf8(readings[i]))));
    QVERIFY(capture);

    inspection::ResultRecord record;
    record.number = 7;
    record.time = QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 123), Qt::OffsetFromUTC, 8 * 3600);
    // The comma and the quotes force CSV quoting: the field is wrapped in quotes and each inner
    // quote is doubled.
    record.dut = QStringLiteral("PACK-0042, rev \"B\"");
    record.point = QStringLiteral("J1");
    record.operatorName = QStringLiteral("李工");
    record.capture = *capture;
    // 0.1 % of 0.0123 is 0.0000123, which gives the limits 0.0122877 and 0.0123123. The mean
    // 0.012346 lies above them, hence FAIL-HI.
    record.limits = judgement::Limits::nominal(0.0123, 0.1);
    record.instrument = QStringLiteral("/dev/hidraw3");
    // Takes the place of the chain value of the row before.
    const QByteArray previous(64, 'a');
    // Small figures are written without an exponent, and the deviation 2.345207879911715e-6 is
    // rounded to 0.000002345208. Fields the record does not set stay empty but keep their commas.
    const QByteArray body = QString::fromUtf8("7,2026-12-16T10:15:02.123+08:00,point,\"PACK-0042, rev \"\"B\"\"\",,,J1,李工,"
                                              "12.346mΩ,0.012346,FAIL-HI,0.0122877,0.0123123,5,0.000002345208,-0.0000026,"
                                              ",,,,/dev/hidraw3,micro-ohm-meter " OHM_VERSION ",,,,simple,,,,")
                                    .toUtf8();
    // The last column is computed from the previous chain value and the row's text without the
    // comma that follows it, so any change to the body changes the chain too.
    QCOMPARE(inspection::resultsCsvLine(record, previous), body + ',' + results::chainOf(previous, body) + '\n');

    // UNSTABLE without a reading in its window, no limits, no point or operator: NONE is
    // for a stable result without limits only.
    inspection::ResultRecord empty;
    empty.number = 1;
    empty.time = record.time;
    empty.dut = QStringLiteral("X1");
    empty.instrument = QStringLiteral("/dev/hidraw3");
    // The reading, ohms, deviation and slope are empty rather than zero; only the sample count is
    // written as 0.
    const QByteArray emptyBody = "1,2026-12-16T10:15:02.123+08:00,point,X1,,,,,,,UNSTABLE,,,0,,,,,,,/dev/hidraw3,"
                                 "micro-ohm-meter " OHM_VERSION ",,,,simple,,,,";
    QCOMPARE(inspection::resultsCsvLine(empty, results::firstChain()),
             emptyBody + ',' + results::chainOf(results::firstChain(), emptyBody) + '\n');
    // The same stable capture with its limits removed: the verdict turns from FAIL-HI to NONE and
    // both limit columns become empty.
    inspection::ResultRecord unjudged = record;
    unjudged.limits = judgement::Limits();
    QVERIFY(inspection::resultsCsvLine(unjudged, previous).contains(",12.346mΩ,0.012346,NONE,,,5,"));
}

// The guiless main creates a QCoreApplication, so this test runs without a display.
QTEST_GUILESS_MAIN(TestCaptureRule)
#include "tst_capturerule.moc"
