// The two workers against the simulated instrument: the live sample (two exchanges,
// decoding, signalUsb before finish), the dropping of requests whose instrument
// session has been closed, the serialisation of the worker's exchanges with the
// window thread's, and the validation and decoding of an uploaded stored-record block.

#include "device/hidmetatype.h"
#include "device/instrumentlink.h"
#include "device/protocol.h"
#include "realtime/parserealtimedata.h"
#include "sim/siminstrument.h"
#include "storedrecords/parsereadbackdata.h"

#include <QByteArray>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QHash>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using sim::Command;
using sim::Fault;

Q_DECLARE_METATYPE(sim::Fault)

namespace {

sim::SimInstrument &instrument()
{
    return sim::SimInstrument::instance();
}

// The two requests of one live sample, report ID first.
const QByteArray MeasurementFrame = QByteArray::fromHex("0005ABCD050005");
const QByteArray ModeRangeFrame = QByteArray::fromHex("0005ABCD05000A");
const QByteArray StatusFrame = QByteArray::fromHex("0005ABCD050008");
const QByteArray StoredBlockFrame = QByteArray::fromHex("0005ABCD050007");

QByteArray bytesOf(const std::vector<unsigned char> &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size()));
}

sim::ReadingCode readingCode(const QByteArray &bytes)
{
    sim::ReadingCode code{};
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        code[std::size_t(i)] = static_cast<unsigned char>(bytes[i]);
    return code;
}

QByteArray codeBytes(const sim::ReadingCode &code)
{
    return QByteArray(reinterpret_cast<const char *>(code.data()), int(code.size()));
}

// Mode and range texts as the worker gives them with no catalogue installed.
const QString Auto = QStringLiteral("自动");
const QString Manual = QStringLiteral("手动");

// The live fixture 39 30 21 04: valueWord 12345, divided by 1000 (divisor code 4),
// two decimals, unit mΩ. 12.345 rounds up to 12.35mΩ in the live table.
const QByteArray LiveFixture = QByteArray::fromHex("39302104");
const QString LiveValue = QStringLiteral("12.35m\u03A9");
const QString LiveRange = QStringLiteral("10m\u03A9"); // RangeCode 8

void scriptValidLiveReplies()
{
    instrument().setReading(readingCode(LiveFixture));
    instrument().setModeFlag(1);
    instrument().setRangeCode(8);
}

// Stored record k of the pattern blocks: ((k + 1) * 100 + k) / 100 with two decimals,
// so record k reads "<k+1>.<kk>" and no two records read alike; the unit cycles
// through mΩ, Ω, μΩ, kΩ.
const int PatternUnits[] = {1, 2, 0, 4};
const char16_t *const PatternUnitTexts[] = {u"m\u03A9", u"\u03A9", u"\u03BC\u03A9", u"k\u03A9"};

QByteArray patternRecords(int n)
{
    QByteArray records;
    for (int k = 0; k < n; ++k)
        records += codeBytes(sim::SimInstrument::encodeReading(
                std::uint32_t((k + 1) * 100 + k), 2, 2, PatternUnits[k % 4]));
    return records;
}

QString patternText(int k)
{
    return QStringLiteral("%1.%2").arg(k + 1).arg(k, 2, 10, QLatin1Char('0'))
            + QString::fromUtf16(PatternUnitTexts[k % 4]);
}

QStringList patternTexts(int first, int count)
{
    QStringList texts;
    for (int k = first; k < first + count; ++k)
        texts << patternText(k);
    return texts;
}

std::vector<sim::ReadingCode> toRecords(const QByteArray &bytes)
{
    std::vector<sim::ReadingCode> records;
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        records.push_back(readingCode(bytes.mid(i, 4)));
    return records;
}

QString usbEvent(int measurementResult, int modeRangeResult, bool nodeGone = false)
{
    return QStringLiteral("signalUsb(%1, %2%3)")
            .arg(measurementResult)
            .arg(modeRangeResult)
            .arg(nodeGone ? QStringLiteral(", gone") : QString());
}

QString finishEvent(const QStringList &modes, const QStringList &ranges, const QStringList &values)
{
    return QStringLiteral("finish([%1], [%2], [%3])")
            .arg(modes.join(QLatin1Char('|')), ranges.join(QLatin1Char('|')),
                 values.join(QLatin1Char('|')));
}

// Signals of a worker running on another thread, recorded in the worker's thread
// (direct connections) in the order they were emitted.
class EventLog
{
public:
    void add(const QString &event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events << event;
    }
    QStringList snapshot() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    int size() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }

private:
    mutable std::mutex mutex;
    QStringList events;
};

void logLiveSignals(ParseRealTimeData *worker, EventLog &log)
{
    QObject::connect(worker, &ParseRealTimeData::signalUsb,
                     [&log](quint64, int r1, int r2, bool gone) { log.add(usbEvent(r1, r2, gone)); });
    QObject::connect(worker, &ParseRealTimeData::finish,
                     [&log](quint64, const QStringList &m, const QStringList &r, const QStringList &v,
                            const LiveReading &) { log.add(finishEvent(m, r, v)); });
}

// Handed back by the worker thread under a std::mutex: Qt's blocking queued calls
// would synchronise through Qt's own (uninstrumented) semaphore, which ThreadSanitizer
// cannot see.
struct Handback {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id threadId;
    int drainedRounds = 0;

    // Waits (at most 30 s, then fails the caller's check) until `done` holds.
    template <typename Predicate>
    bool waitFor(Predicate done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), done);
    }
};
Handback handback;

