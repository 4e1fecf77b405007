// The link to the instrument, driven through the real window against the simulated
// instrument: start, stop, disconnect, interval change, link loss, plug events, the
// stored-record upload and the live table, and how the window and the real-time worker
// share the one handle.
//
// The simulator runs at a fiftieth of real time (a read that gets nothing costs 20 ms
// instead of 1000 ms); the window's own pauses (800 ms before a restart, 600 ms on an
// interval change) are real.

#include "testsupport.h"

#include "device/hidrawnode.h"
#include "device/instrumentlink.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

using sim::Command;
using sim::Fault;
using sim::SimInstrument;

namespace {

using testsupport::StartActiveStyle;
using testsupport::StartIdleStyle;
using testsupport::StopActiveStyle;
using testsupport::StopIdleStyle;

const QString Red = QStringLiteral("color:red;");
const QString Green = QStringLiteral("color:green;");
const QString Black = QStringLiteral("color:black;");

// Generous: the window sleeps 800 ms before a restart, and sanitizer builds are slow.
constexpr int Patience = 15000;

SimInstrument &instrument()
{
    return SimInstrument::instance();
}

bool isFrame(const sim::WriteRecord &write, Command command)
{
    const auto frame = SimInstrument::requestFrame(command);
    return write.bytes == std::vector<unsigned char>(frame.begin(), frame.end());
}

// Frames of `command` among writes [from, to).
int countFrames(const std::vector<sim::WriteRecord> &log, Command command, std::size_t from = 0,
                std::size_t to = SIZE_MAX)
{
    int n = 0;
    for (std::size_t i = from; i < log.size() && i < to; ++i)
        n += isFrame(log[i], command) ? 1 : 0;
    return n;
}

// Index of the first frame of `command` at or after `from`; log.size() when none.
std::size_t findFrame(const std::vector<sim::WriteRecord> &log, Command command, std::size_t from = 0)
{
    for (std::size_t i = from; i < log.size(); ++i) {
        if (isFrame(log[i], command))
            return i;
    }
    return log.size();
}

// Reads that waited out their timeout and returned nothing.
int timedOutReads()
{
    const std::vector<sim::ReadRecord> reads = instrument().reads();
    return int(std::count_if(reads.begin(), reads.end(), [](const sim::ReadRecord &r) { return r.result == 0; }));
}

int measurementFrames()
{
    return countFrames(instrument().writes(), Command::ReadMeasurement);
}

// Makes the next request of `command` slow with `fault` and waits until that request
// has gone out and its read is waiting for the reply; the read then still has most of
// its (scaled) timeout or delay ahead. The requests are counted before the fault is
// queued, so the one that takes it is never among those counted; and the wait ends only
// while the newest request is one of `command` that no read has answered yet.
bool slowReadInFlight(Command command, const Fault &fault)
{
    const int before = countFrames(instrument().writes(), command);
    instrument().queueFault(command, fault);
    return QTest::qWaitFor([&] {
        const std::vector<sim::WriteRecord> writes = instrument().writes();
        if (countFrames(writes, command) <= before || !isFrame(writes.back(), command))
            return false;
        const std::vector<sim::ReadRecord> reads = instrument().reads();
        const bool answered = !reads.empty() && reads.back().time >= writes.back().time;
        return !answered && instrument().callsInProgress() > 0;
    }, Patience);
}

// Nodes of the simulated machine, for the discovery cases.
using Kind = sim::SimNode::Kind;
using Nodes = std::vector<sim::SimNode>;

// A node the system refuses us, as hidapi's backend for this system words it in the
// simulated machine (hidraw: EACCES, "Permission denied"; Windows: "(0x00000005) Access
// is denied."), and the other system's wording, which is no refusal here.
#ifdef Q_OS_WIN
const Kind Refusal = Kind::Denied;
const Kind OtherRefusal = Kind::Refuses;
const char *const RefusalText = "Access is denied";
#else
const Kind Refusal = Kind::Refuses;
const Kind OtherRefusal = Kind::Denied;
const char *const RefusalText = "Permission denied";
#endif

// Reads of whole 64-byte reports: only the stored-record upload asks for those (the
// single-report replies are read with 11 and 12 bytes).
std::vector<sim::ReadRecord> blockReads()
{
    std::vector<sim::ReadRecord> reads;
    for (const sim::ReadRecord &r : instrument().reads()) {
        if (r.requested == sim::ReportSize)
            reads.push_back(r);
    }
    return reads;
}

// Stored record k reads 1.000 + k/1000 in μΩ, mΩ or Ω by turns: raw 1000 + k divided
// by 1000 (divisor code 4), three decimals.
const char *const UnitTexts[] = {"\u03bc\u03a9", "m\u03a9", "\u03a9"};

std::vector<sim::ReadingCode> storedRecords(int n)
{
    std::vector<sim::ReadingCode> records;
    for (int k = 0; k < n; ++k)
        records.push_back(SimInstrument::encodeReading(1000 + k, 4, 3, k % 3));
    return records;
}

QString storedText(int k)
{
    return QStringLiteral("%1.%2").arg((1000 + k) / 1000).arg((1000 + k) % 1000, 3, 10, QLatin1Char('0'))
        + QString::fromUtf8(UnitTexts[k % 3]);
}

// Empty when every cell is centred and read-only, else the first offending cell.
QString badCell(QStandardItemModel *model)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            if (model->flags(index) & Qt::ItemIsEditable)
                return QStringLiteral("cell (%1, %2) is editable").arg(r).arg(c);
            if (index.data(Qt::TextAlignmentRole).toInt() != int(Qt::AlignCenter))
                return QStringLiteral("cell (%1, %2) is not centred").arg(r).arg(c);
        }
    }
    return QString();
}

// Empty when column 0 reads 1, 2, 3, ... down the table.
QString badNumbering(QStandardItemModel *model)
{
    const QStringList numbers = testsupport::columnTexts(model, 0);
    for (int r = 0; r < numbers.size(); ++r) {
        if (numbers.at(r) != QString::number(r + 1))
            return QStringLiteral("row %1 is numbered '%2'").arg(r).arg(numbers.at(r));
    }
    return QString();
}

// Why the start click gets no usable status reply.
enum class NoAnswer {
    OpenFails,    // hid_open returns null
    Unplugged,    // nothing to open
    StatusSilent, // the status read times out
    StatusError,  // the status read fails (-1)
};

// What the upload-failure rows do to the instrument.
enum class UploadFault {
    ErrorOnOnlyReport,   // one report, and its read fails
    UnplugDuringUpload,  // 34 reports; the instrument goes away after the request
    ErrorOnFirstOfTwo,   // two reports; the first read fails, the last times out
    BadLength,           // the block's length field is one too large
    BadUnitInRecord4,    // record 4 carries a unit code without unit text
};

} // namespace

Q_DECLARE_METATYPE(NoAnswer)
Q_DECLARE_METATYPE(UploadFault)
Q_DECLARE_METATYPE(sim::Command)
Q_DECLARE_METATYPE(sim::Fault)
Q_DECLARE_METATYPE(Nodes)

class TestLink : public QObject
{
    Q_OBJECT

private:
    MainWindow *window = nullptr;
    testsupport::ModalAnswerer *boxes = nullptr;
    std::thread::id windowThread;

    QLineEdit *edit(const char *name) { return testsupport::widget<QLineEdit>(*window, name); }
    QLineEdit *connectEdit() { return edit("connectEdit"); }
    QPushButton *startButton() { return testsupport::widget<QPushButton>(*window, "readbackBtn"); }
    QPushButton *stopButton() { return testsupport::widget<QPushButton>(*window, "pushButton"); }
    QSpinBox *spinBox() { return testsupport::widget<QSpinBox>(*window, "spinBox"); }
    QProgressBar *progressBar() { return testsupport::widget<QProgressBar>(*window, "progressBar"); }
    QTimer *sampleTimer() { return testsupport::widget<QTimer>(*window, "sampleTimer"); }
    QAction *action(const char *name) { return testsupport::widget<QAction>(*window, name); }
    QString statusMessage() { return testsupport::widget<QStatusBar>(*window, "statusbar")->currentMessage(); }
    // Fetched anew each time: the disconnect action installs fresh models.
    QStandardItemModel *realTable() { return testsupport::tableModel(*window, "tableView"); }
    QStandardItemModel *storedTable() { return testsupport::tableModel(*window, "backTableView"); }

