// Test plans: good and bad plan files, read strictly; the file's hash; choosing the plan
// of a scanned id; the plans folder and its seeding with the example plan.

#include "results/resultsformat.h"
#include "plan/testplan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using plans::LoadedPlan;
using plans::PlanError;
using Code = plans::PlanError::Code;

// Runs plan JSON through the reader, the file loader, the lookup by id and the plans folder code,
// and compares the outcome with expected values. Table slots feed rows to the checking slots: an
// accepted plan is flattened by pointsLine() and settingsLine() into text and compared as strings,
// a refused one is compared by its error code and the point it blames. planWithPoints() and
// planWith() wrap a fragment of JSON in an otherwise valid plan, so that the fragment decides a
// row's outcome. The file and folder tests work in temporary folders and build up their state step
// by step, so the order of their steps matters. Declaring the metatype lets an error code be a
// column of a test table.
Q_DECLARE_METATYPE(plans::PlanError::Code)

namespace {

// A plan's points as one line: "J1 0.0119..0.0124 zero 0; ...", the limits and zero in
// ohms as the results file writes them.
QString pointsLine(const plans::TestPlan &plan)
{
    QStringList parts;
    for (const plans::PlanPoint &p : plan.points) {
        // The four texts go in with one arg() call, which fills all places at once; in a chain of
        // calls a "%1" inside a point's name would be taken for a place of its own.
        parts << QStringLiteral("%1 %2..%3 zero %4")
                         .arg(p.name, results::plainNumberText(p.limits.low), results::plainNumberText(p.limits.high),
                              results::plainNumberText(p.zeroOhms));
        // No expected line holds "(off)", so a point read with its limits disabled fails the
        // comparison even when the numbers are right.
        if (!p.limits.enabled)
            parts.last() += QStringLiteral(" (off)");
    }
    return parts.join(QStringLiteral("; "));
}

// The capture settings, temperature section, accuracy and decision rule after the plan,
// over the defaults (5, 0.1 %, 10 s): "N 5 spread 0.1 timeout 10; copper ref 20 k 234.453"
// or "...; no temperature", then "; 0.1%+3 non-binary" when an accuracy or a rule is set.
QString settingsLine(const plans::TestPlan &plan)
{
    // over() lays what the plan gives over the settings passed in, so a plan with only "samples":
    // 3 yields 3 and keeps the default spread and timeout.
    const inspection::CaptureSettings s = plan.capture.over(inspection::CaptureSettings());
    QString line = QStringLiteral("N %1 spread %2 timeout %3; ")
                           .arg(s.samples)
                           .arg(s.spreadPercent)
                           .arg(s.timeoutSeconds);
    // A plan without a temperature section has no value here at all, and this must be tested
    // before the dereference below.
    if (!plan.temperature) {
        line += QStringLiteral("no temperature");
    } else {
        const plans::PlanTemperature &t = *plan.temperature;
        // Tells which of the three ways the plan used to state the conductor. A material's name
        // comes first; without one, an alpha of NaN means that k was given directly; what remains
        // is an alpha with the temperature it holds at.
        const QString conductor = !t.material.isEmpty() ? t.material
                : std::isnan(t.alpha) ? QStringLiteral("k")
                                      : QStringLiteral("alpha %1 at %2").arg(t.alpha).arg(t.alphaAtC);
        // Numbers put in by arg() have six significant digits and no trailing zeros: 1/0.0033 - 75
        // = 228.0303... comes out as "228.03". Expected texts must be written the same way.
        line += QStringLiteral("%1 ref %2 k %3").arg(conductor).arg(t.referenceC).arg(t.k);
        if (t.uC != 0)
            line += QStringLiteral(" u %1").arg(t.uC);
    }
    // A plan with neither an accuracy nor a rule other than Simple adds nothing, which keeps the
    // rows that are about something else short. With one of them set both are printed, so a rule
    // left out would show as the word for Simple.
    if (plan.accuracy.given() || plan.decisionRule != judgement::DecisionRule::Simple)
        line += QStringLiteral("; %1 %2").arg(plan.accuracy.text(),
                                              QString::fromLatin1(judgement::decisionRuleWord(plan.decisionRule)));
    return line;
}

// Takes the inside of the points array: one or more objects separated by commas, or nothing for an
// empty array. fileHashAndFileErrors() compares hashes of text built here, so changing even a
// blank in this wrapper changes the hashes expected there.
QByteArray planWithPoints(const QByteArray &points)
{
    return R"({"name": "P", "id_pattern": "^X-[0-9]+$", "points": [)" + points + "]}";
}

// Takes one or more top-level members without a comma at the end, since the comma before "points"
// is added here. The one point is J1 from 1 to 2 mΩ, which the good rows see again as "J1
// 0.001..0.002 zero 0".
QByteArray planWith(const QByteArray &members)
{
    return R"({"name": "P", "id_pattern": "^X-[0-9]+$", )" + members
            + R"(, "points": [{"name": "J1", "low": "1m", "high": "2m"}]})";
}

} // namespace

// Qt Test finds the tests through the meta-object and runs each private slot in the order
// declared. A slot whose name ends in _data is not a test: it fills the table for the slot of the
// same name without the ending, which then runs once per row. Renaming one of a pair without the
// other cuts the tie.
class TestTestPlan : public QObject
{
    Q_OBJECT

private slots:
    void goodPlans_data();
    void goodPlans();
    void badPlans_data();
    void badPlans();
    void balanceGroups();
    void controlChartSettings_data();
    void controlChartSettings();
    void fileHashAndFileErrors();
    void scannedIdSelectsOnePlan_data();
    void scannedIdSelectsOnePlan();
    void plansFolderAndFirstStart();
};

