// The inspection window beside the main window, driven through the real main window and
// the simulated instrument: opened from the Tools menu; with no part id nothing is
// captured; a scanned part is captured by the rule, judged, written to the results file
// before the table lists it, and the id field is emptied for the next scan; a scan
// replaces the armed id and clears the verdict panel to the new part; the tally adds
// up; a part that never settles is UNSTABLE; limits or ids that are refused arm
// nothing; the simulated build marks the window and its rows.

#include "inspection/inspectionwindow.h"
#include "results/resultsformat.h"
#include "testsupport.h"

#include <QSettings>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QStatusBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMenu>
#include <QSpinBox>
#include <QScreen>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const sim::ReadingCode M12_345 = sim::SimInstrument::encodeReading(12345, 4, 3, 1);
const sim::ReadingCode M12_520 = sim::SimInstrument::encodeReading(12520, 4, 3, 1);
const sim::ReadingCode M10_000 = sim::SimInstrument::encodeReading(10000, 4, 3, 1);
const sim::ReadingCode M10_050 = sim::SimInstrument::encodeReading(10050, 4, 3, 1);
const sim::ReadingCode Overload = sim::SimInstrument::encodeReading(11000, 1, 3, 1);

// What the probes touch, set by the test while sampling runs: one reading, or two in turn.
struct Probes {
    std::atomic<int> first{0};
    std::atomic<int> second{-1}; // -1: always `first`
    std::atomic<long> count{0};
    static const sim::ReadingCode &code(int k)
    {
        static const sim::ReadingCode codes[] = {Overload, M12_345, M12_520, M10_000, M10_050};
        return codes[k];
    }
    sim::ReadingCode next()
    {
        const long n = count++;
        const int b = second.load();
        return code(b >= 0 && n % 2 ? b : first.load());
    }
    void touch(int k, int alternate = -1)
    {
        second = alternate;
        first = k;
    }
};
enum { Open = 0, Part12_345 = 1, Part12_520 = 2, Part10_000 = 3, Part10_050 = 4 };

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

class TestInspectionWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensFromToolsMenuInBothLanguages();
    void scanCaptureJudgeAndRecord();
    void conditionalVerdictsWithTheirUncertainty();
    void partThatNeverSettlesIsUnstable();
    void scanWhileTouchingWaitsForLift();
    void scanReachesTheIdWhereverTheFocus();
    void resultsFileThatCannotBeWritten();
    void scanReplacesArmedIdAndClearsVerdict();
    void refusedInputArmsNothing_data();
    void refusedInputArmsNothing();
    void simulatedBuildIsMarked();

