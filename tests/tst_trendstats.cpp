// The arithmetic of the trend window: running statistics against a two-pass reference
// in long double, the figure texts, the limits at their edges, the lead zero and the
// temperature correction.

#include "device/shownvalue.h"
#include "trend/minmaxpyramid.h"
#include "trend/trendseries.h"
#include "trend/trendstats.h"
#include "typed/typedvalue.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

using judgement::Verdict;

// Lets a Verdict travel inside a QVariant, which is how addColumn and QFETCH carry the verdict
// column of limitsAtTheirEdges.
Q_DECLARE_METATYPE(judgement::Verdict)

namespace {

// A reading as the table would show it: the digits of `mantissa` with the last one at
// 10^lastDigit ohms, under the prefix that gives one to three digits before the point
// ("12.34μΩ" for 1234 at 10^-8).
protocol::ShownValue reading(long long mantissa, int lastDigit)
{
    QString digits = QString::number(mantissa);
    // For 1234 at 10^-8 this is -8 + 4 - 1 = -5, so the prefix is micro and decimals becomes -6 +
    // 8 = 2: "12.34".
    const int magnitude = lastDigit + digits.size() - 1; // power of ten of the first digit
    // One prefix per three powers of ten: -3 to -1 is milli, 0 to 2 plain ohms. The ends are open,
    // so values below 1 μΩ stay in μΩ and get leading zeros further down, and values from 1 MΩ up
    // stay in kΩ with more than three digits before the point.
    int unit = magnitude < -3 ? -6 : magnitude < 0 ? -3 : magnitude < 3 ? 0 : 3;
    int decimals = unit - lastDigit;
    // Mantissa 5 at 10^2 has magnitude 2, hence plain ohms and decimals -2: two zeros make it
    // "500Ω". The text then ends at the ohms digit, not at the hundreds.
    if (decimals < 0) { // a whole number of the unit: append zeros
        digits += QString(-decimals, QLatin1Char('0'));
        decimals = 0;
    }
    if (decimals > 0) {
        // Happens only below 1 μΩ. Mantissa 1 at 10^-8 needs two decimals but has one digit: two
        // zeros go in front, "001", and the point makes it "0.01". Without the padding there would
        // be no digit before the point.
        if (digits.size() <= decimals)
            digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    // The value is made by parsing its text, so the tests work on the same doubles as a reading
    // from the table. A text the parser refuses ends the whole run, as every later comparison
    // would be meaningless.
    const protocol::ShownValue v = protocol::parseShownValue(digits + trend::prefixedUnit(unit));
    if (!v.valid)
        qFatal("bad reading text %s", qPrintable(digits));
    return v;
}

struct Sample {
    double x;
    protocol::ShownValue value;
};

// The figures of a series computed the slow way: two passes in long double.
struct Reference {
    // The standard deviation and the slope start as NaN and stay so until there are enough values
    // to define them. The extremes and the mean start at 0, which means nothing while n is 0:
    // check n before reading them.
    long long n = 0, ol = 0;
    long double min = 0, max = 0, mean = 0, sd = NAN, slope = NAN;
};

// The first pass counts, finds the extremes and sums for the means; the second sums squares and
// products of the deviations from those means. Overloads are counted but enter no sum, and both
// passes must skip the same samples or n no longer fits the sums.
Reference reference(const std::vector<Sample> &samples)
{
    Reference r;
    long double sumY = 0, sumX = 0;
    long double x0 = 0;
    for (const Sample &s : samples) {
        if (s.value.overload) {
            ++r.ol;
            continue;
        }
        const long double y = protocol::ohmsValue(s.value);
        if (r.n == 0) {
            r.min = r.max = y;
            // x is measured from the first reading that has a value. Epoch seconds near 1.7e9
            // would otherwise use up leading digits in the sum, while the slope depends only on
            // differences of x.
            x0 = s.x;
        }
        r.min = std::min(r.min, y);
        r.max = std::max(r.max, y);
        sumY += y;
        sumX += s.x - x0;
        ++r.n;
    }
    if (r.n == 0)
        return r;
    r.mean = sumY / r.n;
    const long double meanX = sumX / r.n;
    long double syy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        if (s.value.overload)
            continue;
        const long double dy = protocol::ohmsValue(s.value) - r.mean;
        const long double dx = (long double)(s.x) - x0 - meanX;
        syy += dy * dy;
        sxx += dx * dx;
        sxy += dx * dy;
    }
    // Dividing by n - 1 needs two values, so a single reading leaves both figures NaN. The slope
    // also needs two different x: with all x equal sxx is 0 and the slope stays NaN.
    if (r.n > 1) {
        r.sd = std::sqrt(syy / (r.n - 1));
        if (sxx > 0)
            r.slope = sxy / sxx;
    }
    return r;
}

// Within `relative` of the reference, or within `floor` of it where the reference itself is
// that close to zero.
bool close(double actual, long double expected, long double relative, long double floor = 0)
{
    // NaN compares false with everything, so an undefined figure is checked on its own: the tested
    // code must give NaN too, not 0.
    if (std::isnan(double(expected)))
        return std::isnan(actual);
    // With relative 1e-9 and an expected 0.012345 a difference of about 1.2e-11 passes. An
    // expected value of 0 with no floor passes only on exact equality.
    return std::fabs((long double)actual - expected) <= std::max(relative * std::fabs(expected), floor);
}

} // namespace