// Rows of plans that must be accepted. The ranges of the reader are probed from the inside here
// and from the outside in badPlans_data(), so a changed limit needs both tables.
void TestTestPlan::goodPlans_data()
{
    // The column types must match the QFETCH types in goodPlans(). A plain literal streamed into a
    // row becomes a QString, which is why JSON written out in place is wrapped in QByteArray.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("settings");

    // J2 gives a nominal value and a percentage: 12.1 mΩ less and plus 2 % is 11.858 and 12.342
    // mΩ. Its zero of "0.015m" is 15 µΩ, printed as 0.000015.
    QTest::newRow("every section, typed values")
            << QByteArray(R"({
  "name": "A7 module busbar welds",
  "id_pattern": "^A7-[0-9]{6}$",
  "capture": {"samples": 7, "spread_percent": 0.2, "timeout_s": 15},
  "temperature": {"material": "copper", "reference_c": 25},
  "points": [
    {"name": "J1", "low": "11.9m", "high": "12.4m"},
    {"name": "J2", "nominal": "12.1m", "percent": 2, "zero": "0.015m"}
  ]
})") << "A7 module busbar welds"
            << "J1 0.0119..0.0124 zero 0; J2 0.011858..0.012342 zero 0.000015"
            << "N 7 spread 0.2 timeout 15; copper ref 25 k 234.453";
    // A JSON number is taken in ohms, with no prefix: 2e-6 is 2 µΩ. The expected text has it as
    // 0.000002, without an exponent.
    QTest::newRow("numbers in ohms, no optional section")
            << planWithPoints(R"({"name": "A", "low": 0.0119, "high": 0.0124}, {"name": "B", "low": 2e-6, "high": 45e-6})")
            << "P" << "A 0.0119..0.0124 zero 0; B 0.000002..0.000045 zero 0" << "N 5 spread 0.1 timeout 10; no temperature";
    // "45 μΩ" and "45u" must read as the same value, so low equals high and is still accepted;
    // only a low above the high is an error. The 10 % around 1.2k gives 1080 to 1320.
    QTest::newRow("units, percent text, equal limits, zero 0")
            << planWithPoints(R"({"name": "crimp 1", "low": "45 μΩ", "high": "45u", "zero": "0"},)"
                              R"({"name": "crimp 2", "nominal": "1.2k", "percent": "10 %"})")
            << "P" << "crimp 1 0.000045..0.000045 zero 0; crimp 2 1080..1320 zero 0"
            << "N 5 spread 0.1 timeout 10; no temperature";
    // A negative alpha is allowed and gives a negative k: 1/-0.0005 - 20 = -2020. Neither the
    // temperature of alpha nor the reference is given, and both fall back to 20.
    QTest::newRow("alpha, default reference, capture in part")
            << planWith(R"("capture": {"samples": 3}, "temperature": {"alpha": -0.0005})") << "P"
            << "J1 0.001..0.002 zero 0" << "N 3 spread 0.1 timeout 10; alpha -0.0005 at 20 ref 20 k -2020";
    // 50 samples, 100 % and 86400 s must still pass; one second more is refused in
    // badPlans_data().
    QTest::newRow("aluminium, extremes of the ranges")
            << planWith(R"("capture": {"samples": 50, "spread_percent": 100, "timeout_s": 86400},)"
                        R"( "temperature": {"material": "aluminium", "reference_c": -60})")
            << "P" << "J1 0.001..0.002 zero 0" << "N 50 spread 100 timeout 86400; aluminium ref -60 k 228.139";
    // k directly (IEC 60034-1's 235), a thermometer's uncertainty, the accuracy and a rule.
    QTest::newRow("k, thermometer, accuracy, non-binary")
            << planWith(R"("temperature": {"k": 235, "reference_c": 75, "u_c": 0.2},)"
                        R"( "accuracy": {"percent": 0.1, "counts": 3}, "decision_rule": "non-binary")")
            << "P" << "J1 0.001..0.002 zero 0"
            << "N 5 spread 0.1 timeout 10; k ref 75 k 235 u 0.2; 0.1%+3 non-binary";
    // α stated at 75 °C: k = 1/0.0033 - 75 = 228.030.
    QTest::newRow("alpha at 75 °C") << planWith(R"("temperature": {"alpha": 0.0033, "alpha_at_c": 75})") << "P"
                                    << "J1 0.001..0.002 zero 0"
                                    << "N 5 spread 0.1 timeout 10; alpha 0.0033 at 75 ref 20 k 228.03";
    // An accuracy may consist of counts alone, and its percent part then reads as 0. Having an
    // accuracy is what allows the guarded rule; the same rule without one is refused in
    // badPlans_data().
    QTest::newRow("counts only, guarded")
            << planWith(R"("accuracy": {"counts": 5}, "decision_rule": "guarded")") << "P" << "J1 0.001..0.002 zero 0"
            << "N 5 spread 0.1 timeout 10; no temperature; 0%+5 guarded";
    // The uncertainty does not appear in the points line, so the row holds that "zero_u" is an
    // accepted key and that the zero beside it stays 15 µΩ.
    QTest::newRow("a lead zero's uncertainty")
            << planWithPoints(R"({"name": "J1", "low": "1m", "high": "2m", "zero": "15u", "zero_u": "0.5u"})") << "P"
            << "J1 0.001..0.002 zero 0.000015" << "N 5 spread 0.1 timeout 10; no temperature";
}

// The path is just a label here: readPlan() gets the JSON as bytes and hands the path back in the
// plan, so no file of that name has to exist.
void TestTestPlan::goodPlans()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QString, points);
    QFETCH(QString, settings);

    const LoadedPlan loaded = plans::readPlan(json, QStringLiteral("good.json"));
    // Checked first, with the reader's own message as the failure text, since the fields below
    // mean nothing for a refused plan.
    QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
    QCOMPARE(loaded.plan.name, name);
    QCOMPARE(pointsLine(loaded.plan), points);
    QCOMPARE(settingsLine(loaded.plan), settings);
    QCOMPARE(loaded.plan.path, QStringLiteral("good.json"));
}

