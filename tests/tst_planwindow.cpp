// The inspection window under a test plan: the plans of the plans folder in planCombo, a
// scanned id choosing its plan, the points captured in turn with their states in
// pointsView and the next one named large, redo, abort, a new scan in the middle of a
// part, the part's verdict; a plan that needs a temperature; the choice and the
// temperature remembered.

#include "device/shownvalue.h"
#include "export/durablecsvwriter.h"
#include "inspection/inspectionwindow.h"
#include "plan/testplan.h"
#include "results/resultsformat.h"
#include "inspection/verdictpanel.h"
#include "testsupport.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

template <typename T>
T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

QString label(QWidget &w, const char *name)
{
    return child<QLabel>(w, name)->text();
}

void scan(QWidget &w, const QString &id)
{
    auto *edit = child<QLineEdit>(w, "dutEdit");
    edit->clear();
    QTest::keyClicks(edit, id);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The probes lifted, then held on `reading` for six readings (N is 3 in the plans, 5
// without one).
void touch(InspectionWindow &w, QDateTime &clock, const QString &reading)
{
    const protocol::ShownValue open = protocol::overloadValue();
    const protocol::ShownValue value = protocol::parseShownValue(reading);
    for (int i = 0; i < 2; ++i)
        w.addLiveReading(clock = clock.addMSecs(500), open);
    for (int i = 0; i < 6; ++i)
        w.addLiveReading(clock = clock.addMSecs(500), value);
}

// pointsView's states, "J1 PASS, J2 waiting, ...".
QString states(QWidget &w)
{
    const QAbstractItemModel *model = child<QTableView>(w, "pointsView")->model();
    QStringList parts;
    for (int r = 0; r < model->rowCount(); ++r)
        parts << model->index(r, 0).data().toString() + QLatin1Char(' ') + model->index(r, 5).data().toString();
    return parts.join(QStringLiteral(", "));
}

// The rows of the window's results file, read back by the results reader (which checks
// every part row against its point rows): "kind dut plan point reading ohms verdict
// low..high zero temperature/alpha/reference", the plan's SHA-256 checked apart.
QStringList fileRows(InspectionWindow &w, const QString &planFile)
{
    results::File file;
    results::Problem problem;
    if (!results::readFile(w.resultsFilePath(), file, problem, [](const char *s) { return QString::fromUtf8(s); }))
        return {QStringLiteral("refused at line %1: %2").arg(problem.line).arg(problem.message)};
    QFile plan(planFile);
    if (!plan.open(QIODevice::ReadOnly))
        return {QStringLiteral("no plan file")};
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(plan.readAll(), QCryptographicHash::Sha256).toHex());
    const auto number = [](double v) { return results::plainNumberText(v); };
    QStringList rows;
    for (const results::Row &r : file.rows) {
        QStringList f{QString::fromLatin1(results::kindWord(r.kind)), r.dut, r.plan, r.point, r.reading, number(r.ohms),
                      QString::fromLatin1(results::verdictWord(r.verdict))};
        if (r.hasLimits())
            f << number(r.lowOhms) + QStringLiteral("..") + number(r.highOhms);
        if (!std::isnan(r.zeroOhms))
            f << QStringLiteral("zero ") + number(r.zeroOhms);
        if (!std::isnan(r.temperatureC))
            f << number(r.temperatureC) + QLatin1Char('/') + number(r.alphaPerC) + QLatin1Char('/') + number(r.referenceC);
        if (r.planSha256 != sha)
            f << QStringLiteral("wrong SHA-256 ") + r.planSha256;
        if (r.operatorName != QLatin1String("Ann"))
            f << QStringLiteral("operator ") + r.operatorName;
        rows << f.join(QLatin1Char(' ')).simplified();
    }
    return rows;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestPlanWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void guidedSequence();
    void temperatureNeededAndNoPlan();
    void phaseBalance();
    void manualFieldsUnderAPlan();
    void refusalsFollowTheLanguage();
    void partVerdictFollowsTheLanguage();

private:
    QTranslator english;
    std::unique_ptr<QTemporaryDir> results;
};

void TestPlanWindow::initTestCase()
{
    testsupport::configureOnce();
    QVERIFY(english.load(QStringLiteral(":/lang_en.qm")));
    QCoreApplication::installTranslator(&english);
}

void TestPlanWindow::init()
{
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).remove(QStringLiteral("inspection"));
    // Keys typed here come at once, not at a person's pace: no scan catching.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).setValue(QStringLiteral("inspection/scanner_gap_ms"), 0);
    // The last test's window has closed its results file, whose descriptor the disk
    // sync thread gives up once the file's rows are on disk; Windows deletes no file
    // that is still open, so the folders go once it has.
    DurableCsvWriter::waitForDisk();
    if (results)
        QVERIFY(results->remove());
    results = std::make_unique<QTemporaryDir>();
    QDir folder(plans::defaultPlansFolder());
    QVERIFY(folder.removeRecursively() || !folder.exists());
    QVERIFY(QDir().mkpath(folder.path()));
    write(folder.filePath(QStringLiteral("a-module.json")), R"({"name": "Module", "id_pattern": "^EX-[0-9]{4}$",
        "capture": {"samples": 3},
        "points": [{"name": "J1", "low": "11.9m", "high": "12.4m"},
                   {"name": "J2", "nominal": "12.1m", "percent": 2, "zero": "15u"},
                   {"name": "J3", "low": "24.5m", "high": "25.5m"}]})");
    write(folder.filePath(QStringLiteral("b-panel.json")), R"({"name": "Panel", "id_pattern": "^PN-[0-9]+$",
        "capture": {"samples": 3}, "temperature": {"material": "copper"},
        "points": [{"name": "K1", "low": "11.9m", "high": "12.4m"}]})");
    write(folder.filePath(QStringLiteral("c-broken.json")), R"({"name": "Broken", "id_pattern": "^B$",
        "points": [{"name": "J1", "low": "12.4m", "high": "11.9m"}]})");
}