// A worker object living on its own thread, as the window sets them up. start() runs
// the thread once the test's connections are made (made before the thread runs, they
// need no synchronisation ThreadSanitizer cannot see). Joins the thread and deletes the
// worker when it goes out of scope.
template <typename Worker>
struct WorkerOnThread {
    QThread thread;
    Worker *worker;
    std::thread::id threadId;

    explicit WorkerOnThread(Worker *made)
        : worker(made)
    {
        worker->moveToThread(&thread);
    }
    void start()
    {
        {
            std::lock_guard<std::mutex> lock(handback.mutex);
            handback.threadId = std::thread::id();
        }
        thread.start();
        QMetaObject::invokeMethod(worker, [] {
            std::lock_guard<std::mutex> lock(handback.mutex);
            handback.threadId = std::this_thread::get_id();
            handback.changed.notify_all();
        });
        QVERIFY(handback.waitFor([] { return handback.threadId != std::thread::id(); }));
        std::lock_guard<std::mutex> lock(handback.mutex);
        threadId = handback.threadId;
    }
    ~WorkerOnThread()
    {
        thread.quit();
        thread.wait();
        delete worker;
    }
    // Returns once the worker has handled everything queued to it before this call.
    void drain()
    {
        int round = 0;
        {
            std::lock_guard<std::mutex> lock(handback.mutex);
            round = handback.drainedRounds + 1;
        }
        QMetaObject::invokeMethod(worker, [] {
            std::lock_guard<std::mutex> lock(handback.mutex);
            ++handback.drainedRounds;
            handback.changed.notify_all();
        });
        QVERIFY(handback.waitFor([round] { return handback.drainedRounds >= round; }));
    }
};

} // namespace

// Stands in for the window's two request signals.
class RequestEmitter : public QObject
{
    Q_OBJECT
signals:
    void startRealTimeWork(hid_device *device);
    void startReadBackWork(std::vector<unsigned char> read_buf, int total_num);
};

class TestWorkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void liveSample_data();
    void liveSample();
    void shortReplies_data();
    void shortReplies();
    void liveRangeTexts();
    void staleRequestIsDropped_data();
    void staleRequestIsDropped();
    void queuedRequestsForAClosedSessionAreDropped();
    void readErrorOnAGoneNode_data();
    void readErrorOnAGoneNode();
    void liveSamplingIsSerializedWithWindowExchanges();

    void storedBlock_data();
    void storedBlock();
    void storedBlockThroughQueuedConnection();
    void storedBlockCutShort_data();
    void storedBlockCutShort();

private:
    void verifyLiveFrames(std::thread::id thread);

    // A fresh link per test, as each window has its own.
    std::unique_ptr<InstrumentLink> link;
    hid_device *handle = nullptr;
};

void TestWorkers::initTestCase()
{
    // The window registers the byte vector under this name for its queued upload.
    qRegisterMetaType<std::vector<unsigned char>>("std::vector<unsigned char>");
}

void TestWorkers::init()
{
    sim::SimInstrument &sim = instrument();
    sim.reset();
    sim.setTimeScale(0.02); // a 1000 ms read timeout waits 20 ms
    link = std::make_unique<InstrumentLink>();
    const InstrumentLink::Connection connection = link->connect();
    handle = connection.handle;
    QVERIFY(handle);
    QVERIFY(connection.answered);
    sim.clearLog(); // the status exchange of the open
}

void TestWorkers::cleanup()
{
    link.reset(); // closes the handle
    handle = nullptr;
    const sim::SimInstrument &sim = instrument();
    QCOMPARE(sim.closedHandleUseCount(), 0);
    QCOMPARE(sim.overlapCount(), 0);
}

// One live sample: measurement frame then mode/range frame on `thread`, each
// followed by its own read of 12 or 11 bytes with a 1000 ms timeout.
void TestWorkers::verifyLiveFrames(std::thread::id thread)
{
    const std::vector<sim::WriteRecord> writes = instrument().writes();
    const std::vector<sim::ReadRecord> reads = instrument().reads();
    QCOMPARE(int(writes.size()), 2);
    QCOMPARE(bytesOf(writes[0].bytes), MeasurementFrame);
    QCOMPARE(bytesOf(writes[1].bytes), ModeRangeFrame);
    for (const sim::WriteRecord &w : writes) {
        QVERIFY(w.thread == thread);
        QVERIFY(w.handle == handle);
        QVERIFY(w.handleOpen);
    }
    QCOMPARE(int(reads.size()), 2);
    QCOMPARE(int(reads[0].requested), 12);
    QCOMPARE(int(reads[1].requested), 11);
    for (const sim::ReadRecord &r : reads) {
        QCOMPARE(r.timeoutMs, 1000);
        QVERIFY(r.thread == thread);
        QVERIFY(r.handle == handle);
    }
    // The measurement reply is read before the mode/range request goes out.
    QVERIFY(reads[0].time <= writes[1].time);
}

