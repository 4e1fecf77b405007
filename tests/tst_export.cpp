// Saving the tables as .xlsx workbooks: the workbook writer on its own, and the save
// buttons of the real window driven against the simulated instrument. Every saved
// workbook is read back with openpyxl (tests/xlsx_dump.py), not with the library
// that wrote it.

#include "widgets/tablecell.h"
#include "export/xlsxworkbook.h"
#include "fulldisk.h"
#include "testsupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <memory>


using testsupport::ModalAnswerer;

namespace {

// These are the source texts of MainWindow's column headers, in column order. They serve twice: as
// the headers expected with the Chinese interface, and as lookup keys for mainWindowText() with
// the English one. A changed header in the window has to be changed here too. They are plain char
// arrays in UTF-8 because translate() takes its key in that form.
const char *const RealTimeHeaders[] = {"序号", "时间", "模式", "量程", "电阻值"};
const char *const StoredHeaders[] = {"序号", "电阻值"};

// Looks the text up in the translators installed at the moment of the call, so it has to run while
// the window's language is the one under test. With no translation for a text, translate() gives
// the source text back.
QString mainWindowText(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// Presses "Save" as the user would: QDialog::accept() is QFileDialog's own check of
// the chosen name (extension, existing file), protected in QFileDialog itself.
void acceptDialog(QFileDialog *dialog)
{
    // accept() is public in QDialog and virtual, so the call through the base class still runs
    // QFileDialog's override with its checks.
    static_cast<QDialog *>(dialog)->accept();
}

// Types `name` into the dialog's file-name field. QFileDialog::selectFile() would leave
// the field alone while it has the focus, as it has in a dialog that is showing.
void typeFileName(QFileDialog *dialog, const QString &name)
{
    // "fileNameEdit" is the object name inside Qt's own widget dialog. A dialog without such a
    // child falls back to selectFile().
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    else
        dialog->selectFile(name);
}

// Reads the texts the view shows at this moment, so the result follows the window's current
// language.
QStringList headerTexts(QStandardItemModel *model)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// Copies the shown texts by value. Rows the model gains later do not change the copy, which is
// what lets a test compare a workbook with the table as it stood before a click.
QVector<QStringList> rowTexts(QStandardItemModel *model)
{
    QVector<QStringList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// The width Excel shows for a column whose file stores `stored` (ECMA-376 18.3.1.13,
// maximum digit width 7 pixels of the default 11-point Calibri, 5 pixels of padding).
double shownWidth(double stored)
{
    // Example with 20.7109375 stored: 256 × 20.7109375 = 5302, plus trunc(128 / 7) = 18 gives
    // 5320; 5320 / 256 × 7 = 145.47, cut to 145 pixels. Storing a bare 20.0 gives (5120 + 18) /
    // 256 × 7 = 140.49, cut to 140 pixels.
    const double pixels = std::trunc((256.0 * stored + std::trunc(128.0 / 7.0)) / 256.0 * 7.0);
    // Takes off the padding and rounds to two decimals: 145 pixels give 140 / 7 = 20.00, while 140
    // pixels give 135 / 7 = 19.29. A workbook that stored the wanted width unadjusted therefore
    // fails the comparison with 20.0.
    return std::trunc((pixels - 5.0) / 7.0 * 100.0 + 0.5) / 100.0;
}

// Reads a workbook with openpyxl; see xlsx_dump.py for what the JSON holds.
bool dumpWorkbook(const QString &path, QJsonObject *dump, QString *why)
{
    // OHM_TESTS_DIR is a string literal macro defined outside this file. It has to be an absolute
    // path, since init() moves the current directory into a temporary folder.
    const QString script = QDir(QStringLiteral(OHM_TESTS_DIR)).filePath(QStringLiteral("xlsx_dump.py"));
    if (!QFileInfo::exists(script)) {
        *why = QStringLiteral("xlsx_dump.py not found in ") + QStringLiteral(OHM_TESTS_DIR);
        return false;
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, path});
    // The order matters: waitForFinished() is false when the interpreter did not start or ran past
    // 60 s, and only after it has returned true do the exit status (crash or normal end) and the
    // exit code mean anything. A Python exception ends normally but with a code other than 0, and
    // its traceback goes into `why`.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *why = QStringLiteral("xlsx_dump.py failed on %1: %2").arg(path, QString::fromUtf8(python.readAllStandardError()));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    // Unparsable output gives a null document, so this one test covers broken JSON as well as
    // valid JSON of another kind, such as an array.
    if (!document.isObject()) {
        *why = QStringLiteral("xlsx_dump.py printed no JSON object: ") + error.errorString();
        return false;
    }
    *dump = document.object();
    return true;
}

// The workbook holds exactly `headers` in row 1 and `rows` below, every cell a centred
// string (an empty text: a centred blank cell), in the one sheet "Sheet1"; the columns
// in `wideColumns` (1-based) are 20 wide, all others have the default width; no
// document property is filled in.
void verifyTableWorkbook(const QJsonObject &dump, const QStringList &headers, const QVector<QStringList> &rows,
                         const QList<int> &wideColumns)
{
    // A failed QCOMPARE or QVERIFY returns from this helper only, not from the test that called
    // it. The tests here call it as their last step; a test that went on afterwards would have to
    // look at QTest::currentTestFailed() first.
    QCOMPARE(dump.value("sheets").toArray(), QJsonArray{QStringLiteral("Sheet1")});
    QCOMPARE(dump.value("maxRow").toInt(), 1 + rows.size());
    QCOMPARE(dump.value("maxColumn").toInt(), headers.size());

    QVector<QStringList> expected{headers};
    expected += rows;
    const QJsonArray cells = dump.value("cells").toArray();
    // Blank cells count too, because they carry the centring. A header of three columns with two
    // rows below must give 3 × 3 = 9 cells, even if some of the texts are empty.
    QCOMPARE(cells.size(), expected.size() * headers.size());
    for (const QJsonValue &value : cells) {
        const QJsonObject cell = value.toObject();
        const int row = cell.value("row").toInt();
        const int column = cell.value("column").toInt();
        const QByteArray where = QStringLiteral("row %1, column %2").arg(row).arg(column).toUtf8();
        // Guards the two at() calls below, which assert on an index out of range. The row is
        // tested before expected.at(row - 1) is evaluated, and a key absent from the JSON reads as
        // 0 and fails here with its position in the message.
        QVERIFY2(row >= 1 && row <= expected.size() && column >= 1 && column <= expected.at(row - 1).size(),
                 where.constData());
        const QString text = expected.at(row - 1).at(column - 1);
        if (text.isEmpty()) {
            // isNull() is true for a JSON null only. A cell without a "value" key reads as
            // undefined and fails.
            QVERIFY2(cell.value("value").isNull(), where.constData());
        } else {
            QVERIFY2(cell.value("value").isString(), where.constData());
            QCOMPARE(cell.value("value").toString(), text);
            // The value alone would not prove a text: openpyxl also returns a formula as a string
            // with its leading '=', but gives the cell the type "f".
            QCOMPARE(cell.value("type").toString(), QStringLiteral("s"));
        }
        QCOMPARE(cell.value("horizontal").toString(), QStringLiteral("center"));
        QCOMPARE(cell.value("vertical").toString(), QStringLiteral("center"));
    }

    const QJsonArray columns = dump.value("columns").toArray();
    // The equal counts make wideColumns.at(i) valid in the loop. The list has to be in the order
    // of the dump, and min equal to max means that an entry covers one column, so a width spread
    // over a range of columns fails.
    QCOMPARE(columns.size(), wideColumns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const QJsonObject column = columns.at(i).toObject();
        QCOMPARE(column.value("min").toInt(), wideColumns.at(i));
        QCOMPARE(column.value("max").toInt(), wideColumns.at(i));
        QVERIFY(column.value("customWidth").toBool());
        QCOMPARE(shownWidth(column.value("width").toDouble()), 20.0);
    }

    const QJsonObject core = dump.value("coreProperties").toObject();
    // The two time stamps are the only properties allowed a value. A null property passes, since
    // toString() makes it an empty text.
    for (auto it = core.begin(); it != core.end(); ++it) {
        if (it.key() != QLatin1String("created") && it.key() != QLatin1String("modified"))
            QVERIFY2(it.value().toString().isEmpty(), qPrintable(it.key()));
    }
}

} // namespace

// Each data row runs between init() and cleanup(), which give it a new folder, a reset instrument
// and an empty list of opened URLs. A typical test opens a window, lets the simulated instrument
// fill the tables, sets up a ModalAnswerer, clicks a save button and reads the saved file back
// through dumpWorkbook() and verifyTableWorkbook(). The window is a local of the test, so it is
// destroyed before cleanup() removes the folder.
class ExportTest : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's handler of file URLs (QDesktopServices::setUrlHandler).
    void openFileUrl(const QUrl &url) { openedUrls << url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The workbook writer
    void writerKeepsTextsAsTheyAre_data();
    void writerKeepsTextsAsTheyAre();
    void writerReportsWhatItCannotSave_data();
    void writerReportsWhatItCannotSave();

    // The save buttons
    void savesTable_data();
    void savesTable();
    void proposesTimestampedNameInCurrentFolder();
    void rowsArrivingWhileDialogIsOpenAreNotSaved();
    void replacingAFileAsksFirst_data();
    void replacingAFileAsksFirst();
    void openQuestionAfterSaving_data();
    void openQuestionAfterSaving();
    void emptyTableShowsNoDataBox_data();
    void emptyTableShowsNoDataBox();
    void cancelWritesNothing();
    void notConnectedDoesNothing();
    void unwritablePathShowsError_data();
    void unwritablePathShowsError();
    void failedSaveLeavesOldFileAndNoPartialFile_data();
    void failedSaveLeavesOldFileAndNoPartialFile();

private:
    std::unique_ptr<MainWindow> openWindow(bool chinese = false);
    // This helper and sampleRows() check with QVERIFY and QTRY macros, which on failure return
    // from the helper alone. A caller has to test QTest::currentTestFailed() right after the call,
    // or it goes on with a window that is not connected or has no rows.
    void startSampling(MainWindow &window, int storedRecords);
    void sampleRows(MainWindow &window, int rows, int storedRecords = 0);
    QStringList folderEntries() const;

    std::unique_ptr<QTemporaryDir> folder; // also the process's current directory
    QList<QUrl> openedUrls;
    // Atomic, so the generator may run on another thread than the one that sets the counter back
    // to 0.
    std::atomic<int> readingCounter{0};
};

void ExportTest::initTestCase()
{
    testsupport::configureOnce();
    // Checked once up front: when initTestCase() fails, QtTest skips the test functions, which
    // gives one clear failure instead of one for each workbook that cannot be read back.
    QVERIFY(QFileInfo::exists(QStringLiteral("/usr/bin/python3")));
}

void ExportTest::init()
{
    // A new folder for every data row, so the tests can compare the complete list of entries and
    // need not allow for files of an earlier row.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // The save dialog opens in the current directory.
    QVERIFY(QDir::setCurrent(folder->path()));
    openedUrls.clear();
    // Qt calls the handler by its name, so openFileUrl has to stay a slot with a QUrl argument,
    // and renaming it means changing this string. The registration holds for the whole process;
    // cleanup() takes it back.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFileUrl");

    // One instrument object serves the whole process, so what an earlier test set would carry
    // over. The settings below come after reset() for that reason.
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setTimeScale(0.02);
    instrument.setModeFlag(1);
    instrument.setRangeCode(5);
    // Every sample a different reading, so the rows tell apart.
    readingCounter = 0;
    // With the counter at 0 again, the first sample of a test is encoded from 12000, the next ones
    // from 12037 and 12074. The lambda keeps `this`, which is valid for the whole run because the
    // test object outlives its tests.
    instrument.setReadingGenerator([this] {
        const int n = readingCounter++;
        return sim::SimInstrument::encodeReading(std::uint32_t(12000 + 37 * n), 4, 3, 1);
    });
}

void ExportTest::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The process steps out of the folder before it is deleted; otherwise its current directory
    // would no longer exist. QtTest runs cleanup() after a failed test as well, so the next row
    // starts from the same state.
    QDir::setCurrent(QDir::tempPath());
    folder.reset();
}