void TestPlanWindow::guidedSequence()
{
    auto window = std::make_unique<InspectionWindow>(results->path());
    InspectionWindow &w = *window;
    auto *combo = child<QComboBox>(w, "planCombo");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("No plan"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Module"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Panel"));
    child<QLineEdit>(w, "operatorEdit")->setText(QStringLiteral("Ann"));
    QSignalSpy written(&w, &InspectionWindow::resultWritten);
    QVERIFY2(label(w, "planErrorsLabel").contains(QStringLiteral("c-broken.json: point J1: low is above high")),
             qPrintable(label(w, "planErrorsLabel")));
    w.setSampling(true);

    // The id chooses its plan; the first point is named.
    QDateTime clock = QDateTime::currentDateTime();
    scan(w, QStringLiteral("EX-0001"));
    QCOMPARE(combo->currentText(), QStringLiteral("Module"));
    QCOMPARE(label(w, "touchLabel"), QStringLiteral("Touch J1 — 1 of 3"));
    QCOMPARE(states(w), QStringLiteral("J1 waiting, J2 waiting, J3 waiting"));

    touch(w, clock, QStringLiteral("12.000mΩ"));
    QCOMPARE(states(w), QStringLiteral("J1 PASS, J2 waiting, J3 waiting"));
    QCOMPARE(label(w, "touchLabel"), QStringLiteral("Touch J2 — 2 of 3"));
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("PASS"));
    // J2 is judged after its zero of 15 μΩ: 12.360m is 12.345m, above 12.342m.
    touch(w, clock, QStringLiteral("12.360mΩ"));
    QCOMPARE(states(w), QStringLiteral("J1 PASS, J2 FAIL-HI, J3 waiting"));
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("FAIL-HI"));
    // Redo: J2 again, and the newer capture counts.
    child<QPushButton>(w, "redoPointBtn")->click();
    QCOMPARE(states(w), QStringLiteral("J1 PASS, J2 waiting (redo), J3 waiting"));
    QCOMPARE(label(w, "touchLabel"), QStringLiteral("Touch J2 — 2 of 3"));
    touch(w, clock, QStringLiteral("12.350mΩ"));
    QCOMPARE(states(w), QStringLiteral("J1 PASS, J2 PASS, J3 waiting"));
    touch(w, clock, QStringLiteral("25.000mΩ"));
    QCOMPARE(states(w), QStringLiteral("J1 PASS, J2 PASS, J3 PASS"));
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("PASS"));
    QCOMPARE(label(w, "verdictDetailLabel"), QStringLiteral("EX-0001   3/3 points passed"));
    QCOMPARE(child<QLineEdit>(w, "dutEdit")->text(), QString());
    QCOMPARE(w.currentPart(), QString());

    // A new scan in the middle of a part ends it INCOMPLETE, said in the status line.
    scan(w, QStringLiteral("EX-0002"));
    touch(w, clock, QStringLiteral("12.000mΩ"));
    scan(w, QStringLiteral("EX-0003"));
    // The panel belongs to the part in front of the operator; the status line tells the
    // end of the one before.
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("EX-0003"));
    QVERIFY2(label(w, "inspStatusLabel").startsWith(QStringLiteral("EX-0002 ended: INCOMPLETE (a new id was scanned)")),
             qPrintable(label(w, "inspStatusLabel")));
    QCOMPARE(w.currentPart(), QStringLiteral("EX-0003"));
    QCOMPARE(states(w), QStringLiteral("J1 waiting, J2 waiting, J3 waiting"));
    // A failed point, then abort: INCOMPLETE.
    touch(w, clock, QStringLiteral("11.000mΩ"));
    QCOMPARE(states(w), QStringLiteral("J1 FAIL-LO, J2 waiting, J3 waiting"));
    child<QPushButton>(w, "abortPartBtn")->click();
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("INCOMPLETE"));
    QCOMPARE(w.currentPart(), QString());
    QVERIFY(!child<QPushButton>(w, "abortPartBtn")->isEnabled());

    // Every capture and every part's end is a row of the results file, the earlier J2
    // kept beside its redo; the parts agree with their points. J2's limits are 12.1m ±2 %.
    const QString plan = QDir(plans::defaultPlansFolder()).filePath(QStringLiteral("a-module.json"));
    const QStringList expected{
            "point EX-0001 Module J1 12.000mΩ 0.012 PASS 0.0119..0.0124",
            "point EX-0001 Module J2 12.360mΩ 0.01236 FAIL-HI 0.011858..0.012342 zero 0.000015",
            "point EX-0001 Module J2 12.350mΩ 0.01235 PASS 0.011858..0.012342 zero 0.000015",
            "point EX-0001 Module J3 25.000mΩ 0.025 PASS 0.0245..0.0255",
            "part EX-0001 Module PASS",
            "point EX-0002 Module J1 12.000mΩ 0.012 PASS 0.0119..0.0124",
            "part EX-0002 Module INCOMPLETE",
            "point EX-0003 Module J1 11.000mΩ 0.011 FAIL-LO 0.0119..0.0124",
            "part EX-0003 Module INCOMPLETE"};
    QCOMPARE(fileRows(w, plan), expected);
    // Passed on as written (to the broker), and listed: part rows without a reading.
    QCOMPARE(written.size(), expected.size());
    QFile file(w.resultsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(written.at(4).at(2).toByteArray(), lines.at(5) + '\n');
    QCOMPARE(written.last().at(2).toByteArray(), lines.at(9) + '\n');
    QCOMPARE(w.resultsModel()->rowCount(), expected.size());
    QCOMPARE(w.resultsModel()->item(4, 2)->text(), QStringLiteral("EX-0001"));
    QCOMPARE(w.resultsModel()->item(4, 4)->text(), QString());
    QCOMPARE(w.resultsModel()->item(4, 5)->text(), QStringLiteral("PASS"));
    QCOMPARE(w.resultsModel()->item(2, 5)->text(), QStringLiteral("PASS"));
    // Points and parts counted apart. Points: every capture, the redone J2 among them:
    // 4 PASS, 2 FAIL (J2 FAIL-HI, J1 FAIL-LO) of 6, point yield 4 / 6. Parts: 1 PASS,
    // 2 INCOMPLETE (never judged as a whole), part yield 1 / 1.
    const QStringList points{label(w, "tallyResults"), label(w, "tallyPass"), label(w, "tallyFail"),
                             label(w, "tallyUnstable"), label(w, "tallyNotJudged"), label(w, "tallyYield")};
    QCOMPARE(points, (QStringList{"6", "4", "2", "0", "0", "66.7 %"}));
    const QStringList parts{label(w, "tallyParts"), label(w, "tallyPartPass"), label(w, "tallyPartFail"),
                            label(w, "tallyPartIncomplete"), label(w, "tallyPartYield")};
    QCOMPARE(parts, (QStringList{"3", "1", "0", "2", "100.0 %"}));
    QCOMPARE(label(w, "tallyPartsHeader"), QStringLiteral("Parts"));

    // The plan chosen is remembered for the next start.
    window.reset();
    InspectionWindow next(results->path());
    QCOMPARE(child<QComboBox>(next, "planCombo")->currentText(), QStringLiteral("Module"));
}