class TestTrendStats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the same name plus _data first, then runs the test once for each
    // row it made. Renaming one of a pair without the other leaves the test without its rows.
    void statisticsMatchTwoPassReference_data();
    void statisticsMatchTwoPassReference();
    void figureTexts_data();
    void figureTexts();
    void figureDigits_data();
    void figureDigits();
    void typedValues_data();
    void typedValues();
    void limitsAtTheirEdges_data();
    void limitsAtTheirEdges();
    void temperatureCorrection_data();
    void temperatureCorrection();
    void zeroAndCorrectionRecomputeTheSeries();
    void visibleRangeIsTheSliceOfTheSeries();
    void lineColumnsHoldEveryReadingOfTheirColumn_data();
    void lineColumnsHoldEveryReadingOfTheirColumn();
};

void TestTrendStats::statisticsMatchTwoPassReference_data()
{
    // The number picks the case that builds the samples in the test itself, so a new row needs a
    // case there too. Number 5 has none and falls to the default, which leaves the list empty.
    QTest::addColumn<int>("kind");
    QTest::newRow("a million readings over six decades") << 0;
    QTest::newRow("constant series") << 1;
    QTest::newRow("single reading") << 2;
    QTest::newRow("OL only") << 3;
    QTest::newRow("microhms to kilohms with OL between") << 4;
    QTest::newRow("empty") << 5;
}

