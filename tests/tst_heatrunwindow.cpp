// The Temperature rise window: opened from Tools → Temperature rise, fed with the main
// window's live rows after the switch-off is marked, R2 and Δθ following the readings,
// fields refused, the late first reading shown, the readings and result saved, and the
// PDF page.
//
// The curve is the copper winding of tst_heatrun: R1 = 12.000 mΩ at 20.0 °C, θa = 22.0 °C,
// 97.0 °C at switch-off, τ = 300 s, read every 30 s from 30 s at 1 μΩ:
//   R2 = 12 · 331.5 / 254.5 = 15.630648 mΩ, Δθ = 75 K.

#include "app/mainwindow.h"
#include "app/tablerows.h"
#include "heatrun/heatrunwindow.h"
#include "pdftext.h"
#include "sim/siminstrument.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>

namespace {

const QStringList CopperCurve = {"15.294", "14.990", "14.714", "14.465", "14.239", "14.035", "13.850",
                                 "13.683", "13.532", "13.395", "13.271", "13.159", "13.058", "12.966",
                                 "12.883", "12.808", "12.740", "12.679", "12.623", "12.573"};

const QDateTime SwitchOff = QDateTime::fromString(QStringLiteral("2026-11-05T14:00:00.000"), Qt::ISODateWithMs);

} // namespace

class TestHeatRunWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensFromToolsMenu();
    void followsTheReadings();
    void refusesFields_data();
    void refusesFields();
    void lateFirstReading();
    void savesReadingsAndResult();
    void pdfPage();
    void fitsALowScreen();
    void plotFollowsTheLanguage_data();
    void plotFollowsTheLanguage();

private:
    // Types the copper winding's cold data.
    void typeColdData(const QString &rated = QString());
    // The main window's live rows of the copper curve, the first `firstSeconds` after
    // switch-off, then every 30 s.
    void feedCurve(int firstSeconds = 30);
    QString text(const char *label) const
    {
        return heatRun->findChild<QLabel *>(QLatin1String(label))->text();
    }
    QLineEdit *edit(const char *name) const { return heatRun->findChild<QLineEdit *>(QLatin1String(name)); }

    MainWindow *window = nullptr;
    HeatRunWindow *heatRun = nullptr;
};

void TestHeatRunWindow::initTestCase()
{
    testsupport::configureOnce();
}

void TestHeatRunWindow::init()
{
    sim::SimInstrument::instance().reset();
    window = new MainWindow;
    QCoreApplication::processEvents(); // the start-up switch to English
    heatRun = window->findChild<HeatRunWindow *>(QStringLiteral("heatRunWindow"));
    QVERIFY(heatRun);
}

void TestHeatRunWindow::cleanup()
{
    delete window;
    window = nullptr;
    heatRun = nullptr;
}

void TestHeatRunWindow::typeColdData(const QString &rated)
{
    edit("coldEdit")->setText(QStringLiteral("12.000m"));
    edit("coldTemperatureEdit")->setText(QStringLiteral("20"));
    edit("ambientEdit")->setText(QStringLiteral("22"));
    edit("ratedPowerEdit")->setText(rated);
    // The curve was made with copper's classic k, 234.5, given as a number.
    heatRun->findChild<QComboBox *>(QStringLiteral("materialCombo"))->setCurrentIndex(2);
    edit("kEdit")->setText(QStringLiteral("234.5"));
}

void TestHeatRunWindow::feedCurve(int firstSeconds)
{
    for (int i = 0; i < CopperCurve.size(); ++i) {
        LiveRow row;
        row.number = i + 1;
        row.time = SwitchOff.addSecs(firstSeconds + 30 * i);
        row.valueText = CopperCurve[i] + QStringLiteral("mΩ");
        row.value = protocol::parseShownValue(row.valueText);
        emit window->liveRowAppended(row);
    }
}

void TestHeatRunWindow::opensFromToolsMenu()
{
    QAction *action = testsupport::widget<QAction>(*window, "heatRunAct");
    QCOMPARE(action->text(), QStringLiteral("Temperature rise"));
    QVERIFY(testsupport::widget<QMenu>(*window, "toolsMenu")->actions().contains(action));
    window->show();
    action->trigger();
    QTRY_VERIFY(heatRun->isVisible());
    QCOMPARE(heatRun->windowTitle(), QStringLiteral("Temperature rise"));
    heatRun->close();
    QVERIFY(!heatRun->isVisible());
}