// Under a plan the manual point, limits and capture settings are the plan's, shown and
// not typed: a stale manual low limit above the high one refuses nothing. They come back,
// and are checked again, when the plan is put away.
void TestPlanWindow::manualFieldsUnderAPlan()
{
    InspectionWindow w(results->path());
    const auto edit = [&w](const char *name) { return child<QLineEdit>(w, name); };
    const auto shown = [&] {
        return QStringList{edit("pointEdit")->text(), edit("inspLowEdit")->text(), edit("inspHighEdit")->text(),
                           QString::number(child<QSpinBox>(w, "stableCountSpin")->value()),
                           edit("inspLowEdit")->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")};
    };
    for (const auto &[name, text] : {std::pair<const char *, const char *>{"pointEdit", "X1"}, {"inspLowEdit", "12.5m"},
                                     {"inspHighEdit", "12.0m"}}) {
        edit(name)->setText(QString::fromLatin1(text));
        QTest::keyClick(edit(name), Qt::Key_Return);
    }
    child<QSpinBox>(w, "stableCountSpin")->setValue(7);
    edit("operatorEdit")->setText(QStringLiteral("Ann"));
    w.setSampling(true);
    QVERIFY(label(w, "inspStatusLabel").startsWith(QStringLiteral("Not capturing: ")));

    auto *combo = child<QComboBox>(w, "planCombo");
    combo->setCurrentIndex(combo->findText(QStringLiteral("Module")));
    // J1 11.9m-12.4m, N = 3 from the plan.
    QCOMPARE(shown(), (QStringList{"J1", "11.9mΩ", "12.4mΩ", "3", "disabled"}));
    QDateTime clock = QDateTime::currentDateTime();
    scan(w, QStringLiteral("EX-0001"));
    QCOMPARE(w.currentPart(), QStringLiteral("EX-0001"));
    touch(w, clock, QStringLiteral("12.000mΩ"));
    QCOMPARE(states(w), QStringLiteral("J1 PASS, J2 waiting, J3 waiting"));
    // J2: 12.1m ± 2 % is 11.858m to 12.342m.
    QCOMPARE(shown(), (QStringList{"J2", "11.858mΩ", "12.342mΩ", "3", "disabled"}));
    child<QPushButton>(w, "abortPartBtn")->click();

    combo->setCurrentIndex(0); // no plan
    QCOMPARE(shown(), (QStringList{"X1", "12.5m", "12.0m", "7", "enabled"}));
    QVERIFY2(label(w, "inspStatusLabel").startsWith(QStringLiteral("Not capturing: ")),
             qPrintable(label(w, "inspStatusLabel")));
    // The manual values are what is remembered, not the plan's shown in their place.
    QSettings stored(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
    QCOMPARE(stored.value(QStringLiteral("inspection/low")).toString(), QStringLiteral("12.5m"));
    QCOMPARE(stored.value(QStringLiteral("inspection/samples")).toInt(), 7);
}

void TestPlanWindow::temperatureNeededAndNoPlan()
{
    InspectionWindow w(results->path());
    w.setSampling(true);
    child<QLineEdit>(w, "operatorEdit")->setText(QStringLiteral("Ann"));
    QDateTime clock = QDateTime::currentDateTime();
    // The panel's plan corrects for temperature: no part without one.
    scan(w, QStringLiteral("PN-7"));
    QCOMPARE(child<QComboBox>(w, "planCombo")->currentText(), QStringLiteral("Panel"));
    QVERIFY(child<QLineEdit>(w, "temperatureEdit")->isVisibleTo(&w));
    QCOMPARE(label(w, "inspStatusLabel"), QStringLiteral("The plan “Panel” corrects for temperature: type the temperature first"));
    QCOMPARE(w.currentPart(), QString());
    // 12.500m at 30 °C is 12.027m at 20 °C.
    QTest::keyClicks(child<QLineEdit>(w, "temperatureEdit"), QStringLiteral("30"));
    QTest::keyClick(child<QLineEdit>(w, "temperatureEdit"), Qt::Key_Return);
    scan(w, QStringLiteral("PN-7"));
    touch(w, clock, QStringLiteral("12.500mΩ"));
    QCOMPARE(states(w), QStringLiteral("K1 PASS"));
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("PASS"));
    // The reading as given, judged after the correction whose figures the row carries.
    QCOMPARE(fileRows(w, QDir(plans::defaultPlansFolder()).filePath(QStringLiteral("b-panel.json"))),
             (QStringList{"point PN-7 Panel K1 12.500mΩ 0.0125 PASS 0.0119..0.0124 30/0.00393/20",
                          "part PN-7 Panel PASS"}));

    // "No plan": one capture per scan, listed as before.
    child<QComboBox>(w, "planCombo")->setCurrentIndex(0);
    QVERIFY(!child<QTableView>(w, "pointsView")->isVisibleTo(&w));
    scan(w, QStringLiteral("X-1"));
    touch(w, clock, QStringLiteral("12.500mΩ"));
    QCOMPARE(w.resultsModel()->rowCount(), 3); // after PN-7's point and part
    QCOMPARE(w.resultsModel()->item(2, 2)->text(), QStringLiteral("X-1"));
    QCOMPARE(w.resultsModel()->item(2, 4)->text(), QStringLiteral("12.500mΩ"));

    // The temperature typed is remembered for the next start: the next panel starts
    // without it typed again.
    InspectionWindow next(results->path());
    QCOMPARE(child<QLineEdit>(next, "temperatureEdit")->text(), QStringLiteral("30"));
    next.setSampling(true);
    scan(next, QStringLiteral("PN-8"));
    QCOMPARE(next.currentPart(), QStringLiteral("PN-8"));
    QCOMPARE(label(next, "touchLabel"), QStringLiteral("Touch K1 — 1 of 1"));
}

void TestPlanWindow::phaseBalance()
{
    // A motor's three phases, each within 11m..13m, at most 2 % apart.
    const QString motor = QDir(plans::defaultPlansFolder()).filePath(QStringLiteral("d-motor.json"));
    write(motor, R"({"name": "Motor", "id_pattern": "^MT-[0-9]+$", "capture": {"samples": 3},
        "points": [{"name": "U1-U2", "low": "11m", "high": "13m"}, {"name": "V1-V2", "low": "11m", "high": "13m"},
                   {"name": "W1-W2", "low": "11m", "high": "13m"}],
        "balance": [{"points": ["U1-U2", "V1-V2", "W1-W2"], "max_percent": 2}]})");
    InspectionWindow w(results->path());
    w.setSampling(true);
    child<QLineEdit>(w, "operatorEdit")->setText(QStringLiteral("Ann"));
    QDateTime clock = QDateTime::currentDateTime();
    scan(w, QStringLiteral("MT-1"));
    QCOMPARE(child<QComboBox>(w, "planCombo")->currentText(), QStringLiteral("Motor"));
    // Every phase PASS, but 0.243 / 12.100333 = 2.01 % apart: the part is FAIL, and says why.
    touch(w, clock, QStringLiteral("11.979mΩ"));
    touch(w, clock, QStringLiteral("12.100mΩ"));
    touch(w, clock, QStringLiteral("12.222mΩ"));
    QCOMPARE(states(w), QStringLiteral("U1-U2 PASS, V1-V2 PASS, W1-W2 PASS"));
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("FAIL"));
    QCOMPARE(label(w, "verdictDetailLabel"),
             QStringLiteral("MT-1   3/3 points passed\nU1-U2, V1-V2, W1-W2: imbalance 2.01 %, above the 2 % allowed"));
    // Recorded FAIL with its imbalance, which the file's reader recomputes.
    QCOMPARE(fileRows(w, motor).last(), QStringLiteral("part MT-1 Motor FAIL"));

    // Within 2 %: PASS, the imbalance shown.
    scan(w, QStringLiteral("MT-2"));
    touch(w, clock, QStringLiteral("12.000mΩ"));
    touch(w, clock, QStringLiteral("12.100mΩ"));
    touch(w, clock, QStringLiteral("12.200mΩ"));
    QCOMPARE(label(w, "verdictLabel"), QStringLiteral("PASS"));
    QVERIFY2(label(w, "verdictDetailLabel").endsWith(QStringLiteral("imbalance 1.65 % (2 % allowed)")),
             qPrintable(label(w, "verdictDetailLabel")));
    QCOMPARE(fileRows(w, motor).last(), QStringLiteral("part MT-2 Motor PASS"));
}