private:
    InspectionWindow *inspection() { return testsupport::widget<InspectionWindow>(*window, "inspectionWindow"); }
    template <typename T>
    T *child(const char *name)
    {
        T *w = inspection()->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s in the inspection window", name);
        return w;
    }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    // Starts sampling and waits for the first reading: the window knows from it whether
    // the probes touch when the next part is scanned.
    void startSampling()
    {
        testsupport::widget<QSpinBox>(*window, "spinBox")->setValue(100);
        QTest::mouseClick(testsupport::widget<QPushButton>(*window, "readbackBtn"), Qt::LeftButton);
        waitRows(1);
    }
    // Waits until the main window's table has `more` rows more than now.
    void waitRows(int more)
    {
        QStandardItemModel *table = testsupport::tableModel(*window, "tableView");
        const int target = table->rowCount() + more;
        QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() >= target, 20000);
    }
    // Types the id and ends it as a barcode scanner does: Return, or Enter on the keypad.
    void scan(const QString &id, Qt::Key end = Qt::Key_Return)
    {
        auto *dut = child<QLineEdit>("dutEdit");
        QTest::keyClicks(dut, id);
        QTest::keyClick(dut, end, end == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    void typeLimit(const char *name, const QString &text)
    {
        auto *edit = child<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString panelStyle() { return child<QFrame>("verdictPanel")->styleSheet(); }
    QString resultsFile()
    {
        const QDir dir(QDir(dataHome->path()).filePath(QStringLiteral("micro-ohm-meter/results")));
        const QStringList files = dir.entryList({QStringLiteral("results_*.csv")}, QDir::Files);
        return files.size() == 1 ? dir.filePath(files.first()) : QString();
    }

    std::unique_ptr<QTemporaryDir> dataHome;
    std::shared_ptr<Probes> probes;
    MainWindow *window = nullptr;
};

void TestInspectionWindow::initTestCase()
{
    testsupport::configureOnce();
}

void TestInspectionWindow::init()
{
    // Results go to $XDG_DATA_HOME/micro-ohm-meter/results: a fresh one per case.
    dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setTimeScale(0.02);
    probes = std::make_shared<Probes>();
    auto shared = probes;
    instrument.setReadingGenerator([shared] { return shared->next(); });
    // The window remembers its fields: every case starts from none remembered.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).remove(QStringLiteral("inspection"));
    // Keys typed here come at once, not at a person's pace: no scan catching.
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter")).setValue(QStringLiteral("inspection/scanner_gap_ms"), 0);
    window = new MainWindow;
    QCoreApplication::processEvents(); // the start-up switch to English
}

void TestInspectionWindow::cleanup()
{
    delete window;
    window = nullptr;
    sim::SimInstrument::instance().reset();
    dataHome.reset();
}

void TestInspectionWindow::opensFromToolsMenuInBothLanguages()
{
    auto *toolsMenu = testsupport::widget<QMenu>(*window, "toolsMenu");
    auto *inspectAct = testsupport::widget<QAction>(*window, "inspectAct");
    QVERIFY(toolsMenu->actions().contains(inspectAct));
    QCOMPARE(inspectAct->text(), QStringLiteral("Inspection"));

    InspectionWindow *w = inspection();
    QVERIFY(w->isWindow());
    QVERIFY(w->isHidden());
    window->show();
    inspectAct->trigger();
    QVERIFY(w->isVisible());
    // Fitted to the screen (the offscreen one is 800 x 600), its frame inside the free
    // area: what does not fit scrolls, the buttons below stay in sight.
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY2(screen.contains(w->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())));
    auto *report = w->findChild<QPushButton *>(QStringLiteral("reportResultsBtn"));
    QVERIFY(report);
    QVERIFY(w->rect().contains(QRect(report->mapTo(w, QPoint(0, 0)), report->size())));
    QCOMPARE(w->windowModality(), Qt::NonModal);
    QCOMPARE(w->windowTitle(), QStringLiteral("Inspection"));
    QCOMPARE(label("inspStatusLabel"), QStringLiteral("Sampling is not running: start it in the main window"));
    QCOMPARE(child<QAction>("reportAct")->text(), QStringLiteral("Report..."));
    QCOMPARE(child<QPushButton>("reportResultsBtn")->text(), QStringLiteral("Report..."));
    QVERIFY(w->close());
    QVERIFY(w->isHidden());
    QCOMPARE(inspection(), w); // hidden, not destroyed

    testsupport::widget<QAction>(*window, "ChineseAct")->trigger();
    QTRY_COMPARE(inspectAct->text(), QStringLiteral("检验"));
    QCOMPARE(w->windowTitle(), QStringLiteral("检验"));
    QCOMPARE(label("inspStatusLabel"), QStringLiteral("采样未运行：请在主窗口中开始采样"));
    QCOMPARE(child<QAction>("reportAct")->text(), QStringLiteral("报告..."));
    QCOMPARE(child<QTableView>("resultsView")->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("DUT"));
    testsupport::widget<QAction>(*window, "EnglishAct")->trigger();
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("Inspection"));
}