std::unique_ptr<MainWindow> ExportTest::openWindow(bool chinese)
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    // The language change the constructor posted (the window starts in English).
    QCoreApplication::processEvents();
    // The switch is made as a user makes it, through the menu action, and only after the
    // constructor's own language change has been handled. The second processEvents() delivers the
    // events of the switch, so the caller finds the headers in the chosen language.
    if (chinese) {
        testsupport::widget<QAction>(*window, "ChineseAct")->trigger();
        QCoreApplication::processEvents();
    }
    // Sampling every 100 ms keeps the tests short; not connected yet, so this only
    // sets the interval the start button uses.
    testsupport::widget<QSpinBox>(*window, "spinBox")->setValue(100);
    return window;
}

void ExportTest::startSampling(MainWindow &window, int storedRecords)
{
    std::vector<sim::ReadingCode> records;
    for (int i = 0; i < storedRecords; ++i)
        records.push_back(sim::SimInstrument::encodeReading(std::uint32_t(500 + 11 * i), 2, 2, 2));
    // Set before the click below, since that click is what reads the records back. Three records
    // are encoded from 500, 511 and 522, so the rows of this table differ from one another too.
    sim::SimInstrument::instance().setStoredRecords(records);

    // This one click connects, fetches the stored records and leaves sampling running;
    // sampleRows() only has to wait for rows and stop it. The link must be up as soon as click()
    // returns, while the records may arrive through the event loop, hence the retrying comparison
    // for them.
    testsupport::widget<QPushButton>(window, "readbackBtn")->click();
    QVERIFY(window.isConnected());
    QTRY_COMPARE(testsupport::tableModel(window, "backTableView")->rowCount(), storedRecords);
}