QTEST_MAIN(TestPlanWindow)
// The window is made before the interface switches to English (the main window makes
// it at its start): the reasons a plan is refused are in the language shown, not the
// one the window was made in.
void TestPlanWindow::refusalsFollowTheLanguage()
{
    QCoreApplication::removeTranslator(&english);
    const auto reinstall = qScopeGuard([this] { QCoreApplication::installTranslator(&english); });
    InspectionWindow w(results->path());
    QVERIFY2(label(w, "planErrorsLabel").contains(QStringLiteral("c-broken.json")), qPrintable(label(w, "planErrorsLabel")));
    QVERIFY2(!label(w, "planErrorsLabel").contains(QStringLiteral("low is above high")),
             qPrintable(label(w, "planErrorsLabel")));
    QCoreApplication::installTranslator(&english);
    QCoreApplication::processEvents();
    QVERIFY2(label(w, "planErrorsLabel").contains(QStringLiteral("c-broken.json: point J1: low is above high")),
             qPrintable(label(w, "planErrorsLabel")));
}

// A part's verdict stays on the panel after the part: a language switch words it again.
void TestPlanWindow::partVerdictFollowsTheLanguage()
{
    QCoreApplication::removeTranslator(&english);
    const auto reinstall = qScopeGuard([this] { QCoreApplication::installTranslator(&english); });
    VerdictPanel panel;
    plans::PartResult ended;
    ended.dut = QStringLiteral("EX-0007");
    ended.verdict = plans::PartVerdict::Fail;
    ended.points = 3;
    ended.passed = 2;
    panel.showPartVerdict(ended);
    QCOMPARE(child<QLabel>(panel, "verdictDetailLabel")->text(), QStringLiteral("EX-0007   2/3 个测试点合格"));
    QCoreApplication::installTranslator(&english);
    QCoreApplication::processEvents();
    QCOMPARE(child<QLabel>(panel, "verdictDetailLabel")->text(), QStringLiteral("EX-0007   2/3 points passed"));
    QCOMPARE(child<QLabel>(panel, "verdictLabel")->text(), QStringLiteral("FAIL"));
}

#include "tst_planwindow.moc"