void TestInspectionWindow::scanCaptureJudgeAndRecord()
{
    QStandardItemModel *resultsModel = inspection()->resultsModel();
    child<QSpinBox>("stableCountSpin")->setValue(3);
    typeLimit("inspLowEdit", QStringLiteral("12.0m"));
    typeLimit("inspHighEdit", QStringLiteral("12.4m"));
    // Text that is no value is marked with its reason and stops captures until put right.
    typeLimit("inspHighEdit", QStringLiteral("12,4m"));
    QVERIFY(!child<QLineEdit>("inspHighEdit")->styleSheet().isEmpty());
    QVERIFY(child<QLineEdit>("inspHighEdit")->toolTip().contains(QStringLiteral("decimal point")));
    QVERIFY(child<QLineEdit>("inspLowEdit")->styleSheet().isEmpty());
    QVERIFY2(label("inspStatusLabel").startsWith(QStringLiteral("Not capturing: High limit: ")),
             qPrintable(label("inspStatusLabel")));
    typeLimit("inspHighEdit", QStringLiteral("12.4m"));
    QVERIFY(child<QLineEdit>("inspHighEdit")->styleSheet().isEmpty());
    // The placeholders describe the fields; none looks like a value in force.
    QCOMPARE(child<QLineEdit>("inspLowEdit")->placeholderText(), QStringLiteral("low limit, e.g. 11.9m"));
    QCOMPARE(child<QLineEdit>("inspHighEdit")->placeholderText(), QStringLiteral("high limit, e.g. 12.4m"));
    QCOMPARE(child<QLineEdit>("pointEdit")->placeholderText(), QStringLiteral("test point, e.g. J1"));
    child<QLineEdit>("pointEdit")->setText(QStringLiteral("J1"));
    child<QLineEdit>("operatorEdit")->setText(QStringLiteral("Wang"));

    // Every row reaches the file before the table: read the file when the row appears.
    QStringList fileWhenListed;
    connect(resultsModel, &QAbstractItemModel::rowsInserted, this,
            [&] { fileWhenListed = fileLines(resultsFile()); });

    // In contact, but no part id: nothing is captured, and the window says so.
    probes->touch(Part12_345);
    startSampling();
    waitRows(6);
    QCOMPARE(resultsModel->rowCount(), 0);
    QCOMPARE(resultsFile(), QString());
    QCOMPARE(label("inspStatusLabel"), QStringLiteral("No part id: scan one first; nothing is captured without it"));

    // Probes lifted, part scanned, probes down: captured on the third steady reading.
    probes->touch(Open);
    waitRows(1);
    scan(QStringLiteral("PART-1"));
    QCOMPARE(inspection()->currentPart(), QStringLiteral("PART-1"));
    QTRY_COMPARE(label("inspStatusLabel"), QStringLiteral("PART-1: waiting for contact"));
    probes->touch(Part12_345);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 1, 20000);
    QCOMPARE(testsupport::columnTexts(resultsModel, 2), QStringList{"PART-1"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 3), QStringList{"J1"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 4), QStringList{"12.345mΩ"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 5), QStringList{"PASS"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 6), QStringList{"3"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 7), QStringList{"0.0μΩ"});
    QCOMPARE(label("verdictLabel"), QStringLiteral("PASS"));
    QVERIFY(panelStyle().contains(QStringLiteral("background-color: rgb(0, 150, 0)")));
    QVERIFY(label("verdictDetailLabel").contains(QStringLiteral("PART-1")));
    QVERIFY(label("verdictDetailLabel").contains(QStringLiteral("12.345mΩ")));
    // Ready for the next scan.
    QCOMPARE(child<QLineEdit>("dutEdit")->text(), QString());
    QCOMPARE(inspection()->focusWidget(), child<QLineEdit>("dutEdit"));
    QCOMPARE(inspection()->currentPart(), QString());

    const QString path = resultsFile();
    QVERIFY(!path.isEmpty());
    QCOMPARE(fileWhenListed.size(), 3); // header, the row, and nothing after the last '\n'
    QCOMPARE(fileWhenListed[0],
             QStringLiteral("number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,"
                            "high_ohms,samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,"
                            "reference_c,instrument,program,referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,max_imbalance_percent,balance_points,chain"));
    const QStringList row1 = fileWhenListed[1].split(QLatin1Char(','));
    QCOMPARE(row1.size(), 31);
    QCOMPARE(row1.mid(0, 1), QStringList{"1"});
    QCOMPARE(row1.mid(2, 12), (QStringList{"point", "PART-1", "", "", "J1", "Wang", "12.345mΩ", "0.012345", "PASS",
                                           "0.012", "0.0124", "3"}));
    QCOMPARE(row1.mid(14, 2), (QStringList{"0", "0"}));
    // The instrument by its serial number, with its node.
    QCOMPARE(row1.mid(16, 5), (QStringList{"", "", "", "", "SN SIM-0001 (/dev/hidraw60)"}));
    // No accuracy set: no U, judged by simple acceptance.
    QCOMPARE(row1.mid(22, 4), (QStringList{"", "", "", "simple"}));

    // Still touching the same part, no id: nothing more.
    waitRows(6);
    QCOMPARE(resultsModel->rowCount(), 1);

    // Next part, out of the limits: FAIL-HI, red.
    probes->touch(Open);
    waitRows(1);
    scan(QStringLiteral("PART-2"), Qt::Key_Enter);
    probes->touch(Part12_520);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 2, 20000);
    QCOMPARE(testsupport::columnTexts(resultsModel, 5), (QStringList{"PASS", "FAIL-HI"}));
    QCOMPARE(label("verdictLabel"), QStringLiteral("FAIL-HI"));
    QVERIFY(panelStyle().contains(QStringLiteral("background-color: rgb(200, 0, 0)")));
    const QStringList lines = fileLines(path);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[2].startsWith(QStringLiteral("2,")));
    QVERIFY(lines[2].contains(QStringLiteral(",point,PART-2,,,J1,Wang,12.520mΩ,0.01252,FAIL-HI,")));
    // The file verifies, its head the second row's chain.
    results::File written;
    results::Problem problem;
    QVERIFY2(results::readFile(path, written, problem, [](const char *s) { return QString::fromUtf8(s); }),
             qPrintable(problem.message));
    QCOMPARE(written.rows.size(), 2);
    QCOMPARE(QString::fromLatin1(written.chainHead), lines[2].section(QLatin1Char(','), -1));

    // The selected rows go to the clipboard, cells separated by tabs.
    auto *view = child<QTableView>("resultsView");
    view->selectRow(1);
    QTest::mouseClick(child<QPushButton>("copyResultsBtn"), Qt::LeftButton);
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\t'));
    QCOMPARE(copied.size(), 9);
    QCOMPARE(copied.mid(2, 4), (QStringList{"PART-2", "J1", "12.520mΩ", "FAIL-HI"}));

    // "Save..." writes the table as a workbook (read back with openpyxl).
    const QString workbook = QDir(dataHome->path()).filePath(QStringLiteral("inspected.xlsx"));
    testsupport::ModalAnswerer answerer;
    answerer.answer = [&](QWidget *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(workbook);
            static_cast<QDialog *>(files)->accept();
        } else if (auto *other = qobject_cast<QDialog *>(dialog)) {
            other->reject();
        }
    };
    QTest::mouseClick(child<QPushButton>("saveResultsBtn"), Qt::LeftButton);
    QVERIFY(QFile::exists(workbook));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QDir(QStringLiteral(OHM_TESTS_DIR)).filePath(QStringLiteral("xlsx_dump.py")), workbook});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    QStringList cells;
    for (const QJsonValue &c : QJsonDocument::fromJson(python.readAllStandardOutput()).object()[QStringLiteral("cells")].toArray())
        if (c.toObject()[QStringLiteral("column")].toInt() == 3)
            cells << c.toObject()[QStringLiteral("value")].toString();
    QCOMPARE(cells, (QStringList{"DUT", "PART-1", "PART-2"}));

    // "Report..." makes the PDF of the results file in the window's language (English
    // here), naming the file and the SHA-256 that sha256sum gives for its bytes.
    const QString pdf = QDir(dataHome->path()).filePath(QStringLiteral("batch.pdf"));
    QString proposed;
    answerer.answer = [&](QWidget *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            proposed = name->text();
            name->setText(pdf);
            static_cast<QDialog *>(files)->accept();
        } else if (dialog->objectName() == QLatin1String("reportSignersDialog")) {
            // Who signs: printed beside their lines.
            dialog->findChild<QLineEdit *>(QStringLiteral("preparedByEdit"))->setText(QStringLiteral("Wang Fang, QA engineer"));
            dialog->findChild<QLineEdit *>(QStringLiteral("approvedByEdit"))->setText(QStringLiteral("Li Ming, quality manager"));
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *other = qobject_cast<QDialog *>(dialog)) {
            other->reject();
        }
    };
    QTest::mouseClick(child<QPushButton>("reportResultsBtn"), Qt::LeftButton);
    QVERIFY2(QRegularExpression(QStringLiteral("^report_\\d{8}_\\d{6}\\.pdf$")).match(proposed).hasMatch(),
             qPrintable(proposed));
    QVERIFY(QFile::exists(pdf));
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {path});
    QVERIFY(sha.waitForFinished(10000));
    const QString digest = QString::fromLatin1(sha.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    QCOMPARE(digest.size(), 64);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString report = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected : {QStringLiteral("Inspection report"), digest, QFileInfo(path).fileName(),
                                    QStringLiteral("PART-1"), QStringLiteral("PART-2"), QStringLiteral("FAIL-HI"),
                                    QStringLiteral("Wang Fang, QA engineer"), QStringLiteral("Li Ming, quality manager")})
        QVERIFY2(report.contains(expected), qPrintable(expected));
}

