// The judgement library by tables of hand-worked cases: inclusive limits and the nominal ±
// % edge (a reading shown on the edge passes, which fails without the edge tolerance), the
// three decision rules on and around their edges, the referral by the conductor's law to
// references above and below 20 °C, the uncertainty budget, the capability indices by
// their names, the part's verdict from its points, and the control charts' run rules by
// their codes, as the charts name them and the results file's ack rows read them.

#include "device/shownvalue.h"
#include "judgement/capability.h"
#include "judgement/correction.h"
#include "judgement/limits.h"
#include "judgement/runrule.h"
#include "judgement/uncertainty.h"
#include "judgement/verdict.h"
#include "remote/modbusserver.h"
#include "results/resultsformat.h"

#include <QtTest>

#include <cmath>

using judgement::DecisionRule;
using judgement::Limits;
using judgement::Verdict;

Q_DECLARE_METATYPE(judgement::DecisionRule)
Q_DECLARE_METATYPE(judgement::Verdict)
Q_DECLARE_METATYPE(judgement::RunRule)

namespace {

// A reading as the instrument shows it, in ohms (the double nearest its decimal value).
double shown(const char *text)
{
    return protocol::ohmsValue(protocol::parseShownValue(QString::fromUtf8(text)));
}

// Relative closeness for figures worked out to about ten digits by hand.
bool near(double actual, double expected, double relative = 1e-9)
{
    return std::fabs(actual - expected) <= relative * std::fabs(expected);
}

} // namespace

class TestJudgement : public QObject
{
    Q_OBJECT

private slots:
    void words();
    void limitsVerdict_data();
    void limitsVerdict();
    void decisionRules_data();
    void decisionRules();
    void referral_data();
    void referral();
    void conductorConstants();
    void uncertaintyBudget_data();
    void uncertaintyBudget();
    void accuracyTyped_data();
    void accuracyTyped();
    void capabilityIndices();
    void partVerdict_data();
    void partVerdict();
    void modbusResultCodes();
    void runRuleCodes_data();
    void runRuleCodes();
};

void TestJudgement::words()
{
    // The words every interface shows and the results file carries, and back.
    const struct {
        Verdict verdict;
        const char *word;
    } words[] = {{Verdict::Pass, "PASS"},
                 {Verdict::ConditionalPass, "CONDITIONAL-PASS"},
                 {Verdict::ConditionalFailLow, "CONDITIONAL-FAIL-LO"},
                 {Verdict::ConditionalFailHigh, "CONDITIONAL-FAIL-HI"},
                 {Verdict::FailLow, "FAIL-LO"},
                 {Verdict::FailHigh, "FAIL-HI"},
                 {Verdict::Unstable, "UNSTABLE"},
                 {Verdict::NotJudged, "NONE"},
                 {Verdict::Fail, "FAIL"},
                 {Verdict::Incomplete, "INCOMPLETE"}};
    for (const auto &w : words) {
        QCOMPARE(judgement::verdictWord(w.verdict), QByteArray(w.word));
        Verdict back = Verdict::NotJudged;
        QVERIFY(judgement::verdictFromWord(QLatin1String(w.word), back));
        QCOMPARE(back, w.verdict);
    }
    Verdict v = Verdict::Pass;
    QVERIFY(!judgement::verdictFromWord(QLatin1String("pass"), v));
    QVERIFY(!judgement::verdictFromWord(QLatin1String("CONDITIONAL"), v));
    QVERIFY(!judgement::verdictFromWord(QLatin1String(" PASS"), v));
    for (const char *rule : {"simple", "guarded", "non-binary"}) {
        DecisionRule r = DecisionRule::Simple;
        QVERIFY(judgement::decisionRuleFromWord(QString::fromLatin1(rule), r));
        QCOMPARE(judgement::decisionRuleWord(r), QByteArray(rule));
    }
    DecisionRule r = DecisionRule::Guarded;
    QVERIFY(!judgement::decisionRuleFromWord(QStringLiteral("nonbinary"), r));
    QCOMPARE(r, DecisionRule::Guarded);
}