void TestWorkers::liveSample_data()
{
    QTest::addColumn<QByteArray>("reading");
    QTest::addColumn<int>("modeFlag");
    QTest::addColumn<int>("rangeCode");
    QTest::addColumn<QList<Fault>>("measurementFaults");
    QTest::addColumn<QList<Fault>>("modeRangeFaults");
    QTest::addColumn<int>("measurementResult");
    QTest::addColumn<int>("modeRangeResult");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<QStringList>("values");

    const QList<Fault> none;
    const QStringList empty;

    QTest::newRow("valid: auto, 10mΩ, 39 30 21 04 reads 12.35mΩ")
            << LiveFixture << 1 << 8 << none << none << 12 << 11 << true
            << QStringList{Auto} << QStringList{LiveRange} << QStringList{LiveValue};
    QTest::newRow("manual ranging, kΩ reading with three decimals")
            << codeBytes(sim::SimInstrument::encodeReading(1500, 4, 3, 4)) << 0 << 3 << none << none
            << 12 << 11 << true << QStringList{Manual} << QStringList{QStringLiteral("1k\u03A9")}
            << QStringList{QStringLiteral("1.500k\u03A9")};
    QTest::newRow("mode flag 2 is automatic, μΩ reading with one decimal")
            << codeBytes(sim::SimInstrument::encodeReading(57, 1, 1, 0)) << 2 << 10 << none << none
            << 12 << 11 << true << QStringList{Auto} << QStringList{QStringLiteral("100\u03BC\u03A9")}
            << QStringList{QStringLiteral("5.7\u03BC\u03A9")};
    // 12345 / 100 in single precision is 123.44999..., but times 10 it is exactly 1234.5,
    // which the live rounding takes up (the stored table shows 123.4Ω).
    QTest::newRow("39 30 12 02 rounds up to 123.5Ω")
            << QByteArray::fromHex("39301202") << 1 << 8 << none << none << 12 << 11 << true
            << QStringList{Auto} << QStringList{LiveRange} << QStringList{QStringLiteral("123.5\u03A9")};
    QTest::newRow("range code 0 gives one empty range text")
            << LiveFixture << 1 << 0 << none << none << 12 << 11 << true << QStringList{Auto}
            << QStringList{QString()} << QStringList{LiveValue};

    QTest::newRow("silent device: two timeouts, three empty lists")
            << LiveFixture << 1 << 8 << QList<Fault>{Fault::silent()} << QList<Fault>{Fault::silent()}
            << 0 << 0 << true << empty << empty << empty;
    QTest::newRow("measurement times out, mode/range answered")
            << LiveFixture << 1 << 8 << QList<Fault>{Fault::silent()} << none << 0 << 11 << true
            << QStringList{Auto} << QStringList{LiveRange} << empty;
    QTest::newRow("read error on the measurement: no finish")
            << LiveFixture << 1 << 8 << QList<Fault>{Fault::error()} << none << -1 << 11 << false
            << empty << empty << empty;
    QTest::newRow("read error on mode/range: no finish")
            << LiveFixture << 1 << 8 << none << QList<Fault>{Fault::error()} << 12 << -1 << false
            << empty << empty << empty;

    QTest::newRow("measurement with wrong sync byte: no value")
            << LiveFixture << 1 << 8 << QList<Fault>{Fault::wrongSync()} << none << 12 << 11 << true
            << QStringList{Auto} << QStringList{LiveRange} << empty;
    QTest::newRow("measurement tagged T: no value")
            << LiveFixture << 1 << 8 << QList<Fault>{Fault::wrongTag()} << none << 12 << 11 << true
            << QStringList{Auto} << QStringList{LiveRange} << empty;
    QTest::newRow("measurement byte 2 not CD is still accepted")
            << LiveFixture << 1 << 8 << QList<Fault>{Fault::wrongCd()} << none << 12 << 11 << true
            << QStringList{Auto} << QStringList{LiveRange} << QStringList{LiveValue};
    QTest::newRow("mode/range tagged R: no mode, no range")
            << LiveFixture << 1 << 8 << none << QList<Fault>{Fault::wrongTag()} << 12 << 11 << true
            << empty << empty << QStringList{LiveValue};
    QTest::newRow("mode/range with sub-code 08: no mode, no range")
            << LiveFixture << 1 << 8 << none << QList<Fault>{Fault::wrongSubCode()} << 12 << 11 << true
            << empty << empty << QStringList{LiveValue};
    QTest::newRow("mode/range with wrong sync byte: no mode, no range")
            << LiveFixture << 1 << 8 << none << QList<Fault>{Fault::wrongSync()} << 12 << 11 << true
            << empty << empty << QStringList{LiveValue};

    QTest::newRow("unit code 3 drops the sample: signalUsb only")
            << codeBytes(sim::SimInstrument::encodeReading(12345, 2, 1, 3)) << 1 << 8 << none << none
            << 12 << 11 << false << empty << empty << empty;
    QTest::newRow("overload 11000 / 10 with unit code 3 reads OL")
            << codeBytes(sim::SimInstrument::encodeReading(11000, 1, 0, 3)) << 1 << 8 << none << none
            << 12 << 11 << true << QStringList{Auto} << QStringList{LiveRange}
            << QStringList{QStringLiteral("OL")};
}