// A group keeps the names as written and also the index of each name in the plan's points, so that
// later code need not search by name.
void TestTestPlan::balanceGroups()
{
    // The phases of a motor in the order given, not the plan's; a second group of two.
    const LoadedPlan loaded = plans::readPlan(R"({"name": "M", "id_pattern": "x", "points": [
        {"name": "U1-U2", "low": "11m", "high": "13m"}, {"name": "V1-V2", "low": "11m", "high": "13m"},
        {"name": "W1-W2", "low": "11m", "high": "13m"}],
      "balance": [{"points": ["W1-W2", "U1-U2", "V1-V2"], "max_percent": 2},
                  {"points": ["U1-U2", "V1-V2"], "max_percent": 0.5}]})",
                                              QStringLiteral("motor.json"));
    // The casts on sizes in these tests give QCOMPARE the same type on both sides, and the extra
    // parentheses around brace lists keep the macro from splitting them at their commas.
    QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
    QCOMPARE(loaded.plan.balance.size(), std::size_t(2));
    QCOMPARE(loaded.plan.balance[0].names, (QStringList{"W1-W2", "U1-U2", "V1-V2"}));
    // W1-W2 is the third point of the plan, U1-U2 the first and V1-V2 the second, hence 2, 0, 1. A
    // reader that sorted the group into plan order would give 0, 1, 2.
    QCOMPARE(loaded.plan.balance[0].points, (std::vector<int>{2, 0, 1}));
    QCOMPARE(loaded.plan.balance[0].maxPercent, 2.0);
    // U1-U2 and V1-V2 are in the first group too: one point may belong to several groups, though
    // not twice to the same one.
    QCOMPARE(loaded.plan.balance[1].points, (std::vector<int>{0, 1}));
    QCOMPARE(loaded.plan.balance[1].maxPercent, 0.5);
    // Without the key, no group.
    QVERIFY(plans::readPlan(planWithPoints(R"({"name": "J1", "low": 1, "high": 2})"), QStringLiteral("p.json"))
                    .plan.balance.empty());
}