void TestJudgement::limitsVerdict_data()
{
    QTest::addColumn<bool>("nominal"); // low/high, or nominal/percent
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("value");
    QTest::addColumn<Verdict>("verdict");

    const double lo = shown("9.900mΩ");
    const double hi = shown("10.100mΩ");
    QTest::newRow("on the low edge") << false << lo << hi << shown("9.900mΩ") << Verdict::Pass;
    QTest::newRow("one count below low") << false << lo << hi << shown("9.899mΩ") << Verdict::FailLow;
    QTest::newRow("on the high edge") << false << lo << hi << shown("10.100mΩ") << Verdict::Pass;
    QTest::newRow("one count above high") << false << lo << hi << shown("10.101mΩ") << Verdict::FailHigh;
    QTest::newRow("OL is FAIL-HI") << false << lo << hi << std::nan("") << Verdict::FailHigh;
    QTest::newRow("a limit equal to the other") << false << lo << lo << shown("9.900mΩ") << Verdict::Pass;
    // 12.1 mΩ ± 2 %: the high edge is 0.0121 + 0.000242 = 0.012341999999999999 in binary,
    // one step below the reading 12.342 mΩ (0.012342): the edge tolerance makes it PASS.
    QTest::newRow("12.1m ± 2 %: 12.342 on the high edge") << true << 0.0121 << 2.0 << shown("12.342mΩ")
                                                        << Verdict::Pass;
    QTest::newRow("12.1m ± 2 %: 12.343 above") << true << 0.0121 << 2.0 << shown("12.343mΩ") << Verdict::FailHigh;
    QTest::newRow("12.1m ± 2 %: 11.858 on the low edge") << true << 0.0121 << 2.0 << shown("11.858mΩ")
                                                       << Verdict::Pass;
    QTest::newRow("12.1m ± 2 %: 11.857 below") << true << 0.0121 << 2.0 << shown("11.857mΩ") << Verdict::FailLow;
    // 12.3 mΩ ± 0.1 %: 12.2877 .. 12.3123 mΩ, read at 0.1 μΩ.
    QTest::newRow("12.3m ± 0.1 %: 12.3123 on the edge") << true << 0.0123 << 0.1 << shown("12.3123mΩ")
                                                      << Verdict::Pass;
    QTest::newRow("12.3m ± 0.1 %: 12.3124 above") << true << 0.0123 << 0.1 << shown("12.3124mΩ") << Verdict::FailHigh;
    // The edge of a band around zero after a lead zero: 12.345 - 12.343 = 2 μΩ exactly on
    // the high limit of ± 2 μΩ, whatever the subtraction's last bit.
    QTest::newRow("zeroed value on a 2 μΩ edge") << false << -0.000002 << 0.000002
                                                 << shown("12.345mΩ") - shown("12.343mΩ") << Verdict::Pass;
    // Through float32 (the Modbus registers): a limit and a reading written as the same
    // float meet; one float step above fails.
    const float edge = 0.012342f;
    QTest::newRow("float32: on the high limit") << false << double(0.011858f) << double(edge) << double(edge)
                                                << Verdict::Pass;
    QTest::newRow("float32: one step above")
            << false << double(0.011858f) << double(edge) << double(std::nextafter(edge, 1.0f)) << Verdict::FailHigh;
}

void TestJudgement::limitsVerdict()
{
    QFETCH(bool, nominal);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(double, value);
    QFETCH(Verdict, verdict);
    const Limits limits = nominal ? Limits::nominal(first, second) : Limits::between(first, second);
    QCOMPARE(limits.verdict(value), verdict);
    // Simple acceptance is the limits' own verdict, whatever U.
    QCOMPARE(judgement::decide(limits, value, 0.001, DecisionRule::Simple), verdict);
    // Off: a value passes, OL still fails high.
    QCOMPARE(Limits().verdict(value), std::isnan(value) ? Verdict::FailHigh : Verdict::Pass);
}

