// The control charts of the inspection window under the simulated electrode wear: J1's
// chart gets its limits from the first 25 parts, the first signal raises the amber banner
// naming the point, the rule in words and the parts, and an acknowledgement by name takes
// it away. OHM_SCREENSHOT_DIR=DIR saves the window with the banner as DIR/spc-alarm-banner.png.

#include "device/shownvalue.h"
#include "device/storedrecord.h"
#include "inspection/inspectionwindow.h"
#include "inspection/spcpanel.h"
#include "plan/testplan.h"
#include "sim/probescenario.h"
#include "results/resultsformat.h"
#include "spc/alarmjournal.h"
#include "trend/trendcontrolchart.h"
#include "trend/trendwindow.h"
#include "testsupport.h"
#include "widgets/controlchartview.h"
#include "spcchart/controlchartpainter.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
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

void scan(QWidget &w, const QString &id)
{
    auto *edit = child<QLineEdit>(w, "dutEdit");
    edit->clear();
    QTest::keyClicks(edit, id);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Part `part` (0 for the first) of the electrode-wear scenario, its readings 500 ms apart.
void testPart(InspectionWindow &w, QDateTime &clock, int part)
{
    scan(w, QStringLiteral("EX-%1").arg(part + 1, 4, 10, QLatin1Char('0')));
    const std::uint64_t first = std::uint64_t(part) * sim::ElectrodeWear::partLength();
    for (std::uint64_t i = first; i < first + sim::ElectrodeWear::partLength(); ++i) {
        const sim::ReadingCode code = sim::ElectrodeWear::reading(i);
        w.addLiveReading(clock = clock.addMSecs(500), protocol::liveShownValue(protocol::decodeReading(code.data())));
    }
}

} // namespace

class TestSpcWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void electrodeWearRaisesTheBanner();
    void trendWindowControlChart();
    void narrowChartKeepsItsNote();

private:
    QTranslator english;
};

void TestSpcWindow::initTestCase()
{
    testsupport::configureOnce();
    QVERIFY(english.load(QStringLiteral(":/lang_en.qm")));
    QCoreApplication::installTranslator(&english);
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).remove(QStringLiteral("inspection"));
    QDir folder(plans::defaultPlansFolder());
    QVERIFY(folder.removeRecursively() || !folder.exists());
    QVERIFY(QDir().mkpath(folder.path()));
    QVERIFY(QFile::copy(QStringLiteral(":/plans/example.json"), folder.filePath(QStringLiteral("example.json"))));
}