// Connects, samples until the real-time table has at least `rows` rows, and stops
// sampling (the link stays "connected", so the save buttons work).
void ExportTest::sampleRows(MainWindow &window, int rows, int storedRecords)
{
    startSampling(window, storedRecords);
    // Without this return a failed connection would cost the full 20 s wait below and bury the
    // first error under later ones.
    if (QTest::currentTestFailed())
        return;
    // Sampling goes on between two looks at the table, so it may hold more than `rows` rows in the
    // end. Tests take the expected content from rowTexts(), not from the number they asked for.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::tableModel(window, "tableView")->rowCount() >= rows, 20000);
    testsupport::widget<QPushButton>(window, "pushButton")->click();
    QVERIFY(!window.isSampling());
    QVERIFY(window.isConnected());
    // Stopped: the handle is closed as soon as a sample in flight has ended its exchange,
    // and a result of the closed session never reaches the table.
    QTRY_COMPARE(sim::SimInstrument::instance().openHandleCount(), 0);
}

QStringList ExportTest::folderEntries() const
{
    // Hidden entries are listed as well, so a temporary file whose name starts with a dot cannot
    // escape the comparisons.
    return QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// --- The workbook writer ----------------------------------------------------------

void ExportTest::writerKeepsTextsAsTheyAre_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("a formula stays a text") << QStringLiteral("=SUM(A1:A3)");
    QTest::newRow("a bare '=' stays a text") << QStringLiteral("=");
    QTest::newRow("an integer stays a text") << QStringLiteral("1");
    QTest::newRow("leading zeros are kept") << QStringLiteral("0012");
    QTest::newRow("an exponent is not a number") << QStringLiteral("1e5");
    QTest::newRow("TRUE is not a boolean") << QStringLiteral("TRUE");
    QTest::newRow("a date is not a date") << QStringLiteral("2024-01-31 15:45:02");
    QTest::newRow("Chinese, micro and omega") << QStringLiteral("电阻值 12.345μΩ 1.5kΩ");
    QTest::newRow("XML special characters") << QStringLiteral("<a & \"b\" 'c'>");
    // In XML the spaces at either end of a text can be lost unless the element is marked to
    // preserve them.
    QTest::newRow("surrounding spaces") << QStringLiteral("  7.5 mΩ  ");
    // U+1F50C lies past 0xFFFF: a QString holds it as two UTF-16 units, which must come out as one
    // character and not as two halves.
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F50C plug");
    // The longest text that has to be accepted. One character more, 32768, is the case that
    // writerReportsWhatItCannotSave() expects to be refused.
    QTest::newRow("a full cell (32,767 characters)") << QString(32767, QLatin1Char('x'));
    QTest::newRow("empty: a centred blank cell") << QString();
}

