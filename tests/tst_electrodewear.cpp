// The electrode-wear scenario of the simulated instrument: J1's weld creeps up part by
// part and every part passes for a long time. The control chart must signal well before
// the first FAIL-HI: at least 10 parts earlier.

#include "tests/electrodewearrun.h"

#include <QtTest>

class TestElectrodeWear : public QObject
{
    Q_OBJECT

private slots:
    void creepOfTheScenario();
    void signalComesBeforeTheFirstFail_data();
    void signalComesBeforeTheFirstFail();
};

void TestElectrodeWear::creepOfTheScenario()
{
    // round(12150 × (1 + 0.00005 k)) + scatter[k % 16], the scatter 3 -5 7 0 -8 ...:
    // k 0: 12150 + 3; k 1: round(12150.6075) - 5 = 12146; k 4: round(12152.43) - 8 = 12144;
    // k 100: round(12210.75) - 8 = 12203; k 400: 12393 + 3 = 12396.
    QCOMPARE(sim::ElectrodeWear::j1Microohms(0), 12153L);
    QCOMPARE(sim::ElectrodeWear::j1Microohms(1), 12146L);
    QCOMPARE(sim::ElectrodeWear::j1Microohms(4), 12144L);
    QCOMPARE(sim::ElectrodeWear::j1Microohms(100), 12203L);
    QCOMPARE(sim::ElectrodeWear::j1Microohms(400), 12396L);
}

void TestElectrodeWear::signalComesBeforeTheFirstFail_data()
{
    QTest::addColumn<int>("rules");
    QTest::newRow("Western Electric") << int(spc::RuleSet::WesternElectric);
    QTest::newRow("Nelson") << int(spc::RuleSet::Nelson);
}

void TestElectrodeWear::signalComesBeforeTheFirstFail()
{
    QFETCH(int, rules);
    spc::Settings settings;
    settings.rules = spc::RuleSet(rules);
    const wearrun::Run run = wearrun::run(450, settings);
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    // 450 parts, each 4 point rows and a part row.
    QCOMPARE(run.rows.size(), 450 * 5);
    QVERIFY(run.chart.ready());
    QCOMPARE(run.chart.results.size(), 450);
    // The captured J1 is its settled value plus about 3 μΩ (the last settling readings in
    // the window): without scatter it passes 12.400 mΩ when 0.6075 k + 3 > 250, k > 406.6,
    // the 408th part; the scatter of ±8 μΩ moves that by at most 8 / 0.6075 = 13.2 parts.
    QVERIFY2(run.firstFailHighPart >= 394 && run.firstFailHighPart <= 421,
             qPrintable(QString::number(run.firstFailHighPart)));
    // The baseline is parts 1-25: no signal can come from them.
    QVERIFY2(run.firstSignalPart > 25, qPrintable(QString::number(run.firstSignalPart)));
    const int ahead = run.firstFailHighPart - run.firstSignalPart;
    qInfo("%s: first signal %s at part %d, first FAIL-HI at part %d: %d parts earlier",
          rules ? "Nelson" : "Western Electric", spc::ruleCode(run.chart.signalList.first().rule).constData(),
          run.firstSignalPart, run.firstFailHighPart, ahead);
    QVERIFY2(ahead >= 10, qPrintable(QString::number(ahead)));
}

QTEST_APPLESS_MAIN(TestElectrodeWear)
#include "tst_electrodewear.moc"