void TestInspectionWindow::conditionalVerdictsWithTheirUncertainty()
{
    QStandardItemModel *resultsModel = inspection()->resultsModel();
    child<QSpinBox>("stableCountSpin")->setValue(3);
    typeLimit("inspLowEdit", QStringLiteral("12.330m"));
    typeLimit("inspHighEdit", QStringLiteral("12.510m"));
    // A rule that needs U without an accuracy captures nothing, and says why.
    child<QComboBox>("inspDecisionRule")->setCurrentIndex(1);
    QCOMPARE(label("inspStatusLabel"),
             QStringLiteral("Not capturing: the decision rule guarded needs an accuracy"));
    typeLimit("inspAccuracyEdit", QStringLiteral("0,1%+3"));
    QVERIFY(!child<QLineEdit>("inspAccuracyEdit")->styleSheet().isEmpty());
    QVERIFY2(label("inspStatusLabel").startsWith(QStringLiteral("Not capturing: the accuracy “0,1%+3”")),
             qPrintable(label("inspStatusLabel")));
    typeLimit("inspAccuracyEdit", QStringLiteral("0.1%+3"));
    child<QComboBox>("inspDecisionRule")->setCurrentIndex(2); // non-binary
    QVERIFY(child<QLineEdit>("inspAccuracyEdit")->styleSheet().isEmpty());

    // 12.345 mΩ three times: a = 12.345 + 3 μΩ, U = 2 · 15.345 / √3 = 17.72 μΩ; 12.345 -
    // 0.0177 = 12.3273 reaches under 12.330: CONDITIONAL-PASS, on its own colour.
    probes->touch(Open);
    startSampling();
    waitRows(1);
    scan(QStringLiteral("PART-1"));
    probes->touch(Part12_345);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 1, 20000);
    QCOMPARE(label("verdictLabel"), QStringLiteral("CONDITIONAL-PASS"));
    QVERIFY2(panelStyle().contains(QStringLiteral("background-color: rgb(160, 200, 0)")), qPrintable(panelStyle()));
    QVERIFY2(label("verdictDetailLabel").contains(QStringLiteral("12.345 mΩ ± 0.018 mΩ (k=2)")),
             qPrintable(label("verdictDetailLabel")));
    QCOMPARE(label("tallyConditionalPass"), QStringLiteral("1"));
    QCOMPARE(label("tallyPass"), QStringLiteral("0"));
    QCOMPARE(label("tallyYield"), QStringLiteral("100.0 %"));

    // 12.520 mΩ: above 12.510, but 12.520 - 2 · 15.52 / √3 = 12.502 reaches back:
    // CONDITIONAL-FAIL-HI, orange, counted as conditional and not in the yield.
    probes->touch(Open);
    waitRows(1);
    scan(QStringLiteral("PART-2"));
    probes->touch(Part12_520);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 2, 20000);
    QCOMPARE(label("verdictLabel"), QStringLiteral("CONDITIONAL-FAIL-HI"));
    QVERIFY2(panelStyle().contains(QStringLiteral("background-color: rgb(235, 110, 0)")), qPrintable(panelStyle()));
    QCOMPARE(label("tallyConditionalPass"), QStringLiteral("1"));
    QCOMPARE(label("tallyConditionalFail"), QStringLiteral("1"));
    QCOMPARE(label("tallyYield"), QStringLiteral("50.0 %"));
    QCOMPARE(testsupport::columnTexts(resultsModel, 5), (QStringList{"CONDITIONAL-PASS", "CONDITIONAL-FAIL-HI"}));

    // The rows carry U and the rule, and verify: their verdicts recomputed from them.
    const QStringList lines = fileLines(resultsFile());
    QCOMPARE(lines.size(), 4);
    const QStringList row1 = lines[1].split(QLatin1Char(','));
    QCOMPARE(row1.mid(22, 4), (QStringList{"", "0.00001771888", "0.1%+3", "non-binary"}));
    results::File file;
    results::Problem problem;
    QVERIFY2(results::readFile(resultsFile(), file, problem, [](const char *s) { return QString::fromUtf8(s); }),
             qPrintable(problem.message));
    QCOMPARE(file.format, 3);

    // Remembered for the next start.
    QSettings stored(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
    stored.beginGroup(QStringLiteral("inspection"));
    QCOMPARE(stored.value(QStringLiteral("accuracy")).toString(), QStringLiteral("0.1%+3"));
    QCOMPARE(stored.value(QStringLiteral("decision_rule")).toString(), QStringLiteral("non-binary"));
}