    // Starts sampling at 100 ms with two records stored in the instrument and waits until
    // the upload has filled its table and `liveRows` live rows have come in.
    void startWithTwoStoredRecords(int liveRows)
    {
        instrument().setStoredRecords(storedRecords(2));
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 2, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= liveRows, Patience);
    }

    // The two ways a sample can still be waiting when the user acts: its read runs into
    // the time-out, or its reply is late but coming.
    static void slowReadRows()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<double>("timeScale");
        QTest::newRow("measurement read times out (500 ms)") << Fault::silent() << 0.5;
        QTest::newRow("measurement reply on its way (300 ms)") << Fault::delay(300) << 1.0;
    }

private slots:
    void initTestCase()
    {
        testsupport::configureOnce();
        windowThread = std::this_thread::get_id();
    }

    void init()
    {
        SimInstrument &sim = instrument();
        sim.reset();
        sim.setTimeScale(0.02);
        // The live reading: 1250 / 100 with two decimals in Ω, automatic ranging, 100Ω.
        sim.setReading(SimInstrument::encodeReading(1250, 2, 2, 2));
        sim.setModeFlag(1);
        sim.setRangeCode(4);

        boxes = new testsupport::ModalAnswerer;
        window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The language switch posted by the constructor is the first event handled.
        QTRY_COMPARE(connectEdit()->text(), QStringLiteral("Waiting to connect..."));
    }

    void cleanup()
    {
        // Every window has a link of its own: requests still queued go with it (the
        // window joins its worker threads before the link goes).
        delete window;
        window = nullptr;
        delete boxes;
        boxes = nullptr;

        // Whatever the scenario, the instrument saw one exchange at a time, never a
        // closed handle, and never two handles of ours at once.
        SimInstrument &sim = instrument();
        QString overlaps;
        for (const sim::OverlapRecord &o : sim.overlaps())
            overlaps += QStringLiteral("%1 during %2; ").arg(QString::fromStdString(o.function),
                                                             QString::fromStdString(o.otherFunction));
        QVERIFY2(sim.overlapCount() == 0, qPrintable(overlaps));
        QCOMPARE(sim.interleavingCount(), 0);
        QString closedUses;
        for (const sim::ClosedHandleUse &u : sim.closedHandleUses())
            closedUses += QString::fromStdString(u.function) + QStringLiteral("; ");
        QVERIFY2(sim.closedHandleUseCount() == 0, qPrintable(closedUses));
        QVERIFY(sim.openHandleCount() <= 1);
    }

    // --- Start without a usable instrument ----------------------------------------

    void startWithoutAnswer_data()
    {
        QTest::addColumn<NoAnswer>("condition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handleStaysOpen");

        QTest::newRow("open fails") << NoAnswer::OpenFails << "Not open" << false;
        QTest::newRow("instrument unplugged") << NoAnswer::Unplugged << "Not open" << false;
        QTest::newRow("status query unanswered") << NoAnswer::StatusSilent << "Disconnected" << true;
        QTest::newRow("status read error") << NoAnswer::StatusError << "Disconnected" << true;
    }

    // After a session with rows in both tables: the stored side is reset, the live
    // table stays, the status line turns red and both buttons go plain.
    void startWithoutAnswer()
    {
        QFETCH(NoAnswer, condition);
        QFETCH(QString, text);
        QFETCH(bool, handleStaysOpen);
        SimInstrument &sim = instrument();

        sim.setStoredRecords(storedRecords(3));
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 3, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 2, Patience);
        stopButton()->click();
        // A sample still in flight adds no row: its session is closed. Its read ends,
        // then the handle is closed.
        QTRY_COMPARE_WITH_TIMEOUT(sim.openHandleCount(), 0, Patience);
        const int liveRows = realTable()->rowCount();

        switch (condition) {
        case NoAnswer::OpenFails: sim.setOpenFails(true); break;
        case NoAnswer::Unplugged: sim.unplug(); break;
        case NoAnswer::StatusSilent: sim.setPersistentFault(Command::ReadStatus, Fault::silent()); break;
        case NoAnswer::StatusError: sim.queueFault(Command::ReadStatus, Fault::error()); break;
        }
        startButton()->click();

        QCOMPARE(connectEdit()->text(), text);
        QCOMPARE(connectEdit()->styleSheet(), Red);
        QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QCOMPARE(storedTable()->rowCount(), 0);
        QCOMPARE(edit("numSavedEdit")->text(), QStringLiteral("0"));
        QCOMPARE(progressBar()->value(), 0);
        QCOMPARE(realTable()->rowCount(), liveRows);
        QVERIFY(!window->isSampling());
        QVERIFY(window->isConnected()); // left as the earlier session set it
        QCOMPARE(window->instrumentHandle() != nullptr, handleStaysOpen);
        QCOMPARE(instrument().openHandleCount(), handleStaysOpen ? 1 : 0);
        QVERIFY(boxes->seen.isEmpty());
    }

    // A silent instrument never counts as connected, so a second click does not wait
    // the 800 ms restart pause, and the handle of the first try is closed before the
    // second one is opened.
    void silentInstrumentStaysDisconnected()
    {
        SimInstrument &sim = instrument();
        sim.setPersistentFault(Command::ReadStatus, Fault::silent());

        startButton()->click();
        QCOMPARE(connectEdit()->text(), QStringLiteral("Disconnected"));
        QCOMPARE(connectEdit()->styleSheet(), Red);
        QVERIFY(!window->isConnected());
        QVERIFY(!window->isSampling());
        QCOMPARE(sim.openHandleCount(), 1);

        QElapsedTimer clock;
        clock.start();
        startButton()->click();
        QVERIFY2(clock.elapsed() < 800, "the second click paused as if connected");
        QCOMPARE(connectEdit()->text(), QStringLiteral("Disconnected"));
        QVERIFY(!window->isConnected());
        QCOMPARE(sim.openCalls(), 2);
        QCOMPARE(sim.openHandleCount(), 1);
        QCOMPARE(countFrames(sim.writes(), Command::ReadStatus), 2);
        QCOMPARE(measurementFrames(), 0);
    }

    void wrongStatusReply_data()
    {
        QTest::addColumn<bool>("silentFirst");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("previousText");
        QTest::addColumn<QString>("previousStyle");

        QTest::newRow("tag 'R' instead of 'T' on a fresh window")
            << false << Fault::wrongTag() << "Waiting to connect..." << Black;
        QTest::newRow("sync 0xAA instead of 0xAB after a silent start")
            << true << Fault::wrongSync() << "Disconnected" << Red;
    }

    // A reply that fails its checks is ignored: the status line keeps whatever it
    // showed, the start button stays green, nothing is sampled or uploaded.
    void wrongStatusReply()
    {
        QFETCH(bool, silentFirst);
        QFETCH(Fault, fault);
        QFETCH(QString, previousText);
        QFETCH(QString, previousStyle);
        SimInstrument &sim = instrument();
        sim.setStoredRecords(storedRecords(5));

        if (silentFirst) {
            sim.queueFault(Command::ReadStatus, Fault::silent());
            startButton()->click();
        }
        sim.queueFault(Command::ReadStatus, fault);
        startButton()->click();

        QCOMPARE(connectEdit()->text(), previousText);
        QCOMPARE(connectEdit()->styleSheet(), previousStyle);
        QCOMPARE(startButton()->styleSheet(), StartActiveStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QVERIFY(!window->isConnected());
        QVERIFY(!window->isSampling());
        // Nothing is queued that could still ask: the worker is idle.
        QCoreApplication::processEvents();
        QCOMPARE(sim.callsInProgress(), 0);
        QCOMPARE(countFrames(sim.writes(), Command::ReadStoredRecords), 0);
        QCOMPARE(measurementFrames(), 0);
    }

    // --- A valid start -------------------------------------------------------------

    void validStart_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("reports");

        QTest::newRow("N=0 uploads nothing") << 0 << 0;
        QTest::newRow("N=1 needs one report") << 1 << 1;
        QTest::newRow("N=13 still fits one report") << 13 << 1;
        QTest::newRow("N=14 needs two reports") << 14 << 2;
        QTest::newRow("N=30 needs three reports") << 30 << 3;
        QTest::newRow("N=499 reads 34 reports") << 499 << 34;
        QTest::newRow("N=500 uploads nothing") << 500 << 0;
    }

    void validStart()
    {
        QFETCH(int, records);
        QFETCH(int, reports);
        SimInstrument &sim = instrument();
        if (records > 499)
            sim.setRecordCountOverride(records);
        else
            sim.setStoredRecords(storedRecords(records));

        startButton()->click();

        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QCOMPARE(connectEdit()->styleSheet(), Green);
        QCOMPARE(startButton()->styleSheet(), StartActiveStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QVERIFY(window->isConnected());
        QVERIFY(window->isSampling());
        QCOMPARE(sampleTimer()->interval(), 500);
        QCOMPARE(window->storedRecordCount(), records);

        // The status exchange and the whole upload ran on the window thread before the
        // click returned, before any live sample.
        const std::vector<sim::WriteRecord> writes = sim.writes();
        QCOMPARE(int(writes.size()), reports > 0 ? 2 : 1);
        QVERIFY(isFrame(writes[0], Command::ReadStatus));
        for (const sim::WriteRecord &w : writes)
            QVERIFY(w.thread == windowThread);
        const std::vector<sim::ReadRecord> reads = blockReads();
        QCOMPARE(int(reads.size()), reports);
        for (const sim::ReadRecord &r : reads)
            QVERIFY(r.thread == windowThread);

        if (reports > 0) {
            QVERIFY(isFrame(writes[1], Command::ReadStoredRecords));
            QCOMPARE(statusMessage(), QStringLiteral("Receive local data"));
            QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), records, Patience);
            QCOMPARE(edit("numSavedEdit")->text(), QString::number(records));
            QCOMPARE(progressBar()->value(), 100);
            QString texts;
            for (int k = 0; k < records && texts.isEmpty(); ++k) {
                const QString shown = storedTable()->index(k, 1).data().toString();
                if (shown != storedText(k))
                    texts = QStringLiteral("record %1 reads '%2', not '%3'").arg(k).arg(shown, storedText(k));
            }
            QVERIFY2(texts.isEmpty(), qPrintable(texts));
            QVERIFY2(badNumbering(storedTable()).isEmpty(), qPrintable(badNumbering(storedTable())));
            QVERIFY2(badCell(storedTable()).isEmpty(), qPrintable(badCell(storedTable())));
        } else {
            QCOMPARE(statusMessage(), QString());
            QCOMPARE(edit("numSavedEdit")->text(), QStringLiteral("0"));
            QCOMPARE(progressBar()->value(), 0);
        }

        // The first tick and the first live row.
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        QCOMPARE(statusMessage(), QStringLiteral("Receive real-time data"));
        QStandardItemModel *live = realTable();
        QCOMPARE(live->index(0, 0).data().toString(), QStringLiteral("1"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(live->index(0, 1).data().toString())
                    .hasMatch());
        QCOMPARE(live->index(0, 2).data().toString(), QStringLiteral("Auto"));
        QCOMPARE(live->index(0, 3).data().toString(), QStringLiteral("100\u03a9"));
        QCOMPARE(live->index(0, 4).data().toString(), QStringLiteral("12.50\u03a9"));
        QCOMPARE(edit("numEdit")->text(), QString::number(live->rowCount()));
        QCOMPARE(edit("modeEdit")->text(), QStringLiteral("Auto"));
        QVERIFY2(badCell(live).isEmpty(), qPrintable(badCell(live)));
        for (const sim::WriteRecord &w : sim.writes()) {
            if (isFrame(w, Command::ReadMeasurement) || isFrame(w, Command::ReadModeRange))
                QVERIFY(w.thread != windowThread);
        }
        QVERIFY(boxes->seen.isEmpty());
    }

    // A result that arrives after a newer status reply changed the record count: the
    // table shows the records the result holds, no empty rows and nothing read past
    // the end of the list.
    void uploadResultOlderThanStatus()
    {
        SimInstrument &sim = instrument();
        sim.setStoredRecords(storedRecords(3));
        startButton()->click();
        QCOMPARE(statusMessage(), QStringLiteral("Receive local data"));

        // No return to the event loop in between: the first result is still queued when
        // the restart's status reply reports 500 records (too many to upload).
        sim.setRecordCountOverride(500);
        startButton()->click();
        QCOMPARE(window->storedRecordCount(), 500);
        QCOMPARE(storedTable()->rowCount(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 3, Patience);
        QCoreApplication::processEvents(); // one upload result, once
        QCOMPARE(storedTable()->rowCount(), 3);
        QCOMPARE(testsupport::columnTexts(storedTable(), 1),
                 (QStringList{storedText(0), storedText(1), storedText(2)}));
        QVERIFY2(badNumbering(storedTable()).isEmpty(), qPrintable(badNumbering(storedTable())));
        QCOMPARE(edit("numSavedEdit")->text(), QStringLiteral("500"));
        QCOMPARE(progressBar()->value(), 100);
        QVERIFY(boxes->seen.isEmpty());
    }

    // --- The live table ------------------------------------------------------------

    // Stop and start keep the rows and go on counting; clear starts again at 1.
    void liveRowsAcrossStopStartAndClear()
    {
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 3, Patience);

        stopButton()->click();
        QCOMPARE(statusMessage(), QStringLiteral("stop"));
        QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
        QCOMPARE(stopButton()->styleSheet(), StopActiveStyle);
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QVERIFY(window->isConnected());
        QTRY_COMPARE(instrument().openHandleCount(), 0); // once a sample in flight has ended
        const int rowsAfterStop = realTable()->rowCount();

        startButton()->click();
        QVERIFY(window->isSampling());
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= rowsAfterStop + 2, Patience);
        QVERIFY2(badNumbering(realTable()).isEmpty(), qPrintable(badNumbering(realTable())));
        QCOMPARE(edit("numEdit")->text(), QString::number(realTable()->rowCount()));

        action("clearAct")->trigger();
        QCOMPARE(realTable()->rowCount(), 0);
        QCOMPARE(edit("numEdit")->text(), QStringLiteral("0"));
        QCOMPARE(edit("modeEdit")->text(), QStringLiteral("Measurement mode"));
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 2, Patience);
        QVERIFY2(badNumbering(realTable()).isEmpty(), qPrintable(badNumbering(realTable())));
        QCOMPARE(edit("numEdit")->text(), QString::number(realTable()->rowCount()));
    }

    void liveRowForTheAdditions_data()
    {
        QTest::addColumn<int>("modeFlag");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("automatic ranging, English") << 1 << false;
        QTest::newRow("manual ranging, Chinese") << 0 << true;
    }

    // What the window tells the additions about each live row comes from the decoded
    // reading, not from the shown (translated) texts.
    void liveRowForTheAdditions()
    {
        QFETCH(int, modeFlag);
        QFETCH(bool, chinese);
        instrument().setModeFlag(static_cast<unsigned char>(modeFlag));
        if (chinese) {
            action("ChineseAct")->trigger();
            // The switch itself is handled from the event loop.
            QTRY_COMPARE(connectEdit()->text(), QStringLiteral("\u7b49\u5f85\u8fde\u63a5\u00b7\u00b7\u00b7"));
        }
        QSignalSpy rows(window, &MainWindow::liveRowAppended);
        QVERIFY(rows.isValid());
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(rows.count() >= 1, Patience);

        const LiveRow row = rows.first().first().value<LiveRow>();
        QCOMPARE(row.number, 1);
        QCOMPARE(row.automatic, modeFlag != 0);
        QCOMPARE(row.rangeText, QStringLiteral("100\u03a9"));
        QCOMPARE(row.valueText, QStringLiteral("12.50\u03a9"));
        QVERIFY(row.value.valid);
        QCOMPARE(protocol::ohmsText(row.value), QStringLiteral("12.5"));
        QCOMPARE(realTable()->index(0, 2).data().toString(),
                 modeFlag ? (chinese ? QStringLiteral("\u81ea\u52a8") : QStringLiteral("Auto"))
                          : (chinese ? QStringLiteral("\u624b\u52a8") : QStringLiteral("Manual")));
    }

    // --- Interval change -----------------------------------------------------------

    void intervalChange_data()
    {
        QTest::addColumn<int>("situation");
        QTest::newRow("not connected: only the value changes") << 0;
        QTest::newRow("while sampling: restarts at the new interval") << 1;
        QTest::newRow("after the stop button: sampling resumes") << 2;
        QTest::newRow("after the stop button, reopen fails: stays stopped") << 3;
    }

    void intervalChange()
    {
        QFETCH(int, situation);
        SimInstrument &sim = instrument();

        if (situation == 0) {
            spinBox()->setValue(250);
            QCOMPARE(sim.openCalls(), 0);
            QVERIFY(!window->isSampling());
            QCOMPARE(connectEdit()->text(), QStringLiteral("Waiting to connect..."));
            QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
            QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
            // The value is simply used by the next start.
            startButton()->click();
            QVERIFY(window->isSampling());
            QCOMPARE(sampleTimer()->interval(), 250);
            return;
        }

        startButton()->click();
        QVERIFY(window->isSampling());
        if (situation >= 2) {
            stopButton()->click();
            QVERIFY(!window->isSampling());
        }
        if (situation == 3)
            sim.setOpenFails(true);
        const int opens = sim.openCalls();
        const int statusFrames = countFrames(sim.writes(), Command::ReadStatus);
        const int rows = realTable()->rowCount();

        spinBox()->setValue(300);

        QCOMPARE(sim.openCalls(), opens + 1);
        QCOMPARE(countFrames(sim.writes(), Command::ReadStatus), statusFrames); // no status query
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QCOMPARE(connectEdit()->styleSheet(), Green);
        if (situation == 3) {
            QVERIFY(!window->isSampling());
            QCOMPARE(window->instrumentHandle(), nullptr);
            QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
            QCOMPARE(stopButton()->styleSheet(), StopActiveStyle);
            QCOMPARE(statusMessage(), QStringLiteral("stop"));
            return;
        }
        QVERIFY(window->isSampling());
        QCOMPARE(sampleTimer()->interval(), 300);
        QCOMPARE(sim.openHandleCount(), 1);
        QCOMPARE(startButton()->styleSheet(), StartActiveStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        if (situation == 2)
            QCOMPARE(statusMessage(), QStringLiteral("stop")); // until the next tick
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() > rows, Patience);
        QCOMPARE(statusMessage(), QStringLiteral("Receive real-time data"));
    }

    // --- Link loss -----------------------------------------------------------------

    void linkLoss_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("modeRangeSilentToo"); // after the fault is in place
        QTest::addColumn<bool>("lost");

        QTest::newRow("measurement read gets nothing: link lost")
                << Command::ReadMeasurement << Fault::silent() << false << true;
        QTest::newRow("mode/range read gets nothing: link lost")
                << Command::ReadModeRange << Fault::silent() << false << true;
        QTest::newRow("measurement read error (-1): sampling goes on")
                << Command::ReadMeasurement << Fault::error() << false << false;
        QTest::newRow("mode/range read error (-1): sampling goes on")
                << Command::ReadModeRange << Fault::error() << false << false;
        // Every sample that gets nothing from the mode/range read has a failed
        // measurement read too.
        QTest::newRow("measurement read error, mode/range gets nothing: link lost")
                << Command::ReadMeasurement << Fault::error() << true << true;
    }

    void linkLoss()
    {
        QFETCH(Command, command);
        QFETCH(Fault, fault);
        QFETCH(bool, modeRangeSilentToo);
        QFETCH(bool, lost);
        SimInstrument &sim = instrument();

        spinBox()->setValue(100);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        hid_device *handle = window->instrumentHandle();
        sim.setPersistentFault(command, fault);
        if (modeRangeSilentToo)
            sim.setPersistentFault(Command::ReadModeRange, Fault::silent());

        if (lost) {
            QTRY_VERIFY_WITH_TIMEOUT(!window->isSampling(), Patience);
            QCOMPARE(connectEdit()->text(), QStringLiteral("Not open"));
            QCOMPARE(connectEdit()->styleSheet(), Red);
            QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
            QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
            QCOMPARE(statusMessage(), QString());
            QVERIFY(window->isConnected());
            QCOMPARE(window->instrumentHandle(), handle);
            QTRY_COMPARE(sim.openHandleCount(), 0); // closed, once a sample in flight has ended
            return;
        }

        const auto errorReads = [] {
            int n = 0;
            for (const sim::ReadRecord &r : instrument().reads())
                n += r.result < 0 ? 1 : 0;
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(errorReads() >= 1, Patience);
        // The samples before the first failed one have posted their results by now:
        // they reach the table here, and nothing after them may add a row.
        QCoreApplication::sendPostedEvents();
        QVERIFY(window->isSampling());
        const int rows = realTable()->rowCount();
        const int errorsSeen = errorReads();
        QTRY_VERIFY_WITH_TIMEOUT(errorReads() >= errorsSeen + 3, Patience);
        QVERIFY(window->isSampling());
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QCOMPARE(connectEdit()->styleSheet(), Green);
        QCOMPARE(startButton()->styleSheet(), StartActiveStyle);
        QCOMPARE(realTable()->rowCount(), rows); // failed samples add no row
        QCOMPARE(sim.openHandleCount(), 1);
    }

    // --- Plug events ---------------------------------------------------------------

    // Removal stops sampling but leaves the handle, the tables and `connected` alone.
    void deviceRemoval()
    {
        SimInstrument &sim = instrument();
        startWithTwoStoredRecords(1);
        if (QTest::currentTestFailed())
            return;
        hid_device *handle = window->instrumentHandle();
        const int closes = sim.closeCalls();

        window->handleDeviceRemoval();

        QVERIFY(!window->isSampling());
        QCOMPARE(sim.closeCalls(), closes);
        QCOMPARE(sim.openHandleCount(), 1);
        QCOMPARE(window->instrumentHandle(), handle);
        QVERIFY(window->isConnected());
        QCOMPARE(connectEdit()->text(), QStringLiteral("Not open"));
        QCOMPARE(connectEdit()->styleSheet(), Red);
        QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QCOMPARE(statusMessage(), QString());
        QCOMPARE(storedTable()->rowCount(), 2);
        QVERIFY(realTable()->rowCount() >= 1);
    }

    // Arrival clears both tables and runs the whole start sequence again, upload
    // included, on the window thread.
    void deviceArrival()
    {
        SimInstrument &sim = instrument();
        sim.setStoredRecords(storedRecords(3));
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 3, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 2, Patience);

        sim.setStoredRecords(storedRecords(5));
        const std::size_t mark = sim.writes().size();
        window->handleDeviceArrival();

        QVERIFY(window->isConnected());
        QVERIFY(window->isSampling());
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QCOMPARE(connectEdit()->styleSheet(), Green);
        QCOMPARE(statusMessage(), QStringLiteral("Receive local data"));
        QCOMPARE(realTable()->rowCount(), 0);
        QCOMPARE(sim.openHandleCount(), 1);

        // The arrival's own status query, then the start sequence's, then the upload.
        const std::vector<sim::WriteRecord> writes = sim.writes();
        std::vector<sim::WriteRecord> restart;
        for (std::size_t i = mark; i < writes.size(); ++i) {
            if (writes[i].thread == windowThread)
                restart.push_back(writes[i]);
        }
        QCOMPARE(int(restart.size()), 3);
        QVERIFY(isFrame(restart[0], Command::ReadStatus));
        QVERIFY(isFrame(restart[1], Command::ReadStatus));
        QVERIFY(isFrame(restart[2], Command::ReadStoredRecords));

        QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 5, Patience);
        QCOMPARE(edit("numSavedEdit")->text(), QStringLiteral("5"));
        QCOMPARE(testsupport::columnTexts(storedTable(), 1).last(), storedText(4));
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 2, Patience);
        QVERIFY2(badNumbering(realTable()).isEmpty(), qPrintable(badNumbering(realTable())));
    }

    // --- Disconnect ----------------------------------------------------------------

    void disconnectWhileSampling_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("extraOpens");

        QTest::newRow("at 500 ms: stops and closes") << 500 << 0;
        QTest::newRow("at 200 ms: restarts at 500 first, then closes") << 200 << 1;
    }

    void disconnectWhileSampling()
    {
        QFETCH(int, interval);
        QFETCH(int, extraOpens);
        SimInstrument &sim = instrument();
        sim.setStoredRecords(storedRecords(2));
        spinBox()->setValue(interval);
        startButton()->click();
        QCOMPARE(sampleTimer()->interval(), interval);
        QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 2, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        const int opens = sim.openCalls();
        const int closes = sim.closeCalls();

        action("closeAct")->trigger();

        QCOMPARE(sim.openCalls(), opens + extraOpens);
        QTRY_COMPARE(sim.closeCalls(), closes + 1 + extraOpens); // the last once a sample in flight has ended
        QCOMPARE(sampleTimer()->interval(), 500);
        QVERIFY(!window->isSampling());
        QVERIFY(!window->isConnected());
        QCOMPARE(window->instrumentHandle(), nullptr);
        QTRY_COMPARE(sim.openHandleCount(), 0);

        QCOMPARE(connectEdit()->text(), QStringLiteral("Waiting to connect..."));
        QCOMPARE(connectEdit()->styleSheet(), Black);
        QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QCOMPARE(spinBox()->value(), 500);
        QCOMPARE(statusMessage(), QString());
        QCOMPARE(realTable()->rowCount(), 0);
        QCOMPARE(realTable()->columnCount(), 5);
        QCOMPARE(storedTable()->rowCount(), 0);
        QCOMPARE(storedTable()->columnCount(), 2);
        QCOMPARE(progressBar()->value(), 0);
        QCOMPARE(edit("numEdit")->text(), QStringLiteral("Data total"));
        QCOMPARE(edit("numSavedEdit")->text(), QStringLiteral("Data total"));

        // Nothing samples afterwards: the timer is off, and a sample in flight ends with
        // its first exchange (requests still queued are dropped untouched).
        QVERIFY(!sampleTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(instrument().openHandleCount(), 0, Patience);
        const int frames = measurementFrames();
        QCoreApplication::processEvents();
        QCOMPARE(instrument().callsInProgress(), 0);
        QCOMPARE(measurementFrames(), frames);
    }

    // --- Upload failures -----------------------------------------------------------

    void uploadFailure_data()
    {
        QTest::addColumn<UploadFault>("fault");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("handedOver");

        const QString readFailed = QStringLiteral("Data transfer failure");
        const QString decodeFailed = QStringLiteral("Data transfer failed! Please click the Start button again.");
        QTest::newRow("N=5, its only report read fails") << UploadFault::ErrorOnOnlyReport << 5 << 1 << readFailed << false;
        QTest::newRow("N=499, unplugged after the request: last of 34 reads fails")
            << UploadFault::UnplugDuringUpload << 499 << 34 << readFailed << false;
        QTest::newRow("N=14, first of two reads fails: only the last counts")
            << UploadFault::ErrorOnFirstOfTwo << 14 << 2 << decodeFailed << true;
        QTest::newRow("N=5, wrong block length") << UploadFault::BadLength << 5 << 1 << decodeFailed << true;
        QTest::newRow("N=10, record 4 has no unit") << UploadFault::BadUnitInRecord4 << 10 << 1 << decodeFailed << true;
    }

    void uploadFailure()
    {
        QFETCH(UploadFault, fault);
        QFETCH(int, records);
        QFETCH(int, reports);
        QFETCH(QString, message);
        QFETCH(bool, handedOver);
        SimInstrument &sim = instrument();
        sim.setStoredRecords(storedRecords(records));
        spinBox()->setValue(100);

        switch (fault) {
        case UploadFault::ErrorOnOnlyReport:
        case UploadFault::ErrorOnFirstOfTwo:
            // The scripted error answers the read right after the request; later reads
            // of the same block find nothing and time out.
            sim.queueFault(Command::ReadStoredRecords, Fault::error());
            break;
        case UploadFault::UnplugDuringUpload:
            // The cable is pulled as soon as the request has gone out: every read after
            // it fails.
            sim.queueFault(Command::ReadStoredRecords, Fault::unplug());
            break;
        case UploadFault::BadLength:
            sim.queueFault(Command::ReadStoredRecords, Fault::badLength());
            break;
        case UploadFault::BadUnitInRecord4:
            sim.queueFault(Command::ReadStoredRecords, Fault::badRecordUnit(4));
            break;
        }

        QSignalSpy messages(testsupport::widget<QStatusBar>(*window, "statusbar"), &QStatusBar::messageChanged);
        startButton()->click();

        const std::vector<sim::ReadRecord> reads = blockReads();
        QCOMPARE(int(reads.size()), reports);
        if (handedOver)
            QVERIFY(reads.back().result >= 0);
        else
            QCOMPARE(reads.back().result, -1);
        if (fault == UploadFault::ErrorOnFirstOfTwo)
            QCOMPARE(reads.front().result, -1);

        QTRY_COMPARE_WITH_TIMEOUT(boxes->seen.size(), 1, Patience);
        bool localShown = false;
        for (const QList<QVariant> &m : messages)
            localShown = localShown || m.at(0).toString() == QStringLiteral("Receive local data");
        QCOMPARE(localShown, handedOver);
        QCOMPARE(boxes->seen.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes->seen.first().text, message);
        // The box is gone; the stored side shows nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), Patience);
        QCOMPARE(storedTable()->rowCount(), 0);
        QCOMPARE(edit("numSavedEdit")->text(), QStringLiteral("0"));
        QCOMPARE(progressBar()->value(), 0);
        if (handedOver) {
            QTRY_COMPARE_WITH_TIMEOUT(startButton()->styleSheet(), StartIdleStyle, Patience);
        } else {
            QCOMPARE(startButton()->styleSheet(), StartActiveStyle);
        }
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));

        // No second box follows (nothing else was handed over). Sampling goes on, unless
        // the cable was pulled: then the first sample's failed reads end it as a lost link.
        QCOMPARE(boxes->seen.size(), 1);
        if (fault == UploadFault::UnplugDuringUpload) {
            QTRY_VERIFY_WITH_TIMEOUT(!window->isSampling(), Patience);
            QCOMPARE(connectEdit()->text(), QStringLiteral("Not open"));
            QCOMPARE(realTable()->rowCount(), 0);
            return;
        }
        QVERIFY(window->isSampling());
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        const int rows = realTable()->rowCount();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= rows + 2, Patience);
        QVERIFY(window->isSampling());
        QCOMPARE(boxes->seen.size(), 1);
        QCOMPARE(storedTable()->rowCount(), 0);
    }

    // --- Results of a closed session -------------------------------------------------

    void restartDuringSlowRead_data() { slowReadRows(); }

    // A start click while a sample waits for its reply: the restart succeeds, and the
    // old run's result, whenever it comes, neither stops the new sampling nor closes
    // the new handle nor turns the status line red. The click does not wait for the
    // old run's read.
    void restartDuringSlowRead()
    {
        QFETCH(Fault, fault);
        QFETCH(double, timeScale);
        SimInstrument &sim = instrument();
        sim.setTimeScale(timeScale);
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);

        QVERIFY(slowReadInFlight(Command::ReadMeasurement, fault));
        startButton()->click();

        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QVERIFY(window->isSampling());
        hid_device *handle = window->instrumentHandle();
        const int rows = realTable()->rowCount();
        // A row of the new run: its sample ran on the worker after the slow one, whose
        // late result the window has therefore handled already.
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() > rows, Patience);
        QVERIFY(window->isSampling());
        QCOMPARE(window->instrumentHandle(), handle);
        QVERIFY(sim.isOpen(handle));
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QCOMPARE(connectEdit()->styleSheet(), Green);
        QCOMPARE(startButton()->styleSheet(), StartActiveStyle);
        QVERIFY2(badNumbering(realTable()).isEmpty(), qPrintable(badNumbering(realTable())));
    }

    void disconnectDuringSlowRead_data() { slowReadRows(); }

    // Disconnect while a sample waits for its reply: the window stays in its starting
    // state. The late result adds no row to the fresh table and does not turn
    // "Waiting to connect..." into a red "Not open".
    void disconnectDuringSlowRead()
    {
        QFETCH(Fault, fault);
        QFETCH(double, timeScale);
        SimInstrument &sim = instrument();
        sim.setTimeScale(timeScale);
        startButton()->click(); // at 500 ms, so the disconnect needs no nested restart
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);

        QVERIFY(slowReadInFlight(Command::ReadMeasurement, fault));
        action("closeAct")->trigger();
        QVERIFY2(sim.callsInProgress() > 0, "the disconnect waited for the sample's read");

        // The slow read ends and the worker hands the closed session's handle to
        // hid_close; its sample is over then.
        QTRY_VERIFY_WITH_TIMEOUT(sim.openHandleCount() == 0 && sim.callsInProgress() == 0, Patience);
        QCoreApplication::processEvents();
        QVERIFY(!window->isSampling());
        QVERIFY(!window->isConnected());
        QCOMPARE(realTable()->rowCount(), 0);
        QCOMPARE(edit("numEdit")->text(), QStringLiteral("Data total"));
        QCOMPARE(edit("modeEdit")->text(), QStringLiteral("Measurement mode"));
        QCOMPARE(connectEdit()->text(), QStringLiteral("Waiting to connect..."));
        QCOMPARE(connectEdit()->styleSheet(), Black);
        QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QCOMPARE(sim.openHandleCount(), 0);
    }

    // --- The window does not wait for the worker ---------------------------------------

    void closingDoesNotWaitForTheWorker_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop button") << "stop";
        QTest::newRow("interval change") << "interval";
    }

    // The stop button and an interval change while a measurement read waits out its
    // full 1000 ms: the click returns with the read still running (the interval
    // change after its own 600 ms pause), and the read is followed by no mode/range
    // request.
    void closingDoesNotWaitForTheWorker()
    {
        QFETCH(QString, how);
        SimInstrument &sim = instrument();
        sim.setTimeScale(1.0);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        const int timeoutsBefore = timedOutReads();
        QVERIFY(slowReadInFlight(Command::ReadMeasurement, Fault::silent()));
        const int modeRangeBefore = countFrames(sim.writes(), Command::ReadModeRange);

        if (how == QLatin1String("stop")) {
            stopButton()->click();
            QVERIFY2(sim.callsInProgress() > 0, "the stop button waited for the sample's read");
        } else {
            // 200 ms of the read pass first, so that with the change's own 600 ms pause
            // the read is still running when the link is reopened.
            QTest::qWait(200);
            spinBox()->setValue(5000); // the next tick comes long after this test
            // 200 + 600 ms of the 1000 ms read had passed: the reopen waited for the
            // rest of it, and no longer.
            QVERIFY(window->isSampling());
        }
        // The silent read waits out its timeout and returns nothing.
        QTRY_VERIFY_WITH_TIMEOUT(timedOutReads() > timeoutsBefore, Patience);
        // Then 200 ms pass on purpose: a worker that went on with the sample would have
        // sent its mode/range request in them.
        QTest::qWait(200);
        QCOMPARE(countFrames(sim.writes(), Command::ReadModeRange), modeRangeBefore);
    }

    // A silent instrument at 100 ms: the first timed-out sample ends the link. Samples
    // queued behind it are dropped, and the one in flight when the loss is handled
    // makes no second exchange: after the first timed-out read only that sample's own
    // mode/range request goes out.
    void linkLossEndsSamplingAtOnce()
    {
        SimInstrument &sim = instrument();
        sim.setTimeScale(0.2);
        spinBox()->setValue(100);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        sim.setPersistentFault(Command::ReadMeasurement, Fault::silent());
        sim.setPersistentFault(Command::ReadModeRange, Fault::silent());

        QTRY_VERIFY_WITH_TIMEOUT(!window->isSampling(), Patience);
        QCOMPARE(connectEdit()->text(), QStringLiteral("Not open"));
        // The sample in flight ends (its silent mode/range read times out) and the
        // handle is closed; then ten sampling intervals pass on purpose, in which a
        // sample left in the queue would have made its exchange.
        QTRY_VERIFY_WITH_TIMEOUT(sim.openHandleCount() == 0 && sim.callsInProgress() == 0, Patience);
        QTest::qWait(1000);

        const std::vector<sim::ReadRecord> reads = sim.reads();
        const auto firstTimeout = std::find_if(reads.begin(), reads.end(),
                                               [](const sim::ReadRecord &r) { return r.result == 0; });
        QVERIFY(firstTimeout != reads.end());
        int modeRangeAfter = 0;
        int measurementAfter = 0;
        for (const sim::WriteRecord &w : sim.writes()) {
            if (w.time < firstTimeout->time)
                continue;
            modeRangeAfter += isFrame(w, Command::ReadModeRange) ? 1 : 0;
            measurementAfter += isFrame(w, Command::ReadMeasurement) ? 1 : 0;
        }
        QCOMPARE(modeRangeAfter, 1);
        QVERIFY2(measurementAfter <= 1, qPrintable(QString::number(measurementAfter)));
        QCOMPARE(sim.openHandleCount(), 0);
    }

    // --- Pulled cable, diagnostics -----------------------------------------------------

    // Without any hot-plug event (no udev here) a pulled cable is noticed by the next
    // sample: its reads fail on a node that has gone, which ends the link exactly as a
    // timed-out read does. The failed write and read are logged with hidapi's text.
    void pulledCableIsLinkLoss()
    {
        SimInstrument &sim = instrument();
        startWithTwoStoredRecords(1);
        if (QTest::currentTestFailed())
            return;
        hid_device *handle = window->instrumentHandle();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^instrument: write of command 0x05 failed: .*device disconnected")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^instrument: read after command 0x05 failed: .*device disconnected")));
        sim.unplug();

        QTRY_VERIFY_WITH_TIMEOUT(!window->isSampling(), Patience);
        QCOMPARE(connectEdit()->text(), QStringLiteral("Not open"));
        QCOMPARE(connectEdit()->styleSheet(), Red);
        QCOMPARE(startButton()->styleSheet(), StartIdleStyle);
        QCOMPARE(stopButton()->styleSheet(), StopIdleStyle);
        QCOMPARE(statusMessage(), QString());
        QVERIFY(window->isConnected());
        QCOMPARE(window->instrumentHandle(), handle);
        QTRY_COMPARE(sim.openHandleCount(), 0);
        QCOMPARE(storedTable()->rowCount(), 2);
        QVERIFY(realTable()->rowCount() >= 1);
    }

    void failuresAreLogged_data()
    {
        QTest::addColumn<NoAnswer>("condition");
        QTest::addColumn<QString>("warning");
        QTest::newRow("open fails") << NoAnswer::OpenFails
                                    << "^instrument: cannot open /dev/hidraw60: .*scripted failure";
        QTest::newRow("nothing plugged in") << NoAnswer::Unplugged
                                            << "^instrument: no USB HID device 1a86:e429 is plugged in";
        QTest::newRow("status read fails") << NoAnswer::StatusError
                                           << "^instrument: read after command 0x08 failed: read error";
    }

    // A start that fails leaves a trace for whoever debugs it, with hidapi's error text.
    void failuresAreLogged()
    {
        QFETCH(NoAnswer, condition);
        QFETCH(QString, warning);
        SimInstrument &sim = instrument();
        switch (condition) {
        case NoAnswer::OpenFails: sim.setOpenFails(true); break;
        case NoAnswer::Unplugged: sim.unplug(); break;
        case NoAnswer::StatusError: sim.queueFault(Command::ReadStatus, Fault::error()); break;
        case NoAnswer::StatusSilent: break;
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        startButton()->click();
        QCOMPARE(connectEdit()->styleSheet(), Red);
    }

    // --- Only the instrument's hot-plug events count -----------------------------------

    void hotplugOfOtherDevices_data()
    {
        QTest::addColumn<bool>("arrival");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<int>("productId");
        QTest::addColumn<bool>("acted");

        QTest::newRow("a keyboard plugged in: ignored") << true << "/dev/hidraw5" << 0x046d << 0xc52b << false;
        QTest::newRow("a Bluetooth headset reconnects (no USB parent): ignored")
            << true << "/dev/hidraw6" << 0 << 0 << false;
        QTest::newRow("a keyboard removed: ignored") << false << "/dev/hidraw5" << 0x046d << 0xc52b << false;
        QTest::newRow("another 1a86:e429 node removed: ignored")
            << false << "/dev/hidraw61" << 0x1a86 << 0xe429 << false;
        QTest::newRow("a 1a86:e429 node plugged in: arrival") << true << "/dev/hidraw61" << 0x1a86 << 0xe429 << true;
        QTest::newRow("the open node removed, ids unknown: removal")
            << false << QString::fromLatin1(sim::DefaultInstrumentPath) << 0 << 0 << true;
    }

    // Plugging in or removing some other HID device while sampling changes nothing;
    // only an arrival with the instrument's ids and the removal of the open node act.
    void hotplugOfOtherDevices()
    {
        QFETCH(bool, arrival);
        QFETCH(QString, path);
        QFETCH(int, vendorId);
        QFETCH(int, productId);
        QFETCH(bool, acted);
        SimInstrument &sim = instrument();
        startWithTwoStoredRecords(2);
        if (QTest::currentTestFailed())
            return;
        const int statusFrames = countFrames(sim.writes(), Command::ReadStatus);
        const int rows = realTable()->rowCount();

        HidNode node;
        node.path = path;
        node.vendorId = static_cast<unsigned short>(vendorId);
        node.productId = static_cast<unsigned short>(productId);
        if (arrival)
            window->hidNodeAdded(node);
        else
            window->hidNodeRemoved(node);

        if (!acted) {
            QVERIFY(window->isSampling());
            QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
            QCOMPARE(countFrames(sim.writes(), Command::ReadStatus), statusFrames);
            QCOMPARE(storedTable()->rowCount(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() > rows, Patience);
            return;
        }
        if (arrival) { // cleared, and the whole start sequence ran again
            QVERIFY(window->isSampling());
            QCOMPARE(countFrames(sim.writes(), Command::ReadStatus), statusFrames + 2);
            QTRY_COMPARE_WITH_TIMEOUT(storedTable()->rowCount(), 2, Patience);
            QVERIFY(realTable()->rowCount() < rows);
        } else {
            QVERIFY(!window->isSampling());
            QCOMPARE(connectEdit()->text(), QStringLiteral("Not open"));
            QCOMPARE(connectEdit()->styleSheet(), Red);
        }
    }

    // --- Several nodes with the instrument's ids ---------------------------------------

    void discovery_data()
    {
        QTest::addColumn<Nodes>("nodes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");         // node the samples go to ("" none)
        QTest::addColumn<QStringList>("probed");   // nodes sent a status request, in order
        QTest::addColumn<QString>("message");      // status bar after the click

#ifdef Q_OS_WIN
        // No udev there: Windows itself refused, and the README named is the one of the
        // installation the program runs from, share\doc\ beside its bin\ (here the build
        // tree's tests\ folder). A refusal is told by hidapi's Windows backend.
        const QString refused =
                QStringLiteral("Permission denied on %1: Windows refused access, see the “Windows” section of ")
                + QDir::toNativeSeparators(QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                           + QStringLiteral("/../share/doc/micro-ohm-meter/README.md")));
        const QString otherRefused = QStringLiteral(
            "Cannot open /dev/hidraw63: Failed to open a device with path '/dev/hidraw63': Permission denied");
#else
        const QString refused = QStringLiteral(
            "Permission denied on %1: install the udev rule as /usr/share/doc/micro-ohm-meter/README.md explains");
        const QString otherRefused =
            QStringLiteral("Cannot open /dev/hidraw63: open_device: (0x00000005) Access is denied.");
#endif
        QTest::newRow("a silent bridge first, then the instrument")
            << Nodes{{"/dev/hidraw61", Kind::Silent}, {"/dev/hidraw62", Kind::Instrument}} << "Connected"
            << "/dev/hidraw62" << QStringList{"/dev/hidraw61", "/dev/hidraw62"} << "";
        QTest::newRow("the instrument first: the silent one is not asked")
            << Nodes{{"/dev/hidraw61", Kind::Instrument}, {"/dev/hidraw62", Kind::Silent}} << "Connected"
            << "/dev/hidraw61" << QStringList{"/dev/hidraw61"} << "";
        QTest::newRow("a node that refuses us, then the instrument")
            << Nodes{{"/dev/hidraw61", Refusal}, {"/dev/hidraw62", Kind::Instrument}} << "Connected"
            << "/dev/hidraw62" << QStringList{"/dev/hidraw62"} << "";
        QTest::newRow("two silent nodes: the first stays open, as with one")
            << Nodes{{"/dev/hidraw61", Kind::Silent}, {"/dev/hidraw62", Kind::Silent}} << "Disconnected" << ""
            << QStringList{"/dev/hidraw61", "/dev/hidraw62"} << "";
        QTest::newRow("a silent node, and one that refuses us: why, beside Disconnected")
            << Nodes{{"/dev/hidraw61", Kind::Silent}, {"/dev/hidraw62", Refusal}} << "Disconnected" << ""
            << QStringList{"/dev/hidraw61"} << refused.arg("/dev/hidraw62");
        QTest::newRow("only a node that refuses us: why, beside Not open")
            << Nodes{{"/dev/hidraw63", Refusal}} << "Not open" << "" << QStringList{}
            << refused.arg("/dev/hidraw63");
        // The other system's refusal is not this one's: hidapi here never words it so,
        // and the node is only one that cannot be opened.
        QTest::newRow("only a node refusing us as the other system would: cannot open")
            << Nodes{{"/dev/hidraw63", OtherRefusal}} << "Not open" << "" << QStringList{} << otherRefused;
        QTest::newRow("nothing plugged in: why, beside Not open")
            << Nodes{} << "Not open" << "" << QStringList{}
            << "No instrument found: no USB device 1a86:e429 is plugged in";
    }

    // The start button opens the first 1a86:e429 node that answers the status request
    // and closes the others; when none can be opened the status bar says why.
    void discovery()
    {
        QFETCH(Nodes, nodes);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QStringList, probed);
        QFETCH(QString, message);
        SimInstrument &sim = instrument();
        sim.setNodes(nodes);
        if (message.contains(QLatin1String("Permission")) || message.startsWith(QLatin1String("Cannot open")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open /dev/hidraw6\\d: ")));
        if (message.startsWith(QLatin1String("No instrument")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is plugged in")));

        startButton()->click();

        QCOMPARE(connectEdit()->text(), text);
        QStringList asked;
        for (const sim::WriteRecord &w : sim.writes()) {
            if (isFrame(w, Command::ReadStatus))
                asked << QString::fromStdString(w.path);
        }
        QCOMPARE(asked, probed);
        QCOMPARE(sim.openHandleCount(), text == QLatin1String("Not open") ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(statusMessage(), message);
        if (kept.isEmpty())
            return;
        QVERIFY(window->isSampling());
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        for (const sim::WriteRecord &w : sim.writes()) {
            if (isFrame(w, Command::ReadMeasurement))
                QCOMPARE(QString::fromStdString(w.path), kept);
        }
        QCOMPARE(sim.openHandleCount(), 1);
    }

    // The discovery API as the command-line logger uses it: every node, what it is,
    // nothing left open, the window's own session untouched.
    void probingTheNodes()
    {
        SimInstrument &sim = instrument();
        sim.setStoredRecords(storedRecords(7));
        sim.setNodes({{"/dev/hidraw61", Kind::Silent}, {"/dev/hidraw62", Refusal},
                      {"/dev/hidraw63", Kind::Instrument}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hidraw62: .*") + RefusalText));
        InstrumentLink link;
        const std::vector<InstrumentLink::NodeProbe> probes = link.probeNodes();
        QCOMPARE(int(probes.size()), 3);
        QCOMPARE(probes[0].path, std::string("/dev/hidraw61"));
        QVERIFY(probes[0].state == InstrumentLink::NodeState::NoAnswer);
        QVERIFY(probes[1].state == InstrumentLink::NodeState::CannotOpen);
        QVERIFY(probes[1].permissionDenied);
        QVERIFY(QString::fromStdString(probes[1].error).contains(QLatin1String(RefusalText)));
        QVERIFY(probes[2].state == InstrumentLink::NodeState::Answers);
        QCOMPARE(probes[2].storedCount, 7);
        QCOMPARE(sim.openHandleCount(), 0);
        QCOMPARE(link.currentSession(), InstrumentLink::Session(0));
        QCOMPARE(link.instrumentNodes(),
                 (std::vector<std::string>{"/dev/hidraw61", "/dev/hidraw62", "/dev/hidraw63"}));

        // With a session open its node is reported in use and not touched.
        const InstrumentLink::Connection connection = link.connect();
        QVERIFY(connection.answered);
        QCOMPARE(connection.path, std::string("/dev/hidraw63"));
        const std::size_t writes = sim.writes().size();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hidraw62: .*") + RefusalText));
        const std::vector<InstrumentLink::NodeProbe> again = link.probeNodes();
        QVERIFY(again[2].state == InstrumentLink::NodeState::InUse);
        for (std::size_t i = writes; i < sim.writes().size(); ++i)
            QVERIFY(sim.writes()[i].path != "/dev/hidraw63");
        QVERIFY(link.isOpen(connection.handle));
        link.close(connection.handle);
        QCOMPARE(sim.openHandleCount(), 0);
    }

    // --- Requests left over from a closed session ------------------------------------

    // Which failed opens are the system refusing us (the window and the logger then say
    // what to do about it) rather than a node that cannot be opened: errno after
    // hid_open_path and hid_error's text, as each system's hidapi gives them.
    void refusalRule_data()
    {
        QTest::addColumn<int>("openErrno");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("refusedOnLinux");
        QTest::addColumn<bool>("refusedOnWindows");
        QTest::newRow("hidraw: EACCES") << int(EACCES)
            << "Failed to open a device with path '/dev/hidraw3': Permission denied" << true << false;
        QTest::newRow("hidraw: EPERM, no text") << int(EPERM) << "" << true << false;
        QTest::newRow("hidraw: the text, errno lost") << 0 << "Failed to open ...: permission denied" << true << false;
        QTest::newRow("hidraw: node gone") << int(ENOENT)
            << "Failed to open a device with path '/dev/hidraw3': No such file or directory" << false << false;
        QTest::newRow("Windows: access denied") << 0 << "open_device: (0x00000005) Access is denied." << false
                                                << true;
        QTest::newRow("Windows: access denied, a Chinese system") << 0
            << QString::fromUtf8("open_device: (0x00000005) 拒绝访问。") << false << true;
        QTest::newRow("Windows: held by a program that does not share it") << 0
            << "open_device: (0x00000020) The process cannot access the file because it is being used by another "
               "process." << false << true;
        QTest::newRow("Windows: node gone") << 0 << "open_device: (0x00000002) The system cannot find the file "
                                                    "specified." << false << false;
        QTest::newRow("Windows: code 0x50 is not 0x5") << 0 << "open_device: (0x00000050) The file exists."
                                                       << false << false;
        QTest::newRow("nothing said") << 0 << "" << false << false;
    }

    void refusalRule()
    {
        QFETCH(int, openErrno);
        QFETCH(QString, error);
        QFETCH(bool, refusedOnLinux);
        QFETCH(bool, refusedOnWindows);
#ifdef Q_OS_WIN
        const bool refused = refusedOnWindows;
        Q_UNUSED(refusedOnLinux);
#else
        const bool refused = refusedOnLinux;
        Q_UNUSED(refusedOnWindows);
#endif
        QCOMPARE(hidraw::openRefused(openErrno, error.toStdString()), refused);
    }

    void staleRequestsAfterRestart_data()
    {
        QTest::addColumn<bool>("byArrival");
        QTest::newRow("restart by the start button") << false;
        QTest::newRow("restart by a device arrival") << true;
    }

    // Live requests pile up behind a slow measurement reply; then the window restarts
    // the link. The requests issued for the old handle must not reach the instrument,
    // also when the new handle has the old one's address, and the window's status and
    // upload exchanges must not mix with the worker's.
    void staleRequestsAfterRestart()
    {
        QFETCH(bool, byArrival);
        SimInstrument &sim = instrument();
        // Real time here: the slow reply must hold the worker for several ticks, and it
        // has to come within the 1000 ms read timeout.
        sim.setTimeScale(1.0);
        sim.setStoredRecords(storedRecords(3));
        spinBox()->setValue(100);
        QSignalSpy ticks(sampleTimer(), &QTimer::timeout);

        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(realTable()->rowCount() >= 1, Patience);
        sim.setPersistentFault(Command::ReadMeasurement, Fault::delay(600));
        // Requests issued but not yet begun by the worker.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() - measurementFrames() >= 8, Patience);

        hid_device *oldHandle = window->instrumentHandle();
        const std::size_t mark = sim.writes().size();
        const int ticksBefore = ticks.count();
        if (byArrival)
            window->handleDeviceArrival();
        else
            startButton()->click();
        sim.clearPersistentFault(Command::ReadMeasurement);
        QVERIFY(window->isSampling());
        QCOMPARE(connectEdit()->text(), QStringLiteral("Connected"));
        QVERIFY2(window->instrumentHandle() == oldHandle,
                 "the simulator hands the freed slot out again, so the new handle should "
                 "have the old address; without that this case does not test address reuse");

        const std::vector<sim::WriteRecord> writes = sim.writes();
        const std::size_t firstStatus = findFrame(writes, Command::ReadStatus, mark);
        QVERIFY(firstStatus < writes.size());
        std::size_t lastStatus = firstStatus;
        if (byArrival) {
            lastStatus = findFrame(writes, Command::ReadStatus, firstStatus + 1);
            QVERIFY(lastStatus < writes.size());
            // Between the arrival's reopen and the start sequence's own reopen only old
            // requests were waiting, and the reopened handle has the old address: none of
            // them may run on it.
            QCOMPARE(countFrames(writes, Command::ReadMeasurement, firstStatus, lastStatus), 0);
        }
        QCOMPARE(countFrames(writes, Command::ReadStoredRecords, mark), 1);
        QVERIFY(findFrame(writes, Command::ReadStoredRecords, mark) > lastStatus);
        const int oldSessionSamples = countFrames(writes, Command::ReadMeasurement, 0, firstStatus);
        // Several requests of the old session were dropped.
        QVERIFY2(ticksBefore - oldSessionSamples >= 3,
                 qPrintable(QStringLiteral("%1 ticks, %2 samples").arg(ticksBefore).arg(oldSessionSamples)));
        qInfo("old session: %d ticks, %d samples, %d of them after the restart began",
              ticksBefore, oldSessionSamples, countFrames(writes, Command::ReadMeasurement, mark, firstStatus));

        // The new session samples, and only for its own ticks (the window thread was busy
        // throughout the restart, so every tick after it belongs to the new session).
        QTRY_VERIFY_WITH_TIMEOUT(countFrames(sim.writes(), Command::ReadMeasurement, lastStatus) >= 3, Patience);
        stopButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(instrument().openHandleCount(), 0, Patience); // the last sample has ended
        const int newTicks = ticks.count() - ticksBefore;
        const int newSamples = countFrames(sim.writes(), Command::ReadMeasurement, lastStatus);
        QVERIFY2(newSamples >= 3 && newSamples <= newTicks,
                 qPrintable(QStringLiteral("%1 ticks, %2 samples").arg(newTicks).arg(newSamples)));

        for (const sim::WriteRecord &w : sim.writes()) {
            QVERIFY(w.handleOpen);
            if (isFrame(w, Command::ReadStatus) || isFrame(w, Command::ReadStoredRecords))
                QVERIFY(w.thread == windowThread);
            else
                QVERIFY(w.thread != windowThread);
        }
        QCOMPARE(sim.overlapCount(), 0);
        QCOMPARE(sim.interleavingCount(), 0);
        QCOMPARE(sim.closedHandleUseCount(), 0);
    }
};

QTEST_MAIN(TestLink)
#include "tst_link.moc"