// Rows of plans that must be refused, each for one reason. The third column is the point blamed:
// its name where it has a usable one, "#2" (counted from 1) where it has not, and empty where the
// fault is not tied to a point.
void TestTestPlan::badPlans_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Code>("code");
    QTest::addColumn<QString>("point");

    // The document.
    QTest::newRow("not JSON") << QByteArray(R"({"name": "P",})") << Code::NotJson << "";
    // No bytes at all count as a broken document, not as a plan with its keys missing.
    QTest::newRow("empty file") << QByteArray() << Code::NotJson << "";
    QTest::newRow("an array") << QByteArray("[]") << Code::NotAnObject << "";
    QTest::newRow("unknown key") << planWith(R"("limits": {})") << Code::UnknownKey << "";
    QTest::newRow("no name") << QByteArray(R"({"id_pattern": "x", "points": [{"name": "J1", "low": 1, "high": 2}]})")
                             << Code::MissingKey << "";
    QTest::newRow("name not text")
            << QByteArray(R"({"name": 7, "id_pattern": "x", "points": [{"name": "J1", "low": 1, "high": 2}]})")
            << Code::WrongType << "";
    QTest::newRow("no id_pattern") << QByteArray(R"({"name": "P", "points": [{"name": "J1", "low": 1, "high": 2}]})")
                                   << Code::MissingKey << "";
    QTest::newRow("pattern does not compile")
            << QByteArray(R"({"name": "P", "id_pattern": "^A7-[0-9", "points": [{"name": "J1", "low": 1, "high": 2}]})")
            << Code::BadPattern << "";
    // An empty regular expression compiles, so the pattern check alone would let it through; it is
    // refused as bad text instead.
    QTest::newRow("empty pattern")
            << QByteArray(R"({"name": "P", "id_pattern": "", "points": [{"name": "J1", "low": 1, "high": 2}]})")
            << Code::BadText << "";
    QTest::newRow("no points key") << QByteArray(R"({"name": "P", "id_pattern": "x"})") << Code::MissingKey << "";
    QTest::newRow("points not an array") << QByteArray(R"({"name": "P", "id_pattern": "x", "points": {}})")
                                         << Code::WrongType << "";
    // An empty array is told apart from a missing "points" key and from a value of another type,
    // each with its own code.
    QTest::newRow("no points") << planWithPoints("") << Code::NoPoints << "";

    // Capture and temperature.
    QTest::newRow("N below 3") << planWith(R"("capture": {"samples": 2})") << Code::BadCapture << "";
    QTest::newRow("N not whole") << planWith(R"("capture": {"samples": 5.5})") << Code::BadCapture << "";
    // A number out of range or not whole is BadCapture, while a value of the wrong JSON type is
    // WrongType. Text is not converted, even when it holds a number.
    QTest::newRow("N as text") << planWith(R"("capture": {"samples": "5"})") << Code::WrongType << "";
    QTest::newRow("spread 0") << planWith(R"("capture": {"spread_percent": 0})") << Code::BadCapture << "";
    QTest::newRow("timeout above a day") << planWith(R"("capture": {"timeout_s": 86401})") << Code::BadCapture << "";
    QTest::newRow("capture unknown key") << planWith(R"("capture": {"sample": 5})") << Code::UnknownKey << "";
    QTest::newRow("capture not an object") << planWith(R"("capture": 5)") << Code::NotAnObject << "";
    QTest::newRow("unknown material") << planWith(R"("temperature": {"material": "brass"})") << Code::BadTemperature
                                      << "";
    // Material, alpha and k are three ways to state one thing, so exactly one of them must be
    // there: two could contradict each other, and with none there is nothing to correct with.
    QTest::newRow("material and alpha") << planWith(R"("temperature": {"material": "copper", "alpha": 0.004})")
                                        << Code::BadTemperature << "";
    QTest::newRow("neither material nor alpha") << planWith(R"("temperature": {"reference_c": 20})")
                                                << Code::BadTemperature << "";
    QTest::newRow("alpha out of range") << planWith(R"("temperature": {"alpha": 0.5})") << Code::BadTemperature << "";
    QTest::newRow("material and k") << planWith(R"("temperature": {"material": "copper", "k": 235})")
                                    << Code::BadTemperature << "";
    // "alpha_at_c" says at which temperature alpha holds. Beside a k it would have no effect, and
    // it is refused, not ignored.
    QTest::newRow("alpha_at_c without alpha") << planWith(R"("temperature": {"k": 235, "alpha_at_c": 75})")
                                              << Code::BadTemperature << "";
    // k is 1/alpha less the temperature of alpha, so an alpha of 0 has no k.
    QTest::newRow("alpha 0") << planWith(R"("temperature": {"alpha": 0})") << Code::BadTemperature << "";
    QTest::newRow("k too small") << planWith(R"("temperature": {"k": 5})") << Code::BadTemperature << "";
    QTest::newRow("thermometer uncertainty negative") << planWith(R"("temperature": {"k": 235, "u_c": -1})")
                                                      << Code::BadTemperature << "";
    // Accuracy and decision rule: refused when in doubt, never guessed.
    QTest::newRow("accuracy above 10 %") << planWith(R"("accuracy": {"percent": 11})") << Code::BadAccuracy << "";
    QTest::newRow("counts not whole") << planWith(R"("accuracy": {"percent": 0.1, "counts": 2.5})")
                                      << Code::BadAccuracy << "";
    // An empty section is an error of its own: at least a percentage or a number of counts must be
    // given.
    QTest::newRow("accuracy of nothing") << planWith(R"("accuracy": {})") << Code::BadAccuracy << "";
    QTest::newRow("accuracy percent as text") << planWith(R"("accuracy": {"percent": "0.1"})") << Code::WrongType
                                              << "";
    QTest::newRow("accuracy not an object") << planWith(R"("accuracy": "0.1%+3")") << Code::NotAnObject << "";
    QTest::newRow("accuracy unknown key") << planWith(R"("accuracy": {"percent": 0.1, "digits": 3})")
                                          << Code::UnknownKey << "";
    QTest::newRow("by_range (not read) refused") << planWith(R"("accuracy": {"by_range": {}})") << Code::UnknownKey << "";
    QTest::newRow("unknown rule") << planWith(R"("decision_rule": "lenient")") << Code::BadRule << "";
    // The accuracy itself is not at fault but missing, and the code is still BadRule, because it
    // is the rule that cannot be applied without it.
    QTest::newRow("guarded without accuracy") << planWith(R"("decision_rule": "guarded")") << Code::BadRule << "";
    QTest::newRow("rule as a number") << planWith(R"("decision_rule": 1)") << Code::WrongType << "";
    QTest::newRow("negative zero uncertainty")
            << planWithPoints(R"({"name": "J1", "low": "1m", "high": "2m", "zero_u": "-1u"})") << Code::NegativeValue
            << "J1";
    QTest::newRow("reference as text") << planWith(R"("temperature": {"material": "copper", "reference_c": "20"})")
                                       << Code::WrongType << "";

    // Points: the reason names the point.
    const QByteArray j1 = R"({"name": "J1", "low": "11.9m", "high": "12.4m"}, )";
    // j1 ends in a comma and a blank so that another point can follow it directly. As the last
    // point it must lose these two characters, or the JSON would be broken and the row would end
    // in NotJson.
    QTest::newRow("duplicate name") << planWithPoints(j1 + j1.chopped(2)) << Code::DuplicatePoint << "J1";
    // Without a name the point is given by its place: j1 is the first, this one the second, hence
    // "#2".
    QTest::newRow("point without name") << planWithPoints(j1 + R"({"low": "1m", "high": "2m"})") << Code::MissingKey
                                        << "#2";
    // The bad name is not used to blame the point; the place is given instead. The rows below with
    // unprintable names rely on the same rule, which keeps such characters out of the message.
    QTest::newRow("name with blanks") << planWithPoints(R"({"name": " J1", "low": "1m", "high": "2m"})")
                                      << Code::BadText << "#1";
    QTest::newRow("point not an object") << planWithPoints(j1 + R"("J2")") << Code::NotAnObject << "#2";

    // Names go into every row: printable text, as part ids.
    QTest::newRow("plan name a formula")
            << QByteArray(R"j({"name": "=HYPERLINK(\"http://x\")", "id_pattern": "x", "points": [{"name": "J1", "low": 1, "high": 2}]})j")
            << Code::BadText << "";
    // The raw string needs the delimiter j here, because the text holds a closing bracket followed
    // by a quote, which would end a plain raw string.
    QTest::newRow("plan name starting with @")
            << QByteArray(R"j({"name": "@SUM(A1)", "id_pattern": "x", "points": [{"name": "J1", "low": 1, "high": 2}]})j")
            << Code::BadText << "";
    // A raw string leaves the backslash alone, so it is the JSON parser that turns the escape into
    // a NUL. The check must therefore look at the decoded text, not at the bytes of the file.
    QTest::newRow("point name with a NUL") << planWithPoints(R"({"name": "J\u00001", "low": "1m", "high": "2m"})")
                                           << Code::BadText << "#1";
    QTest::newRow("point name with a line feed") << planWithPoints(j1 + R"({"name": "J\n2", "low": "1m", "high": "2m"})")
                                                 << Code::BadText << "#2";
    QTest::newRow("point name with a right-to-left override")
            << planWithPoints(R"({"name": "J1\u202essap", "low": "1m", "high": "2m"})") << Code::BadText << "#1";
    QTest::newRow("point name starting with +") << planWithPoints(R"({"name": "+J1", "low": "1m", "high": "2m"})")
                                                << Code::BadText << "#1";

    // A key twice in one object, wherever: never the last one silently winning.
    QTest::newRow("plan key twice")
            << QByteArray(R"({"name": "P", "name": "Q", "id_pattern": "x", "points": [{"name": "J1", "low": 1, "high": 2}]})")
            << Code::DuplicateKey << "";
    // The repeated key sits in a point, yet no point is named: the column stays empty for a
    // duplicate key at any depth.
    QTest::newRow("a point's low twice")
            << planWithPoints(R"({"name": "J1", "low": "11.9m", "high": "12.4m", "low": "1m"})") << Code::DuplicateKey
            << "";
    QTest::newRow("a capture key twice, once escaped")
            << planWith(R"("capture": {"samples": 5, "sampl\u0065s": 7})") << Code::DuplicateKey << "";
    QTest::newRow("unknown point key") << planWithPoints(j1 + R"({"name": "J2", "lo": "1m", "high": "2m"})")
                                       << Code::UnknownKey << "J2";
    // A point with no limit at all lacks a key, while one with half a pair, or with parts of both
    // pairs, is MixedLimits as in the three rows below.
    QTest::newRow("no limits") << planWithPoints(j1 + R"({"name": "J2"})") << Code::MissingKey << "J2";
    QTest::newRow("low alone") << planWithPoints(j1 + R"({"name": "J2", "low": "1m"})") << Code::MixedLimits << "J2";
    QTest::newRow("percent alone") << planWithPoints(j1 + R"({"name": "J2", "percent": 2})") << Code::MixedLimits
                                   << "J2";
    QTest::newRow("both kinds of limits")
            << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "nominal": "1.5m", "percent": 5})")
            << Code::MixedLimits << "J2";
    QTest::newRow("low above high, never swapped")
            << planWithPoints(j1 + R"({"name": "J2", "low": "12.4m", "high": "11.9m"})") << Code::LowAboveHigh << "J2";
    QTest::newRow("negative low") << planWithPoints(j1 + R"({"name": "J2", "low": "-1m", "high": "2m"})")
                                  << Code::NegativeValue << "J2";
    // A sign is refused in a JSON number as in a text with a unit, so both ways of writing a value
    // end in the same code.
    QTest::newRow("negative nominal (number)") << planWithPoints(j1 + R"({"name": "J2", "nominal": -0.001, "percent": 5})")
                                               << Code::NegativeValue << "J2";
    QTest::newRow("negative zero") << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "zero": "-15u"})")
                                   << Code::NegativeValue << "J2";
    QTest::newRow("decimal comma") << planWithPoints(j1 + R"({"name": "J2", "low": "11,9m", "high": "12.4m"})")
                                   << Code::BadValue << "J2";
    QTest::newRow("not a value") << planWithPoints(j1 + R"({"name": "J2", "low": "abc", "high": "12.4m"})")
                                 << Code::BadValue << "J2";
    QTest::newRow("empty value") << planWithPoints(j1 + R"({"name": "J2", "low": "", "high": "12.4m"})")
                                 << Code::BadValue << "J2";
    // At 100 % the low limit would be 0: 1 mΩ less 100 % of it. The percentage has to stay below
    // that.
    QTest::newRow("percent 100") << planWithPoints(j1 + R"({"name": "J2", "nominal": "1m", "percent": 100})")
                                 << Code::BadValue << "J2";
    QTest::newRow("limit as true") << planWithPoints(j1 + R"({"name": "J2", "low": true, "high": "2m"})")
                                   << Code::WrongType << "J2";
    // The number and its prefix are fine, but the unit is volts; a unit that is not ohms is not
    // skipped over.
    QTest::newRow("bad zero") << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "zero": "0.015 mV"})")
                              << Code::BadValue << "J2";
    // Control charts.
    QTest::newRow("spc baseline 4") << planWith(R"("spc": {"baseline": 4})") << Code::BadSpc << "";
    // The baseline runs from 5 to 1000. 4 and 1001 lie just outside, and
    // controlChartSettings_data() has the two ends as accepted values.
    QTest::newRow("spc baseline 1001") << planWith(R"("spc": {"baseline": 1001})") << Code::BadSpc << "";
    QTest::newRow("spc baseline not whole") << planWith(R"("spc": {"baseline": 25.5})") << Code::BadSpc << "";
    QTest::newRow("spc baseline as text") << planWith(R"("spc": {"baseline": "25"})") << Code::WrongType << "";
    // The words for the rules are matched with their case: "nelson" is accepted, "Nelson" is not.
    QTest::newRow("spc unknown rules") << planWith(R"("spc": {"rules": "Nelson"})") << Code::BadSpc << "";
    // The plan's own section takes a baseline and rules, a point's section a baseline or a centre
    // with its sigma. A key at the wrong level is unknown there, as this row and the one with
    // rules at a point show.
    QTest::newRow("spc centre at the plan") << planWith(R"("spc": {"centre": "1m", "sigma": "1u"})")
                                            << Code::UnknownKey << "";
    QTest::newRow("spc not an object") << planWith(R"("spc": 30)") << Code::NotAnObject << "";
    // Centre and sigma fix the chart together, so one without the other is refused.
    QTest::newRow("spc centre without sigma")
            << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "spc": {"centre": "1.5m"}})")
            << Code::BadSpc << "J2";
    QTest::newRow("spc sigma 0")
            << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "spc": {"centre": "1.5m", "sigma": 0}})")
            << Code::BadSpc << "J2";
    // A negative resistance keeps the general code NegativeValue, also inside the chart settings.
    QTest::newRow("spc negative centre")
            << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "spc": {"centre": "-1.5m", "sigma": "1u"}})")
            << Code::NegativeValue << "J2";
    QTest::newRow("spc baseline of a point out of range")
            << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "spc": {"baseline": 2}})")
            << Code::BadSpc << "J2";
    QTest::newRow("spc rules at a point")
            << planWithPoints(j1 + R"({"name": "J2", "low": "1m", "high": "2m", "spc": {"rules": "nelson"}})")
            << Code::UnknownKey << "J2";
    // The loop runs up to and including MaxPoints, which makes one point too many. The names J0,
    // J1, ... all differ, so that the plan cannot be refused for a duplicate instead; each point
    // but the first brings its comma along.
    QByteArray many;
    for (int i = 0; i <= plans::MaxPoints; ++i)
        many += QStringLiteral(R"(%1{"name": "J%2", "low": 1, "high": 2})").arg(i ? "," : "").arg(i).toUtf8();
    QTest::newRow("too many points") << planWithPoints(many) << Code::TooManyPoints << "";

    // Balance groups name two or more of the plan's points, each once, and a largest
    // imbalance above 0 and at most 100 %.
    const QByteArray j2 = R"({"name": "J2", "low": "1m", "high": "2m"})";
    // Builds a plan of J1 and J2 around the given value of "balance". j1 brings the comma between
    // the points and j2 has none, so their order here cannot be swapped.
    const auto withBalance = [&](const QByteArray &balance) {
        return R"({"name": "P", "id_pattern": "x", "points": [)" + j1 + j2 + R"(], "balance": )" + balance + "}";
    };
    // Wrong types inside this section are BadBalance too, unlike in the other sections, where they
    // are WrongType or NotAnObject. Only an unknown key keeps its general code.
    QTest::newRow("balance not an array") << withBalance(R"({"points": ["J1", "J2"], "max_percent": 2})")
                                          << Code::BadBalance << "";
    QTest::newRow("balance group not an object") << withBalance(R"(["J1", "J2"])") << Code::BadBalance << "";
    QTest::newRow("balance of one point") << withBalance(R"([{"points": ["J1"], "max_percent": 2}])")
                                          << Code::BadBalance << "";
    QTest::newRow("balance of a point not in the plan")
            << withBalance(R"([{"points": ["J1", "J3"], "max_percent": 2}])") << Code::BadBalance << "";
    // The group does name two different points, so counting the distinct ones would not be enough
    // to refuse it.
    QTest::newRow("balance naming a point twice")
            << withBalance(R"([{"points": ["J1", "J2", "J1"], "max_percent": 2}])") << Code::BadBalance << "";
    QTest::newRow("balance point as a number") << withBalance(R"([{"points": ["J1", 2], "max_percent": 2}])")
                                               << Code::BadBalance << "";
    QTest::newRow("balance max 0") << withBalance(R"([{"points": ["J1", "J2"], "max_percent": 0}])")
                                   << Code::BadBalance << "";
    QTest::newRow("balance max above 100") << withBalance(R"([{"points": ["J1", "J2"], "max_percent": 100.5}])")
                                           << Code::BadBalance << "";
    QTest::newRow("balance max as text") << withBalance(R"([{"points": ["J1", "J2"], "max_percent": "2"}])")
                                         << Code::BadBalance << "";
    QTest::newRow("balance without max") << withBalance(R"([{"points": ["J1", "J2"]}])") << Code::BadBalance << "";
    QTest::newRow("balance unknown key")
            << withBalance(R"([{"points": ["J1", "J2"], "max_percent": 2, "mean": 1}])") << Code::UnknownKey << "";
}

