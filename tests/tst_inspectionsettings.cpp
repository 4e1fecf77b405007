// The inspection window remembers the operator, the limits and the capture settings from
// one start to the next, and uses them as if they had been typed.

#include "device/shownvalue.h"
#include "inspection/inspectionwindow.h"
#include "testsupport.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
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

void type(QWidget &w, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(w, name);
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return); // editingFinished
}

// Scans `id`, lifts the probes and holds them on `reading` until a result is listed; its
// verdict.
QString captureVerdict(InspectionWindow &w, const QString &id, const QString &reading)
{
    type(w, "dutEdit", id);
    const protocol::ShownValue value = protocol::parseShownValue(reading);
    const QDateTime start = QDateTime::currentDateTime();
    w.addLiveReading(start.addMSecs(-500), protocol::overloadValue()); // a part needs a fresh contact
    const int before = w.resultsModel()->rowCount();
    for (int i = 0; i < 60 && w.resultsModel()->rowCount() == before; ++i)
        w.addLiveReading(start.addMSecs(500 * i), value);
    if (w.resultsModel()->rowCount() == before)
        return QStringLiteral("no result");
    return w.resultsModel()->item(before, 5)->text();
}

} // namespace

class TestInspectionSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rememberedFromOneStartToTheNext();
    void nothingRememberedStartsAsBefore();

private:
    std::unique_ptr<QTemporaryDir> results;
};

void TestInspectionSettings::initTestCase()
{
    testsupport::configureOnce();
}

void TestInspectionSettings::init()
{
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).remove(QStringLiteral("inspection"));
    // Keys typed here come at once, not at a person's pace: no scan catching.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).setValue(QStringLiteral("inspection/scanner_gap_ms"), 0);
    results = std::make_unique<QTemporaryDir>();
}

void TestInspectionSettings::rememberedFromOneStartToTheNext()
{
    {
        InspectionWindow first(results->path());
        type(first, "operatorEdit", QStringLiteral("Wang Fang"));
        type(first, "lotEdit", QStringLiteral("WO-2027-0042"));
        type(first, "inspLowEdit", QStringLiteral("12.0m"));
        type(first, "inspHighEdit", QStringLiteral("12.4m"));
        child<QSpinBox>(first, "stableCountSpin")->setValue(7);
        child<QDoubleSpinBox>(first, "stableTolSpin")->setValue(0.25);
        child<QDoubleSpinBox>(first, "stableTimeoutSpin")->setValue(4.5);
        type(first, "pointEdit", QStringLiteral("J7"));
    }

    InspectionWindow next(results->path());
    QCOMPARE(child<QLineEdit>(next, "operatorEdit")->text(), QStringLiteral("Wang Fang"));
    QCOMPARE(child<QLineEdit>(next, "lotEdit")->text(), QStringLiteral("WO-2027-0042"));
    QCOMPARE(child<QLineEdit>(next, "inspLowEdit")->text(), QStringLiteral("12.0m"));
    QCOMPARE(child<QLineEdit>(next, "inspHighEdit")->text(), QStringLiteral("12.4m"));
    QCOMPARE(child<QSpinBox>(next, "stableCountSpin")->value(), 7);
    QCOMPARE(child<QDoubleSpinBox>(next, "stableTolSpin")->value(), 0.25);
    QCOMPARE(child<QDoubleSpinBox>(next, "stableTimeoutSpin")->value(), 4.5);
    // The point belongs to the part, not to the station.
    QCOMPARE(child<QLineEdit>(next, "pointEdit")->text(), QString());
    // In use, not only shown: the rule takes 7 readings, the limits judge.
    QVERIFY2(child<QLabel>(next, "captureRuleLabel")->text().contains(QStringLiteral(" 7 ")),
             qPrintable(child<QLabel>(next, "captureRuleLabel")->text()));
    QCOMPARE(captureVerdict(next, QStringLiteral("P-1"), QStringLiteral("12.500mΩ")), QStringLiteral("FAIL-HI"));
    QCOMPARE(captureVerdict(next, QStringLiteral("P-2"), QStringLiteral("12.200mΩ")), QStringLiteral("PASS"));

    // A limit typed wrong is remembered as typed and marked again; the other fields stay.
    type(next, "inspHighEdit", QStringLiteral("12,4m"));
    InspectionWindow third(results->path());
    QCOMPARE(child<QLineEdit>(third, "inspHighEdit")->text(), QStringLiteral("12,4m"));
    QVERIFY(!child<QLineEdit>(third, "inspHighEdit")->styleSheet().isEmpty());
    QCOMPARE(child<QLineEdit>(third, "operatorEdit")->text(), QStringLiteral("Wang Fang"));
}

void TestInspectionSettings::nothingRememberedStartsAsBefore()
{
    InspectionWindow w(results->path());
    QCOMPARE(child<QLineEdit>(w, "operatorEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>(w, "inspLowEdit")->text(), QString());
    QCOMPARE(child<QSpinBox>(w, "stableCountSpin")->value(), 5);
    QCOMPARE(child<QDoubleSpinBox>(w, "stableTolSpin")->value(), 0.1);
    QCOMPARE(child<QDoubleSpinBox>(w, "stableTimeoutSpin")->value(), 10.0);
    // No limits: a stable capture is not judged.
    QCOMPARE(captureVerdict(w, QStringLiteral("P-1"), QStringLiteral("12.500mΩ")), QStringLiteral("—"));
}

QTEST_MAIN(TestInspectionSettings)
#include "tst_inspectionsettings.moc"