void TestWorkers::liveSample()
{
    QFETCH(QByteArray, reading);
    QFETCH(int, modeFlag);
    QFETCH(int, rangeCode);
    QFETCH(QList<Fault>, measurementFaults);
    QFETCH(QList<Fault>, modeRangeFaults);
    QFETCH(int, measurementResult);
    QFETCH(int, modeRangeResult);
    QFETCH(bool, finished);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, ranges);
    QFETCH(QStringList, values);

    sim::SimInstrument &sim = instrument();
    sim.setReading(readingCode(reading));
    sim.setModeFlag(static_cast<unsigned char>(modeFlag));
    sim.setRangeCode(static_cast<unsigned char>(rangeCode));
    for (const Fault &f : measurementFaults)
        sim.queueFault(Command::ReadMeasurement, f);
    for (const Fault &f : modeRangeFaults)
        sim.queueFault(Command::ReadModeRange, f);

    ParseRealTimeData worker(*link);
    QSignalSpy usbSpy(&worker, &ParseRealTimeData::signalUsb);
    QSignalSpy finishSpy(&worker, &ParseRealTimeData::finish);
    QStringList order;
    connect(&worker, &ParseRealTimeData::signalUsb, [&order] { order << QStringLiteral("signalUsb"); });
    connect(&worker, &ParseRealTimeData::finish, [&order] { order << QStringLiteral("finish"); });

    link->issueLiveRequest(handle);
    worker.doRealTimeWork(handle);

    const QStringList expectedOrder = finished
            ? QStringList{QStringLiteral("signalUsb"), QStringLiteral("finish")}
            : QStringList{QStringLiteral("signalUsb")};
    QCOMPARE(order, expectedOrder);
    QCOMPARE(usbSpy.count(), 1);
    const quint64 session = link->currentSession();
    QCOMPARE(usbSpy.at(0).at(0).value<quint64>(), session);
    QCOMPARE(usbSpy.at(0).at(1).toInt(), measurementResult);
    QCOMPARE(usbSpy.at(0).at(2).toInt(), modeRangeResult);
    QCOMPARE(usbSpy.at(0).at(3).toBool(), false); // the node is still there
    QCOMPARE(finishSpy.count(), finished ? 1 : 0);
    if (finished) {
        QCOMPARE(finishSpy.at(0).at(0).value<quint64>(), session);
        QCOMPARE(finishSpy.at(0).at(1).toStringList(), modes);
        QCOMPARE(finishSpy.at(0).at(2).toStringList(), ranges);
        QCOMPARE(finishSpy.at(0).at(3).toStringList(), values);
        // The structured reading says what the texts say, in no language.
        const LiveReading reading = finishSpy.at(0).at(4).value<LiveReading>();
        if (!modes.isEmpty()) {
            QCOMPARE(reading.automatic, modeFlag != 0);
            QCOMPARE(reading.rangeCode, rangeCode);
        }
        if (!values.isEmpty()) {
            // The ohms of each reading text of the table above, written out.
            const QHash<QString, QString> ohms{{LiveValue, QStringLiteral("0.01235")},
                                               {QStringLiteral("1.500k\u03A9"), QStringLiteral("1500")},
                                               {QStringLiteral("5.7\u03BC\u03A9"), QStringLiteral("0.0000057")},
                                               {QStringLiteral("123.5\u03A9"), QStringLiteral("123.5")},
                                               {QStringLiteral("OL"), QString()}};
            QVERIFY2(ohms.contains(values.first()), qPrintable(values.first()));
            QVERIFY(reading.value.valid);
            QCOMPARE(reading.value.overload, values.first() == QLatin1String("OL"));
            QCOMPARE(protocol::ohmsText(reading.value), ohms.value(values.first()));
        }
    }
    // Both exchanges are made whatever the first reply was, after a hid_init of its own.
    verifyLiveFrames(std::this_thread::get_id());
    QCOMPARE(sim.initCalls(), 1);
}

// A reply cut short on the way is never decoded: every reply kind, every length from
// one byte to one short of what its decoding looks at, through the link and the worker
// as the window takes a sample. The zeros behind the last delivered byte would read as
// a reading (39 30 12 02, 123.5Ω, cut after byte 7 gives 1234.500μΩ).
void TestWorkers::shortReplies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("delivered");

    // Measurement: sync 1, tag 5, reading 6-9, so 10 bytes; mode/range: 1, 5-8, so 9.
    for (int n = 1; n <= 9; ++n)
        QTest::addRow("measurement, %d bytes", n) << int(Command::ReadMeasurement) << n;
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("mode/range, %d bytes", n) << int(Command::ReadModeRange) << n;
}

void TestWorkers::shortReplies()
{
    QFETCH(int, command);
    QFETCH(int, delivered);

    sim::SimInstrument &sim = instrument();
    sim.setReading(readingCode(QByteArray::fromHex("39301202")));
    sim.setModeFlag(1);
    sim.setRangeCode(8);
    sim.queueFault(Command(command), Fault::cutShort(std::size_t(delivered)));

    ParseRealTimeData worker(*link);
    QSignalSpy usbSpy(&worker, &ParseRealTimeData::signalUsb);
    QSignalSpy finishSpy(&worker, &ParseRealTimeData::finish);
    link->issueLiveRequest(handle);
    worker.doRealTimeWork(handle);

    const bool measurementCut = command == int(Command::ReadMeasurement);
    QCOMPARE(usbSpy.count(), 1);
    QCOMPARE(usbSpy.at(0).at(1).toInt(), measurementCut ? delivered : 12);
    QCOMPARE(usbSpy.at(0).at(2).toInt(), measurementCut ? 11 : delivered);
    // The other reply still shows; the cut one leaves its lists empty, so the window
    // drops the sample.
    QCOMPARE(finishSpy.count(), 1);
    QCOMPARE(finishSpy.at(0).at(1).toStringList(), measurementCut ? QStringList{Auto} : QStringList());
    QCOMPARE(finishSpy.at(0).at(2).toStringList(), measurementCut ? QStringList{LiveRange} : QStringList());
    QCOMPARE(finishSpy.at(0).at(3).toStringList(),
             measurementCut ? QStringList() : QStringList{QStringLiteral("123.5\u03A9")});
    verifyLiveFrames(std::this_thread::get_id());
}