// A header and a two-row body around the text under test, so its neighbours show it
// does not spill into other cells.
void ExportTest::writerKeepsTextsAsTheyAre()
{
    QFETCH(QString, text);

    // The text goes into the header row at column 3, into row 2 at column 2 and into row 3 at
    // column 1, so header and body cells are both covered and no column holds it twice.
    const QStringList headers{QStringLiteral("序号"), QStringLiteral("电阻值"), text};
    const QVector<QStringList> rows{{QStringLiteral("1"), text, QStringLiteral("after")},
                                    {text, QStringLiteral("2"), QStringLiteral("3")}};
    XlsxTableWorkbook workbook(headers);
    for (const QStringList &row : rows)
        workbook.appendRow(row);
    // The writer counts columns from 0, verifyTableWorkbook() from 1 as the file does: column 1
    // here is the {2} expected below.
    workbook.setColumnWidth(1, 20.0);

    const QString path = folder->filePath(QStringLiteral("texts.xlsx"));
    QString error;
    QVERIFY2(workbook.saveAs(path, &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    QJsonObject dump;
    QString why;
    QVERIFY2(dumpWorkbook(path, &dump, &why), qPrintable(why));
    verifyTableWorkbook(dump, headers, rows, {2});
}

void ExportTest::writerReportsWhatItCannotSave_data()
{
    QTest::addColumn<QString>("fileName"); // inside the test folder; empty: no path at all
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("widthColumn");

    // Each row below has one thing wrong, with the remaining values ones that can be saved, so a
    // refusal can only come from the fault the row is named after.
    const QString normal = QStringLiteral("12.5mΩ");
    QTest::newRow("no path") << QString() << normal << 1;
    QTest::newRow("folder does not exist") << QStringLiteral("missing/out.xlsx") << normal << 1;
    QTest::newRow("path is a folder") << QStringLiteral("adir") << normal << 1;
    QTest::newRow("text longer than a cell holds") << QStringLiteral("long.xlsx")
                                                   << QString(32768, QLatin1Char('x')) << 1;
    // A sheet has 16384 columns, 0 to 16383 as the writer counts them, so 16384 is the first one
    // past the end.
    QTest::newRow("width for a column past the sheet") << QStringLiteral("wide.xlsx") << normal << 16384;
    QTest::newRow("width for a negative column") << QStringLiteral("negative.xlsx") << normal << -1;
}

void ExportTest::writerReportsWhatItCannotSave()
{
    QFETCH(QString, fileName);
    QFETCH(QString, cell);
    QFETCH(int, widthColumn);

    // Made for every row, although only one uses it as a path, so that the list of entries
    // expected afterwards is the same for them all.
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("adir")));
    XlsxTableWorkbook workbook({QStringLiteral("序号"), QStringLiteral("电阻值")});
    workbook.appendRow({QStringLiteral("1"), cell});
    // Neither this call nor appendRow() is asked for a result: a width or text that cannot be
    // stored has to come back as a failure of saveAs().
    workbook.setColumnWidth(widthColumn, 20.0);

    // filePath() would turn an empty name into the path of the folder itself, and the row without
    // a path would then test the same thing as "path is a folder".
    const QString path = fileName.isEmpty() ? QString() : folder->filePath(fileName);
    QString error;
    QVERIFY(!workbook.saveAs(path, &error));
    QVERIFY(!error.isEmpty());
    // Nothing but the folder made above is left behind.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("adir")});
    QVERIFY(QDir(folder->filePath(QStringLiteral("adir"))).isEmpty());
}

// --- The save buttons ---------------------------------------------------------------

void ExportTest::savesTable_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("view");
    // The headers are given in Chinese for the English rows too, because the test uses them as
    // translation keys there.
    QTest::addColumn<QStringList>("chineseHeaders");
    QTest::addColumn<QList<int>>("wideColumns");

    QStringList realTime;
    for (const char *h : RealTimeHeaders)
        realTime << QString::fromUtf8(h);
    QStringList stored;
    for (const char *h : StoredHeaders)
        stored << QString::fromUtf8(h);

    QTest::newRow("real-time table, English") << false << "saveRealBtn" << "tableView" << realTime << QList<int>{2, 5};
    QTest::newRow("real-time table, Chinese") << true << "saveRealBtn" << "tableView" << realTime << QList<int>{2, 5};
    QTest::newRow("stored-record table, English") << false << "saveBackBtn" << "backTableView" << stored << QList<int>{2};
    QTest::newRow("stored-record table, Chinese") << true << "saveBackBtn" << "backTableView" << stored << QList<int>{2};
}