void TestJudgement::decisionRules_data()
{
    QTest::addColumn<DecisionRule>("rule");
    QTest::addColumn<double>("value"); // mΩ; limits 12.000 .. 12.400 mΩ
    QTest::addColumn<double>("u");     // expanded U, mΩ; NaN: none
    QTest::addColumn<Verdict>("verdict");

    const double none = std::nan("");
    // 12.390 ± 0.030: R + U = 12.420 crosses the high limit (about a 25 % chance that the
    // true value is above it).
    QTest::newRow("simple: 12.390 ± 0.030") << DecisionRule::Simple << 12.390 << 0.030 << Verdict::Pass;
    QTest::newRow("guarded: 12.390 ± 0.030") << DecisionRule::Guarded << 12.390 << 0.030 << Verdict::FailHigh;
    QTest::newRow("non-binary: 12.390 ± 0.030") << DecisionRule::NonBinary << 12.390 << 0.030
                                                << Verdict::ConditionalPass;
    // Wholly inside: 12.200 ± 0.030.
    QTest::newRow("guarded: 12.200 ± 0.030") << DecisionRule::Guarded << 12.200 << 0.030 << Verdict::Pass;
    QTest::newRow("non-binary: 12.200 ± 0.030") << DecisionRule::NonBinary << 12.200 << 0.030 << Verdict::Pass;
    // The guard band's edges are in: 12.370 + 0.030 = 12.400, 12.030 - 0.030 = 12.000.
    QTest::newRow("guarded: on the narrowed high edge") << DecisionRule::Guarded << 12.370 << 0.030 << Verdict::Pass;
    QTest::newRow("guarded: just above it") << DecisionRule::Guarded << 12.371 << 0.030 << Verdict::FailHigh;
    QTest::newRow("guarded: on the narrowed low edge") << DecisionRule::Guarded << 12.030 << 0.030 << Verdict::Pass;
    QTest::newRow("guarded: just below it") << DecisionRule::Guarded << 12.029 << 0.030 << Verdict::FailLow;
    QTest::newRow("guarded: outside stays its side") << DecisionRule::Guarded << 11.990 << 0.030 << Verdict::FailLow;
    // A guard band wider than half the tolerance accepts nothing.
    QTest::newRow("guarded: U 0.250 accepts nothing") << DecisionRule::Guarded << 12.150 << 0.250 << Verdict::FailLow;
    // Non-binary outside: conditional while R ∓ U still reaches the limit (inclusive).
    QTest::newRow("non-binary: 12.410 ± 0.030") << DecisionRule::NonBinary << 12.410 << 0.030
                                                << Verdict::ConditionalFailHigh;
    QTest::newRow("non-binary: 12.430 ± 0.030 reaches 12.400") << DecisionRule::NonBinary << 12.430 << 0.030
                                                               << Verdict::ConditionalFailHigh;
    QTest::newRow("non-binary: 12.431 ± 0.030") << DecisionRule::NonBinary << 12.431 << 0.030 << Verdict::FailHigh;
    QTest::newRow("non-binary: 11.990 ± 0.030") << DecisionRule::NonBinary << 11.990 << 0.030
                                                << Verdict::ConditionalFailLow;
    QTest::newRow("non-binary: 11.960 ± 0.030") << DecisionRule::NonBinary << 11.960 << 0.030 << Verdict::FailLow;
    QTest::newRow("non-binary: R - U on the low limit") << DecisionRule::NonBinary << 12.030 << 0.030 << Verdict::Pass;
    // No uncertainty where the rule needs one: nothing is accepted, never guessed.
    QTest::newRow("guarded without U") << DecisionRule::Guarded << 12.150 << none << Verdict::FailLow;
    QTest::newRow("non-binary without U") << DecisionRule::NonBinary << 12.300 << none << Verdict::ConditionalPass;
    QTest::newRow("simple without U") << DecisionRule::Simple << 12.300 << none << Verdict::Pass;
    // OL fails high under every rule.
    QTest::newRow("OL, non-binary") << DecisionRule::NonBinary << none << 0.030 << Verdict::FailHigh;
    QTest::newRow("OL, guarded") << DecisionRule::Guarded << none << 0.030 << Verdict::FailHigh;
}

void TestJudgement::decisionRules()
{
    QFETCH(DecisionRule, rule);
    QFETCH(double, value);
    QFETCH(double, u);
    QFETCH(Verdict, verdict);
    const Limits limits = Limits::between(shown("12.000mΩ"), shown("12.400mΩ"));
    // The values as readings are: the nearest double to the decimal milliohms.
    const double ohms = std::isnan(value) ? value : shown(qPrintable(QString::number(value, 'f', 3) + "mΩ"));
    const double expanded = std::isnan(u) ? u : u / 1000.0;
    QCOMPARE(judgement::decide(limits, ohms, expanded, rule), verdict);
}

