// The session log of the real window against the simulated instrument: its files hold
// exactly the rows the tables showed, numbered the same, one file per table, across
// everything that stops, restarts or empties the table; a log that cannot be written
// turns itself off and sampling goes on; and a program killed with SIGKILL leaves
// files of whole rows only.

#include "app/sessionlog.h"
#include "device/shownvalue.h"
#include "export/durablecsvwriter.h"
#include "fulldisk.h"
#include "testsupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include <csignal>
#include <unistd.h>

namespace {

using testsupport::fileBytes;

using Table = QVector<QStringList>; // rows of cell texts as shown

const QByteArray LiveHeader = "number,time,mode,range,reading,ohms";
const QByteArray StoredHeader = "number,reading,ohms";

// A whole file read as RFC 4180 (every record whole, quotes closed). False, with why,
// for anything else.
bool parseCsv(const QByteArray &bytes, QVector<QStringList> *records, QString *why)
{
    const testsupport::Csv csv = testsupport::parseCsv(bytes);
    *records = csv.rows.toVector();
    *why = csv.error;
    return csv.wellFormed();
}

QString modeWord(const QString &shown)
{
    if (shown == QLatin1String("Auto") || shown == QStringLiteral("自动"))
        return QStringLiteral("auto");
    if (shown == QLatin1String("Manual") || shown == QStringLiteral("手动"))
        return QStringLiteral("manual");
    return QStringLiteral("?") + shown;
}

// The rows of a live file turned back into the table's texts (time to the second,
// mode as the table's language shows it is not known here: kept as auto/manual).
// Every record is checked against the format on the way.
bool liveFileRows(const QString &path, Table *rows, QString *why)
{
    QVector<QStringList> records;
    if (!parseCsv(fileBytes(path), &records, why))
        return false;
    if (records.isEmpty() || records.first().join(QLatin1Char(',')).toUtf8() != LiveHeader) {
        *why = path + QStringLiteral(": no header");
        return false;
    }
    rows->clear();
    for (int i = 1; i < records.size(); ++i) {
        const QStringList &r = records.at(i);
        if (r.size() != 6) {
            *why = QStringLiteral("%1: line %2 has %3 fields").arg(path).arg(i + 1).arg(r.size());
            return false;
        }
        const QDateTime time = QDateTime::fromString(r.at(1), Qt::ISODateWithMs);
        const protocol::ShownValue value = protocol::parseShownValue(r.at(4));
        if (!time.isValid() || r.at(1).size() != 29 || protocol::ohmsText(value) != r.at(5)) {
            *why = QStringLiteral("%1: line %2 is not a live row: %3").arg(path).arg(i + 1).arg(r.join(QLatin1Char(',')));
            return false;
        }
        *rows << QStringList{r.at(0), time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), r.at(2),
                             r.at(3), r.at(4)};
    }
    return true;
}

// A table as the log should hold it: the mode column as auto/manual.
Table asLogged(Table table)
{
    for (QStringList &row : table)
        row[2] = modeWord(row.at(2));
    return table;
}

// Follows the real-time table as it is shown: every inserted row, and a new table
// whenever the window reports its table emptied (the model may be a new one then).
class TableMirror : public QObject
{
public:
    explicit TableMirror(MainWindow &window) : window(window)
    {
        tables.append(Table());
        attach();
        connect(&window, &MainWindow::liveTableEmptied, this, [this] {
            tables.append(Table());
            attach();
        });
    }

    // The tables that held rows, oldest first.
    QVector<Table> shownTables() const
    {
        QVector<Table> shown;
        for (const Table &t : tables)
            if (!t.isEmpty())
                shown << t;
        return shown;
    }

private:
    void attach()
    {
        disconnect(inserted);
        QStandardItemModel *model = testsupport::tableModel(window, "tableView");
        inserted = connect(model, &QAbstractItemModel::rowsInserted, this,
                           [this, model](const QModelIndex &, int first, int last) {
                               for (int r = first; r <= last; ++r) {
                                   QStringList row;
                                   for (int c = 0; c < model->columnCount(); ++c)
                                       row << model->index(r, c).data().toString();
                                   tables.last() << row;
                               }
                           });
    }