// Checks one refusal: the code and the point for programs, the message for the user.
void TestTestPlan::badPlans()
{
    QFETCH(QByteArray, json);
    QFETCH(Code, code);
    QFETCH(QString, point);

    const LoadedPlan loaded = plans::readPlan(json, QStringLiteral("/plans/bad.json"));
    // An error must be set before its fields are compared; otherwise the row would only report a
    // wrong code.
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error.code, code);
    QCOMPARE(loaded.error.point, point);
    QVERIFY(!loaded.error.reason.isEmpty());
    // Refused whole: nothing of it is handed out.
    QVERIFY(loaded.plan.points.empty());
    // An empty hash keeps a refused plan from being recorded as if it had been used.
    QVERIFY(loaded.plan.sha256.isEmpty());
    // The message names the file, the point and the reason.
    const QString message = loaded.error.message();
    QVERIFY2(message.startsWith(QStringLiteral("/plans/bad.json")), qPrintable(message));
    QVERIFY2(message.contains(loaded.error.reason), qPrintable(message));
    // Rows with an empty point are left out, since every text contains the empty string and the
    // check would prove nothing.
    if (!point.isEmpty())
        QVERIFY2(message.contains(point), qPrintable(message));
}

// Chart settings come from three levels: the built-in defaults, the plan's "spc" and the point's
// "spc". Each expected text shows what one point ends up with.
void TestTestPlan::controlChartSettings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("charts");
    // This part closes the plan's object and the part below opens it, so a plan-wide "spc" with
    // its comma can be put between the two.
    const QByteArray points = R"("points": [{"name": "J1", "low": "11.9m", "high": "12.4m"},
        {"name": "J2", "low": "11.9m", "high": "12.4m", "spc": {"centre": "12.08m", "sigma": "20u"}},
        {"name": "J3", "low": "11.9m", "high": "12.4m", "spc": {"baseline": 50}}]})";
    const QByteArray head = R"({"name": "P", "id_pattern": "x", )";
    // J2 gives a centre of 12.08 mΩ and a sigma of 20 µΩ, printed in ohms as 0.01208 and 0.00002.
    // It has no count, since nothing is left to be learned from a baseline.
    QTest::newRow("defaults: Western Electric, 25")
            << head + points << QStringList{"J1 western-electric 25", "J2 western-electric fixed 0.01208 0.00002",
                                            "J3 western-electric 50"};
    // The plan's 30 reaches J1 alone: J3 has its own 50 and J2 its fixed values. The rules reach
    // all three, as a point cannot set them.
    QTest::newRow("the plan's baseline and rules, the points' own")
            << head + R"("spc": {"baseline": 30, "rules": "nelson"}, )" + points
            << QStringList{"J1 nelson 30", "J2 nelson fixed 0.01208 0.00002", "J3 nelson 50"};
    QTest::newRow("the extremes of the baseline")
            << head + R"("spc": {"baseline": 5}, "points": [{"name": "J1", "low": 1, "high": 2},
                         {"name": "J2", "low": 1, "high": 2, "spc": {"baseline": 1000}}]})"
            << QStringList{"J1 western-electric 5", "J2 western-electric 1000"};
}

