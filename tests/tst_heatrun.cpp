// The heat run by resistance: cooling curves with a known switch-off resistance,
// rounded to the instrument's three decimals of mΩ (1 μΩ), extrapolated back; a curve
// that rises first; curves too short or on the wrong side of R∞; refused inputs; the
// delay check by rated power; the parabola beside the fit; the conductor's k; the texts
// of resistances with their prefix.
//
// Every curve below is R(t) = R∞ + (R2 − R∞)·e^(−t/τ) with R2 = R1·(k + θ2)/(k + θ1) for a
// chosen hot winding temperature θ2, so that the true Δθ is θ2 − θa, and each reading
// rounded to 0.001 mΩ as the instrument shows it.

#include "windings/conductor.h"
#include "windings/heatrun.h"
#include "windings/heatruntext.h"

#include <QtTest>

#include <cmath>

using windings::CoolingReading;
using windings::DelayCheck;
using windings::HeatRunInput;
using windings::HeatRunRefusal;

Q_DECLARE_METATYPE(windings::HeatRunInput)
Q_DECLARE_METATYPE(windings::HeatRunRefusal)
Q_DECLARE_METATYPE(windings::DelayCheck::State)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Readings in mΩ at `start`, `start` + `step`, ... seconds.
QVector<CoolingReading> curve(double start, double step, const QVector<double> &milliohms)
{
    QVector<CoolingReading> readings;
    for (int i = 0; i < milliohms.size(); ++i)
        readings.append({start + step * i, milliohms[i] / 1000.0});
    return readings;
}

// Copper with k = 234.5, R1 = 12.000 mΩ at 20.0 °C, θa = 22.0 °C, θ2 = 97.0 °C, τ = 300 s:
//   R∞ = 12 · 256.5 / 254.5 = 12.094303 mΩ, R2 = 12 · 331.5 / 254.5 = 15.630648 mΩ,
//   Δθ = 97 − 22 = 75 K; readings every 30 s from 30 s.
const QVector<double> CopperCurve = {15.294, 14.990, 14.714, 14.465, 14.239, 14.035, 13.850,
                                     13.683, 13.532, 13.395, 13.271, 13.159, 13.058, 12.966,
                                     12.883, 12.808, 12.740, 12.679, 12.623, 12.573};

HeatRunInput copperRun()
{
    HeatRunInput input;
    input.coldOhms = 0.012;
    input.coldCelsius = 20.0;
    input.ambientCelsius = 22.0;
    input.k = 234.5; // copper's classic k, given as a number
    input.readings = curve(30, 30, CopperCurve);
    return input;
}

} // namespace

class TestHeatRun : public QObject
{
    Q_OBJECT

private slots:
    void extrapolatesCooling_data();
    void extrapolatesCooling();
    void refuses_data();
    void refuses();
    void delayByRatedPower_data();
    void delayByRatedPower();
    void parabolaBeside();
    void conductors();
    void ohmsTexts_data();
    void ohmsTexts();
};