    MainWindow &window;
    QVector<Table> tables;
    QMetaObject::Connection inserted;
};

// Live files of `folder`, in the order of their first rows.
QStringList liveFiles(const QString &folder)
{
    QDir dir(folder);
    std::multimap<QString, QString> byFirstRow;
    for (const QString &name : dir.entryList({QStringLiteral("live_*.csv")}, QDir::Files)) {
        const QList<QByteArray> lines = fileBytes(dir.filePath(name)).split('\n');
        byFirstRow.emplace(lines.size() > 1 ? QString::fromUtf8(lines.at(1).split(',').value(1)) : QString(),
                           dir.filePath(name));
    }
    QStringList files;
    for (const auto &entry : byFirstRow)
        files << entry.second;
    return files;
}

// --- The program that the kill test kills --------------------------------------------

// Runs the window against the simulated instrument as the simulated build does, starts
// sampling every 100 ms and prints "shown N" once the table shows its N-th row.
int samplingChild(int argc, char **argv)
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    std::atomic<int> n{0};
    instrument.setReadingGenerator([&n] {
        return sim::SimInstrument::encodeReading(std::uint32_t(12000 + 7 * n++ % 5000), 4, 3, 1);
    });
    instrument.setModeFlag(1);
    instrument.setRangeCode(8);

    MainWindow window;
    window.show();
    QCoreApplication::processEvents(); // the first language switch resets the tables
    testsupport::widget<QSpinBox>(window, "spinBox")->setValue(100);
    QStandardItemModel *model = testsupport::tableModel(window, "tableView");
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [model] {
        const QByteArray line = "shown " + QByteArray::number(model->rowCount()) + '\n';
        (void)::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
    });
    testsupport::widget<QPushButton>(window, "readbackBtn")->click();
    return app.exec();
}

} // namespace

class TestSessionLog : public QObject
{
    Q_OBJECT

public slots:
    void openFileUrl(const QUrl &url) { openedUrls << url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filePerTable_data();
    void filePerTable();
    void logHoldsWhatTheTablesShowed_data();
    void logHoldsWhatTheTablesShowed();
    void uploadWrittenWhole();
    void turnedOffWritesNothingAndOnStartsWithTheNextRow();
    void logThatCannotBeWrittenTurnsItselfOff_data();
    void logThatCannotBeWrittenTurnsItselfOff();
    void folderActionOpensTheFolder_data();
    void folderActionOpensTheFolder();
    void killedProgramLeavesWholeRows_data();
    void killedProgramLeavesWholeRows();
    void fileSizeLimitKeepsSampling();

private:
    QString sessions() const { return dataHome->filePath(QStringLiteral("micro-ohm-meter/sessions")); }
    std::unique_ptr<MainWindow> openWindow();
    void start(MainWindow &window);
    void waitForRows(MainWindow &window, int more);
    void stopAndSettle(MainWindow &window);
    void verifyLogMatches(const TableMirror &mirror);

    std::unique_ptr<QTemporaryDir> dataHome;
    QList<QUrl> openedUrls;
    std::atomic<int> readingCounter{0};
};

void TestSessionLog::initTestCase()
{
    testsupport::configureOnce();
}

void TestSessionLog::init()
{
    dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
    openedUrls.clear();

    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    instrument.setTimeScale(0.02);
    instrument.setModeFlag(1);
    instrument.setRangeCode(8);
    readingCounter = 0;
    // Readings in all four units and the overload, so every kind of line is written.
    instrument.setReadingGenerator([this] {
        const int n = readingCounter++;
        if (n % 7 == 6)
            return sim::SimInstrument::encodeReading(11000, 1, 3, 1); // 1100.0: "OL"
        return sim::SimInstrument::encodeReading(std::uint32_t(12000 + 37 * n), 4, 3, n % 5 == 4 ? 4 : n % 4 == 3 ? 0 : 1);
    });
}

void TestSessionLog::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    DurableCsvWriter::waitForDisk();
    dataHome.reset();
}