void TestTrendStats::statisticsMatchTwoPassReference()
{
    QFETCH(int, kind);
    std::vector<Sample> samples;
    // A fixed seed gives the same readings on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 random(20260101);
    const double start = 1.7e9; // epoch seconds, as the live tab's x
    switch (kind) {
    case 0: {
        // Four-digit readings from 10 μΩ to 10 Ω, the decade rising with time so that the
        // slope is a real trend; sampled every 100 ms with jitter.
        const int n = 1000000;
        samples.reserve(n);
        std::uniform_int_distribution<long long> mantissa(1000, 9999);
        std::uniform_real_distribution<double> jitter(-0.01, 0.01);
        for (int i = 0; i < n; ++i) {
            // Runs from 0 to 5 as i goes from 0 to 999999, so the last digit moves from 10^-8 to
            // 10^-3: 1000 at 10^-8 is 10 μΩ, 9999 at 10^-3 is 9.999 Ω. The jitter of at most 0.01
            // s is well below the 0.1 s step, so x keeps rising.
            const int decade = int(6LL * i / n);
            samples.push_back({start + 0.1 * i + jitter(random), reading(mantissa(random), decade - 8)});
        }
        break;
    }
    case 1:
        for (int i = 0; i < 5000; ++i)
            samples.push_back({start + i, reading(12345, -6)});
        break;
    case 2:
        samples.push_back({start, reading(7, -6)});
        break;
    case 3:
        for (int i = 0; i < 10; ++i)
            samples.push_back({start + i, protocol::overloadValue()});
        break;
    case 4: {
        const long long mantissas[] = {1, 9999, 12345, 100000, 5, 65535, 1100, 42};
        const int exps[] = {-6, -6, -6, -5, -3, -3, 0, 2};
        for (int i = 0; i < 64; ++i) {
            // Puts an overload at i = 3, 10, 17 and so on, nine in the 64 samples. For the others
            // i / 8 shifts the exponent index by one after every eight, so a mantissa meets a
            // different entry of exps each time round.
            if (i % 7 == 3)
                samples.push_back({start + i, protocol::overloadValue()});
            else
                samples.push_back({start + i, reading(mantissas[i % 8], exps[(i / 8 + i) % 8])});
        }
        break;
    }
    default:
        break;
    }

    trend::RunningStats stats;
    // Overloads are added like any other reading, as the double that ohmsValue gives for them.
    // RunningStats has to recognise them from that number alone, whereas reference() looks at the
    // overload flag.
    for (const Sample &s : samples)
        stats.add(s.x, protocol::ohmsValue(s.value));
    const Reference ref = reference(samples);

    QCOMPARE(stats.count(), ref.n);
    QCOMPARE(stats.overloadCount(), ref.ol);
    // Without a single value the figures must be NaN, so that nobody takes a 0 for a measured
    // result. The return keeps the zeros left in ref from being compared as if they were figures.
    if (ref.n == 0) {
        QVERIFY(std::isnan(stats.mean()));
        QVERIFY(std::isnan(stats.minimum()));
        QVERIFY(std::isnan(stats.span()));
        QVERIFY(std::isnan(stats.standardDeviation()));
        QVERIFY(std::isnan(stats.slope()));
        return;
    }
    // Extremes are readings: exactly equal.
    QCOMPARE(stats.minimum(), double(ref.min));
    QCOMPARE(stats.maximum(), double(ref.max));
    QCOMPARE(stats.span(), double(ref.max - ref.min));
    // Relative to the reference. The mean gets no floor; the spread and the slope do, because they
    // can be zero or nearly so while the readings are not.
    const long double tolerance = 1e-9L;
    QVERIFY2(close(stats.mean(), ref.mean, tolerance),
             qPrintable(QString::number(stats.mean(), 'g', 17) + " vs " + QString::number(double(ref.mean), 'g', 17)));
    // A spread below 1e-15 of the mean is below what a double resolves: there (the
    // constant series) the reference's own rounding is larger than the spread.
    QVERIFY2(close(stats.standardDeviation(), ref.sd, tolerance, 1e-15L * std::fabs(ref.mean)),
             qPrintable(QString::number(stats.standardDeviation(), 'g', 17) + " vs " + QString::number(double(ref.sd), 'g', 17)));
    QVERIFY2(close(stats.slope(), ref.slope, tolerance, 1e-15L * std::fabs(ref.mean)),
             qPrintable(QString::number(stats.slope(), 'g', 17) + " vs " + QString::number(double(ref.slope), 'g', 17)));
    if (kind == 1) {
        // A constant series has no spread and no trend at all, not merely a small one.
        QCOMPARE(stats.standardDeviation(), 0.0);
        // QCOMPARE allows doubles a difference relative to the smaller of the two, so against 0.0
        // nothing but an exact zero passes. A rounding residue in the running sums would fail here
        // although the floor above lets it through.
        QCOMPARE(stats.slope(), 0.0);
        QCOMPARE(stats.mean(), 0.012345);
    }
}

void TestTrendStats::figureTexts_data()
{
    QTest::addColumn<double>("ohms");
    // The power of ten of the last digit printed; the decimals follow from it and the prefix. With
    // -7 a figure in mΩ gets -3 + 7 = 4 decimals, one in μΩ gets one.
    QTest::addColumn<int>("lastDigit");
    QTest::addColumn<QString>("text");

    QTest::newRow("mΩ mean, one digit below 1 μΩ") << 0.01234567 << -7 << QStringLiteral("12.3457mΩ");
    QTest::newRow("μΩ") << 2.345e-6 << -7 << QStringLiteral("2.3μΩ");
    QTest::newRow("μΩ whole") << 0.00012 << -6 << QStringLiteral("120μΩ");
    QTest::newRow("Ω") << 96.218620 << -4 << QStringLiteral("96.2186Ω");
    QTest::newRow("kΩ") << 65535.0 << -1 << QStringLiteral("65.5350kΩ");
    // Zero has no size to choose a prefix by, so the last digit decides: -7 gives μΩ and -4 in the
    // next row gives mΩ, each one decimal above the step.
    QTest::newRow("zero takes the prefix with one decimal") << 0.0 << -7 << QStringLiteral("0.0μΩ");
    QTest::newRow("zero, 0.1 mΩ steps") << 0.0 << -4 << QStringLiteral("0.0mΩ");
    QTest::newRow("negative after a zero") << -0.0000123 << -7 << QStringLiteral("-12.3μΩ");
    // The sign must go once the digits round to zero: the text is never "-0.0μΩ".
    QTest::newRow("negative rounding to zero") << -1e-12 << -7 << QStringLiteral("0.0μΩ");
    QTest::newRow("boundary mΩ to Ω") << 1.0 << -4 << QStringLiteral("1.0000Ω");
    // The prefix of the rounded value: 999.99 μΩ to 0.1 μΩ is 1000.0 μΩ, printed 1.0000 mΩ.
    QTest::newRow("just under 1 mΩ rounds up to it") << 0.00099999 << -7 << QStringLiteral("1.0000mΩ");
    QTest::newRow("just under 1 mΩ stays below it") << 0.00099994 << -7 << QStringLiteral("999.9μΩ");
    QTest::newRow("negative just under 1 mΩ") << -0.00099996 << -7 << QStringLiteral("-1.0000mΩ");
    QTest::newRow("just under 1 Ω") << 0.99999996 << -7 << QStringLiteral("1.0000000Ω");
    QTest::newRow("just under 1 kΩ") << 999.99996 << -4 << QStringLiteral("1.0000000kΩ");
    // In steps of 10 μΩ, 999.6 μΩ rounds to 1000 μΩ. In mΩ that step is the second decimal, hence
    // "1.00mΩ".
    QTest::newRow("last digit above the prefix") << 0.0009996 << -5 << QStringLiteral("1.00mΩ");
    QTest::newRow("kΩ is the largest prefix") << 999999.96 << -1 << QStringLiteral("1000.0000kΩ");
    QTest::newRow("NaN") << double(NAN) << -4 << QString();
}