void TestHeatRun::extrapolatesCooling_data()
{
    QTest::addColumn<HeatRunInput>("input");
    QTest::addColumn<double>("rInf");  // ohms
    QTest::addColumn<double>("r2");    // ohms
    QTest::addColumn<double>("rise");  // K
    QTest::addColumn<double>("tau");   // s; NaN: not checked (a curve that rises)
    QTest::addColumn<int>("firstUsed");
    QTest::addColumn<int>("pointsUsed");
    QTest::addColumn<bool>("rose");
    QTest::addColumn<DelayCheck::State>("delay");

    HeatRunInput copper = copperRun();
    copper.ratedKw = 55.0; // first reading at 30 s, the limit 90 s
    QTest::newRow("copper 12.000 mΩ, 75 K above 22 °C, τ 300 s")
            << copper << 0.012094303 << 0.015630648 << 75.0 << 300.0 << 0 << 20 << false
            << DelayCheck::State::Within;

    // Aluminium with k = 228.1, R1 = 45.210 mΩ at 18.4 °C, θa = 24.7 °C, θ2 = 131.9 °C, τ = 420 s:
    //   R∞ = 45.210 · 252.8 / 246.5 = 46.365469 mΩ, R2 = 45.210 · 360 / 246.5 = 66.026775 mΩ,
    //   Δθ = 107.2 K; the first reading at 45 s, then every 60 s. Rated 40 kW: 45 s is
    //   beyond the 30 s limit.
    HeatRunInput aluminium;
    aluminium.coldOhms = 0.04521;
    aluminium.coldCelsius = 18.4;
    aluminium.ambientCelsius = 24.7;
    aluminium.k = 228.1;
    aluminium.ratedKw = 40.0;
    aluminium.readings = curve(45, 60, {64.029, 61.678, 59.639, 57.872, 56.340, 55.013, 53.861, 52.864,
                                        51.999, 51.249, 50.599, 50.035, 49.547, 49.123, 48.756});
    QTest::newRow("aluminium 45.210 mΩ, 107.2 K above 24.7 °C, τ 420 s, late first reading")
            << aluminium << 0.046365469 << 0.066026775 << 107.2 << 420.0 << 0 << 15 << false
            << DelayCheck::State::Beyond;

    // k = 235 as a standard names it, R1 = 150.000 mΩ at 21.3 °C, the coolant colder at
    // 19.8 °C, θ2 = 88.6 °C, τ = 900 s:
    //   R∞ = 150 · 254.8 / 256.3 = 149.122123 mΩ, R2 = 150 · 323.6 / 256.3 = 189.387437 mΩ,
    //   Δθ = 68.8 K; every 120 s from 20 s, the first reading dropped (probes settling).
    HeatRunInput given;
    given.coldOhms = 0.150;
    given.coldCelsius = 21.3;
    given.ambientCelsius = 19.8;
    given.k = 235.0;
    given.dropFirst = 1;
    given.readings = curve(20, 120, {188.503, 183.587, 179.285, 175.520, 172.224, 169.341, 166.817,
                                     164.608, 162.675, 160.983, 159.503, 158.207, 157.073, 156.080,
                                     155.212, 154.452, 153.786, 153.204, 152.695, 152.249, 151.858});
    QTest::newRow("k 235, 150.000 mΩ, 68.8 K above 19.8 °C, τ 900 s, first dropped")
            << given << 0.149122123 << 0.189387437 << 68.8 << 900.0 << 1 << 20 << false
            << DelayCheck::State::NoRating;

    // The copper winding reads higher for 20 s after switch-off (heat from the core still
    // flowing in): the highest reading, 15.598 mΩ, counts.
    //   Δθ = (15.598 − 12)/12 · 254.5 + 20 − 22 = 915.691/12 − 2 = 74.307583 K.
    HeatRunInput rising = copperRun();
    rising.readings = curve(10, 10, {15.570, 15.598}) + curve(30, 30, CopperCurve);
    rising.ratedKw = 250.0; // first reading at 10 s, the limit 120 s
    QTest::newRow("rises for 20 s: the highest counts")
            << rising << 0.012094303 << 0.015598 << 74.307583 << NaN << 1 << 21 << true << DelayCheck::State::Within;
}