std::unique_ptr<MainWindow> TestSessionLog::openWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    QCoreApplication::processEvents(); // the constructor's switch to English
    testsupport::widget<QSpinBox>(*window, "spinBox")->setValue(100);
    return window;
}

void TestSessionLog::start(MainWindow &window)
{
    testsupport::widget<QPushButton>(window, "readbackBtn")->click();
    QVERIFY(window.isConnected());
    QVERIFY(window.isSampling());
}

void TestSessionLog::waitForRows(MainWindow &window, int more)
{
    QStandardItemModel *model = testsupport::tableModel(window, "tableView");
    const int target = model->rowCount() + more;
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::tableModel(window, "tableView")->rowCount() >= target, 20000);
}

void TestSessionLog::stopAndSettle(MainWindow &window)
{
    testsupport::widget<QPushButton>(window, "pushButton")->click();
    // Stopped: the handle is closed as soon as a sample in flight has ended its exchange,
    // and a result of the closed session never reaches the table.
    QTRY_COMPARE(sim::SimInstrument::instance().openHandleCount(), 0);
}

void TestSessionLog::verifyLogMatches(const TableMirror &mirror)
{
    const QVector<Table> shown = mirror.shownTables();
    const QStringList files = liveFiles(sessions());
    QCOMPARE(files.size(), shown.size());
    for (int i = 0; i < files.size(); ++i) {
        Table logged;
        QString why;
        QVERIFY2(liveFileRows(files.at(i), &logged, &why), qPrintable(why));
        QCOMPARE(logged, asLogged(shown.at(i)));
        // Named after the local time of its first row.
        const QString stamp = QDateTime::fromString(logged.first().at(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                      .toString(QStringLiteral("yyyyMMdd_hhmmss"));
        QVERIFY2(QFileInfo(files.at(i)).fileName().startsWith(QStringLiteral("live_") + stamp), qPrintable(files.at(i)));
    }
}

// The log fed as the window feeds it: rows as they are appended, and the end of a table
// when the table is emptied (clear, disconnect, language reset, arrival). A stop and a
// start, or a lost link and a start, keep the table and so the file.
void TestSessionLog::filePerTable_data()
{
    QTest::addColumn<QList<int>>("script"); // a count of rows, or -1: the table emptied
    QTest::addColumn<int>("stepMs");        // between two rows
    QTest::addColumn<QStringList>("files"); // names, in order, and their row counts
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("sampling stopped and started: one table")
        << QList<int>{8, 5} << 1000 << QStringList{"live_20261216_101502.csv"} << QList<int>{13};
    QTest::newRow("table emptied: two tables")
        << QList<int>{8, -1, 5} << 1000 << QStringList{"live_20261216_101502.csv", "live_20261216_101510.csv"}
        << QList<int>{8, 5};
    QTest::newRow("emptied twice, and at the end: no empty file")
        << QList<int>{3, -1, -1, 2, -1} << 1000
        << QStringList{"live_20261216_101502.csv", "live_20261216_101505.csv"} << QList<int>{3, 2};
    QTest::newRow("emptied before any row: no file") << QList<int>{-1} << 1000 << QStringList{} << QList<int>{};
    // Two tables whose first rows fall in one second: the second file gets -2.
    QTest::newRow("two tables in one second")
        << QList<int>{2, -1, 2} << 100 << QStringList{"live_20261216_101502.csv", "live_20261216_101502-2.csv"}
        << QList<int>{2, 2};
}

void TestSessionLog::filePerTable()
{
    QFETCH(QList<int>, script);
    QFETCH(int, stepMs);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, rows);

    const QStringList values{QStringLiteral("12.345m\u03a9"), QStringLiteral("OL"), QStringLiteral("123.4\u03bc\u03a9"),
                             QStringLiteral("1.552\u03a9"), QStringLiteral("10.00k\u03a9")};
    const QDateTime first(QDate(2026, 12, 16), QTime(10, 15, 2, 123), Qt::LocalTime);
    SessionLog log(sessions());
    QVector<Table> fed;
    int n = 0;      // rows fed so far
    int number = 0; // in the table
    for (int step : script) {
        if (step < 0) {
            log.endLiveTable();
            number = 0;
            continue;
        }
        if (number == 0)
            fed.append(Table());
        for (int i = 0; i < step; ++i, ++n) {
            LiveRow row;
            row.number = ++number;
            row.time = first.addMSecs(qint64(n) * stepMs);
            row.automatic = n % 3 != 2;
            row.rangeText = QStringLiteral("10m\u03a9");
            row.valueText = values.at(n % values.size());
            row.value = protocol::parseShownValue(row.valueText);
            log.appendLiveRow(row);
            fed.last() << QStringList{QString::number(row.number), row.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                      row.automatic ? QStringLiteral("auto") : QStringLiteral("manual"), row.rangeText,
                                      row.valueText};
        }
    }
    log.endLiveTable();
    DurableCsvWriter::waitForDisk();

    QStringList names = QDir(sessions()).entryList({QStringLiteral("*")}, QDir::Files, QDir::Name);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    QCOMPARE(names, files);
    QCOMPARE(fed.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        Table logged;
        QString why;
        QVERIFY2(liveFileRows(QDir(sessions()).filePath(files.at(i)), &logged, &why), qPrintable(why));
        QCOMPARE(logged.size(), rows.at(i));
        QCOMPARE(logged, fed.at(i));
    }
}

void TestSessionLog::logHoldsWhatTheTablesShowed_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("files");

    // The files per table are worked through in filePerTable; this one goes through the
    // window's signals and the sampling timer.
    QTest::newRow("clear while sampling: two tables") << "clear" << 2;
}