void TestTrendStats::figureTexts()
{
    QFETCH(double, ohms);
    QFETCH(int, lastDigit);
    QFETCH(QString, text);
    QCOMPARE(trend::formatOhms(ohms, lastDigit), text);
}

void TestTrendStats::figureDigits_data()
{
    QTest::addColumn<double>("ohms");
    // The power of ten of the last digit the readings show. The first row expects one digit more
    // than that: μΩ steps (-6) give a figure ending at 10^-7, which is four decimals in mΩ.
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("text");

    QTest::newRow("mΩ readings in μΩ steps") << 0.0120596123 << -6 << QStringLiteral("12.0596mΩ");
    QTest::newRow("μΩ readings in 0.01 μΩ steps") << 0.0000123456 << -8 << QStringLiteral("12.346μΩ");
    // One digit below the μΩ step would take seven decimals in ohms; the expected text stops at
    // six. In the kΩ row below, six decimals end at 1 mΩ, far coarser than the readings.
    QTest::newRow("Ω figure among mΩ readings") << 1.61231799 << -6 << QStringLiteral("1.612318Ω");
    QTest::newRow("kΩ figure among mΩ readings") << 1234.56789 << -6 << QStringLiteral("1.234568kΩ");
    QTest::newRow("six-digit Ω readings") << 100.0 << -3 << QStringLiteral("100.0000Ω");
    QTest::newRow("spread far below the step") << 1e-9 << -6 << QStringLiteral("0.0μΩ");
    QTest::newRow("zero") << 0.0 << -6 << QStringLiteral("0.0μΩ");
}

void TestTrendStats::figureDigits()
{
    QFETCH(double, ohms);
    QFETCH(int, resolution);
    QFETCH(QString, text);
    QCOMPARE(trend::formatOhms(ohms, trend::figureLastDigit(ohms, resolution)), text);
}

void TestTrendStats::typedValues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reading"); // the table text of the same value ("" for not a value)

    QTest::newRow("with prefix and unit") << "12.3 mΩ" << "12.3mΩ";
    QTest::newRow("prefix only") << "9.9m" << "9.9mΩ";
    QTest::newRow("u for micro") << "250u" << "250μΩ";
    // The micro sign U+00B5 and the plain letter u of the row above must both give the same double
    // as the table's μΩ text.
    QTest::newRow("micro sign") << QString::fromUtf8("250\u00b5") << "250μΩ";
    QTest::newRow("kilo") << "1.5k" << "1.5kΩ";
    QTest::newRow("plain ohms") << "100" << "100Ω";
    QTest::newRow("leading point") << ".5" << "0.5Ω";
    QTest::newRow("OL is no value") << "OL" << "";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("two points") << "1.2.3m" << "";
}

void TestTrendStats::typedValues()
{
    QFETCH(QString, typed);
    QFETCH(QString, reading);
    const typed::Value value = typed::parseOhms(typed);
    const double ohms = value.value;
    // Refused text must leave NaN in the value, so a caller that uses it gets no plausible number.
    // The row ends here, which means the sign check below runs only on texts that are valid
    // without the sign.
    if (reading.isEmpty()) {
        QVERIFY(std::isnan(ohms));
        return;
    }
    // Exactly the double of the table's reading, so that an edge typed as a reading meets it.
    QCOMPARE(ohms, protocol::ohmsValue(protocol::parseShownValue(reading)));
    // A resistance is never negative: the same text with a sign is refused.
    QCOMPARE(typed::parseOhms(QLatin1Char('-') + typed).refusal, typed::Refusal::Negative);
}