void ExportTest::savesTable()
{
    QFETCH(bool, chinese);
    QFETCH(QString, button);
    QFETCH(QString, view);
    QFETCH(QStringList, chineseHeaders);
    QFETCH(QList<int>, wideColumns);

    auto window = openWindow(chinese);
    // Both tables get rows, so a button that saved the wrong table would show in the headers and
    // in the number of columns.
    sampleRows(*window, 4, 7);
    if (QTest::currentTestFailed())
        return;
    QStandardItemModel *model = testsupport::tableModel(*window, view.toLatin1().constData());

    // Texts no measurement gives, to show that nothing is turned into a number or a
    // formula on the way.
    QList<QStandardItem *> odd;
    // One text for each of the five real-time columns. The stored-record table has two columns and
    // takes only the first two.
    const QStringList oddTexts{QStringLiteral("=1+1"), QStringLiteral("0012"), QStringLiteral("=NOW()"),
                               QString(), QStringLiteral("1e3")};
    for (int c = 0; c < model->columnCount(); ++c)
        odd << tableCell(oddTexts.at(c));
    model->appendRow(odd);

    QStringList headers;
    // With the Chinese interface the source text is itself the expected header; with the English
    // one its translation is.
    for (const QString &h : chineseHeaders)
        headers << (chinese ? h : mainWindowText(h.toUtf8().constData()));
    QCOMPARE(headerTexts(model), headers);
    const QVector<QStringList> rows = rowTexts(model);
    // Confirms the numbering and that the odd row is the last one. With four samples the first
    // column reads "1", "2", "3", "4", "=1+1". Had sampling not ended in sampleRows(), a late row
    // could follow the odd one and fail here.
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(rows.at(r).first(), r + 1 < rows.size() ? QString::number(r + 1) : QStringLiteral("=1+1"));

    const QString path = folder->filePath(QStringLiteral("table.xlsx"));
    // Set up before the click, because the click returns only after the dialogs it opens have been
    // closed, and this object is what closes them. The answer tells the two windows apart by type:
    // a file dialog gets the path, a message box gets No.
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            typeFileName(dialog, path);
            acceptDialog(dialog);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            ModalAnswerer::pressButton(box, QMessageBox::No);
        }
    };
    testsupport::widget<QPushButton>(*window, button.toLatin1().constData())->click();

    // `seen` keeps the modal windows in the order they came. Two of them means save dialog, then
    // question: in a new folder there is no file to replace, so no confirmation comes between.
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.at(0).className, QStringLiteral("QFileDialog"));
    QCOMPARE(answerer.seen.at(1).className, QStringLiteral("QMessageBox"));
    QCOMPARE(answerer.seen.at(1).text, mainWindowText("您想现在打开已保存的文件吗？"));
    QVERIFY(openedUrls.isEmpty());
    // The export leaves the table as it was.
    QCOMPARE(rowTexts(model), rows);

    QJsonObject dump;
    QString why;
    QVERIFY2(dumpWorkbook(path, &dump, &why), qPrintable(why));
    verifyTableWorkbook(dump, headers, rows, wideColumns);
}

void ExportTest::proposesTimestampedNameInCurrentFolder()
{
    auto window = openWindow();
    sampleRows(*window, 2);
    if (QTest::currentTestFailed())
        return;
    QStandardItemModel *model = testsupport::tableModel(*window, "tableView");
    const QVector<QStringList> rows = rowTexts(model);

    // What the dialog shows is noted while it is open, since it can no longer be asked after the
    // click returns. `mode` starts with the value that is not expected, and an invalid
    // `answeredAt` tells that no dialog came at all.
    struct Proposal {
        QWidget *parent = nullptr;
        QString title;
        QStringList filters;
        QString suffix;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QString nameEdit;
        QStringList selected;
        QDateTime answeredAt;
    } seen;
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // Taken once the dialog is up, when its name has already been proposed, so it is an
            // upper bound for the time in the name.
            seen.answeredAt = QDateTime::currentDateTime();
            seen.parent = dialog->parentWidget();
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            seen.suffix = dialog->defaultSuffix();
            seen.mode = dialog->acceptMode();
            // The field gives the name as the user sees it, selectedFiles() the full path with the
            // default suffix added. The two are checked separately below.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                seen.nameEdit = edit->text();
            seen.selected = dialog->selectedFiles();
            acceptDialog(dialog); // the proposed name as it is
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            ModalAnswerer::pressButton(box, QMessageBox::No);
        }
    };
    // Whole seconds: the name has no finer time.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();

    // Comes before the other checks, as the initial null `parent` would pass for a dialog that
    // never appeared.
    QVERIFY2(seen.answeredAt.isValid(), "no save dialog");
    QCOMPARE(seen.parent, nullptr);
    QCOMPARE(seen.title, mainWindowText("保存Excel文件"));
    QCOMPARE(seen.filters, QStringList{mainWindowText("Excel文件(*.xlsx)")});
    QCOMPARE(seen.suffix, QStringLiteral("xlsx"));
    QCOMPARE(seen.mode, QFileDialog::AcceptSave);

    // The proposed name: data_ and the local time, no extension, no folder.
    const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^data_(\\d{8}_\\d{6})$")).match(seen.nameEdit);
    QVERIFY2(match.hasMatch(), qPrintable(seen.nameEdit));
    // The pattern only counts digits. The conversion to a date also refuses impossible values,
    // such as month 13.
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd_hhmmss"));
    QVERIFY(stamp.isValid());
    // Example: a click at 15:45:02.700 proposes a name ending in 154502, read back as
    // 15:45:02.000. `before` is cut to 15:45:02.000 as well, so the lower bound holds; uncut it
    // would be later than the stamp. The upper bound needs no cut, since the stamp has only lost
    // its fraction.
    QVERIFY2(before <= stamp && stamp <= seen.answeredAt,
             qPrintable(QStringLiteral("%1 not within %2 .. %3")
                                .arg(stamp.toString(Qt::ISODate), before.toString(Qt::ISODate),
                                     seen.answeredAt.toString(Qt::ISODate))));

    // Accepted as proposed, it lands in the current folder with ".xlsx" appended.
    const QString expectedPath = folder->filePath(seen.nameEdit + QStringLiteral(".xlsx"));
    QCOMPARE(seen.selected, QStringList{expectedPath});
    QCOMPARE(folderEntries(), QStringList{seen.nameEdit + QStringLiteral(".xlsx")});
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.at(1).text, mainWindowText("您想现在打开已保存的文件吗？"));

    QJsonObject dump;
    QString why;
    QVERIFY2(dumpWorkbook(expectedPath, &dump, &why), qPrintable(why));
    verifyTableWorkbook(dump, headerTexts(model), rows, {2, 5});
}