void TestSpcWindow::electrodeWearRaisesTheBanner()
{
    QTemporaryDir resultsFolder;
    // Keys typed here come at once, not at a person's pace: no scan catching.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).setValue(QStringLiteral("inspection/scanner_gap_ms"), 0);
    InspectionWindow w(resultsFolder.path());
    w.markSimulated();
    w.resize(1400, 1100);
    w.show();
    child<QLineEdit>(w, "operatorEdit")->setText(QStringLiteral("Ann"));
    w.setSampling(true);
    SpcPanel *panel = w.controlCharts();
    QSignalSpy raised(panel, &SpcPanel::alarmsRaised);
    QSignalSpy state(panel, &SpcPanel::alarmStateChanged);
    QSignalSpy acknowledged(panel, &SpcPanel::alarmsAcknowledged);
    auto *banner = child<QFrame>(w, "spcAlarmBanner");
    QDateTime clock = QDateTime::currentDateTime();

    // The 25 parts of the baseline: limits, no alarm.
    for (int part = 0; part < 25; ++part)
        testPart(w, clock, part);
    QVERIFY(!banner->isVisible());
    QVERIFY(raised.isEmpty());
    const spc::Chart baseline = panel->view()->chart();
    QVERIFY2(baseline.ready(), qPrintable(child<QLabel>(w, "spcFiguresLabel")->text() + " / " + child<QLabel>(w, "inspStatusLabel")->text()));
    QCOMPARE(baseline.limits.baselineCount, 25);
    // The point touched last is J4: its chart is the one shown.
    QVERIFY2(child<QLabel>(w, "spcFiguresLabel")->text().startsWith(QStringLiteral("J4 (Example busbar module): 25 results")),
             qPrintable(child<QLabel>(w, "spcFiguresLabel")->text()));

    // On until J1 signals (tst_electrodewear: at the 33rd part).
    int part = 25;
    while (raised.isEmpty() && part < 60)
        testPart(w, clock, part++);
    QCOMPARE(part, 33);
    QVERIFY(banner->isVisible());
    const QVector<spc::Alarm> first = raised.first().first().value<QVector<spc::Alarm>>();
    QStringList rules;
    for (const spc::Alarm &alarm : first)
        rules << alarm.key.point + QLatin1Char(' ') + QString::fromLatin1(spc::ruleCode(alarm.signal.rule));
    // #26-#33 above the centre as well as 4 of the last 5 beyond 1 sigma.
    QCOMPARE(rules, (QStringList{"J1 WE3", "J1 WE4"}));
    const QString text = child<QLabel>(w, "spcAlarmText")->text();
    QVERIFY2(text.contains(QStringLiteral("J1 (Example busbar module)")), qPrintable(text));
    // The newest signal in words, its parts, and how many wait.
    QVERIFY2(text.contains(QStringLiteral("8 points in a row on one side of the centre line (WE4)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("EX-0026 … EX-0033 (8 parts)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("(2 signals not acknowledged)")), qPrintable(text));
    QCOMPARE(state.last().at(0).toInt(), 2);
    QCOMPARE(state.last().at(1).toInt(), 4); // WE4

    // J1's chart beside it, with the signal.
    testPart(w, clock, part++);
    auto *ack = child<QPushButton>(w, "spcAckButton");
    QVERIFY(!ack->isEnabled()); // a name first
    if (!qEnvironmentVariableIsEmpty("OHM_SCREENSHOT_DIR")) {
        // J1 on the chart, as an operator sees it after touching J1.
        QVERIFY(w.grab().save(QDir(qEnvironmentVariable("OHM_SCREENSHOT_DIR")).filePath("spc-alarm-banner.png")));
    }
    auto *name = child<QLineEdit>(w, "spcAckNameEdit");
    QTest::keyClicks(name, QStringLiteral("Li Wei"));
    // Keys typed this fast are held by the window's scan catcher for its gap, then delivered.
    QTRY_VERIFY(ack->isEnabled());
    QCOMPARE(name->text(), QStringLiteral("Li Wei"));
    ack->click();
    QVERIFY(!banner->isVisible());
    QCOMPARE(acknowledged.size(), 1);
    QCOMPARE(acknowledged.first().at(0).toString(), QStringLiteral("Li Wei"));
    QCOMPARE(state.last().at(0).toInt(), 0);
    QCOMPARE(panel->monitor().unacknowledged(), 0);
    // The acknowledgements are ack rows of the results file, chained with the results: the
    // rule and the rows of each signal, and who acknowledged it.
    const auto readBack = [&w](results::File &file) {
        results::Problem problem;
        const bool ok = results::readFile(w.resultsFilePath(), file, problem,
                                          [](const char *source) { return QString::fromUtf8(source); });
        if (!ok)
            qWarning("%s, line %d: %s", qPrintable(w.resultsFilePath()), problem.line, qPrintable(problem.message));
        return ok;
    };
    results::File file;
    QVERIFY(readBack(file));
    const int acks = file.rows.size() - 2;
    QCOMPARE(file.rows[acks].kind, results::Kind::Acknowledgement);
    QCOMPARE(file.rows[acks + 1].kind, results::Kind::Acknowledgement);
    QStringList signalled;
    for (const spc::Alarm &alarm : first) {
        QStringList numbers;
        for (qint64 n : alarm.signal.numbers)
            numbers << QString::number(n);
        signalled << QString::fromLatin1(spc::ruleCode(alarm.signal.rule)) + QLatin1Char(' ') + numbers.join(QLatin1Char(' '));
    }
    QCOMPARE((QStringList{file.rows[acks].reading, file.rows[acks + 1].reading}), signalled);
    for (int i : {acks, acks + 1}) {
        QCOMPARE(file.rows[i].operatorName, QStringLiteral("Li Wei"));
        QCOMPARE(file.rows[i].point, QStringLiteral("J1"));
        QCOMPARE(file.rows[i].plan, QStringLiteral("Example busbar module"));
    }
    // The rows each signal names are J1's results of the file, by their numbers there.
    for (const spc::Alarm &alarm : first)
        for (qint64 n : alarm.signal.numbers) {
            QCOMPARE(file.rows[int(n) - 1].point, QStringLiteral("J1"));
            QCOMPARE(file.rows[int(n) - 1].kind, results::Kind::Point);
        }
    // The journal beside the results file holds the alarms only: the broker's outbox.
    QFile journal(spc::alarmJournalPath(w.resultsFilePath()));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = journal.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // the header, two rows, the empty piece after the last line end
    QVERIFY2(lines[1].startsWith("1,") && lines[1].contains(",alarm,Example busbar module,J1,WE3,"), lines[1].constData());
    QVERIFY2(lines[2].startsWith("2,") && lines[2].contains(",alarm,Example busbar module,J1,WE4,"), lines[2].constData());
    journal.close();

    // A new baseline of the chart shown (J4, touched last): asked first; cancelled, nothing
    // is recorded.
    auto *newBaseline = child<QPushButton>(w, "spcNewBaselineButton");
    QVERIFY(newBaseline->isEnabled());
    QCOMPARE(newBaseline->text(), QStringLiteral("New baseline"));
    const auto answer = [](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY2(box->text().contains(QStringLiteral("J4 (Example busbar module)")), qPrintable(box->text()));
            QVERIFY2(box->text().contains(QStringLiteral("Ann")), qPrintable(box->text()));
            box->button(button)->click();
        });
    };
    const spc::SeriesKey j4{QStringLiteral("Example busbar module"), QStringLiteral("J4")};
    answer(QMessageBox::Cancel);
    newBaseline->click();
    QVERIFY(readBack(file));
    QCOMPARE(file.rows.last().kind, results::Kind::Acknowledgement);
    QVERIFY(panel->monitor().chart(j4).ready());
    // Confirmed: a baseline row of J4 under the window's operator, and J4 collects again.
    answer(QMessageBox::Yes);
    newBaseline->click();
    QVERIFY(readBack(file));
    QCOMPARE(file.rows.last().kind, results::Kind::Baseline);
    QCOMPARE(file.rows.last().point, QStringLiteral("J4"));
    QCOMPARE(file.rows.last().operatorName, QStringLiteral("Ann"));
    QCOMPARE(int(panel->monitor().chart(j4).state), int(spc::Chart::State::Collecting));
    QVERIFY2(child<QLabel>(w, "spcFiguresLabel")->text().startsWith(QStringLiteral("J4 (Example busbar module): collecting")),
             qPrintable(child<QLabel>(w, "spcFiguresLabel")->text()));

    // The next signal raises the banner again.
    const int before = raised.size();
    while (raised.size() == before && part < 80)
        testPart(w, clock, part++);
    QVERIFY(banner->isVisible());
    if (!qEnvironmentVariableIsEmpty("OHM_SCREENSHOT_DIR")) {
        // 80 parts of the scenario, for the report page of the README.
        while (part < 80)
            testPart(w, clock, part++);
        const QString copy = QDir(qEnvironmentVariable("OHM_SCREENSHOT_DIR")).filePath("spc-electrode-wear.csv");
        QFile::remove(copy);
        QVERIFY(QFile::copy(w.resultsFilePath(), copy));
    }
}