void TestTrendStats::limitsAtTheirEdges_data()
{
    QTest::addColumn<bool>("nominal");
    QTest::addColumn<QString>("first");  // low, or nominal
    QTest::addColumn<QString>("second"); // high, or percent
    QTest::addColumn<QString>("zero");   // lead zero subtracted first ("" for none)
    QTest::addColumn<QString>("value");
    QTest::addColumn<Verdict>("verdict");

    const QString lo = QStringLiteral("9.900mΩ"), hi = QStringLiteral("10.100mΩ");
    // Both edges belong to the band: a reading equal to a limit passes, and one step of its last
    // digit beyond it fails.
    QTest::newRow("on the low edge") << false << lo << hi << "" << "9.900mΩ" << Verdict::Pass;
    QTest::newRow("one step below low") << false << lo << hi << "" << "9.899mΩ" << Verdict::FailLow;
    QTest::newRow("on the high edge") << false << lo << hi << "" << "10.100mΩ" << Verdict::Pass;
    QTest::newRow("one step above high") << false << lo << hi << "" << "10.101mΩ" << Verdict::FailHigh;
    QTest::newRow("OL is FAIL-HI") << false << lo << hi << "" << "OL" << Verdict::FailHigh;
    QTest::newRow("other unit, equal") << false << lo << hi << "" << "9900μΩ" << Verdict::Pass;
    QTest::newRow("nominal ± %, low edge") << true << "10.000mΩ" << "1" << "" << "9.900mΩ" << Verdict::Pass;
    QTest::newRow("nominal ± %, below") << true << "10.000mΩ" << "1" << "" << "9.899mΩ" << Verdict::FailLow;
    QTest::newRow("nominal ± %, high edge") << true << "10.000mΩ" << "1" << "" << "10.100mΩ" << Verdict::Pass;
    QTest::newRow("nominal ± %, above") << true << "10.000mΩ" << "1" << "" << "10.101mΩ" << Verdict::FailHigh;
    // The high edge is 12.345 · 1.005 = 12.406725 mΩ. The computed product may differ from the
    // parsed double in its last bits, and the reading must still pass, while 0.001 μΩ more in the
    // next row must fail.
    QTest::newRow("nominal ± 0.5 %, edge") << true << "12.345mΩ" << "0.5" << "" << "12.406725mΩ" << Verdict::Pass;
    QTest::newRow("nominal ± 0.5 %, over") << true << "12.345mΩ" << "0.5" << "" << "12.406726mΩ" << Verdict::FailHigh;
    // 9.945 - 0.045 is 9.900 mΩ, the low edge, but the subtraction of doubles need not give
    // exactly the double of 9.900. The verdict must not depend on that rounding; 9.944 leaves
    // 9.899 and fails.
    QTest::newRow("edge after zero") << false << lo << hi << "0.045mΩ" << "9.945mΩ" << Verdict::Pass;
    QTest::newRow("below after zero") << false << lo << hi << "0.045mΩ" << "9.944mΩ" << Verdict::FailLow;
    QTest::newRow("high edge after zero") << false << lo << hi << "0.045mΩ" << "10.145mΩ" << Verdict::Pass;
}

void TestTrendStats::limitsAtTheirEdges()
{
    QFETCH(bool, nominal);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, zero);
    QFETCH(QString, value);
    QFETCH(Verdict, verdict);

    const double a = protocol::ohmsValue(protocol::parseShownValue(first));
    const judgement::Limits limits = nominal ? judgement::Limits::nominal(a, second.toDouble())
                                         : judgement::Limits::between(a, protocol::ohmsValue(protocol::parseShownValue(second)));
    judgement::Correction correction;
    if (!zero.isEmpty())
        correction.zeroOhms = protocol::ohmsValue(protocol::parseShownValue(zero));
    // The correction comes first and the limits judge its result. An overload takes the same path
    // and must still come out as FailHigh.
    const double shown = correction.apply(protocol::ohmsValue(protocol::parseShownValue(value)));
    QCOMPARE(limits.verdict(shown), verdict);

    // The series counts what the verdict says.
    trend::TrendSeries series;
    // Limits and correction are set while the series is empty, so this checks the counting done by
    // append. Changing them on a series that already has readings is checked in
    // zeroAndCorrectionRecomputeTheSeries.
    series.setLimits(limits);
    series.setCorrection(correction);
    QVERIFY(series.append(0, protocol::parseShownValue(value)));
    QCOMPARE(series.counts().pass, verdict == Verdict::Pass ? 1 : 0);
    QCOMPARE(series.counts().failLow, verdict == Verdict::FailLow ? 1 : 0);
    QCOMPARE(series.counts().failHigh, verdict == Verdict::FailHigh ? 1 : 0);
}