void ExportTest::rowsArrivingWhileDialogIsOpenAreNotSaved()
{
    auto window = openWindow();
    // startSampling() and not sampleRows(), because here the instrument has to keep sampling while
    // the dialog is open.
    startSampling(*window, 0);
    if (QTest::currentTestFailed())
        return;
    QStandardItemModel *model = testsupport::tableModel(*window, "tableView");
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= 2, 20000);

    // Still sampling. Nothing reaches the table between this copy and the click.
    const QVector<QStringList> rows = rowTexts(model);
    const QString path = folder->filePath(QStringLiteral("live.xlsx"));
    int rowsWhenAccepted = 0;
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            (void)QTest::qWaitFor([&] { return model->rowCount() >= rows.size() + 2; }, 20000);
            // The result of the wait is judged only after the click. A QVERIFY failing at this
            // point would leave the lambda with the dialog still open and unanswered.
            rowsWhenAccepted = model->rowCount();
            typeFileName(dialog, path);
            acceptDialog(dialog);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            ModalAnswerer::pressButton(box, QMessageBox::No);
        }
    };
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();
    testsupport::widget<QPushButton>(*window, "pushButton")->click();

    QVERIFY2(rowsWhenAccepted >= rows.size() + 2, "sampling did not go on while the dialog was open");
    QJsonObject dump;
    QString why;
    QVERIFY2(dumpWorkbook(path, &dump, &why), qPrintable(why));
    // Compared with the copy taken before the click. The model has at least two rows more by now,
    // so a save that read the table after the dialog closed would fail on the number of rows.
    verifyTableWorkbook(dump, headerTexts(model), rows, {2, 5});
}

void ExportTest::replacingAFileAsksFirst_data()
{
    QTest::addColumn<bool>("replace");

    QTest::newRow("Yes replaces the file") << true;
    QTest::newRow("No keeps it and the dialog stays open") << false;
}

// The name is chosen without its extension: the dialog appends ".xlsx", finds the
// existing file and asks.
void ExportTest::replacingAFileAsksFirst()
{
    QFETCH(bool, replace);

    const QString path = folder->filePath(QStringLiteral("old.xlsx"));
    {
        // The inner block closes the file, and with that flushes it, before the dialog comes
        // across it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous file");
    }
    auto window = openWindow();
    sampleRows(*window, 2);
    if (QTest::currentTestFailed())
        return;
    QStandardItemModel *model = testsupport::tableModel(*window, "tableView");
    const QVector<QStringList> rows = rowTexts(model);

    int dialogsAnswered = 0;
    QWidget *confirmParent = nullptr;
    QStringList questions; // texts of the boxes that are not the confirmation
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        // While the confirmation closes, the dialog under it can be picked up once more
        // just before it closes too: only what is still showing gets an answer.
        if (!modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // After "No" the same dialog is offered for an answer again. Giving the same name once
            // more would bring the same question without end, so the second time it is rejected
            // and the click can return.
            if (++dialogsAnswered > 1) {
                dialog->reject(); // back after "No": give up
                return;
            }
            typeFileName(dialog, QStringLiteral("old"));
            acceptDialog(dialog);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Two kinds of message box come through here, told apart by their parent: the
            // confirmation belongs to the file dialog, the question whether to open the file does
            // not.
            if (qobject_cast<QFileDialog *>(box->parentWidget())) {
                confirmParent = box->parentWidget();
                ModalAnswerer::pressButton(box, replace ? QMessageBox::Yes : QMessageBox::No);
            } else {
                questions << box->text();
                ModalAnswerer::pressButton(box, QMessageBox::No);
            }
        }
    };
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();

    QVERIFY2(confirmParent, "the dialog did not ask before replacing the file");
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("old.xlsx")});
    if (!replace) {
        QCOMPARE(dialogsAnswered, 2); // the dialog was still open after "No"
        QVERIFY(questions.isEmpty());
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The content is compared, because the list of entries looks the same for a file that was
        // overwritten under its old name.
        QCOMPARE(old.readAll(), QByteArray("the previous file"));
        return;
    }
    QCOMPARE(dialogsAnswered, 1);
    QCOMPARE(questions, QStringList{mainWindowText("您想现在打开已保存的文件吗？")});
    QJsonObject dump;
    QString why;
    QVERIFY2(dumpWorkbook(path, &dump, &why), qPrintable(why));
    verifyTableWorkbook(dump, headerTexts(model), rows, {2, 5});
}

void ExportTest::openQuestionAfterSaving_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");

    QTest::newRow("Yes opens the saved file") << "yes" << true;
    QTest::newRow("No leaves it") << "no" << false;
    QTest::newRow("closing the box leaves it") << "close" << false;
}