void TestInspectionWindow::partThatNeverSettlesIsUnstable()
{
    QStandardItemModel *resultsModel = inspection()->resultsModel();
    child<QDoubleSpinBox>("stableTimeoutSpin")->setValue(1.0);
    probes->touch(Open);
    startSampling();
    QTRY_COMPARE(label("inspStatusLabel"), QStringLiteral("No part id: scan one first; nothing is captured without it"));
    scan(QStringLiteral("PART-3"));
    // 10.000 and 10.050 mΩ in turn: never within 0.1 %.
    probes->touch(Part10_000, Part10_050);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 1, 20000);
    QCOMPARE(testsupport::columnTexts(resultsModel, 2), QStringList{"PART-3"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 5), QStringList{"UNSTABLE"});
    QCOMPARE(testsupport::columnTexts(resultsModel, 6), QStringList{"5"}); // the last full window
    QCOMPARE(label("verdictLabel"), QStringLiteral("UNSTABLE"));
    QVERIFY(panelStyle().contains(QStringLiteral("background-color: rgb(255, 176, 0)")));
    const QStringList lines = fileLines(resultsFile());
    QCOMPARE(lines.size(), 3);
    // No limits: the verdict is UNSTABLE all the same, the limit fields empty.
    QVERIFY(lines[1].contains(QStringLiteral(",UNSTABLE,,,5,")));
}