void TestTrendStats::temperatureCorrection_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("reference");
    QTest::addColumn<QString>("text"); // at the reading's resolution plus one digit

    QTest::newRow("copper, 100 Ω at 30 °C") << "100.000Ω" << judgement::CopperAlpha << 30.0 << 20.0 << "96.2186Ω";
    QTest::newRow("aluminium, 100 Ω at 30 °C") << "100.000Ω" << judgement::AluminiumAlpha << 30.0 << 20.0 << "96.1261Ω";
    // Colder than the reference, the factor (k + 20) / (k + 0) is above one, so the corrected
    // resistance is higher than the reading.
    QTest::newRow("copper, colder than reference") << "12.345mΩ" << judgement::CopperAlpha << 0.0 << 20.0 << "13.3981mΩ";
    QTest::newRow("at the reference temperature") << "12.345mΩ" << judgement::CopperAlpha << 20.0 << 20.0 << "12.3450mΩ";
    // k = 1/0.001 - 20 = 980: 1000 Ω · (980 + 25) / (980 + 75) = 952.607 Ω (the linear form
    // with α₂₀ at 25 °C gave 952.38 Ω).
    QTest::newRow("custom α, other reference") << "1.0000kΩ" << 0.001 << 75.0 << 25.0 << "952.61Ω";
}

void TestTrendStats::temperatureCorrection()
{
    QFETCH(QString, value);
    QFETCH(double, alpha);
    QFETCH(double, temperature);
    QFETCH(double, reference);
    QFETCH(QString, text);

    const protocol::ShownValue shown = protocol::parseShownValue(value);
    judgement::Correction correction;
    correction.temperatureEnabled = true;
    // The coefficient belongs to 20 °C whatever reference temperature the row has, so the 20 is
    // fixed: 0.001 gives 1 / 0.001 - 20 = 980. Passing the row's reference here would change the
    // result of the last row.
    correction.k = judgement::kFromAlpha(alpha, 20);
    correction.temperature = temperature;
    correction.referenceTemperature = reference;
    const double corrected = correction.apply(protocol::ohmsValue(shown));
    // "100.000Ω" resolves 10^-3, so the figure ends at 10^-4 and has four decimals; "1.0000kΩ"
    // resolves 0.1 Ω and gives "952.61Ω" with two.
    QCOMPARE(trend::formatOhms(corrected, trend::resolutionExponent(shown) - 1), text);
    // The tag must match the name of the data row letter for letter. If the row is renamed, this
    // check is skipped without a failure.
    if (QTest::currentDataTag() == QByteArray("copper, 100 Ω at 30 °C"))
        QCOMPARE(QString::number(corrected, 'f', 2), QStringLiteral("96.22"));
}