void TestSessionLog::logHoldsWhatTheTablesShowed()
{
    QFETCH(QString, event);
    QFETCH(int, files);

    auto window = openWindow();
    TableMirror mirror(*window);
    start(*window);
    if (QTest::currentTestFailed())
        return;
    waitForRows(*window, 8);

    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    if (event == QLatin1String("stop")) {
        stopAndSettle(*window);
        start(*window);
    } else if (event == QLatin1String("link loss")) {
        instrument.queueFault(sim::Command::ReadMeasurement, sim::Fault::silent());
        QTRY_VERIFY(!window->isSampling());
        start(*window);
    } else if (event == QLatin1String("clear")) {
        testsupport::widget<QAction>(*window, "clearAct")->trigger();
    } else if (event == QLatin1String("disconnect")) {
        testsupport::widget<QAction>(*window, "closeAct")->trigger();
        QTRY_COMPARE(instrument.openHandleCount(), 0);
        start(*window);
    } else if (event == QLatin1String("language")) {
        testsupport::widget<QAction>(*window, "ChineseAct")->trigger();
        QTRY_VERIFY(!window->isSampling());
        start(*window);
    } else if (event == QLatin1String("replug")) {
        instrument.unplug();
        window->handleDeviceRemoval();
        // The cable stays out for 100 ms on purpose, so that the window meets the
        // missing instrument before it comes back.
        QTest::qWait(100);
        instrument.replug();
        window->handleDeviceArrival();
    }
    if (QTest::currentTestFailed())
        return;
    waitForRows(*window, 5);
    stopAndSettle(*window);

    QCOMPARE(mirror.shownTables().size(), files);
    verifyLogMatches(mirror);
}