// The trend window's control chart of the live readings: 25 alternating 12.150 and 12.160
// mΩ (centre 12.1548, UCL 12.1814 mΩ, MR UCL 0.03267 mΩ, worked out in tests/spcfixture.h),
// an OL that does not count, then 12.190 mΩ: beyond UCL (WE1) and 0.040 from the last (MR).
void TestSpcWindow::trendWindowControlChart()
{
    TrendWindow trend;
    trend.show();
    auto *check = child<QCheckBox>(trend, "controlChartCheck");
    QCOMPARE(check->text(), QStringLiteral("Control chart"));
    auto *view = child<QWidget>(trend, "trendControlChart");
    QVERIFY(!view->isVisible());
    check->setChecked(true);
    QVERIFY(view->isVisible());
    QDateTime clock = QDateTime::currentDateTime();
    for (int i = 0; i < 25; ++i)
        trend.addLiveReading(clock = clock.addMSecs(500),
                             protocol::parseShownValue(i % 2 ? QStringLiteral("12.160mΩ") : QStringLiteral("12.150mΩ")));
    trend.addLiveReading(clock = clock.addMSecs(500), protocol::overloadValue());
    trend.addLiveReading(clock = clock.addMSecs(500), protocol::parseShownValue(QStringLiteral("12.190mΩ")));
    const spc::Chart &chart = trend.controlChart()->chart();
    QVERIFY(chart.ready());
    QCOMPARE(chart.results.size(), 26);
    QVERIFY(qAbs(chart.limits.centre - 0.0121548) < 1e-12);
    QVERIFY(qAbs(chart.limits.ucl - 0.0121814) < 1e-12);
    QCOMPARE(chart.signalList.size(), 2);
    QCOMPARE(chart.signalList[0].rule, spc::Rule::WE1);
    QCOMPARE(chart.signalList[1].rule, spc::Rule::MR);
    QVERIFY2(child<QLabel>(trend, "trendControlFigures")->text().contains(QStringLiteral("2 signals")),
             qPrintable(child<QLabel>(trend, "trendControlFigures")->text()));
    trend.clearLive();
    QCOMPARE(trend.controlChart()->chart().results.size(), 0);
}