void TestTrendStats::zeroAndCorrectionRecomputeTheSeries()
{
    trend::TrendSeries series;
    const char *texts[] = {"12.400mΩ", "OL", "12.345mΩ", "12.346mΩ", "12.344mΩ", "12.345mΩ", "12.347mΩ",
                           "12.343mΩ", "OL", "12.345mΩ", "12.346mΩ", "12.344mΩ", "12.345mΩ"};
    for (int i = 0; i < int(std::size(texts)); ++i)
        QVERIFY(series.append(i, protocol::parseShownValue(QString::fromUtf8(texts[i]))));
    // The series keeps overloads as readings: 13 in all, 11 with a value and 2 without.
    QCOMPARE(series.size(), 13);
    QCOMPARE(series.stats().count(), 11);
    QCOMPARE(series.stats().overloadCount(), 2);
    QCOMPARE(series.resolution(), -6);

    // The last ten readings with a value, OL skipped: the 12.400 at the start is not one.
    const double zero = series.meanOfLastRaw(10);
    // The ten values differ from 12.345 mΩ by 0, 1, -1, 0, 2, -2, 0, 1, -1 and 0 μΩ, which cancel
    // out. Had 12.400 been among them the mean would be off by microhms, far more than the 1e-15
    // allowed.
    QVERIFY(std::fabs(zero - 0.012345) < 1e-15);

    const double meanBefore = series.stats().mean();
    const double sdBefore = series.stats().standardDeviation();
    judgement::Correction correction;
    correction.zeroOhms = zero;
    series.setCorrection(correction);
    // Subtracting a constant moves the mean by that constant and leaves the spread alone. Setting
    // the correction must recompute the figures from the raw readings already stored.
    QVERIFY(std::fabs(series.stats().mean() - (meanBefore - zero)) < 1e-15);
    QVERIFY(std::fabs(series.stats().standardDeviation() - sdBefore) < 1e-15);
    QCOMPARE(series.stats().count(), 11);
    QCOMPARE(series.stats().overloadCount(), 2);
    // The raw readings stay as shown.
    QCOMPARE(series.raw(0), 0.0124);
    QVERIFY(std::fabs(series.corrected(0) - 0.000055) < 1e-15);

    // Limits around the zeroed values: the first reading is the only one above.
    series.setLimits(judgement::Limits::between(-0.000002, 0.000002));
    // The zeroed values 12.343 and 12.347 lie at -2 and +2 μΩ, right on the limits, and must pass
    // despite the rounding of the subtraction.
    QCOMPARE(series.counts().pass, 10);
    QCOMPARE(series.counts().failHigh, 3); // 12.400 and the two OL
    QCOMPARE(series.counts().failLow, 0);
    // Overloads count in the total, so the yield is 10 of 13, about 76.9 %, and not 10 of the 11
    // readings that have a value.
    QCOMPARE(series.counts().yieldPercent(), 100.0 * 10 / 13);
    // New readings are counted under the current correction.
    QVERIFY(series.append(13, protocol::parseShownValue(QStringLiteral("12.340mΩ"))));
    // 12.340 - 12.345 is -5 μΩ, below the limit of -2 μΩ. Judged without the zero, the same
    // reading would be far above the high limit.
    QCOMPARE(series.counts().failLow, 1);

    series.clear();
    QCOMPARE(series.size(), 0);
    QCOMPARE(series.stats().count(), 0);
    QCOMPARE(series.counts().total(), 0);
    // The correction and limits stay for the next readings.
    QCOMPARE(series.correction().zeroOhms, zero);
    QVERIFY(series.limits().enabled);
}

void TestTrendStats::visibleRangeIsTheSliceOfTheSeries()
{
    trend::TrendSeries series;
    for (int i = 1; i <= 100; ++i)
        series.append(i, i % 10 == 0 ? protocol::overloadValue() : reading(1000 + i, -6));
    const trend::RunningStats part = series.statsBetween(21.0, 40.0);
    // Both ends of the range are included: x from 21 to 40 is 20 readings, of which 30 and 40 are
    // overloads. The reading at 21 is the minimum, and the overload at 40 shows that the right end
    // counts.
    QCOMPARE(part.count(), 18);
    QCOMPARE(part.overloadCount(), 2);
    QCOMPARE(part.minimum(), 0.001021);
    QCOMPARE(part.maximum(), 0.001039);
    const trend::RunningStats none = series.statsBetween(200.0, 300.0);
    QCOMPARE(none.count(), 0);
    // A range wider than the series must give the same figures as the running statistics, however
    // the slice is put together.
    const trend::RunningStats all = series.statsBetween(-1e300, 1e300);
    QCOMPARE(all.count(), series.stats().count());
    QCOMPARE(all.mean(), series.stats().mean());
}

void TestTrendStats::lineColumnsHoldEveryReadingOfTheirColumn_data()
{
    // Readings 0.1 s apart; with gaps, every 700th is followed by a pause of 40 s (a
    // pyramid block then spans many columns). The view is [from, to] as parts of the
    // whole span.
    QTest::addColumn<int>("readings");
    QTest::addColumn<bool>("gaps");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("columns");
    QTest::newRow("one reading") << 1 << false << -0.5 << 1.5 << 800;
    QTest::newRow("fewer readings than columns") << 300 << false << 0.0 << 1.0 << 800;
    QTest::newRow("whole view, dense") << 200000 << false << 0.0 << 1.0 << 997;
    QTest::newRow("view beyond both ends") << 50000 << false << -0.3 << 1.4 << 640;
    QTest::newRow("zoomed into the middle") << 200000 << false << 0.4137 << 0.4912 << 1000;
    // The 142 pauses stretch the span to about 15,700 s, or 15.7 s a column, so a pause of 40 s
    // leaves columns with no reading. Such columns are left out of the result instead of being
    // returned empty.
    QTest::newRow("gaps, whole view") << 100000 << true << 0.0 << 1.0 << 1000;
    QTest::newRow("gaps, zoomed") << 100000 << true << 0.2 << 0.23 << 700;
    QTest::newRow("view after the last reading") << 5000 << false << 1.5 << 2.0 << 500;
    QTest::newRow("exactly a block size") << 4096 << false << 0.0 << 1.0 << 3;
}