void TestSessionLog::uploadWrittenWhole()
{
    std::vector<sim::ReadingCode> records;
    for (int i = 0; i < 17; ++i)
        records.push_back(sim::SimInstrument::encodeReading(std::uint32_t(500 + 11 * i), 2, 2, i % 3 == 2 ? 4 : 2));
    sim::SimInstrument::instance().setStoredRecords(records);

    auto window = openWindow();
    start(*window);
    QStandardItemModel *stored = testsupport::tableModel(*window, "backTableView");
    QTRY_COMPARE(stored->rowCount(), 17);
    stopAndSettle(*window);

    const QStringList names = QDir(sessions()).entryList({QStringLiteral("stored_*.csv")}, QDir::Files);
    QCOMPARE(names.size(), 1);
    QVector<QStringList> records2;
    QString why;
    QVERIFY2(parseCsv(fileBytes(QDir(sessions()).filePath(names.first())), &records2, &why), qPrintable(why));
    QCOMPARE(records2.size(), 1 + 17);
    QCOMPARE(records2.first().join(QLatin1Char(',')).toUtf8(), StoredHeader);
    // The records' ohms, written out: (500 + 11 i) / 100, every third one in kΩ.
    const QStringList ohms{"5",    "5.11", "5220", "5.33", "5.44", "5550", "5.66", "5.77", "5880",
                           "5.99", "6.1",  "6210", "6.32", "6.43", "6540", "6.65", "6.76"};
    for (int r = 0; r < 17; ++r) {
        const QString shown = stored->index(r, 1).data().toString();
        QCOMPARE(records2.at(r + 1), (QStringList{stored->index(r, 0).data().toString(), shown, ohms.at(r)}));
    }
}

void TestSessionLog::turnedOffWritesNothingAndOnStartsWithTheNextRow()
{
    sim::SimInstrument::instance().setStoredRecords({sim::SimInstrument::encodeReading(500, 2, 2, 2)});
    auto window = openWindow();
    auto *logAction = testsupport::widget<QAction>(*window, "sessionLogAct");
    logAction->setChecked(false);
    TableMirror mirror(*window);
    start(*window);
    QTRY_COMPARE(testsupport::tableModel(*window, "backTableView")->rowCount(), 1);
    waitForRows(*window, 4);
    QVERIFY(!QDir(sessions()).exists() || QDir(sessions()).isEmpty());

    // On again while the table has rows: a file from the next row on, numbered as shown.
    QStandardItemModel *model = testsupport::tableModel(*window, "tableView");
    const int before = model->rowCount();
    logAction->setChecked(true);
    waitForRows(*window, 4);
    // And off again: the file ends, the table goes on.
    logAction->setChecked(false);
    const int whenOff = model->rowCount();
    waitForRows(*window, 3);
    stopAndSettle(*window);

    const QStringList files = liveFiles(sessions());
    QCOMPARE(files.size(), 1);
    Table logged;
    QString why;
    QVERIFY2(liveFileRows(files.first(), &logged, &why), qPrintable(why));
    const Table shown = asLogged(mirror.shownTables().value(0));
    QCOMPARE(logged, shown.mid(before, whenOff - before));
    QVERIFY(QDir(sessions()).entryList({QStringLiteral("stored_*")}).isEmpty());
}

void TestSessionLog::logThatCannotBeWrittenTurnsItselfOff_data()
{
    QTest::addColumn<QString>("failure");

    // A file where the folder should be stops root as well as anyone (unlike modes).
    QTest::newRow("the log folder cannot be made") << "folder";
    // The size the process may write (RLIMIT_FSIZE, binding for root too): a full disk.
    QTest::newRow("the disk fills up while rows arrive") << "full";
}