void ExportTest::openQuestionAfterSaving()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);

    auto window = openWindow();
    sampleRows(*window, 1, 3);
    if (QTest::currentTestFailed())
        return;

    const QString path = folder->filePath(QStringLiteral("saved.xlsx"));
    // Collected while the box is showing and checked after the click. `icon` starts as Critical, a
    // value that is not expected, so it passes only if it was really read.
    bool asked = false;
    bool fileThereWhenAsked = false;
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons;
    bool yesIsDefault = false;
    QString yesText;
    QString noText;
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            typeFileName(dialog, path);
            acceptDialog(dialog);
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        asked = true;
        // Looked up at the moment of the question: the workbook has to be on disk before the user
        // is offered to open it.
        fileThereWhenAsked = QFileInfo(path).isFile();
        parent = box->parentWidget();
        icon = box->icon();
        buttons = box->standardButtons();
        yesIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Yes);
        if (box->button(QMessageBox::Yes))
            yesText = box->button(QMessageBox::Yes)->text();
        if (box->button(QMessageBox::No))
            noText = box->button(QMessageBox::No)->text();
        // Closing works because Qt takes No, the only button with a rejecting role, as the escape
        // button of the box. With no such button close() would be ignored and the click would not
        // return.
        if (answer == QLatin1String("yes"))
            ModalAnswerer::pressButton(box, QMessageBox::Yes);
        else if (answer == QLatin1String("no"))
            ModalAnswerer::pressButton(box, QMessageBox::No);
        else
            box->close();
    };
    testsupport::widget<QPushButton>(*window, "saveBackBtn")->click();

    QVERIFY(asked);
    QVERIFY(fileThereWhenAsked);
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.at(1).title, mainWindowText("打开文件"));
    QCOMPARE(answerer.seen.at(1).text, mainWindowText("您想现在打开已保存的文件吗？"));
    QCOMPARE(parent, nullptr);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(yesIsDefault);
    QCOMPARE(yesText, mainWindowText("是"));
    QCOMPARE(noText, mainWindowText("否"));
    // Comparing whole lists also rules out a second opening and a URL that is not the local path
    // of the saved file.
    QCOMPARE(openedUrls, opens ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
}

void ExportTest::emptyTableShowsNoDataBox_data()
{
    QTest::addColumn<QString>("button");

    QTest::newRow("real-time table") << "saveRealBtn";
    QTest::newRow("stored-record table") << "saveBackBtn";
}

void ExportTest::emptyTableShowsNoDataBox()
{
    QFETCH(QString, button);

    auto window = openWindow();
    // Connected, with no stored records, and stopped before the first sample.
    startSampling(*window, 0);
    if (QTest::currentTestFailed())
        return;
    // With no stored records the last wait in startSampling() is met at once, so this click on the
    // same button that sampleRows() uses stops the sampling right after it began.
    testsupport::widget<QPushButton>(*window, "pushButton")->click();
    // Stopped: the handle is closed as soon as a sample in flight has ended its exchange,
    // and a result of the closed session never reaches the table.
    QTRY_COMPARE(sim::SimInstrument::instance().openHandleCount(), 0);
    QVERIFY(window->isConnected());
    QCOMPARE(testsupport::tableModel(*window, "tableView")->rowCount(), 0);

    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        // A QMessageBox is a QDialog too, so it has to be tested first. The second branch closes a
        // save dialog that should not have come, and the test then fails on the checks below and
        // does not hang.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            parent = box->parentWidget();
            icon = box->icon();
            buttons = box->standardButtons();
            ModalAnswerer::pressButton(box, QMessageBox::Ok);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        }
    };
    testsupport::widget<QPushButton>(*window, button.toLatin1().constData())->click();

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.at(0).className, QStringLiteral("QMessageBox"));
    QCOMPARE(answerer.seen.at(0).title, mainWindowText("注意"));
    QCOMPARE(answerer.seen.at(0).text, mainWindowText("无数据！"));
    QCOMPARE(parent, window.get());
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(folderEntries().isEmpty());
}

void ExportTest::cancelWritesNothing()
{
    auto window = openWindow();
    // Both tables need rows, otherwise a button would show the "no data" box and never reach the
    // save dialog.
    sampleRows(*window, 2, 3);
    if (QTest::currentTestFailed())
        return;

    ModalAnswerer answerer; // rejects the dialog
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();
    testsupport::widget<QPushButton>(*window, "saveBackBtn")->click();

    // One dialog for each button and nothing after it: a cancelled save brings neither an error
    // nor the question about opening.
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.at(0).className, QStringLiteral("QFileDialog"));
    QCOMPARE(answerer.seen.at(1).className, QStringLiteral("QFileDialog"));
    QVERIFY(folderEntries().isEmpty());
    QVERIFY(openedUrls.isEmpty());
}

void ExportTest::notConnectedDoesNothing()
{
    auto window = openWindow();
    QVERIFY(!window->isConnected());
    // Rows put straight into both tables: only the missing link stops the export.
    for (const char *view : {"tableView", "backTableView"}) {
        // With empty tables the "no data" case could be what stops the export, and the test would
        // prove nothing about the link.
        QStandardItemModel *model = testsupport::tableModel(*window, view);
        QList<QStandardItem *> row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << tableCell(QString::number(c + 1));
        model->appendRow(row);
    }

    ModalAnswerer answerer;
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();
    testsupport::widget<QPushButton>(*window, "saveBackBtn")->click();
    // 100 ms pass on purpose: a dialog opened for a later event-loop pass would show in
    // them and the answerer, polling every 10 ms, would see it.
    QTest::qWait(100);

    QVERIFY(answerer.seen.isEmpty());
    QVERIFY(folderEntries().isEmpty());
}