void TestHeatRunWindow::followsTheReadings()
{
    typeColdData(QStringLiteral("55"));
    // Before the switch-off is marked the readings are not a cooling curve.
    feedCurve();
    QCOMPARE(heatRun->input().readings.size(), 0);
    QCOMPARE(text("r2Label"), QStringLiteral("R2 = —"));

    heatRun->markSwitchOff(SwitchOff);
    // An OL (probes off) is no reading.
    LiveRow ol;
    ol.time = SwitchOff.addSecs(10);
    ol.valueText = QStringLiteral("OL");
    ol.value = protocol::parseShownValue(ol.valueText);
    emit window->liveRowAppended(ol);
    QCOMPARE(heatRun->input().readings.size(), 0);

    feedCurve();
    QCOMPARE(heatRun->input().readings.size(), 20);
    QCOMPARE(heatRun->input().readings.first().seconds, 30.0);
    QCOMPARE(text("r2Label"), QStringLiteral("R2 = 15.6306 mΩ"));
    QCOMPARE(text("riseLabel"), QStringLiteral("Δθ = 75.00 K"));
    QVERIFY2(text("resultLabel").contains(QStringLiteral("97.0 °C")), qPrintable(text("resultLabel")));
    QVERIFY2(text("delayLabel").contains(QStringLiteral("within the 90.0 s limit for 55.0 kW")),
             qPrintable(text("delayLabel")));
    QVERIFY(heatRun->findChild<QPushButton *>(QStringLiteral("heatRunPdfButton"))->isEnabled());

    // The ambient typed again: the figures follow. θa = 23 °C: R∞ = 12 · 257.5 / 254.5 =
    // 12.141454 mΩ.
    edit("ambientEdit")->setText(QStringLiteral("23"));
    QVERIFY(heatRun->result().ok());
    QVERIFY(std::fabs(heatRun->result().rInfOhms - 0.012141454) < 1e-9);

    // A new switch-off starts again.
    heatRun->markSwitchOff(SwitchOff.addSecs(3600));
    QCOMPARE(heatRun->input().readings.size(), 0);
    QCOMPARE(text("riseLabel"), QStringLiteral("Δθ = —"));
}

void TestHeatRunWindow::refusesFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("material"); // 0 copper, 1 aluminium, 2 other k

    QTest::newRow("cold resistance with a comma") << QByteArray("coldEdit") << "12,000m" << 0;
    QTest::newRow("cold resistance 0") << QByteArray("coldEdit") << "0" << 0;
    QTest::newRow("cold resistance empty") << QByteArray("coldEdit") << "" << 0;
    QTest::newRow("ambient with a comma") << QByteArray("ambientEdit") << "22,5" << 0;
    QTest::newRow("cold temperature empty") << QByteArray("coldTemperatureEdit") << "" << 0;
    QTest::newRow("α typed for k") << QByteArray("kEdit") << "0.00393" << 2;
    QTest::newRow("rated power negative") << QByteArray("ratedPowerEdit") << "-5" << 0;
}

void TestHeatRunWindow::refusesFields()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(int, material);
    typeColdData();
    heatRun->markSwitchOff(SwitchOff);
    feedCurve();
    QVERIFY(heatRun->result().ok());
    heatRun->findChild<QComboBox *>(QStringLiteral("materialCombo"))->setCurrentIndex(material);
    edit(field.constData())->setText(typed);
    QVERIFY(edit(field.constData())->property("refused").toBool());
    QVERIFY(!edit(field.constData())->toolTip().isEmpty());
    QVERIFY(!heatRun->inputAccepted());
    // Nothing is worked out from a refused field: no figure is shown.
    QCOMPARE(text("r2Label"), QStringLiteral("R2 = —"));
    QVERIFY(!heatRun->findChild<QPushButton *>(QStringLiteral("heatRunPdfButton"))->isEnabled());
}