QTEST_MAIN(TestSpcWindow)
#include "tst_spcwindow.moc"

namespace {

// The pixels the note of a chart whose baseline has no spread adds to its picture in an
// area `width` wide: the chart painted with the note and without it, compared.
int notePixels(int width, const QString &note)
{
    spc::Chart chart;
    chart.state = spc::Chart::State::NoSpread;
    const auto paint = [&](const QString &text) {
        QImage image(width, 240, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        QPainter painter(&image);
        spcchart::Texts texts;
        texts.noSpread = text;
        spcchart::paint(painter, QRectF(0, 0, width, 240), chart, texts, 12);
        return image;
    };
    const QImage with = paint(note), without = paint(QString());
    int count = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            count += with.pixel(x, y) != without.pixel(x, y);
    return count;
}

} // namespace

void TestSpcWindow::narrowChartKeepsItsNote()
{
    // The inspection window's chart is about 330 pixels wide on a 1366x768 screen; its
    // plot (the area less 9.5 label sizes) is then narrower than the note on one line.
    // The note is all there, wrapped: as many pixels as on a chart wide enough for it
    // (within a tenth, for the glyphs' different places), not the half kept on one line.
    const QString note = QStringLiteral("All the baseline's results are the same: no sigma");
    const int wide = notePixels(1600, note);
    QVERIFY(wide > 200);
    const int narrow = notePixels(330, note);
    QVERIFY2(std::abs(narrow - wide) * 10 <= wide, qPrintable(QStringLiteral("%1 of %2").arg(narrow).arg(wide)));
}