void TestTrendStats::lineColumnsHoldEveryReadingOfTheirColumn()
{
    QFETCH(int, readings);
    QFETCH(bool, gaps);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, columns);

    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1e-6);
    std::vector<trend::PlotPoint> points;
    double x = 1.7e9;
    double drift = 0.0123;
    for (int i = 0; i < readings; ++i) {
        drift += noise(random);
        // A spike of 1 mΩ stands far above the drift, whose steps are around 1 μΩ. If a block lost
        // its extreme on the way up the pyramid, the low or high of a column would show it.
        points.push_back({x, drift + (i % 5000 == 1234 ? 1e-3 : 0.0)}); // a spike now and then
        x += gaps && i % 700 == 699 ? 40.0 : 0.1;
    }
    // The pyramid fetches single readings through this function when asked for columns. The
    // function refers to points and does not copy it, so the vector must outlive it and keep its
    // order.
    const trend::MinMaxPyramid::PointAt at = [&points](int i) { return points[std::size_t(i)]; };
    trend::MinMaxPyramid pyramid;
    for (const trend::PlotPoint &p : points)
        pyramid.append(p.x, p.y);
    QCOMPARE(pyramid.size(), readings);

    const double first = points.front().x;
    // A single reading has no span; without the minimum of 1 s the column width would be 0 and the
    // division by it meaningless.
    const double span = std::max(points.back().x - first, 1.0);
    const double left = first + from * span;
    const double right = first + to * span;
    // Every reading by itself, into its column.
    const double width = (right - left) / columns;
    std::vector<trend::PlotColumn> expected;
    for (const trend::PlotPoint &p : points) {
        if (p.x < left || p.x > right)
            continue;
        // A reading exactly at the right edge would get column number columns, one past the end,
        // and goes into the last one: with 800 columns, 800 becomes 799.
        const int column = int(std::clamp(std::floor((p.x - left) / width), 0.0, double(columns - 1)));
        // x never falls, so the readings of one column follow each other and comparing with the
        // last entry is enough. A new column starts with its first reading as first, last, low and
        // high.
        if (expected.empty() || expected.back().column != column) {
            expected.push_back({column, p.y, p.y, p.y, p.y, 1});
            continue;
        }
        trend::PlotColumn &c = expected.back();
        c.last = p.y;
        c.low = std::min(c.low, p.y);
        c.high = std::max(c.high, p.y);
        ++c.count;
    }

    const std::vector<trend::PlotColumn> shown = pyramid.columns(left, right, columns, at);
    QCOMPARE(int(shown.size()), int(expected.size()));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const trend::PlotColumn &a = shown[i];
        const trend::PlotColumn &e = expected[i];
        // Compared without tolerance: these figures are readings picked out, not sums. A reading
        // near a column edge must also land on the same side as above, so columns() has to agree
        // with the floor used here.
        if (a.column != e.column || a.first != e.first || a.last != e.last || a.low != e.low || a.high != e.high
            || a.count != e.count)
            QFAIL(qPrintable(QStringLiteral("column %1 (expected %2): first %3/%4 last %5/%6 low %7/%8 high %9/%10 "
                                            "count %11/%12")
                                     .arg(a.column).arg(e.column).arg(a.first).arg(e.first).arg(a.last).arg(e.last)
                                     .arg(a.low).arg(e.low).arg(a.high).arg(e.high).arg(a.count).arg(e.count)));
    }
    int inView = 0;
    for (const trend::PlotColumn &c : expected)
        inView += c.count;
    // Must follow the same rule as the columns, with readings on either edge of the view included,
    // or the count would not match what is drawn.
    QCOMPARE(pyramid.countBetween(left, right, at), inView);

    // Built again from the points: the same columns.
    trend::MinMaxPyramid rebuilt;
    // Appending one by one and building in one go must end with the same number of levels. For the
    // columns only their number is compared, not their contents.
    rebuilt.rebuild(readings, at);
    QCOMPARE(rebuilt.levels(), pyramid.levels());
    QCOMPARE(int(rebuilt.columns(left, right, columns, at).size()), int(shown.size()));
}

// Runs without a GUI application: this is arithmetic only and needs no display.
QTEST_GUILESS_MAIN(TestTrendStats)
#include "tst_trendstats.moc"