void TestSessionLog::logThatCannotBeWrittenTurnsItselfOff()
{
    QFETCH(QString, failure);

    if (failure == QLatin1String("folder")) {
        QFile blocker(dataHome->filePath(QStringLiteral("micro-ohm-meter")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    auto window = openWindow();
    auto *sessionLog = window->findChild<SessionLog *>(QStringLiteral("sessionLog"));
    QVERIFY(sessionLog);
    QSignalSpy failures(sessionLog, &SessionLog::failed);
    TableMirror mirror(*window);
    auto *logAction = testsupport::widget<QAction>(*window, "sessionLogAct");
    start(*window);
    if (QTest::currentTestFailed())
        return;

    testsupport::FullDisk disk;
    if (failure == QLatin1String("full")) {
        waitForRows(*window, 3);
        // Room for the rows so far and a few bytes more: the next row does not fit.
        QVERIFY(disk.limitTo(rlim_t(QFileInfo(sessionLog->liveFilePath()).size() + 10)));
    }
    const bool turnedOff = QTest::qWaitFor([&] { return !logAction->isChecked(); }, 20000);
    QVERIFY(disk.restore());
    QVERIFY(turnedOff);

    // Said once, in the status bar, and sampling goes on.
    auto *label = window->statusBar()->findChild<QLabel *>(QStringLiteral("sessionLogFailure"));
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QCoreApplication::translate("MainWindow", "会话记录已停止：无法写入记录文件"));
    QVERIFY(!label->toolTip().isEmpty());
    waitForRows(*window, 3);
    QVERIFY(window->isSampling());
    QCOMPARE(failures.size(), 1);
    QVERIFY(!sessionLog->isEnabled());
    stopAndSettle(*window);

    if (failure == QLatin1String("folder")) {
        QVERIFY(QFileInfo(dataHome->filePath(QStringLiteral("micro-ohm-meter"))).isFile());
        return;
    }
    // Whole rows only: those that fitted, as the table showed them.
    const QStringList files = liveFiles(sessions());
    QCOMPARE(files.size(), 1);
    Table logged;
    QString why;
    QVERIFY2(liveFileRows(files.first(), &logged, &why), qPrintable(why));
    QVERIFY(logged.size() >= 3);
    QCOMPARE(logged, asLogged(mirror.shownTables().value(0)).mid(0, logged.size()));
    QVERIFY(mirror.shownTables().value(0).size() > logged.size());

    // Turned on again by hand, the log starts a new file and the message goes.
    logAction->setChecked(true);
    QVERIFY(!label->isVisible());
    start(*window);
    waitForRows(*window, 2);
    stopAndSettle(*window);
    QCOMPARE(liveFiles(sessions()).size(), 2);
}

// Tools → the session log folder: made when missing and handed to the desktop; when it
// cannot be made (a file stands in its place), a box says where the logs are instead of
// nothing happening.
void TestSessionLog::folderActionOpensTheFolder_data()
{
    QTest::addColumn<bool>("blocked"); // a file at the folder's name
    QTest::newRow("made and shown") << false;
    QTest::newRow("a file in its place") << true;
}

void TestSessionLog::folderActionOpensTheFolder()
{
    QFETCH(bool, blocked);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFileUrl");
    auto window = openWindow();
    QVERIFY(!QFileInfo::exists(sessions()));
    if (blocked) {
        QVERIFY(QDir().mkpath(QFileInfo(sessions()).absolutePath()));
        QFile file(sessions());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    testsupport::ModalAnswerer answerer;
    testsupport::widget<QAction>(*window, "logFolderAct")->trigger();
    if (!blocked) {
        QCOMPARE(openedUrls, QList<QUrl>{QUrl::fromLocalFile(sessions())});
        QVERIFY(QFileInfo(sessions()).isDir());
        QVERIFY(answerer.seen.isEmpty());
        return;
    }
    QVERIFY(openedUrls.isEmpty());
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().title, QStringLiteral("Session log folder"));
    QCOMPARE(answerer.seen.first().text,
             QStringLiteral("The folder cannot be opened. The session logs are in:\n") + QDir::toNativeSeparators(sessions()));
}

void TestSessionLog::killedProgramLeavesWholeRows_data()
{
    QTest::addColumn<int>("rowsBeforeKill");
    QTest::addColumn<int>("delayMs"); // after the count was seen: a moment between rows

    QTest::newRow("right after the first row") << 1 << 0;
    QTest::newRow("after 12 rows, between two") << 12 << 50;
    QTest::newRow("after 30 rows, just before the next") << 30 << 95;
}

void TestSessionLog::killedProgramLeavesWholeRows()
{
    QFETCH(int, rowsBeforeKill);
    QFETCH(int, delayMs);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sampling-child")});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));

    QByteArray output;
    auto reported = [&output] {
        const int at = output.lastIndexOf("shown ");
        return at < 0 ? 0 : output.mid(at + 6, output.indexOf('\n', at) - at - 6).toInt();
    };
    const bool reached = QTest::qWaitFor([&] {
        output += child.readAllStandardOutput();
        return reported() >= rowsBeforeKill;
    }, 30000);
    // The moment of the kill within the sampling interval is the case's point: the
    // delay is real time on purpose.
    if (reached && delayMs > 0)
        QTest::qWait(delayMs);
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(reached, child.readAllStandardError().constData());
    output += child.readAllStandardOutput();
    const int shown = reported();

    const QStringList files = liveFiles(sessions());
    QCOMPARE(files.size(), 1);
    Table logged;
    QString why;
    QVERIFY2(liveFileRows(files.first(), &logged, &why), qPrintable(why));
    for (int i = 0; i < logged.size(); ++i)
        QCOMPARE(logged.at(i).at(0), QString::number(i + 1));
    // Every shown row is on disk: it was written before the table showed it. The child
    // may have written one more row and shown one more than it reported before it died.
    qInfo("killed: %d rows reported shown, %d rows in %s", shown, int(logged.size()),
          qPrintable(QFileInfo(files.first()).fileName()));
    QVERIFY2(logged.size() >= shown && logged.size() <= shown + 2,
             qPrintable(QStringLiteral("%1 rows shown, %2 on disk").arg(shown).arg(logged.size())));
}

// The window under a file-size limit (ulimit -f) that this test does not soften: the
// program itself ignores SIGXFSZ, so the write past the limit fails, the log stops with
// its message and the table goes on; the file holds whole rows only.
void TestSessionLog::fileSizeLimitKeepsSampling()
{
    QVERIFY(std::signal(SIGXFSZ, SIG_DFL) == SIG_DFL); // the child starts with the default
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // 300 bytes: the header (36 bytes), row 1 (61: "1,<29-char time>,auto,10mΩ,12.000mΩ,0.012",
    // each Ω two bytes) and rows 2 to 4 (64 each, "0.012007" and so on) make 289; row 5
    // does not fit.
    child.start(QStringLiteral("prlimit"), {QStringLiteral("--fsize=300:300"), QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--sampling-child")});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray output;
    const bool reached = QTest::qWaitFor([&] {
        output += child.readAllStandardOutput();
        return output.contains("shown 8\n") || child.state() == QProcess::NotRunning;
    }, 30000);
    const bool wasRunning = child.state() == QProcess::Running;
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY2(reached && wasRunning, (output + child.readAllStandardError()).constData());

    const QStringList files = liveFiles(sessions());
    QCOMPARE(files.size(), 1);
    Table logged;
    QString why;
    QVERIFY2(liveFileRows(files.first(), &logged, &why), qPrintable(why));
    QCOMPARE(logged.size(), 4);
    for (int i = 0; i < logged.size(); ++i)
        QCOMPARE(logged.at(i).at(0), QString::number(i + 1));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--sampling-child") == 0)
        return samplingChild(argc, argv);
    QApplication app(argc, argv);
    TestSessionLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionlog.moc"