void ExportTest::unwritablePathShowsError_data()
{
    QTest::addColumn<QString>("fileName");

    QTest::newRow("folder does not exist") << "missing/out.xlsx";
    QTest::newRow("folder is a file") << "plain/out.xlsx";
}

void ExportTest::unwritablePathShowsError()
{
    QFETCH(QString, fileName);

    {
        // The plain file is made for both rows, so the entries expected at the end are the same.
        // In the second row it stands where the path needs a folder.
        QFile plain(folder->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    auto window = openWindow();
    sampleRows(*window, 2);
    if (QTest::currentTestFailed())
        return;

    const QString path = folder->filePath(fileName);
    QString chosen;
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            typeFileName(dialog, path);
            // Read before accepting, to show that the dialog took the typed path as it is and that
            // the error is about this path. value(0) gives an empty text for an empty list, where
            // at(0) would assert.
            const QStringList selected = dialog->selectedFiles();
            chosen = selected.value(0);
            acceptDialog(dialog);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            parent = box->parentWidget();
            icon = box->icon();
            box->accept();
        }
    };
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();

    QCOMPARE(chosen, path);
    QCOMPARE(answerer.seen.size(), 2); // the dialog and the error, no question
    QCOMPARE(answerer.seen.at(1).className, QStringLiteral("QMessageBox"));
    QCOMPARE(answerer.seen.at(1).title, mainWindowText("错误"));
    // The path on the first line, why on the second.
    const QStringList lines = answerer.seen.at(1).text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), mainWindowText("无法保存文件：%1").arg(QDir::toNativeSeparators(path)));
    // Filling the placeholder with nothing leaves the translated words in front of the reason. The
    // reason itself depends on the system, so the test only asks that some text follows them.
    const QString reasonLead = mainWindowText("原因：%1").arg(QString());
    QVERIFY2(lines.at(1).startsWith(reasonLead) && lines.at(1).size() > reasonLead.size(), qPrintable(lines.at(1)));
    QCOMPARE(parent, window.get());
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(openedUrls.isEmpty());
    // The plain file stands alone: the save made neither the absent folder nor a file in some
    // other place.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("plain")});
}

void ExportTest::failedSaveLeavesOldFileAndNoPartialFile_data()
{
    QTest::addColumn<QString>("failure");

    QTest::newRow("folder removed while the dialog was open") << "removed";
    // The size the process may write (RLIMIT_FSIZE; binding for root too) runs out in
    // the middle of the workbook, as a full disk does.
    QTest::newRow("disk full while replacing a file") << "full";
}

void ExportTest::failedSaveLeavesOldFileAndNoPartialFile()
{
    QFETCH(QString, failure);

    // A folder below the test folder, so that it can be removed during the test while the current
    // directory stays in place.
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("target")));
    const QString targetFolder = folder->filePath(QStringLiteral("target"));
    const QString path = targetFolder + QStringLiteral("/old.xlsx");
    const QByteArray oldBytes = "the previous workbook";
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldBytes);
    }
    auto window = openWindow();
    sampleRows(*window, 3);
    if (QTest::currentTestFailed())
        return;

    testsupport::FullDisk disk;
    QString errorText;
    ModalAnswerer answerer;
    answerer.answer = [&](QWidget *modal) {
        if (!modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            typeFileName(dialog, path);
            // The failure is set up between typing the name and accepting it. Earlier it would
            // disturb the sampling or the dialog, later the save would already have run.
            if (failure == QLatin1String("removed")) {
                QVERIFY(QDir(targetFolder).removeRecursively());
            } else {
                disk.limitTo(2000); // the workbook is several times larger
            }
            acceptDialog(dialog);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Comes up only in the "full" row. In the "removed" row the old file is gone before
            // the dialog looks for it, so there is nothing to confirm.
            if (qobject_cast<QFileDialog *>(box->parentWidget())) {
                ModalAnswerer::pressButton(box, QMessageBox::Yes); // replace the old file
                return;
            }
            // The limit applies to the whole process, so it is lifted as soon as the save has
            // failed, before the test does anything else.
            disk.restore();
            errorText = box->text();
            box->accept();
        }
    };
    testsupport::widget<QPushButton>(*window, "saveRealBtn")->click();
    // Lifts the limit also when no error box came, so that a failing run does not carry it into
    // later tests.
    disk.restore();

    // If no error box came, `errorText` is empty and split() gives a single empty line, so the
    // size check fails before at(1) is reached.
    const QStringList lines = errorText.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), mainWindowText("无法保存文件：%1").arg(QDir::toNativeSeparators(path)));
    QVERIFY(lines.at(1).size() > mainWindowText("原因：%1").arg(QString()).size());
    QVERIFY(openedUrls.isEmpty());
    if (failure == QLatin1String("removed")) {
        // Nothing written anywhere: the folder is not made again, nothing lands beside it.
        QCOMPARE(folderEntries(), QStringList());
        return;
    }
    // The old file as it was, and no temporary or partial file beside it.
    QCOMPARE(QDir(targetFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("old.xlsx")});
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // A byte comparison, since a file cut short by the failed save would still be listed under the
    // right name.
    QCOMPARE(old.readAll(), oldBytes);
}

// The window, dialogs and event loop need an application object, which this macro creates. The moc
// file is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(ExportTest)
#include "tst_export.moc"