void TestJudgement::referral_data()
{
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("zero");        // ohms
    QTest::addColumn<double>("temperature"); // °C, measured at
    QTest::addColumn<double>("reference");   // °C
    QTest::addColumn<double>("ohms");        // raw
    QTest::addColumn<double>("referred");    // (R - zero) (k + T_ref) / (k + T), by hand
    QTest::addColumn<double>("linear");      // the old (R - zero) / (1 + α₂₀ (T - T_ref)), for contrast; NaN: none

    const double copper = 1.0 / 0.00393 - 20;    // 234.452926...
    const double aluminium = 1.0 / 0.00403 - 20; // 228.138958...
    const double none = std::nan("");
    // Copper measured at 25 °C, referred up to 75 °C: 10 mΩ · 309.452926 / 259.452926 =
    // 11.927132 mΩ. The linear form gave 10 / (1 - 0.1965) = 12.445551 mΩ, 4.3 % high.
    QTest::newRow("copper 25 → 75 °C") << copper << 0.0 << 25.0 << 75.0 << 0.010 << 0.011927131859 << 0.012445550716;
    // Measured hot, referred down to 40 °C: 12 mΩ · 274.452926 / 314.452926 = 10.473539 mΩ;
    // linear 12 / 1.1572 = 10.369858 mΩ, low: a part above a 10.4 mΩ limit would pass.
    QTest::newRow("copper 80 → 40 °C") << copper << 0.0 << 80.0 << 40.0 << 0.012 << 0.010473539408 << 0.010369858279;
    // Aluminium measured cold, to 20 °C: 5 mΩ · 248.138958 / 218.138958 = 5.687635 mΩ.
    QTest::newRow("aluminium -10 → 20 °C") << aluminium << 0.0 << -10.0 << 20.0 << 0.005 << 0.005687635081
                                            << 0.005 / (1 - 0.00403 * 30);
    // IEC 60034-1's 235 for copper, measured below a 75 °C reference: 1 mΩ · 310 / 245.
    QTest::newRow("k 235, 10 → 75 °C") << 235.0 << 0.0 << 10.0 << 75.0 << 0.001 << 0.001265306122 << none;
    // The zero first, then the referral: (12.345 - 0.045) mΩ · 255 / 265 = 11.835849 mΩ.
    QTest::newRow("zero, then 30 → 20 °C") << 235.0 << 0.000045 << 30.0 << 20.0 << 0.012345 << 0.011835849057
                                            << none;
    // At the reference temperature the zero alone acts.
    QTest::newRow("at the reference") << copper << 0.000045 << 75.0 << 75.0 << 0.012345 << 0.0123 << 0.0123;
    // α stated at 75 °C, 0.0033 /°C: k = 1/0.0033 - 75 = 228.030303; 100 mΩ · 248.030303 /
    // 328.030303 = 75.612009 mΩ from 100 °C to 20 °C.
    QTest::newRow("α at 75 °C, 100 → 20 °C") << 1.0 / 0.0033 - 75 << 0.0 << 100.0 << 20.0 << 0.1 << 0.075612009238
                                            << none;
}

void TestJudgement::referral()
{
    QFETCH(double, k);
    QFETCH(double, zero);
    QFETCH(double, temperature);
    QFETCH(double, reference);
    QFETCH(double, ohms);
    QFETCH(double, referred);
    QFETCH(double, linear);
    judgement::Correction c;
    c.zeroOhms = zero;
    c.temperatureEnabled = true;
    c.k = k;
    c.temperature = temperature;
    c.referenceTemperature = reference;
    QVERIFY2(near(c.apply(ohms), referred), qPrintable(QString::number(c.apply(ohms), 'g', 15)));
    if (!std::isnan(linear)) {
        const double alpha = judgement::alphaFromK(k);
        QVERIFY2(near(judgement::referLinear(ohms, zero, alpha, temperature, reference), linear),
                 qPrintable(QString::number(judgement::referLinear(ohms, zero, alpha, temperature, reference), 'g', 15)));
    }
    // The zero alone without the temperature; OL stays OL.
    c.temperatureEnabled = false;
    QCOMPARE(c.apply(ohms), ohms - zero);
    QVERIFY(std::isnan(c.apply(std::nan(""))));
}