void TestHeatRun::extrapolatesCooling()
{
    QFETCH(HeatRunInput, input);
    QFETCH(double, rInf);
    QFETCH(double, r2);
    QFETCH(double, rise);
    QFETCH(double, tau);
    QFETCH(int, firstUsed);
    QFETCH(int, pointsUsed);
    QFETCH(bool, rose);
    QFETCH(DelayCheck::State, delay);

    const windings::HeatRunResult result = windings::analyseHeatRun(input);
    QCOMPARE(result.refusal, HeatRunRefusal::None);
    QVERIFY2(std::fabs(result.rInfOhms - rInf) < 1e-9, qPrintable(QString::number(result.rInfOhms, 'g', 10)));
    // The rounding to 1 μΩ moves the extrapolation by a fraction of a μΩ, Δθ by
    // hundredths of a kelvin at most (1 μΩ in 12 mΩ is 0.02 K).
    QVERIFY2(std::fabs(result.r2Ohms - r2) < 0.5e-6, qPrintable(QString::number(result.r2Ohms, 'g', 10)));
    QVERIFY2(std::fabs(result.riseK - rise) < 0.01, qPrintable(QString::number(result.riseK, 'g', 10)));
    QVERIFY(std::fabs(result.hotCelsius - (input.ambientCelsius + rise)) < 0.01);
    if (!std::isnan(tau)) {
        QVERIFY2(std::fabs(result.tauSeconds - tau) < 0.5, qPrintable(QString::number(result.tauSeconds)));
        // Rounding to 1 μΩ alone: residuals within a μΩ, their RMS near 0.29 μΩ (1/√12).
        QVERIFY2(result.rmsResidualOhms < 0.45e-6, qPrintable(QString::number(result.rmsResidualOhms)));
        for (double residual : result.residualsOhms)
            QVERIFY(std::fabs(residual) < 1e-6);
        // The line meets the curve at the readings' times, and R2 at t = 0.
        QVERIFY(std::fabs(result.fittedOhms(0.0) - r2) < 0.5e-6);
    } else {
        QVERIFY(result.tauSeconds > 0.0);
    }
    QCOMPARE(result.firstUsed, firstUsed);
    QCOMPARE(result.pointsUsed, pointsUsed);
    QCOMPARE(result.residualsOhms.size(), pointsUsed);
    QCOMPARE(result.rose, rose);
    QCOMPARE(result.delay.state, delay);
    QCOMPARE(result.delay.delaySeconds, input.readings.first().seconds);
    // The parabola is given beside the fit; on an exponential it extrapolates lower.
    QVERIFY(std::isfinite(result.polyR2Ohms) && std::isfinite(result.polyRiseK));
}

void TestHeatRun::refuses_data()
{
    QTest::addColumn<HeatRunInput>("input");
    QTest::addColumn<HeatRunRefusal>("refusal");

    HeatRunInput input = copperRun();
    input.readings = curve(30, 30, {15.294, 14.990});
    QTest::newRow("two readings") << input << HeatRunRefusal::TooFewReadings;
    input = copperRun();
    input.readings = curve(30, 30, {15.294, 14.990, 14.714, 14.465, 14.239});
    input.dropFirst = 3;
    QTest::newRow("five readings, three dropped") << input << HeatRunRefusal::TooFewReadings;
    input = copperRun();
    input.readings = curve(30, 30, {14.990, 15.294, 15.400, 14.714});
    QTest::newRow("rising to the second last: two from the highest") << input << HeatRunRefusal::TooFewReadings;
    input = copperRun();
    input.readings.clear();
    QTest::newRow("no readings") << input << HeatRunRefusal::TooFewReadings;

    // θa typed as 60 °C: R∞ = 12 · 294.5 / 254.5 = 13.886051 mΩ, and the curve goes below it.
    input = copperRun();
    input.ambientCelsius = 60.0;
    QTest::newRow("readings below R∞ (θa 60 °C)") << input << HeatRunRefusal::AtOrBelowRInf;
    // R∞ = 12 · 256.5 / 254.5 = 12.0943026 mΩ: a last reading of 12.094 mΩ lies 0.3 μΩ
    // below it, less than the instrument's step, and is refused all the same.
    input = copperRun();
    input.readings = curve(30, 30, {15.294, 14.990, 12.094});
    QTest::newRow("the last reading 0.3 μΩ below R∞") << input << HeatRunRefusal::AtOrBelowRInf;
    // A cold resistance typed in ohms instead of mΩ puts R∞ at 12.09 Ω.
    input = copperRun();
    input.coldOhms = 12.0;
    QTest::newRow("R1 in the wrong unit: every reading below R∞") << input << HeatRunRefusal::AtOrBelowRInf;

    input = copperRun();
    input.readings = curve(30, 30, {15.000, 15.000, 15.000, 15.000});
    QTest::newRow("flat readings") << input << HeatRunRefusal::NotFalling;

    input = copperRun();
    input.coldOhms = 0.0;
    QTest::newRow("R1 zero") << input << HeatRunRefusal::ColdInput;
    input = copperRun();
    input.coldCelsius = NaN;
    QTest::newRow("θ1 not given") << input << HeatRunRefusal::ColdInput;
    input = copperRun();
    input.k = NaN;
    QTest::newRow("k not given") << input << HeatRunRefusal::ColdInput;
    input = copperRun();
    input.coldCelsius = -234.5;
    QTest::newRow("k + θ1 zero") << input << HeatRunRefusal::ColdInput;
    input = copperRun();
    input.ambientCelsius = -240.0;
    QTest::newRow("k + θa below zero") << input << HeatRunRefusal::ColdInput;
    // No winding is cold at 999999 °C or cooled at -100 °C: a slip of the keyboard (999999
    // gave a Δθ of 1251341.65 K), outside the -60 to 300 °C the program takes.
    input = copperRun();
    input.coldCelsius = 999999.0;
    QTest::newRow("θ1 999999 °C") << input << HeatRunRefusal::ColdInput;
    input = copperRun();
    input.coldCelsius = 300.5;
    QTest::newRow("θ1 300.5 °C") << input << HeatRunRefusal::ColdInput;
    input = copperRun();
    input.ambientCelsius = -100.0;
    QTest::newRow("θa -100 °C, k + θa above 0") << input << HeatRunRefusal::ColdInput;

    input = copperRun();
    input.readings[3].seconds = input.readings[2].seconds;
    QTest::newRow("two readings at one time") << input << HeatRunRefusal::ReadingInput;
    input = copperRun();
    input.readings[0].seconds = -1.0;
    QTest::newRow("a reading before switch-off") << input << HeatRunRefusal::ReadingInput;
    input = copperRun();
    input.readings[5].ohms = 0.0;
    QTest::newRow("a reading of 0 Ω") << input << HeatRunRefusal::ReadingInput;
    input = copperRun();
    input.readings[5].ohms = std::numeric_limits<double>::infinity();
    QTest::newRow("a reading not finite") << input << HeatRunRefusal::ReadingInput;
}