void TestHeatRunWindow::lateFirstReading()
{
    // Rated 40 kW: 30 s allowed; the first reading 45 s after switch-off.
    typeColdData(QStringLiteral("40"));
    heatRun->markSwitchOff(SwitchOff);
    feedCurve(45);
    QVERIFY(heatRun->result().ok());
    QVERIFY2(text("delayLabel").contains(QStringLiteral("beyond the 30.0 s limit for 40.0 kW")),
             qPrintable(text("delayLabel")));
    QVERIFY(heatRun->findChild<QLabel *>(QStringLiteral("delayLabel"))->styleSheet().contains(QStringLiteral("198, 40, 40")));
    // k = 235 as a standard names it, typed: accepted.
    heatRun->findChild<QComboBox *>(QStringLiteral("materialCombo"))->setCurrentIndex(2);
    edit("kEdit")->setText(QStringLiteral("235"));
    QVERIFY(heatRun->inputAccepted());
    QCOMPARE(heatRun->input().k, 235.0);
}

void TestHeatRunWindow::savesReadingsAndResult()
{
    typeColdData(QStringLiteral("55"));
    heatRun->markSwitchOff(SwitchOff);
    feedCurve();
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("run.csv"));
    QString error;
    QVERIFY2(heatRun->saveReadings(csvPath, error), qPrintable(error));

    QFile csvFile(csvPath);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const testsupport::Csv csv = testsupport::parseCsv(csvFile.readAll());
    QVERIFY2(csv.wellFormed(), qPrintable(csv.error));
    QCOMPARE(csv.rows.size(), 21);
    QCOMPARE(csv.rows.first(), (QStringList{"number", "seconds", "time", "reading", "ohms"}));
    QCOMPARE(csv.rows.at(1), (QStringList{"1", "30.000", csv.rows.at(1).at(2), "15.294mΩ", "0.015294"}));
    QVERIFY(csv.rows.at(1).at(2).startsWith(QStringLiteral("2026-11-05T14:00:30.000")));
    QCOMPARE(csv.rows.at(20).mid(0, 2), (QStringList{"20", "600.000"}));

    QFile jsonFile(dir.filePath(QStringLiteral("run.json")));
    QVERIFY(jsonFile.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(jsonFile.readAll()).object();
    const QJsonObject input = json.value(QStringLiteral("input")).toObject();
    const QJsonObject result = json.value(QStringLiteral("result")).toObject();
    QCOMPARE(input.value(QStringLiteral("material")).toString(), QStringLiteral("k"));
    QCOMPARE(input.value(QStringLiteral("k")).toDouble(), 234.5);
    QCOMPARE(input.value(QStringLiteral("cold_ohms")).toDouble(), 0.012);
    QCOMPARE(input.value(QStringLiteral("rated_kw")).toDouble(), 55.0);
    QVERIFY(std::fabs(result.value(QStringLiteral("r2_ohms")).toDouble() - 0.015630648) < 0.5e-6);
    QVERIFY(std::fabs(result.value(QStringLiteral("rise_k")).toDouble() - 75.0) < 0.01);
    QCOMPARE(result.value(QStringLiteral("points_used")).toInt(), 20);
    QCOMPARE(result.value(QStringLiteral("delay_ok")), QJsonValue(true));

    // The result beside the readings is a file of its own, whatever stood at its name:
    // a link there is replaced, its target untouched.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("precious\n"), qint64(9));
    }
    QVERIFY(QFile::link(victim, dir.filePath(QStringLiteral("linked.json"))));
    QVERIFY2(heatRun->saveReadings(dir.filePath(QStringLiteral("linked.csv")), error), qPrintable(error));
    QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("linked.json"))).isSymLink());
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("precious\n"));
    QFile linkedJson(dir.filePath(QStringLiteral("linked.json")));
    QVERIFY(linkedJson.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(linkedJson.readAll()).object().value(QStringLiteral("readings")).toString(),
             QStringLiteral("linked.csv"));

    // A folder that does not exist: refused with the reason, nothing claimed saved.
    QVERIFY(!heatRun->saveReadings(dir.filePath(QStringLiteral("missing/run.csv")), error));
    QVERIFY(error.contains(QStringLiteral("missing/run.csv")));
}