void TestJudgement::conductorConstants()
{
    // k = 1/α₂₀ - 20: copper 0.00393 gives 234.5, aluminium 0.00403 gives 228.1.
    QCOMPARE(QString::number(judgement::kFromAlpha(judgement::CopperAlpha), 'f', 1), QStringLiteral("234.5"));
    QCOMPARE(QString::number(judgement::kFromAlpha(judgement::AluminiumAlpha), 'f', 1), QStringLiteral("228.1"));
    QVERIFY(near(judgement::alphaFromK(234.5), 1.0 / 254.5));
    // A coefficient stated at 75 °C: k = 1/α₇₅ - 75.
    QVERIFY(near(judgement::kFromAlpha(0.0033, 75), 228.030303030303));
    // No coefficient: no change with temperature.
    judgement::Correction flat;
    flat.temperatureEnabled = true;
    flat.k = judgement::kFromAlpha(0);
    flat.temperature = 80;
    QCOMPARE(flat.apply(0.01), 0.01);
    // At or across -k the law gives no resistance: refused (NaN), never a number.
    QVERIFY(std::isnan(judgement::referralFactor(234.5, -234.5, 20)));
    QVERIFY(std::isnan(judgement::referralFactor(234.5, -240, 20)));
    // A negative coefficient (k = 1/-0.01 - 20 = -120): fine on its side of 120 °C.
    QVERIFY(near(judgement::referralFactor(-120, 119, 20), -100.0 / -1.0));
    QVERIFY(std::isnan(judgement::referralFactor(-120, 120, 20)));
}

void TestJudgement::uncertaintyBudget_data()
{
    QTest::addColumn<bool>("referred");
    QTest::addColumn<double>("zeroU");
    QTest::addColumn<double>("temperatureU");
    QTest::addColumn<double>("expanded"); // U, ohms, by hand
    QTest::addColumn<QString>("shownU");  // at the reading's last digit, rounded up

    // 12.390 mΩ (last digit 1 μΩ), accuracy 0.1 % + 3: a = 12.39 + 3 = 15.39 μΩ, u = a / √3
    // = 8.885421 μΩ (u² = 78.9507); the window's σ 2 μΩ over N = 5: 0.894427 μΩ (0.8);
    // u_c = √79.7507 = 8.930325 μΩ; U = 17.860649 μΩ, shown 0.018 mΩ.
    QTest::newRow("accuracy and spread") << false << 0.0 << 0.0 << 17.860649e-6 << "0.018";
    // Copper (k 234.5) at 30 °C referred to 20 °C: f = 254.5 / 264.5 = 0.962193; R_ref =
    // 11.921569 mΩ. Accuracy 8.549488, spread 0.860611, the zero's 1 μΩ 0.962193; the
    // thermometer's 0.5 °C through ∂R_ref/∂T = -R_ref / 264.5: 22.536047 μΩ. u_c =
    // √582.6336 = 24.137805 μΩ, U = 48.275610 μΩ.
    QTest::newRow("referred, with zero and thermometer") << true << 1e-6 << 0.5 << 48.275610e-6 << "0.049";
}

void TestJudgement::uncertaintyBudget()
{
    QFETCH(bool, referred);
    QFETCH(double, zeroU);
    QFETCH(double, temperatureU);
    QFETCH(double, expanded);
    QFETCH(QString, shownU);
    judgement::UncertaintyInputs in;
    in.readingOhms = shown("12.390mΩ");
    in.digitOhms = 1e-6;
    QVERIFY(judgement::parseAccuracy(QStringLiteral("0.1%+3"), in.accuracy));
    in.stdOhms = 2e-6;
    in.samples = 5;
    in.zeroU = zeroU;
    in.temperatureU = temperatureU;
    in.correction.temperatureEnabled = referred;
    in.correction.k = 234.5;
    in.correction.temperature = 30;
    in.correction.referenceTemperature = 20;
    const judgement::Budget b = judgement::budget(in);
    QVERIFY2(near(b.expanded, expanded, 1e-7), qPrintable(QString::number(b.expanded, 'g', 12)));
    QCOMPARE(b.expanded, 2 * b.combined);
    // Rounded up at the reading's digit, as the window shows it.
    QCOMPARE(QString::number(std::ceil(b.expanded / 1e-6 - 1e-9) * 1e-3, 'f', 3), shownU);
    // Without an accuracy there is no stated uncertainty.
    in.accuracy = judgement::Accuracy();
    QVERIFY(std::isnan(judgement::budget(in).expanded));
}