// The next part scanned while the probes still sit on the last one: that contact is
// not the new part's; the window asks for a lift and captures the next contact.
void TestInspectionWindow::scanWhileTouchingWaitsForLift()
{
    QStandardItemModel *resultsModel = inspection()->resultsModel();
    child<QSpinBox>("stableCountSpin")->setValue(3);
    probes->touch(Open);
    startSampling();
    scan(QStringLiteral("P-0002"));
    probes->touch(Part12_345);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 1, 20000);
    scan(QStringLiteral("P-0003")); // the probes still on P-0002
    QTRY_COMPARE(label("inspStatusLabel"),
                 QStringLiteral("P-0003: lift the probes: they still touch, this contact does not count; lift them, "
                                "then touch the part"));
    waitRows(8); // more than a stable window of readings of the same contact
    QCOMPARE(resultsModel->rowCount(), 1);
    probes->touch(Open);
    waitRows(2);
    probes->touch(Part12_520);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 2, 20000);
    QCOMPARE(testsupport::columnTexts(resultsModel, 2), (QStringList{"P-0002", "P-0003"}));
    QCOMPARE(testsupport::columnTexts(resultsModel, 4), (QStringList{"12.345mΩ", "12.520mΩ"}));
}

// A scanner's burst (keys within 30 ms, then Return) typed while the operator field has
// the focus arms the part and leaves the operator as it was; a person's keys, further
// apart, still reach the field. The operator is then locked until changed on purpose.
void TestInspectionWindow::scanReachesTheIdWhereverTheFocus()
{
    QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"))
            .setValue(QStringLiteral("inspection/scanner_gap_ms"), 30);
    InspectionWindow w(dataHome->path());
    w.setSampling(true);
    auto *operatorField = w.findChild<QLineEdit *>(QStringLiteral("operatorEdit"));
    auto *id = w.findChild<QLineEdit *>(QStringLiteral("dutEdit"));
    operatorField->setText(QStringLiteral("Wang"));
    // A person: 80 ms between keys, beyond the gap.
    QTest::keyClicks(operatorField, QStringLiteral("Li"), Qt::NoModifier, 80);
    QTRY_COMPARE(operatorField->text(), QStringLiteral("WangLi"));
    QCOMPARE(w.currentPart(), QString());

    // The scanner: the keys at once, then Return.
    QTest::keyClicks(operatorField, QStringLiteral("EX-0099"));
    QTest::keyClick(operatorField, Qt::Key_Return);
    QCOMPARE(w.currentPart(), QStringLiteral("EX-0099"));
    QCOMPARE(id->text(), QStringLiteral("EX-0099"));
    QCOMPARE(operatorField->text(), QStringLiteral("WangLi"));

    // Locked under the part's operator; a change needs its confirmation.
    QVERIFY(operatorField->isReadOnly());
    auto *change = w.findChild<QPushButton *>(QStringLiteral("changeOperatorBtn"));
    QVERIFY(!change->isHidden());
    testsupport::ModalAnswerer answerer;
    QMessageBox::StandardButton answer = QMessageBox::No;
    answerer.answer = [&answer](QWidget *dialog) {
        testsupport::ModalAnswerer::pressButton(qobject_cast<QMessageBox *>(dialog), answer);
    };
    change->click();
    QVERIFY(operatorField->isReadOnly());
    answer = QMessageBox::Yes;
    change->click();
    QVERIFY(!operatorField->isReadOnly());
    QVERIFY(change->isHidden());
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.first().text, QStringLiteral("Change the operator “WangLi”? The results after this are recorded "
                                                        "under the new operator."));
}