void TestHeatRun::refuses()
{
    QFETCH(HeatRunInput, input);
    QFETCH(HeatRunRefusal, refusal);
    const windings::HeatRunResult result = windings::analyseHeatRun(input);
    QCOMPARE(result.refusal, refusal);
    QVERIFY(!result.ok());
    QVERIFY(std::isnan(result.r2Ohms));
    QVERIFY(std::isnan(result.riseK));
}

void TestHeatRun::delayByRatedPower_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("ratedKw");
    QTest::addColumn<DelayCheck::State>("state");
    QTest::addColumn<double>("limit");

    QTest::newRow("30 s at 50 kW") << 30.0 << 50.0 << DelayCheck::State::Within << 30.0;
    QTest::newRow("30.5 s at 50 kW") << 30.5 << 50.0 << DelayCheck::State::Beyond << 30.0;
    QTest::newRow("30.5 s at 50.1 kW") << 30.5 << 50.1 << DelayCheck::State::Within << 90.0;
    QTest::newRow("90 s at 200 kW") << 90.0 << 200.0 << DelayCheck::State::Within << 90.0;
    QTest::newRow("91 s at 200 kW") << 91.0 << 200.0 << DelayCheck::State::Beyond << 90.0;
    QTest::newRow("91 s at 200.5 kW") << 91.0 << 200.5 << DelayCheck::State::Within << 120.0;
    QTest::newRow("120 s at 5000 kW") << 120.0 << 5000.0 << DelayCheck::State::Within << 120.0;
    QTest::newRow("121 s at 5000 kW") << 121.0 << 5000.0 << DelayCheck::State::Beyond << 120.0;
    QTest::newRow("10 s at 5001 kW: by agreement") << 10.0 << 5001.0 << DelayCheck::State::ByAgreement << NaN;
    QTest::newRow("no rated power") << 10.0 << NaN << DelayCheck::State::NoRating << NaN;
    QTest::newRow("no reading at 15 kW") << NaN << 15.0 << DelayCheck::State::Beyond << 30.0;
}

void TestHeatRun::delayByRatedPower()
{
    QFETCH(double, delay);
    QFETCH(double, ratedKw);
    QFETCH(DelayCheck::State, state);
    QFETCH(double, limit);
    const DelayCheck check = windings::checkDelay(delay, ratedKw);
    QCOMPARE(check.state, state);
    if (std::isnan(limit))
        QVERIFY(std::isnan(check.limitSeconds));
    else
        QCOMPARE(check.limitSeconds, limit);
}