void TestJudgement::accuracyTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("counts");
    QTest::newRow("0.1%+3") << "0.1%+3" << true << 0.1 << 3;
    QTest::newRow("blanks") << " 0.05 % + 2 " << true << 0.05 << 2;
    QTest::newRow("percent only") << "0.2%" << true << 0.2 << 0;
    QTest::newRow("counts only") << "0%+5" << true << 0.0 << 5;
    QTest::newRow("nothing stated") << "0%+0" << false << 0.0 << 0;
    QTest::newRow("decimal comma") << "0,1%+3" << false << 0.0 << 0;
    QTest::newRow("fractional counts") << "0.1%+2.5" << false << 0.0 << 0;
    QTest::newRow("no percent sign") << "0.1+3" << false << 0.0 << 0;
    QTest::newRow("above 10 %") << "11%+3" << false << 0.0 << 0;
    QTest::newRow("negative") << "-0.1%+3" << false << 0.0 << 0;
    QTest::newRow("too many counts") << "0.1%+1001" << false << 0.0 << 0;
}

void TestJudgement::accuracyTyped()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, percent);
    QFETCH(int, counts);
    judgement::Accuracy a;
    QCOMPARE(judgement::parseAccuracy(text, a), ok);
    QCOMPARE(a.given(), ok);
    if (ok) {
        QCOMPARE(a.percent, percent);
        QCOMPARE(a.counts, counts);
    }
}

void TestJudgement::capabilityIndices()
{
    // A drift of 0.01 mΩ per result, limits 9.9 .. 10.1 mΩ: moving ranges all 0.01 mΩ,
    // σ_within = 0.01 / 1.128 = 0.0088652 mΩ; σ_overall = √(10e-4 / 4) = 0.0158114 mΩ.
    // Cp = 0.2 · 1.128 / 0.06 = 3.76, Cpk = 0.08 · 1.128 / 0.03 = 3.008,
    // Pp = 0.2 / 0.0948683 = 2.108185, Ppk = 0.08 / 0.0474342 = 1.686548.
    const judgement::Capability c = judgement::capabilityOf({0.01000, 0.01001, std::nan(""), 0.01002, 0.01003, 0.01004},
                                                            0.0099, 0.0101);
    QVERIFY(near(c.cp.value, 3.76, 1e-6));
    QVERIFY(near(c.cpk.value, 3.008, 1e-6));
    QVERIFY(near(c.pp.value, 2.108185, 1e-6));
    QVERIFY(near(c.ppk.value, 1.686548, 1e-6));
    QCOMPARE(c.cp.text(), QStringLiteral("Cp 3.76 (n=5)"));
    QCOMPARE(c.cpk.text(), QStringLiteral("Cpk 3.01 (n=5)"));
    QCOMPARE(c.pp.text(), QStringLiteral("Pp 2.11 (n=5)"));
    QCOMPARE(c.ppk.text(), QStringLiteral("Ppk 1.69 (n=5)"));
    // One value, or no spread: no index.
    QVERIFY(std::isnan(judgement::capabilityOf({0.01}, 0.0099, 0.0101).cp.value));
    const judgement::Capability flat = judgement::capabilityOf({0.01, 0.01, 0.01}, 0.0099, 0.0101);
    QVERIFY(std::isnan(flat.cp.value) && std::isnan(flat.pp.value));
    QCOMPARE(flat.cp.text(), QStringLiteral("Cp — (n=3)"));
    // Without a limit: none.
    QVERIFY(std::isnan(judgement::capabilityOf({0.01, 0.011}, std::nan(""), 0.0101).cpk.value));
}

void TestJudgement::partVerdict_data()
{
    QTest::addColumn<QList<Verdict>>("points");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<Verdict>("part");
    using V = Verdict;
    QTest::newRow("all PASS") << QList<V>{V::Pass, V::Pass} << true << V::Pass;
    QTest::newRow("a conditional pass is a pass") << QList<V>{V::Pass, V::ConditionalPass} << true << V::Pass;
    QTest::newRow("a conditional fail is a fail") << QList<V>{V::Pass, V::ConditionalFailHigh} << true << V::Fail;
    QTest::newRow("conditional fail low too") << QList<V>{V::ConditionalFailLow, V::Pass} << true << V::Fail;
    QTest::newRow("FAIL-LO") << QList<V>{V::FailLow, V::Pass} << true << V::Fail;
    QTest::newRow("UNSTABLE, none failed") << QList<V>{V::Pass, V::Unstable} << true << V::Incomplete;
    QTest::newRow("UNSTABLE and a fail") << QList<V>{V::Unstable, V::FailHigh} << true << V::Fail;
    QTest::newRow("points missing") << QList<V>{V::Pass} << false << V::Incomplete;
}