void TestHeatRunWindow::pdfPage()
{
    typeColdData(QStringLiteral("55"));
    heatRun->markSwitchOff(SwitchOff);
    feedCurve();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("heatrun.pdf"));
    QString error;
    QVERIFY2(heatRun->savePdf(pdf, error), qPrintable(error));
    const QString page = pdftext::pdfText(pdf);
    QCOMPARE(page.count(QLatin1Char('\f')), 1); // one page
    for (const QString &expected :
         {QStringLiteral("Temperature rise report (resistance method)"), QStringLiteral("12.0000 mΩ"),
          QStringLiteral("k = 234.5"), QStringLiteral("55.0 kW"), QStringLiteral("2026-11-05 14:00:00"),
          QStringLiteral("R2 = 15.6306 mΩ"), QStringLiteral("Δθ = 75.00 K"), QStringLiteral("within the 90.0 s limit"), QStringLiteral("IEC 60034-1"),
          QStringLiteral("Prepared by"), QStringLiteral("Approved by"), QStringLiteral("Cooling curve")}) {
        QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + page));
    }
}

QTEST_MAIN(TestHeatRunWindow)
#include "tst_heatrunwindow.moc"

void TestHeatRunWindow::fitsALowScreen()
{
    // A laptop's 1366x768 screen less a title bar: the whole window, down to the delay
    // check's line, must fit in 740 pixels once every figure is shown.
    typeColdData(QStringLiteral("55"));
    heatRun->markSwitchOff(SwitchOff);
    feedCurve();
    QVERIFY(heatRun->result().ok());
    QVERIFY(!text("delayLabel").isEmpty());
    const int needed = heatRun->minimumSizeHint().height();
    QVERIFY2(needed <= 740, qPrintable(QString::number(needed)));
}

void TestHeatRunWindow::plotFollowsTheLanguage_data()
{
    QTest::addColumn<QStringList>("switches"); // the language actions triggered, in order
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("legend"); // readings, not in the fit, fit, R2
    QTest::addColumn<QString>("timeAxis");
    QTest::addColumn<QString>("resistanceAxis");
    QTest::newRow("Chinese") << QStringList{"ChineseAct"} << QStringLiteral("温升")
                             << QStringList{"读数", "未用于拟合", "拟合并外推到断电时刻", "R2（断电时刻）"}
                             << QStringLiteral("断电后的时间 (s)") << QStringLiteral("电阻 (mΩ)");
    QTest::newRow("Chinese, then English again")
            << QStringList{"ChineseAct", "EnglishAct"} << QStringLiteral("Temperature rise")
            << QStringList{"readings", "not in the fit", "fit, extrapolated to switch-off", "R2 (at switch-off)"}
            << QStringLiteral("Time since switch-off (s)") << QStringLiteral("Resistance (mΩ)");
}

void TestHeatRunWindow::plotFollowsTheLanguage()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, title);
    QFETCH(QStringList, legend);
    QFETCH(QString, timeAxis);
    QFETCH(QString, resistanceAxis);
    // A curve on the plot (12 mΩ: the axis in mΩ), then the language switched with no
    // reading after it: the plot's own texts, not only the fields', follow the switch.
    typeColdData();
    heatRun->markSwitchOff(SwitchOff);
    feedCurve();
    auto *plot = heatRun->findChild<QCustomPlot *>(QStringLiteral("heatRunPlot"));
    QVERIFY(plot);
    QCOMPARE(plot->yAxis->label(), QStringLiteral("Resistance (mΩ)"));
    for (const QString &act : switches) {
        const QString before = heatRun->windowTitle();
        testsupport::widget<QAction>(*window, act.toLatin1().constData())->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(heatRun->windowTitle() != before, 10000);
    }
    QCOMPARE(heatRun->windowTitle(), title);
    QCOMPARE(plot->graphCount(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(plot->graph(i)->name(), legend[i]);
    QCOMPARE(plot->xAxis->label(), timeAxis);
    QCOMPARE(plot->yAxis->label(), resistanceAxis);
}