void TestInspectionWindow::resultsFileThatCannotBeWritten()
{
    // A file where the results folder's parent should be: the folder cannot be made.
    QFile blocker(QDir(dataHome->path()).filePath(QStringLiteral("micro-ohm-meter")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStandardItemModel *resultsModel = inspection()->resultsModel();
    child<QSpinBox>("stableCountSpin")->setValue(3);
    probes->touch(Open);
    startSampling();
    scan(QStringLiteral("PART-4"));
    probes->touch(Part12_345);
    // The operator still sees the verdict; the window says the result is not on disk.
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 1, 20000);
    QCOMPARE(label("verdictLabel"), QStringLiteral("NOT JUDGED"));
    QVERIFY(panelStyle().contains(QStringLiteral("background-color: rgb(128, 128, 128)")));
    QVERIFY2(label("resultsFileLabel").startsWith(QStringLiteral("Cannot write the results file: ")),
             qPrintable(label("resultsFileLabel")));
    QVERIFY(child<QLabel>("resultsFileLabel")->styleSheet().contains(QStringLiteral("rgb(200, 0, 0)")));
    QCOMPARE(inspection()->resultsFilePath(), QString());
    // The status line does not call it recorded.
    QCOMPARE(label("inspStatusLabel"),
             QStringLiteral("PART-4 is not recorded: the results file cannot be written. Lift the probes and scan the next part"));
}

// A scanner types keys: the next scan replaces the armed id, never appends to it. The
// panel belongs to the part in front of the operator: a new scan clears the last verdict
// to that part's state; the table keeps the results, and the tally adds up.
void TestInspectionWindow::scanReplacesArmedIdAndClearsVerdict()
{
    QStandardItemModel *resultsModel = inspection()->resultsModel();
    child<QSpinBox>("stableCountSpin")->setValue(5);
    typeLimit("inspLowEdit", QStringLiteral("12.0m"));
    typeLimit("inspHighEdit", QStringLiteral("12.4m"));
    probes->touch(Open);
    startSampling();
    QTRY_COMPARE(label("inspStatusLabel"), QStringLiteral("No part id: scan one first; nothing is captured without it"));

    scan(QStringLiteral("DUT-0002"));
    QCOMPARE(inspection()->currentPart(), QStringLiteral("DUT-0002"));
    scan(QStringLiteral("DUT-0003"));
    QCOMPARE(inspection()->currentPart(), QStringLiteral("DUT-0003"));
    QCOMPARE(child<QLineEdit>("dutEdit")->text(), QStringLiteral("DUT-0003"));
    QCOMPARE(child<QLineEdit>("dutEdit")->selectedText(), QStringLiteral("DUT-0003"));
    QCOMPARE(label("verdictLabel"), QStringLiteral("DUT-0003"));
    QTRY_COMPARE(label("verdictDetailLabel"), QStringLiteral("touch the probes"));

    probes->touch(Part12_345);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 1, 20000);
    QCOMPARE(testsupport::columnTexts(resultsModel, 2), QStringList{"DUT-0003"});
    QCOMPARE(label("verdictLabel"), QStringLiteral("PASS"));

    // The next part: the PASS of the last one is gone from the panel at once.
    probes->touch(Open);
    waitRows(1);
    scan(QStringLiteral("DUT-0004"));
    QCOMPARE(label("verdictLabel"), QStringLiteral("DUT-0004"));
    QCOMPARE(label("verdictDetailLabel"), QStringLiteral("touch the probes"));
    QVERIFY(!panelStyle().contains(QStringLiteral("rgb(0, 150, 0)")));
    probes->touch(Part12_520);
    QTRY_VERIFY_WITH_TIMEOUT(label("verdictDetailLabel").startsWith(QStringLiteral("settling ")), 20000);
    QCOMPARE(label("verdictLabel"), QStringLiteral("DUT-0004"));
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 2, 20000);
    QCOMPARE(label("verdictLabel"), QStringLiteral("FAIL-HI"));
    QCOMPARE(testsupport::columnTexts(resultsModel, 5), (QStringList{"PASS", "FAIL-HI"}));

    // Without limits: NOT JUDGED, counted among the results but not in the yield.
    typeLimit("inspLowEdit", QString());
    typeLimit("inspHighEdit", QString());
    probes->touch(Open);
    waitRows(1);
    scan(QStringLiteral("DUT-0005"));
    probes->touch(Part12_345);
    QTRY_COMPARE_WITH_TIMEOUT(resultsModel->rowCount(), 3, 20000);
    QCOMPARE(label("verdictLabel"), QStringLiteral("NOT JUDGED"));
    const QStringList tally{label("tallyResults"), label("tallyPass"), label("tallyFail"), label("tallyUnstable"),
                            label("tallyNotJudged"), label("tallyYield")};
    QCOMPARE(tally, (QStringList{"3", "1", "1", "0", "1", "50.0 %"}));
}