void TestJudgement::partVerdict()
{
    QFETCH(QList<Verdict>, points);
    QFETCH(bool, complete);
    QFETCH(Verdict, part);
    judgement::PartJudgement judged;
    judgement::VerdictCounts counts;
    for (Verdict v : points) {
        judged.add(v);
        counts.add(v);
    }
    QCOMPARE(judged.verdict(complete), part);
    // The tally counts each point word on its own.
    QCOMPARE(counts.conditional(), std::int64_t(std::count_if(points.begin(), points.end(), judgement::isConditional)));
}

void TestJudgement::modbusResultCodes()
{
    // Input register 5: the PLC's codes for a point's verdict; none for a part's.
    const struct {
        Verdict verdict;
        int code;
    } codes[] = {{Verdict::Pass, 1},           {Verdict::FailLow, 2},
                 {Verdict::FailHigh, 3},       {Verdict::Unstable, 4},
                 {Verdict::NotJudged, 5},      {Verdict::ConditionalPass, 6},
                 {Verdict::ConditionalFailLow, 7}, {Verdict::ConditionalFailHigh, 8},
                 {Verdict::Fail, 0},           {Verdict::Incomplete, 0}};
    for (const auto &c : codes)
        QCOMPARE(remote::ModbusServer::resultCode(c.verdict), c.code);
}

void TestJudgement::runRuleCodes_data()
{
    // The word as an ack row's reading starts with it; the rule it names and the number
    // Modbus register 13 carries for it (WE1-WE4 = 1-4, N1-N8 = 11-18, MR = 20), or no
    // rule for a word that is not exactly one of the thirteen codes.
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("known");
    QTest::addColumn<judgement::RunRule>("rule");
    QTest::addColumn<int>("number");
    using R = judgement::RunRule;
    const struct {
        const char *word;
        R rule;
        int number;
    } known[] = {{"WE1", R::WE1, 1}, {"WE2", R::WE2, 2}, {"WE3", R::WE3, 3},  {"WE4", R::WE4, 4},  {"N1", R::N1, 11},
                 {"N2", R::N2, 12},  {"N3", R::N3, 13},  {"N4", R::N4, 14},   {"N5", R::N5, 15},   {"N6", R::N6, 16},
                 {"N7", R::N7, 17},  {"N8", R::N8, 18},  {"MR", R::MR, 20}};
    for (const auto &k : known)
        QTest::newRow(k.word) << QString::fromLatin1(k.word) << true << k.rule << k.number;
    const struct {
        const char *name;
        QString word;
    } refused[] = {{"WE5: no such rule", QStringLiteral("WE5")},
                   {"N9: no such rule", QStringLiteral("N9")},
                   {"N0: no such rule", QStringLiteral("N0")},
                   {"we1: the codes are upper case", QStringLiteral("we1")},
                   {"MR1: a code with more after it", QStringLiteral("MR1")},
                   {"M: half a code", QStringLiteral("M")},
                   {"WE1 and a NUL", QStringLiteral("WE1") + QChar(0)},
                   {"a full-width W", QString::fromUtf8("\xef\xbc\xb7" "E1")},
                   {"empty", QString()}};
    for (const auto &r : refused)
        QTest::newRow(r.name) << r.word << false << R::WE1 << 0;
}

void TestJudgement::runRuleCodes()
{
    QFETCH(QString, word);
    QFETCH(bool, known);
    QFETCH(judgement::RunRule, rule);
    QFETCH(int, number);
    const std::optional<judgement::RunRule> read = judgement::ruleFromCode(word.toUtf8());
    // The results file's ack row takes exactly the codes the charts name.
    results::AcknowledgedSignal signal;
    const bool acknowledged = results::parseAcknowledgedSignal(word + QStringLiteral(" 7 9"), signal);
    if (!known) {
        QVERIFY(!read);
        QVERIFY(!acknowledged);
        return;
    }
    QVERIFY(read);
    QCOMPARE(*read, rule);
    QCOMPARE(judgement::ruleCode(rule), word.toLatin1());
    QCOMPARE(judgement::ruleNumber(rule), number);
    QVERIFY(acknowledged);
    QCOMPARE(signal.rule, word.toLatin1());
    QCOMPARE(signal.numbers, (QVector<qint64>{7, 9}));
    QCOMPARE(results::acknowledgedSignalText(signal), word + QStringLiteral(" 7 9"));
}

QTEST_GUILESS_MAIN(TestJudgement)
#include "tst_judgement.moc"