// The worker's own range table, code by code: 1 is the highest range, the texts run
// down in decades to 10; 0 and 11 have no text.
void TestWorkers::liveRangeTexts()
{
    const QStringList expected = {
        QString(),
        QStringLiteral("100k\u03A9"), QStringLiteral("10k\u03A9"), QStringLiteral("1k\u03A9"),
        QStringLiteral("100\u03A9"), QStringLiteral("10\u03A9"), QStringLiteral("1\u03A9"),
        QStringLiteral("100m\u03A9"), QStringLiteral("10m\u03A9"), QStringLiteral("1m\u03A9"),
        QStringLiteral("100\u03BC\u03A9"),
        QString(),
    };
    scriptValidLiveReplies();
    ParseRealTimeData worker(*link);
    QSignalSpy finishSpy(&worker, &ParseRealTimeData::finish);
    for (int code = 0; code < expected.size(); ++code) {
        instrument().setRangeCode(static_cast<unsigned char>(code));
        link->issueLiveRequest(handle);
        worker.doRealTimeWork(handle);
        QCOMPARE(finishSpy.count(), code + 1);
        QCOMPARE(finishSpy.at(code).at(2).toStringList(), QStringList{expected.at(code)});
    }
}

void TestWorkers::staleRequestIsDropped_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("handle closed, reopened after the stale run") << false;
    QTest::newRow("handle closed, new session at the same address") << true;
}

void TestWorkers::staleRequestIsDropped()
{
    QFETCH(bool, reopen);
    sim::SimInstrument &sim = instrument();
    scriptValidLiveReplies();

    hid_device *const old = handle;
    link->issueLiveRequest(old);
    link->close(old);
    handle = nullptr;
    if (reopen) {
        handle = link->reopen();
        QVERIFY(handle);
        // The simulated instrument hands back the slot freed last, so the new session
        // has the old handle's address: only the session number tells them apart.
        QVERIFY(handle == old);
    }

    ParseRealTimeData worker(*link);
    QStringList events;
    connect(&worker, &ParseRealTimeData::signalUsb,
            [&events](quint64, int r1, int r2, bool gone) { events << usbEvent(r1, r2, gone); });
    connect(&worker, &ParseRealTimeData::finish,
            [&events](quint64, const QStringList &m, const QStringList &r, const QStringList &v,
                      const LiveReading &) { events << finishEvent(m, r, v); });

    worker.doRealTimeWork(old);
    QCOMPARE(events, QStringList());
    QCOMPARE(int(sim.writes().size()), 0);
    QCOMPARE(int(sim.reads().size()), 0);
    QCOMPARE(sim.closedHandleUseCount(), 0);

    // The dropped request used up its own ticket: the next one, issued for a new
    // session, is carried out.
    if (!reopen) {
        handle = link->reopen();
        QVERIFY(handle);
    }
    link->issueLiveRequest(handle);
    worker.doRealTimeWork(handle);
    QCOMPARE(events, (QStringList{usbEvent(12, 11), finishEvent({Auto}, {LiveRange}, {LiveValue})}));
    verifyLiveFrames(std::this_thread::get_id());
}

// Requests queue up behind a slow sample while the window closes and reopens the
// instrument. The close does not wait for the slow reply; the slow sample then sees its
// session closed and makes no second exchange and reports nothing; those issued for
// the closed session are dropped without touching the device; the one issued for the
// new session runs.
void TestWorkers::queuedRequestsForAClosedSessionAreDropped()
{
    sim::SimInstrument &sim = instrument();
    sim.setTimeScale(0.25); // the slow reply comes after 200 ms of a 250 ms timeout
    scriptValidLiveReplies();
    sim.queueFault(Command::ReadMeasurement, Fault::delay(800));

    EventLog log;
    RequestEmitter window;
    WorkerOnThread<ParseRealTimeData> live(new ParseRealTimeData(*link));
    logLiveSignals(live.worker, log);
    connect(&window, &RequestEmitter::startRealTimeWork, live.worker,
            &ParseRealTimeData::doRealTimeWork);
    live.start();
    // Holds the worker between the slow sample and the requests queued behind it until
    // the window has reopened, so that the order of events does not depend on timing.
    QSemaphore gate;
    auto openGate = qScopeGuard([&gate] { gate.release(); });

    hid_device *const first = handle;
    link->issueLiveRequest(first);
    emit window.startRealTimeWork(first);
    QTRY_VERIFY(sim.writes().size() == 1 && sim.callsInProgress() > 0); // waiting for its reply

    QMetaObject::invokeMethod(live.worker, [&gate] { gate.acquire(); }, Qt::QueuedConnection);
    link->issueLiveRequest(first);
    emit window.startRealTimeWork(first);
    link->issueLiveRequest(first);
    emit window.startRealTimeWork(first);

    // Closing does not wait for the exchange in flight: the slow reply is still awaited
    // when it returns, and the handle is left for the worker to close.
    link->close(first);
    QVERIFY2(sim.callsInProgress() > 0, "the close waited for the slow sample's reply");
    QVERIFY(!link->isOpen(first));
    QCOMPARE(link->currentSession(), InstrumentLink::Session(0));
    QVERIFY(sim.isOpen(first));

    handle = link->reopen(); // this one waits for the device: the first read ends first
    QVERIFY(handle == first);
    link->issueLiveRequest(handle);
    emit window.startRealTimeWork(handle);
    gate.release();
    live.drain();

    QCOMPARE(log.snapshot(), (QStringList{usbEvent(12, 11), finishEvent({Auto}, {LiveRange}, {LiveValue})}));

    // The slow sample's measurement, then the new session's two requests; no mode/range
    // request after the slow reply.
    const std::vector<sim::WriteRecord> writes = sim.writes();
    QCOMPARE(int(writes.size()), 3);
    QCOMPARE(bytesOf(writes[0].bytes), MeasurementFrame);
    QCOMPARE(bytesOf(writes[1].bytes), MeasurementFrame);
    QCOMPARE(bytesOf(writes[2].bytes), ModeRangeFrame);
    for (const sim::WriteRecord &w : writes) {
        QVERIFY(w.thread == live.threadId);
        QVERIFY(w.handleOpen);
    }
    QCOMPARE(sim.closeCalls(), 1);
    QCOMPARE(sim.closedHandleUseCount(), 0);
}