void TestInspectionWindow::refusedInputArmsNothing_data()
{
    QTest::addColumn<QByteArray>("field"); // object name of the field typed into
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked"); // the fields marked with the reason
    QTest::addColumn<QString>("reason");     // part of the status line and of the marks

    const QString low = QStringLiteral("inspLowEdit");
    const QString high = QStringLiteral("inspHighEdit");
    QTest::newRow("low limit without its prefix") << QByteArray("inspLowEdit") << "12.0" << QStringList{low, high}
                                                  << "The low limit 12.0 is above the high limit 12.2m";
    QTest::newRow("swapped limits") << QByteArray("inspLowEdit") << "12.4m" << QStringList{low, high}
                                    << "The low limit 12.4m is above the high limit 12.2m";
    QTest::newRow("negative limit") << QByteArray("inspLowEdit") << "-1m" << QStringList{low}
                                    << "A resistance cannot be negative";
    QTest::newRow("formula as id") << QByteArray("dutEdit") << "=cmd|' /C calc'!A0" << QStringList{"dutEdit"}
                                   << "cannot start with =, +, - or @";
    QTest::newRow("right-to-left override in id") << QByteArray("dutEdit") << QString::fromUtf8("P-1\u202Essap")
                                                  << QStringList{"dutEdit"} << "bidirectional formatting";
    QTest::newRow("formula as operator") << QByteArray("operatorEdit") << "@SUM(A1)" << QStringList{"operatorEdit"}
                                         << "cannot start with =, +, - or @";
}

// Whatever is refused is marked with its reason, the status line says why, and no part
// is captured however steady the probes are.
void TestInspectionWindow::refusedInputArmsNothing()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    QFETCH(QString, reason);
    typeLimit("inspLowEdit", QStringLiteral("12.0m"));
    typeLimit("inspHighEdit", QStringLiteral("12.2m"));
    child<QSpinBox>("stableCountSpin")->setValue(3);
    probes->touch(Open);
    startSampling();
    waitRows(1);
    if (field == "dutEdit") {
        // Pasted, or scanned: a key event cannot carry U+202E into a line edit.
        auto *dut = child<QLineEdit>("dutEdit");
        dut->setText(text);
        QTest::keyClick(dut, Qt::Key_Return);
    } else {
        child<QLineEdit>(field.constData())->setText(text);
        scan(QStringLiteral("PART-9"));
    }
    QCOMPARE(inspection()->currentPart(), QString());
    probes->touch(Part12_345);
    waitRows(8);
    QCOMPARE(inspection()->resultsModel()->rowCount(), 0);
    QVERIFY2(label("inspStatusLabel").startsWith(QStringLiteral("Not capturing: ")), qPrintable(label("inspStatusLabel")));
    QVERIFY2(label("inspStatusLabel").contains(reason, Qt::CaseInsensitive), qPrintable(label("inspStatusLabel")));
    for (const char *name : {"inspLowEdit", "inspHighEdit", "dutEdit", "operatorEdit"}) {
        auto *edit = child<QLineEdit>(name);
        const bool shouldBeMarked = marked.contains(QString::fromLatin1(name));
        QCOMPARE(!edit->styleSheet().isEmpty(), shouldBeMarked);
        if (shouldBeMarked)
            QVERIFY2(edit->toolTip().contains(reason, Qt::CaseInsensitive), qPrintable(edit->toolTip()));
    }
    QCOMPARE(resultsFile(), QString());
}

// The simulated build's inspection window carries the main window's mark, and its rows
// name the instrument "simulated ...".
void TestInspectionWindow::simulatedBuildIsMarked()
{
    delete window;
    window = new MainWindow(MainWindow::InstrumentSource::Simulated);
    QCoreApplication::processEvents();
    auto *mark = inspection()->findChild<QLabel *>(QStringLiteral("simulatedMark"));
    QVERIFY(mark);
    QVERIFY(mark->text().contains(QStringLiteral("SIMULATED INSTRUMENT")));
    auto *mainMark = window->statusBar()->findChild<QLabel *>(QStringLiteral("simulatedMark"));
    QVERIFY(mainMark);
    QCOMPARE(mark->text(), mainMark->text());
    QCOMPARE(mark->styleSheet(), mainMark->styleSheet());

    child<QSpinBox>("stableCountSpin")->setValue(3);
    probes->touch(Open);
    startSampling();
    waitRows(1);
    scan(QStringLiteral("PART-S"));
    probes->touch(Part12_345);
    QTRY_COMPARE_WITH_TIMEOUT(inspection()->resultsModel()->rowCount(), 1, 20000);
    const QStringList lines = fileLines(resultsFile());
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines[1].contains(QStringLiteral(",simulated SN SIM-0001 (/dev/hidraw60),")), qPrintable(lines[1]));

    // The real build's window has no mark.
    delete window;
    window = new MainWindow;
    QVERIFY(!inspection()->findChild<QLabel *>(QStringLiteral("simulatedMark")));
    QVERIFY(!window->statusBar()->findChild<QLabel *>(QStringLiteral("simulatedMark")));
}

QTEST_MAIN(TestInspectionWindow)
#include "tst_inspectionwindow.moc"