void TestHeatRun::parabolaBeside()
{
    // Readings exactly on R = 15.000 mΩ − 4 μΩ/s · t + 2 nΩ/s² · t², every 30 s from 30 s
    // to 600 s (falling all the way, above R∞ = 12.094 mΩ): the parabola's R2 is 15.000 mΩ,
    // its Δθ (15 − 12)/12 · 254.5 + 20 − 22 = 61.625 K.
    HeatRunInput input = copperRun();
    input.readings.clear();
    for (int i = 1; i <= 20; ++i) {
        const double t = 30.0 * i;
        input.readings.append({t, 0.015 - 4e-6 * t + 2e-9 * t * t});
    }
    const windings::HeatRunResult result = windings::analyseHeatRun(input);
    QCOMPARE(result.refusal, HeatRunRefusal::None);
    QVERIFY2(std::fabs(result.polyR2Ohms - 0.015) < 1e-10, qPrintable(QString::number(result.polyR2Ohms, 'g', 12)));
    QVERIFY(std::fabs(result.polyRiseK - 61.625) < 1e-5);
    // The exponential does not follow a parabola: its residuals show it.
    QVERIFY(result.rmsResidualOhms > 1e-6);
}

void TestHeatRun::conductors()
{
    // k = 1/α₂₀ − 20 of IEC 60228's coefficients: 1/0.00393 − 20 = 234.452926,
    // 1/0.00403 − 20 = 228.138958.
    QVERIFY(std::fabs(windings::conductorK(windings::Conductor::Copper) - 234.452926) < 1e-6);
    QVERIFY(std::fabs(windings::conductorK(windings::Conductor::Aluminium) - 228.138958) < 1e-6);
    QVERIFY(std::isnan(windings::conductorK(windings::Conductor::Other)));
    windings::Conductor c = windings::Conductor::Other;
    QVERIFY(windings::parseConductor(QStringLiteral("Copper"), c) && c == windings::Conductor::Copper);
    QVERIFY(windings::parseConductor(QStringLiteral("aluminum"), c) && c == windings::Conductor::Aluminium);
    QVERIFY(!windings::parseConductor(QStringLiteral("brass"), c));
    QVERIFY(!windings::parseConductor(QString(), c));
    QVERIFY(windings::plausibleK(235.0) && windings::plausibleK(225.0));
    QVERIFY(!windings::plausibleK(0.00393) && !windings::plausibleK(NaN) && !windings::plausibleK(-234.5));
}

void TestHeatRun::ohmsTexts_data()
{
    QTest::addColumn<double>("ohms");
    QTest::addColumn<int>("significant");
    QTest::addColumn<QString>("text");

    QTest::newRow("R2 in mΩ, six digits") << 0.015630648 << 6 << QStringLiteral("15.6306 mΩ");
    QTest::newRow("residual in nΩ, three digits") << 2.1304e-7 << 3 << QStringLiteral("213 nΩ");
    // The prefix of the value as rounded: 999.96 μΩ to three digits is 1000 μΩ = 1.00 mΩ.
    QTest::newRow("just under 1 mΩ, three digits") << 0.00099996 << 3 << QStringLiteral("1.00 mΩ");
    QTest::newRow("just under 1 mΩ, five digits") << 0.000999996 << 5 << QStringLiteral("1.0000 mΩ");
    QTest::newRow("999.94 μΩ, four digits") << 0.00099994 << 4 << QStringLiteral("999.9 μΩ");
    QTest::newRow("just under 100 nΩ, three digits") << 9.9996e-8 << 3 << QStringLiteral("100 nΩ");
    QTest::newRow("just under 1 Ω, negative") << -0.9999996 << 6 << QStringLiteral("-1.00000 Ω");
    QTest::newRow("exactly 1 mΩ") << 0.001 << 6 << QStringLiteral("1.00000 mΩ");
    QTest::newRow("zero") << 0.0 << 6 << QStringLiteral("0.00000 nΩ");
    QTest::newRow("NaN") << NaN << 6 << QStringLiteral("—");
}

void TestHeatRun::ohmsTexts()
{
    QFETCH(double, ohms);
    QFETCH(int, significant);
    QFETCH(QString, text);
    QCOMPARE(windings::ohmsText(ohms, significant), text);
}

QTEST_GUILESS_MAIN(TestHeatRun)
#include "tst_heatrun.moc"