void TestWorkers::readErrorOnAGoneNode_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::addColumn<bool>("gone");
    QTest::newRow("cable pulled: the node is gone") << true << true;
    QTest::newRow("read error, node still there") << false << false;
}

// A read error is reported with whether the instrument's node has gone: only then is
// it a lost link for the window.
void TestWorkers::readErrorOnAGoneNode()
{
    QFETCH(bool, unplug);
    QFETCH(bool, gone);
    sim::SimInstrument &sim = instrument();
    scriptValidLiveReplies();
    if (unplug)
        sim.unplug();
    else
        sim.queueFault(Command::ReadMeasurement, Fault::error());

    ParseRealTimeData worker(*link);
    QSignalSpy usbSpy(&worker, &ParseRealTimeData::signalUsb);
    QSignalSpy finishSpy(&worker, &ParseRealTimeData::finish);
    link->issueLiveRequest(handle);
    worker.doRealTimeWork(handle);

    QCOMPARE(usbSpy.count(), 1);
    QCOMPARE(usbSpy.at(0).at(1).toInt(), -1);
    QCOMPARE(usbSpy.at(0).at(3).toBool(), gone);
    QCOMPARE(finishSpy.count(), 0);
}

// The worker samples on its own thread while the test thread, in the window's place,
// makes status exchanges and stored-block uploads on the same handle. Every reply is
// slow, so unserialised exchanges would meet on the device.
void TestWorkers::liveSamplingIsSerializedWithWindowExchanges()
{
    const int samples = 30;
    const int records = 14;
    sim::SimInstrument &sim = instrument();
    scriptValidLiveReplies();
    sim.setStoredRecords(toRecords(patternRecords(records)));
    for (Command c : {Command::ReadMeasurement, Command::ReadModeRange, Command::ReadStatus,
                      Command::ReadStoredRecords})
        sim.setPersistentFault(c, Fault::delay(300)); // 6 ms of each 20 ms timeout

    // The interleaving is forced, not hoped for: the instrument makes its live reading
    // while the worker's measurement request is written, inside the sample's hold of
    // the device lock. Only then does the window thread start its exchanges, and the
    // next sample is asked for only once they are done. So every window exchange is
    // asked for while a sample still has both replies ahead of it, and must wait for it.
    std::mutex startedMutex;
    std::condition_variable startedChanged;
    int samplesStarted = 0;
    sim.setReadingGenerator([&] {
        std::lock_guard<std::mutex> lock(startedMutex);
        ++samplesStarted;
        startedChanged.notify_all();
        return readingCode(LiveFixture);
    });
    const auto noGenerator = qScopeGuard([&sim] { sim.setReadingGenerator(nullptr); });

    EventLog log;
    std::atomic<int> samplesDone{0};
    RequestEmitter window;
    WorkerOnThread<ParseRealTimeData> live(new ParseRealTimeData(*link));
    logLiveSignals(live.worker, log);
    connect(live.worker, &ParseRealTimeData::signalUsb, [&samplesDone] { ++samplesDone; });
    connect(&window, &RequestEmitter::startRealTimeWork, live.worker,
            &ParseRealTimeData::doRealTimeWork);
    live.start();

    ParseReadBackData readBack;
    QSignalSpy readBackSpy(&readBack, &ParseReadBackData::finish);
    int uploads = 0;
    for (int i = 0; i < samples; ++i) {
        link->issueLiveRequest(handle);
        emit window.startRealTimeWork(handle);
        {
            std::unique_lock<std::mutex> lock(startedMutex);
            QVERIFY2(startedChanged.wait_for(lock, std::chrono::seconds(30),
                                             [&] { return samplesStarted > i; }),
                     "the worker did not start its sample");
        }

        unsigned char reply[protocol::StatusReplyLength];
        const InstrumentLink::ExchangeResult status = link->exchange(
                handle, protocol::CommandCode::CmdReadStatus, reply, sizeof reply);
        QCOMPARE(status.readResult, 11);
        // A mode/range reply here would carry 0x0A at byte 6 and its mode and range
        // in place of the record count.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(reply) + 1, 8),
                 QByteArray::fromHex("ABCD000054080E00"));

        if (i % 3 == 0) {
            std::vector<unsigned char> block;
            const InstrumentLink::StoredUpload upload = link->readStoredBlock(
                    handle, protocol::storedReportCount(records), block);
            ++uploads;
            QCOMPARE(upload.readResult, 64);
            readBack.doReadBackWork(block, records);
            QCOMPARE(readBackSpy.count(), uploads);
            QCOMPARE(readBackSpy.last().at(0).toStringList(), patternTexts(0, records));
            QCOMPARE(readBackSpy.last().at(1).toBool(), true);
        }
    }
    live.drain();

    QCOMPARE(samplesDone.load(), samples);
    const QString sample = finishEvent({Auto}, {LiveRange}, {LiveValue});
    const QStringList events = log.snapshot();
    QCOMPARE(events.size(), 2 * samples);
    for (int i = 0; i < samples; ++i) {
        QCOMPARE(events.at(2 * i), usbEvent(12, 11));
        QCOMPARE(events.at(2 * i + 1), sample);
    }
    QCOMPARE(sim.overlapCount(), 0);
    QCOMPARE(sim.interleavingCount(), 0);

    // Each window exchange waited for the whole sample it was asked for during: the
    // requests went out as measurement, mode/range (worker), status (window), and a
    // stored-block request (window) every third round. Nothing of the window's came
    // between a sample's two requests.
    const std::vector<sim::WriteRecord> writes = sim.writes();
    QStringList expected;
    QStringList written;
    for (int i = 0; i < samples; ++i) {
        expected << "M worker" << "MR worker" << "S window";
        if (i % 3 == 0)
            expected << "B window";
    }
    for (const sim::WriteRecord &w : writes) {
        const QByteArray frame = bytesOf(w.bytes);
        const QString who = w.thread == live.threadId ? "worker" : "window";
        const QString what = frame == MeasurementFrame ? "M"
                : frame == ModeRangeFrame              ? "MR"
                : frame == StatusFrame                 ? "S"
                : frame == StoredBlockFrame            ? "B"
                                                       : QString::fromLatin1(frame.toHex());
        written << what + ' ' + who;
    }
    QCOMPARE(written, expected);
}