void TestTestPlan::controlChartSettings()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, charts);
    const LoadedPlan loaded = plans::readPlan(json, QStringLiteral("spc.json"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
    QStringList lines;
    // The settings are read from the points, not from the plan, so the reader must already have
    // worked the plan's values into each of them.
    for (const plans::PlanPoint &p : loaded.plan.points) {
        QString line = p.name + QLatin1Char(' ') + QString::fromLatin1(spc::ruleSetWord(p.spc.rules)) + QLatin1Char(' ');
        // Centre and sigma may be absent, so they are dereferenced only when the baseline is
        // fixed; otherwise the count is what applies.
        if (p.spc.baseline.fixed())
            line += QStringLiteral("fixed %1 %2").arg(results::plainNumberText(*p.spc.baseline.centre),
                                                      results::plainNumberText(*p.spc.baseline.sigma));
        else
            line += QString::number(p.spc.baseline.count);
        lines << line;
    }
    QCOMPARE(lines, charts);
}

// Unlike the tables above, this goes through loadPlan(), which reads from disk, hashes the bytes
// and has errors of its own for what is not a readable plan file.
void TestTestPlan::fileHashAndFileErrors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The hash is of the file's bytes, whatever their layout: two files of the same plan
    // written differently are two plans.
    const QByteArray text = planWithPoints(R"({"name": "J1", "low": "1m", "high": "2m"})");
    const QString path = dir.filePath(QStringLiteral("a.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing writes out what is still buffered; without it loadPlan() could see an empty or
    // partial file.
    file.close();
    LoadedPlan loaded = plans::loadPlan(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
    // The hash belongs to the exact text from planWithPoints() and the point above. Editing either
    // one means working out both expected hashes again.
    QCOMPARE(loaded.plan.sha256, QStringLiteral("eb72f787f26760da29fca03dd741d448c6a1868d2eb09a7d124784f4afe0cbef"));
    // Blank space after the closing brace is valid JSON, so one line feed more leaves the plan as
    // it is and changes the hash alone.
    QVERIFY(file.open(QIODevice::Append));
    file.write("\n");
    file.close();
    loaded = plans::loadPlan(path);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.plan.sha256, QStringLiteral("3d019d9ca697372c5928bcda7d930e836128cdc8d37f1e0edb3798dc21aea035"));

    loaded = plans::loadPlan(dir.filePath(QStringLiteral("missing.json")));
    QCOMPARE(loaded.error.code, Code::Unreadable);
    QVERIFY(loaded.error.message().contains(QStringLiteral("missing.json")));

    // A FIFO is refused at once (opening it to read would wait for a writer), as are a
    // folder and a device.
    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    // Made with the POSIX call, as Qt has no function for it; encodeName() gives the path in the
    // form the system expects. The result is checked, because without the FIFO the loop would test
    // a missing file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero opens without trouble and never ends, so reading it to its end would not return.
    // The kind of file has to be checked before its contents are.
    for (const QString &notAFile : {fifo, dir.filePath(QStringLiteral("folder.json")), QStringLiteral("/dev/zero")}) {
        if (notAFile.endsWith(QLatin1String("folder.json")))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
        loaded = plans::loadPlan(notAFile);
        QCOMPARE(loaded.error.code, Code::NotAFile);
        QVERIFY(loaded.error.message().contains(notAFile));
    }

    // A file above the limit is refused before it is parsed.
    const QString large = dir.filePath(QStringLiteral("large.json"));
    QFile big(large);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // The blanks stand inside the points array, so the file is valid JSON and a valid plan. Its
    // size is then the one reason left to refuse it: MaxPlanBytes of padding plus the plan itself
    // is over the limit.
    big.write(planWithPoints(R"({"name": "J1", "low": "1m", "high": "2m"})" + QByteArray(int(plans::MaxPlanBytes), ' ')));
    big.close();
    QCOMPARE(plans::loadPlan(large).error.code, Code::TooLarge);
}

// The ids are tried against the four plans built in scannedIdSelectsOnePlan(); changing a pattern
// there can change the expected plan here.
void TestTestPlan::scannedIdSelectsOnePlan_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("plan"); // empty: none

    QTest::newRow("A7 id") << "A7-123456" << "A7";
    QTest::newRow("harness id, pattern without anchors") << "H40-77" << "harness";
    // The harness pattern has no anchors, so a plain search would find H40-77 inside this id and
    // choose the wrong plan.
    QTest::newRow("the pattern must match the whole id") << "xH40-77" << "";
    QTest::newRow("and not only its start") << "A7-1234567" << "";
    // "PANEL-[0-9]" and "PANEL-.*" both match PANEL-6. The answer is none, not the first in the
    // list, so the order of the plans does not decide how a part is judged.
    QTest::newRow("two plans match: none chosen") << "PANEL-6" << "";
    QTest::newRow("no plan matches") << "Z-1" << "";
}

void TestTestPlan::scannedIdSelectsOnePlan()
{
    QFETCH(QString, id);
    QFETCH(QString, plan);

    std::vector<plans::TestPlan> all;
    // The first entry spells out the pair's type so that the others can be plain braces.
    for (const auto &[name, pattern] : {std::pair<const char *, const char *>{"A7", "^A7-[0-9]{6}$"},
                                        {"harness", "H40-[0-9]+"},
                                        {"panel", "PANEL-[0-9]"},
                                        {"panel 2", "PANEL-.*"}}) {
        // The pattern is pasted into the JSON as it is. One with a backslash or a quote would have
        // to be escaped first.
        const LoadedPlan loaded = plans::readPlan(
                QStringLiteral(R"({"name": "%1", "id_pattern": "%2", "points": [{"name": "J1", "low": 1, "high": 2}]})")
                        .arg(QLatin1String(name), QLatin1String(pattern))
                        .toUtf8(),
                QStringLiteral("p.json"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error.message()));
        all.push_back(loaded.plan);
    }
    const plans::TestPlan *chosen = plans::planForId(all, id);
    // A null pointer stands for no choice and is turned into an empty name, which equals the empty
    // text in the table.
    QCOMPARE(chosen ? chosen->name : QString(), plan);
}

// One run through the life of a plans folder: where it is, where the example comes from, the first
// filling, and what later starts leave alone. Each part starts from the files the one before it
// left behind.
void TestTestPlan::plansFolderAndFirstStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // $XDG_CONFIG_HOME/micro-ohm-meter/plans.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Qt looks the variable up when asked for the folder, so setting it here moves the default
    // away from the user's real plans. It is put back as soon as the path has been compared.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QCOMPARE(plans::defaultPlansFolder(), dir.filePath(QStringLiteral("micro-ohm-meter/plans")));
    qputenv("XDG_CONFIG_HOME", savedConfig);

    // Without an installed example, the copy compiled into the program; with one in a
    // data folder, that one.
    const QByteArray savedData = qgetenv("XDG_DATA_DIRS");
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QString data = dir.filePath(QStringLiteral("share"));
    // Both variables are moved to folders that do not exist yet, so that an example installed on
    // the machine running the test cannot be found in place of the compiled one.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home-share"))));
    QCOMPARE(plans::examplePlanFiles(), QStringList{QStringLiteral(":/plans/example.json")});
    QVERIFY(QDir().mkpath(data + QStringLiteral("/micro-ohm-meter/plans")));
    QVERIFY(QFile::copy(QStringLiteral(":/plans/example.json"), data + QStringLiteral("/micro-ohm-meter/plans/example.json")));
    // The list still has one entry: an installed example takes the place of the compiled one and
    // is not added to it. Two would seed the folder with the same plan twice.
    QCOMPARE(plans::examplePlanFiles(), QStringList{data + QStringLiteral("/micro-ohm-meter/plans/example.json")});
    qputenv("XDG_DATA_DIRS", savedData);
    qputenv("XDG_DATA_HOME", savedHome);

    // First start: the folder does not exist; it is made and gets the example, a valid
    // plan that the user may edit.
    const QString folder = dir.filePath(QStringLiteral("config/micro-ohm-meter/plans"));
    QString why;
    // The folder's parents are missing too, so the whole path has to be made.
    QVERIFY2(plans::seedPlansFolder(folder, {QStringLiteral(":/plans/example.json")}, &why), qPrintable(why));
    std::vector<LoadedPlan> loaded = plans::loadPlansFolder(folder);
    QCOMPARE(loaded.size(), std::size_t(1));
    QVERIFY2(loaded[0].ok(), qPrintable(loaded[0].error.message()));
    // Counts the points of the example plan itself; adding a point to that file means changing
    // this number.
    QCOMPARE(loaded[0].plan.points.size(), std::size_t(4));
    // Files in Qt resources are read-only and QFile::copy() carries permissions over, so a plain
    // copy would leave the user with a plan that cannot be saved.
    QVERIFY(QFileInfo(loaded[0].plan.path).isWritable());

    // The user's plans are never touched again: edited, removed, or others beside.
    QFile edited(loaded[0].plan.path);
    // Stands for the user's edit: example.json keeps its file name but now holds plan P with the
    // point "mine", which later checks look for.
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write(planWithPoints(R"({"name": "mine", "low": 1, "high": 2})"));
    edited.close();
    // The leading 0 sorts this file before example.json, which puts the broken plan at index 0
    // below.
    QFile other(folder + QStringLiteral("/0-bad.json"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("{");
    other.close();
    QFile notPlan(folder + QStringLiteral("/notes.txt"));
    QVERIFY(notPlan.open(QIODevice::WriteOnly));
    notPlan.close();
    // Succeeds although there is nothing to do: a folder that already has plans is no error at a
    // later start.
    QVERIFY(plans::seedPlansFolder(folder, {QStringLiteral(":/plans/example.json")}, &why));
    loaded = plans::loadPlansFolder(folder);
    // Every *.json in name order, the bad one reported, not skipped.
    QCOMPARE(loaded.size(), std::size_t(2));
    QCOMPARE(loaded[0].error.code, Code::NotJson);
    QVERIFY(loaded[1].ok());
    // The point "mine" proves that the edited file was not overwritten by the example.
    QCOMPARE(loaded[1].plan.points.front().name, QStringLiteral("mine"));

    // A copy of a plan edited beside it keeps its name: the operator, the results and the
    // charts could not tell the two apart, so neither is used; a third of another name is.
    QFile copy(folder + QStringLiteral("/mine-copy.json"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // planWithPoints() names every plan P, so this file and the edited example.json share a name
    // while their limits differ.
    copy.write(planWithPoints(R"({"name": "mine", "low": 1, "high": 3})"));
    copy.close();
    QFile third(folder + QStringLiteral("/other.json"));
    QVERIFY(third.open(QIODevice::WriteOnly));
    // Only the plan's name is changed, to Q; the point is still called "mine". That shows that the
    // clash is about the names of plans, not of points.
    third.write(QByteArray(planWithPoints(R"({"name": "mine", "low": 1, "high": 3})"))
                        .replace("\"name\": \"P\"", "\"name\": \"Q\""));
    third.close();
    loaded = plans::loadPlansFolder(folder);
    QCOMPARE(loaded.size(), std::size_t(4)); // 0-bad, example, mine-copy, other
    QCOMPARE(loaded[1].error.code, Code::SameName);
    QCOMPARE(loaded[2].error.code, Code::SameName);
    // Each of the two errors names the other file, so that the user finds both from either
    // message.
    QVERIFY2(loaded[1].error.message().contains(QStringLiteral("mine-copy.json")), qPrintable(loaded[1].error.message()));
    QVERIFY2(loaded[2].error.message().contains(QStringLiteral("example.json")), qPrintable(loaded[2].error.message()));
    QVERIFY2(loaded[3].ok(), qPrintable(loaded[3].error.message()));
    // Without the copy and the third plan, the folder is back to 0-bad.json, example.json and
    // notes.txt for the next part.
    QVERIFY(QFile::remove(copy.fileName()));
    QVERIFY(QFile::remove(third.fileName()));

    // A folder with only other files counts as empty; a folder that cannot be made says why.
    QVERIFY(QFile::remove(folder + QStringLiteral("/0-bad.json")));
    QVERIFY(QFile::remove(folder + QStringLiteral("/example.json")));
    // Just notes.txt is left, which does not count as a plan, so the example is copied in again,
    // and the load below finds that one plan.
    QVERIFY(plans::seedPlansFolder(folder, {QStringLiteral(":/plans/example.json")}, &why));
    QCOMPARE(plans::loadPlansFolder(folder).size(), std::size_t(1));
    // A regular file takes the place of a parent folder, so "file/plans" cannot be made, whatever
    // rights the user running the test has.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Emptied first, so that a text found afterwards can only come from the failing call.
    why.clear();
    QVERIFY(!plans::seedPlansFolder(dir.filePath(QStringLiteral("file/plans")), {QStringLiteral(":/plans/example.json")},
                                    &why));
    QVERIFY(!why.isEmpty());
}

// The guiless form starts a QCoreApplication, so the tests run without a display. The moc output
// has to be included below because the class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestTestPlan)
#include "tst_testplan.moc"