void TestWorkers::storedBlock_data()
{
    QTest::addColumn<QByteArray>("records");  // four bytes per record, as the sim stores them
    QTest::addColumn<QList<Fault>>("faults"); // on the stored-block request
    QTest::addColumn<int>("reports");         // reports uploaded; 0: as many as N needs
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("success");

    const QList<Fault> none;
    const QStringList empty;

    QTest::newRow("N=1 in one report") << patternRecords(1) << none << 0 << 1 << patternTexts(0, 1) << true;
    QTest::newRow("N=14 needs two reports")
            << patternRecords(14) << none << 0 << 14 << patternTexts(0, 14) << true;
    QTest::newRow("N=30: record 29 straddles offset 128")
            << patternRecords(30) << none << 0 << 30 << patternTexts(0, 30) << true;
    // Byte 0 of the report and the unexamined stream bytes carry junk; the record is the
    // live fixture 39 30 12 02, which this table shows unrounded.
    QTest::newRow("N=1 hand-built, junk in unexamined bytes, 123.4Ω")
            << QByteArray() << QList<Fault>{Fault::rawReply({0xFF, 0xAB, 0xCD, 0x11, 0x22, 0x53, 0x33,
                                                             0x44, 0x39, 0x30, 0x12, 0x02, 0x09, 0x00})}
            << 1 << 1 << QStringList{QStringLiteral("123.4\u03A9")} << true;
    QTest::newRow("OL record with unit code 3 decodes and goes on")
            << patternRecords(1) + codeBytes(sim::SimInstrument::encodeReading(11000, 1, 0, 3))
                    + patternRecords(3).mid(8)
            << none << 0 << 3
            << QStringList{patternText(0), QStringLiteral("OL"), patternText(2)} << true;
    QTest::newRow("record 5 with unit code 3: five texts, failure")
            << patternRecords(8) << QList<Fault>{Fault::badRecordUnit(5)} << 0 << 8
            << patternTexts(0, 5) << false;
    QTest::newRow("N=0 valid block") << QByteArray() << none << 0 << 0 << empty << true;

    QTest::newRow("offset 1 not AB") << patternRecords(3) << QList<Fault>{Fault::wrongSync()} << 0 << 3
                                     << empty << false;
    QTest::newRow("offset 2 not CD") << patternRecords(3) << QList<Fault>{Fault::wrongCd()} << 0 << 3
                                     << empty << false;
    QTest::newRow("offset 5 not S") << patternRecords(3) << QList<Fault>{Fault::wrongTag()} << 0 << 3
                                    << empty << false;
    QTest::newRow("blockLength one too many")
            << patternRecords(3) << QList<Fault>{Fault::badLength()} << 0 << 3 << empty << false;
    QTest::newRow("N=14, second report never comes")
            << patternRecords(14) << QList<Fault>{Fault::shortBlock()} << 0 << 14 << empty << false;
    QTest::newRow("count one below the block's") << patternRecords(3) << none << 0 << 2 << empty << false;
    QTest::newRow("negative N") << QByteArray() << none << 1 << -1 << empty << false;
    QTest::newRow("N=20 with a one-report buffer") << patternRecords(20) << none << 1 << 20 << empty << false;
}

// A report of the upload cut short fails the whole upload, as a failed read does:
// nothing of the block reaches the decoder. Every length from 1 to 63, in the first
// report (header and records) and in the last (records and the length field).
void TestWorkers::storedBlockCutShort_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<int>("delivered");
    for (int report : {0, 1})
        for (int n = 1; n <= 63; ++n)
            QTest::addRow("N=14, report %d of 2 gives %d bytes", report, n) << report << n;
}

void TestWorkers::storedBlockCutShort()
{
    QFETCH(int, report);
    QFETCH(int, delivered);

    instrument().setStoredRecords(toRecords(patternRecords(14)));
    instrument().queueFault(Command::ReadStoredRecords, Fault::cutShort(std::size_t(delivered), report));
    std::vector<unsigned char> block;
    const InstrumentLink::StoredUpload upload = link->readStoredBlock(handle, 2, block);
    QVERIFY(upload.cutShort);
    QVERIFY(upload.failed);
    QCOMPARE(upload.readResult, report == 1 ? delivered : 64);
    // Only the reports delivered whole before it are kept.
    QCOMPARE(int(block.size()), report == 1 ? 64 : 0);

    // Even handed to the decoder, what is left is no block.
    ParseReadBackData worker;
    QSignalSpy finishSpy(&worker, &ParseReadBackData::finish);
    worker.doReadBackWork(block, 14);
    QCOMPARE(finishSpy.count(), 1);
    QCOMPARE(finishSpy.at(0).at(0).toStringList(), QStringList());
    QCOMPARE(finishSpy.at(0).at(1).toBool(), false);
}

// The block is uploaded from the simulated instrument through InstrumentLink, as the
// window does it, and decoded by a direct call.
void TestWorkers::storedBlock()
{
    QFETCH(QByteArray, records);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, reports);
    QFETCH(int, n);
    QFETCH(QStringList, texts);
    QFETCH(bool, success);

    sim::SimInstrument &sim = instrument();
    sim.setStoredRecords(toRecords(records));
    for (const Fault &f : faults)
        sim.queueFault(Command::ReadStoredRecords, f);

    const int reportCount = reports > 0 ? reports : protocol::storedReportCount(n);
    std::vector<unsigned char> block;
    const InstrumentLink::StoredUpload upload =
            link->readStoredBlock(handle, reportCount, block);
    QVERIFY(upload.readResult >= 0);
    // A report that never came is not part of the block.
    const bool lastMissing = std::any_of(faults.begin(), faults.end(), [](const Fault &f) {
        return f.kind == Fault::Kind::ShortBlock;
    });
    QCOMPARE(int(block.size()), 64 * (lastMissing ? reportCount - 1 : reportCount));
    const std::vector<sim::WriteRecord> writes = sim.writes();
    QCOMPARE(int(writes.size()), 1);
    QCOMPARE(bytesOf(writes[0].bytes), StoredBlockFrame);
    const std::vector<sim::ReadRecord> reads = sim.reads();
    QCOMPARE(int(reads.size()), reportCount);
    for (const sim::ReadRecord &r : reads) {
        QCOMPARE(int(r.requested), 64);
        QCOMPARE(r.timeoutMs, 1000);
    }

    // Exactly as long as the upload, so that AddressSanitizer sees any read past it.
    const std::vector<unsigned char> uploaded(block.begin(), block.end());
    ParseReadBackData worker;
    QSignalSpy finishSpy(&worker, &ParseReadBackData::finish);
    // The records as values come first, one for each text, each the value its text shows.
    QStringList order;
    QVector<protocol::StoredRecord> decoded;
    connect(&worker, &ParseReadBackData::recordsDecoded, this, [&](const QVector<protocol::StoredRecord> &r) {
        order << QStringLiteral("records");
        decoded = r;
    });
    connect(&worker, &ParseReadBackData::finish, this, [&] { order << QStringLiteral("finish"); });
    worker.doReadBackWork(uploaded, n);
    QCOMPARE(finishSpy.count(), 1);
    QCOMPARE(finishSpy.at(0).at(0).toStringList(), texts);
    QCOMPARE(finishSpy.at(0).at(1).toBool(), success);
    QCOMPARE(order, (QStringList{QStringLiteral("records"), QStringLiteral("finish")}));
    QCOMPARE(decoded.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const protocol::ShownValue shown = protocol::parseShownValue(texts.at(i));
        QCOMPARE(decoded.at(i).text, texts.at(i));
        QVERIFY(decoded.at(i).value.valid);
        QCOMPARE(decoded.at(i).value.overload, shown.overload);
        QCOMPARE(protocol::ohmsText(decoded.at(i).value), protocol::ohmsText(shown));
    }
}

// As the window hands it over: a queued signal from another thread carrying its own
// copy of the block. Runs do not influence each other.
void TestWorkers::storedBlockThroughQueuedConnection()
{
    const int records = 14;
    instrument().setStoredRecords(toRecords(patternRecords(records)));
    std::vector<unsigned char> block;
    QCOMPARE(link->readStoredBlock(handle, protocol::storedReportCount(records), block)
                     .readResult,
             64);

    EventLog log;
    std::mutex threadsMutex;
    QList<QThread *> finishThreads;
    RequestEmitter window;
    WorkerOnThread<ParseReadBackData> stored(new ParseReadBackData);
    connect(&window, &RequestEmitter::startReadBackWork, stored.worker,
            &ParseReadBackData::doReadBackWork);
    connect(stored.worker, &ParseReadBackData::finish,
            [&](const QStringList &values, bool ok) {
                log.add(values.join(QLatin1Char('|')) + (ok ? QStringLiteral(" ok") : QStringLiteral(" failed")));
                std::lock_guard<std::mutex> lock(threadsMutex);
                finishThreads << QThread::currentThread();
            });
    stored.start();

    {
        std::vector<unsigned char> sent = block;
        emit window.startReadBackWork(sent, records);
        emit window.startReadBackWork(sent, records - 1); // the length field says 14
        emit window.startReadBackWork(sent, records);
        // Each queued call decodes its own copy.
        std::fill(sent.begin(), sent.end(), 0);
        sent.clear();
        sent.shrink_to_fit();
    }
    stored.drain();

    const QString all = patternTexts(0, records).join(QLatin1Char('|'));
    QCOMPARE(log.snapshot(), (QStringList{all + QStringLiteral(" ok"), QStringLiteral(" failed"),
                                          all + QStringLiteral(" ok")}));
    std::lock_guard<std::mutex> lock(threadsMutex);
    QCOMPARE(finishThreads, (QList<QThread *>{&stored.thread, &stored.thread, &stored.thread}));
}

QTEST_GUILESS_MAIN(TestWorkers)
#include "tst_workers.moc"
