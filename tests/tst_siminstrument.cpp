// The simulated instrument, driven only through hidapi's C functions as the program
// drives it: reply bytes, the stored-record block over 64-byte reports, scripted
// faults, unplugging, handle bookkeeping and the detection of concurrent access.

#include "sim/siminstrument.h"

#include <hidapi.h>

#include <QElapsedTimer>
#include <QVector>
#include <QtTest>

#include <cerrno>

#include <atomic>
#include <initializer_list>
#include <thread>

using sim::Command;
using sim::Fault;
using sim::ReadingCode;
using sim::SimInstrument;

// Lets Fault travel through Qt Test's data tables, where addColumn<Fault> and QFETCH need it
// registered as a metatype. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(sim::Fault)

namespace {

// Takes ints so that tables can list values above 0x7F such as 0xAB without a narrowing error; the
// cast keeps the low 8 bits of each.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray bytes(const ReadingCode &code)
{
    return QByteArray(reinterpret_cast<const char *>(code.data()), static_cast<int>(code.size()));
}

// result is hidapi's return value: the number of bytes delivered, 0 on a timeout, -1 on an error.
// data keeps the requested length in all three cases, so its size says nothing about how much
// arrived.
struct Reply {
    int result = 0;
    QByteArray data; // the whole zero-filled buffer, as the program keeps it
};

// The buffer is zeroed before the read, which lets the tests compare whole buffers: what the read
// did not fill must still be zero. timeoutMs is passed on unscaled; the simulator applies its time
// scale to it, so 1000 ms last 20 ms at a scale of 0.02.
Reply readReply(hid_device *dev, int length, int timeoutMs = 1000)
{
    Reply reply;
    reply.data = QByteArray(length, '\0');
    reply.result = hid_read_timeout(dev, reinterpret_cast<unsigned char *>(reply.data.data()),
                                    static_cast<size_t>(length), timeoutMs);
    return reply;
}

// Returns what hid_write returns: 7 for an accepted request frame, -1 when the handle is closed or
// its device has gone.
int writeRequest(hid_device *dev, Command command)
{
    const auto frame = SimInstrument::requestFrame(command);
    return hid_write(dev, frame.data(), frame.size());
}

// One request/reply exchange the way the program makes it.
Reply exchange(hid_device *dev, Command command, int length, int timeoutMs = 1000)
{
    // The write's result is dropped here. Tests that care about it call writeRequest and readReply
    // separately.
    writeRequest(dev, command);
    return readReply(dev, length, timeoutMs);
}

// Reads 64-byte reports until one does not come; report r lands at offset 64 * r.
QByteArray readAllReports(hid_device *dev, int *reportCount)
{
    // The end of a block is recognised by a read that brings nothing, so each call costs one full
    // timeout after the last report. Tests that use it set a small time scale to keep that wait at
    // 20 ms. An error (-1) ends the loop in the same way as a timeout.
    QByteArray buffer;
    *reportCount = 0;
    for (;;) {
        const Reply report = readReply(dev, 64);
        if (report.result <= 0)
            break;
        buffer += report.data;
        ++*reportCount;
    }
    return buffer;
}

// A thread that is joined however the test function is left (a failed QCOMPARE
// returns early).
class JoiningThread
{
public:
    // The body usually captures the test's local variables by reference. Declare those before the
    // JoiningThread, so that the destructor has joined the thread before they go out of scope.
    template<typename F>
    explicit JoiningThread(F &&body)
        : thread(std::forward<F>(body))
    {
    }
    ~JoiningThread() { join(); }
    void join()
    {
        // joinable() is false after the first join, so a test may join explicitly and the
        // destructor then does nothing. A std::thread destroyed while still joinable would
        // terminate the program.
        if (thread.joinable())
            thread.join();
    }

private:
    std::thread thread;
};

} // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot, with init()
// before and cleanup() after every row. All tests share the one simulator instance, so each sets
// up the state it needs from the defaults that init() restores.
class TestSimInstrument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void encodeReading_data();
    void encodeReading();
    void singleReplies_data();
    void singleReplies();
    void readingGeneratorIsAskedOncePerMeasurement();
    void storedBlockFraming_data();
    void storedBlockFraming();

    void invalidFramesQueueNothing_data();
    void invalidFramesQueueNothing();
    void replyFaults_data();
    void replyFaults();
    void blockFaults_data();
    void blockFaults();
    void silentDeviceWaitsTheScaledTimeout();
    void faultsAreQueuedPerCommandAndPersistentUntilCleared();
    void delayedReplyIsReadByTheNextExchange();

    void openFailureAndUnplug();
    void severalNodes();
    void unplugWakesABlockedRead();
    void unplugFaultPullsTheCableAfterTheRequest();
    void closedHandleUseIsCountedAndStorageReused();
    void concurrentCallsAreCounted_data();
    void concurrentCallsAreCounted();
    void interleavedExchangesAreCountedAndLogged();
    void resetRestoresDefaults();
    void logIsBounded();

private:
    hid_device *openInstrument();

    SimInstrument &sim = SimInstrument::instance();
    // Handles from openInstrument(), including those a test has already closed. An address may
    // appear twice, because closed storage is handed out again.
    std::vector<hid_device *> opened;
};

// A failed open returns null and is not recorded, so cleanup() sees real handles only.
hid_device *TestSimInstrument::openInstrument()
{
    hid_device *dev = hid_open(sim::VendorId, sim::ProductId, nullptr);
    if (dev)
        opened.push_back(dev);
    return dev;
}

void TestSimInstrument::init()
{
    sim.reset();
}

// A test that failed half-way leaves its handles open; close them so that the next
// test starts with all handle storage free.
void TestSimInstrument::cleanup()
{
    // isOpen() is asked for each entry because closing a handle twice counts as use of a closed
    // handle. It also copes with an address listed twice: the first pass closes it and the second
    // skips it.
    for (hid_device *dev : opened) {
        if (sim.isOpen(dev))
            hid_close(dev);
    }
    opened.clear();
}

void TestSimInstrument::encodeReading_data()
{
    QTest::addColumn<uint>("raw");
    QTest::addColumn<int>("divisorCode");
    QTest::addColumn<int>("decimalsCode");
    QTest::addColumn<int>("unitCode");
    QTest::addColumn<QByteArray>("expected");

    // The first two bytes are the raw value's low 16 bits, low byte first: 12345 is 0x3039, giving
    // 39 30. The third byte holds the decimals code in its high nibble and the unit code in its
    // low one, so 1 and 2 give 0x12. The last byte carries the divisor code.
    QTest::newRow("12345 /100, 1 decimal, ohm") << 12345u << 2 << 1 << 2 << bytes({0x39, 0x30, 0x12, 0x02});
    QTest::newRow("12345 /1000, 2 decimals, milliohm") << 12345u << 4 << 2 << 1 << bytes({0x39, 0x30, 0x21, 0x04});
    // 131071 is 0x1FFFF, which needs a 17th bit. The low 16 bits give FF FF and the extra bit goes
    // into the last byte as 0x10, next to divisor code 8: 0x18.
    QTest::newRow("131071 sets the extend code") << 131071u << 8 << 3 << 0 << bytes({0xFF, 0xFF, 0x30, 0x18});
    QTest::newRow("11000 /10 is the overload") << 11000u << 1 << 3 << 1 << bytes({0xF8, 0x2A, 0x31, 0x01});
}

void TestSimInstrument::encodeReading()
{
    QFETCH(uint, raw);
    QFETCH(int, divisorCode);
    QFETCH(int, decimalsCode);
    QFETCH(int, unitCode);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytes(SimInstrument::encodeReading(raw, divisorCode, decimalsCode, unitCode)), expected);
}

void TestSimInstrument::singleReplies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("modeFlag");
    QTest::addColumn<int>("rangeCode");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("countOverride"); // -1: follow the records
    QTest::addColumn<QByteArray>("expected"); // leading bytes; the rest of the buffer is zero

    const int measurement = int(Command::ReadMeasurement);
    const int status = int(Command::ReadStatus);
    const int modeRange = int(Command::ReadModeRange);
    // Byte 0 is zero, AB CD 00 00 follow, and byte 5 is the tag: 0x52 for a measurement, 0x54 for
    // status and mode/range. The four reading bytes start at offset 6.
    const QByteArray measured = bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x52, 0x39, 0x30, 0x12, 0x02});

    // The three measurement rows differ in the requested length alone. A read gets at most one
    // 64-byte report, so asking for 100 bytes returns 64.
    QTest::newRow("measurement, 12 bytes") << measurement << 12 << 0 << 0 << 0 << -1 << measured;
    QTest::newRow("measurement, a whole report") << measurement << 64 << 0 << 0 << 0 << -1 << measured;
    QTest::newRow("measurement, 100 bytes asked gives 64") << measurement << 100 << 0 << 0 << 0 << -1 << measured;
    QTest::newRow("status counts the stored records")
            << status << 11 << 0 << 0 << 30 << -1 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x08, 0x1E, 0x00});
    // The count follows sub-code 08 with its low byte first: 500 is 0x01F4, hence F4 01. The
    // override lets the reported count differ from the number of records really held, here 500
    // against none.
    QTest::newRow("status reports 500 without records")
            << status << 11 << 0 << 0 << 0 << 500 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x08, 0xF4, 0x01});
    QTest::newRow("status reports 20 of 30 records")
            << status << 11 << 0 << 0 << 30 << 20 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x08, 0x14, 0x00});
    QTest::newRow("mode/range automatic, 100 ohm")
            << modeRange << 11 << 1 << 4 << 0 << -1 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x0A, 0x01, 0x04});
    QTest::newRow("mode/range manual, 1 milliohm")
            << modeRange << 11 << 0 << 9 << 0 << -1 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x0A, 0x00, 0x09});
}

void TestSimInstrument::singleReplies()
{
    QFETCH(int, command);
    QFETCH(int, length);
    QFETCH(int, modeFlag);
    QFETCH(int, rangeCode);
    QFETCH(int, records);
    QFETCH(int, countOverride);
    QFETCH(QByteArray, expected);

    sim.setReading({0x39, 0x30, 0x12, 0x02});
    sim.setModeFlag(static_cast<unsigned char>(modeFlag));
    sim.setRangeCode(static_cast<unsigned char>(rangeCode));
    sim.setStoredRecords(std::vector<ReadingCode>(static_cast<size_t>(records), ReadingCode{0x01, 0x00, 0x31, 0x02}));
    // Zero is a valid override, so -1 marks the rows without one.
    if (countOverride >= 0)
        sim.setRecordCountOverride(static_cast<std::uint16_t>(countOverride));

    hid_device *dev = openInstrument();
    QVERIFY(dev);
    QCOMPARE(writeRequest(dev, static_cast<Command>(command)), 7);
    const Reply reply = readReply(dev, length);
    // Only the delivered part is compared. For the 100-byte request that is the first 64 bytes.
    const int delivered = qMin(length, 64);
    QCOMPARE(reply.result, delivered);
    QCOMPARE(reply.data.left(delivered), expected + QByteArray(delivered - expected.size(), '\0'));
    // Also shows that a short read uses up its whole report: after 12 bytes have been read,
    // nothing of it is left for the next read.
    QCOMPARE(sim.pendingReportCount(), size_t(0)); // one request, one report
    hid_close(dev);
}

void TestSimInstrument::readingGeneratorIsAskedOncePerMeasurement()
{
    int calls = 0;
    // calls is raised before the reading is built, so measurement i carries the raw value 100 * i.
    // It is captured by reference and must outlive every request made while this generator is
    // installed.
    sim.setReadingGenerator([&calls] {
        ++calls;
        return SimInstrument::encodeReading(static_cast<std::uint32_t>(100 * calls), 2, 2, 1);
    });
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    for (int i = 1; i <= 3; ++i) {
        const Reply reply = exchange(dev, Command::ReadMeasurement, 12);
        QCOMPARE(reply.result, 12);
        QCOMPARE(reply.data.mid(6, 4), bytes(SimInstrument::encodeReading(static_cast<std::uint32_t>(100 * i), 2, 2, 1)));
        // A request of another kind between two measurements must not advance the generator;
        // otherwise the next reading would skip a value.
        QCOMPARE(exchange(dev, Command::ReadModeRange, 11).result, 11);
    }
    QCOMPARE(calls, 3);

    sim.setReading({0x05, 0x00, 0x31, 0x02}); // a fixed reading replaces the generator
    QCOMPARE(exchange(dev, Command::ReadMeasurement, 12).data.mid(6, 4), bytes({0x05, 0x00, 0x31, 0x02}));
    QCOMPARE(calls, 3);
    hid_close(dev);
}

void TestSimInstrument::storedBlockFraming_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QVector<int>>("lastRecordOffsets");
    QTest::addColumn<int>("lengthOffset"); // low byte; the high byte follows it in the stream
    QTest::addColumn<int>("lengthHighOffset");
    QTest::addColumn<int>("blockLength");

    // In these rows blockLength is 4 * N + 5, so 9 for one record and 57 for 13. Records start at
    // offset 8 and take 4 bytes each, and the two length bytes follow the last one. For N=13 that
    // record begins at 8 + 4 * 12 = 56 and the length ends at 61, inside the first report.
    QTest::newRow("N=1 fits one report") << 1 << 1 << QVector<int>{8, 9, 10, 11} << 12 << 13 << 9;
    QTest::newRow("N=13 still fits one report") << 13 << 1 << QVector<int>{56, 57, 58, 59} << 60 << 61 << 57;
    // Record 14 fills offsets 60 to 63. Offset 64 is the zero byte that leads the second report
    // and is not part of the stream, so the length moves to 65 and 66.
    QTest::newRow("N=14 needs two reports") << 14 << 2 << QVector<int>{60, 61, 62, 63} << 65 << 66 << 61;
    QTest::newRow("N=30: the last record straddles offset 128")
            << 30 << 3 << QVector<int>{125, 126, 127, 129} << 130 << 131 << 125;
}

void TestSimInstrument::storedBlockFraming()
{
    QFETCH(int, records);
    QFETCH(int, reports);
    QFETCH(QVector<int>, lastRecordOffsets);
    QFETCH(int, lengthOffset);
    QFETCH(int, lengthHighOffset);
    QFETCH(int, blockLength);

    // Record k is 10+k 20+k 31 04, so every record is told apart from its neighbours.
    std::vector<ReadingCode> codes;
    for (int k = 0; k < records; ++k)
        codes.push_back({static_cast<unsigned char>(0x10 + k), static_cast<unsigned char>(0x20 + k), 0x31, 0x04});
    sim.setStoredRecords(codes);
    // Shortens the timeout that ends readAllReports from 1000 ms to 20 ms.
    sim.setTimeScale(0.02);

    hid_device *dev = openInstrument();
    QVERIFY(dev);
    QCOMPARE(writeRequest(dev, Command::ReadStoredRecords), 7);
    int count = 0;
    const QByteArray buffer = readAllReports(dev, &count);
    // Checked before any indexing: the buffer holds 64 bytes per report received, and a missing
    // report would put the offsets below past its end. A failed QCOMPARE returns from the test
    // here.
    QCOMPARE(count, reports);
    for (int r = 0; r < reports; ++r)
        QCOMPARE(int(buffer[64 * r]), 0);

    QCOMPARE(buffer.mid(1, 7), bytes({0xAB, 0xCD, 0x00, 0x00, 0x53, 0x00, 0x00}));
    QCOMPARE(buffer.mid(8, 4), bytes({0x10, 0x20, 0x31, 0x04}));
    // For N=30 the record index is 29, and 8 + 4 * 29 = 124. One leading zero byte at offset 64
    // shifts it to 125, and the one at 128 splits it, so its bytes sit at 125, 126, 127 and 129.
    const int last = records - 1;
    const QByteArray lastRecord = bytes({0x10 + last, 0x20 + last, 0x31, 0x04});
    // Compared byte by byte through the offset table, since a report's leading byte may lie in the
    // middle of the record.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(buffer[lastRecordOffsets[i]], lastRecord[i]);
    // The quint8 casts prevent sign extension of bytes above 0x7F. The shift binds tighter than
    // the bitwise or, so only the high byte is shifted.
    QCOMPARE(int(quint8(buffer[lengthOffset])) | int(quint8(buffer[lengthHighOffset])) << 8, blockLength);
    // Whatever follows the length bytes, up to the end of the last report, must be zero padding.
    QCOMPARE(buffer.mid(lengthHighOffset + 1), QByteArray(buffer.size() - lengthHighOffset - 1, '\0'));
    hid_close(dev);
}

void TestSimInstrument::invalidFramesQueueNothing_data()
{
    QTest::addColumn<QByteArray>("frame");

    // A well-formed request is 00 05 AB CD 05 00 followed by the command byte. Each row departs
    // from that in one place, so a failure points to one check. Zero padding after the command is
    // accepted, as severalNodes() shows with a 65-byte frame.
    QTest::newRow("unknown command 0x06") << bytes({0x00, 0x05, 0xAB, 0xCD, 0x05, 0x00, 0x06});
    QTest::newRow("wrong sync byte") << bytes({0x00, 0x05, 0xAB, 0xCC, 0x05, 0x00, 0x05});
    QTest::newRow("no report ID byte") << bytes({0x05, 0xAB, 0xCD, 0x05, 0x00, 0x05});
    QTest::newRow("padding that is not zero") << bytes({0x00, 0x05, 0xAB, 0xCD, 0x05, 0x00, 0x05, 0x00, 0x01});
}

void TestSimInstrument::invalidFramesQueueNothing()
{
    QFETCH(QByteArray, frame);
    sim.setTimeScale(0.02);
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    // The write itself reports full success. The sender learns that the frame was ignored only
    // from the reply that does not come.
    QCOMPARE(hid_write(dev, reinterpret_cast<const unsigned char *>(frame.constData()), size_t(frame.size())),
             frame.size());
    QCOMPARE(sim.pendingReportCount(), size_t(0));
    QCOMPARE(readReply(dev, 12).result, 0);
    hid_close(dev);
}

void TestSimInstrument::replyFaults_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QByteArray>("expected"); // leading bytes of the buffer; the rest is zero

    const int measurement = int(Command::ReadMeasurement);
    const int status = int(Command::ReadStatus);
    const int modeRange = int(Command::ReadModeRange);

    // Silence and an error both leave the zeroed buffer untouched; only the result tells them
    // apart, 0 against -1.
    QTest::newRow("silent measurement") << measurement << Fault::silent() << 12 << 0 << QByteArray();
    QTest::newRow("read error on status") << status << Fault::error() << 11 << -1 << QByteArray();
    QTest::newRow("wrong sync on measurement")
            << measurement << Fault::wrongSync() << 12 << 12 << bytes({0x00, 0xAA, 0xCD, 0x00, 0x00, 0x52, 0x39, 0x30, 0x12, 0x02});
    QTest::newRow("wrong CD on measurement")
            << measurement << Fault::wrongCd() << 12 << 12 << bytes({0x00, 0xAB, 0xCC, 0x00, 0x00, 0x52, 0x39, 0x30, 0x12, 0x02});
    // The wrong-tag fault swaps the two tags: a status reply gets 0x52 and a measurement gets
    // 0x54. The rest of the reply stays correct, here with a count of 3 for the three stored
    // records.
    QTest::newRow("status tagged R")
            << status << Fault::wrongTag() << 11 << 11 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x52, 0x08, 0x03, 0x00});
    QTest::newRow("measurement tagged T")
            << measurement << Fault::wrongTag() << 12 << 12 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x39, 0x30, 0x12, 0x02});
    QTest::newRow("mode/range with sub-code 08")
            << modeRange << Fault::wrongSubCode() << 11 << 11 << bytes({0x00, 0xAB, 0xCD, 0x00, 0x00, 0x54, 0x08, 0x01, 0x04});
    // The four bytes replace the reply from offset 0, the leading zero included. The read still
    // returns 11, the remainder being zero.
    QTest::newRow("raw reply is delivered as is")
            << modeRange << Fault::rawReply({0x11, 0x22, 0x33, 0x44}) << 11 << 11 << bytes({0x11, 0x22, 0x33, 0x44});
}

void TestSimInstrument::replyFaults()
{
    QFETCH(int, command);
    QFETCH(Fault, fault);
    QFETCH(int, length);
    QFETCH(int, expectedResult);
    QFETCH(QByteArray, expected);

    sim.setTimeScale(0.02);
    // These values appear in the expected bytes of replyFaults_data: the reading 39 30 12 02, mode
    // flag 1, range code 4 and three records. Change them together.
    sim.setReading({0x39, 0x30, 0x12, 0x02});
    sim.setModeFlag(1);
    sim.setRangeCode(4);
    sim.setStoredRecords(std::vector<ReadingCode>(3, ReadingCode{0x01, 0x00, 0x31, 0x02}));
    hid_device *dev = openInstrument();
    QVERIFY(dev);
    const Command cmd = static_cast<Command>(command);

    // A normal exchange before the fault gives the reply that the one after it must match exactly,
    // and shows that the setup answers at all.
    const Reply clean = exchange(dev, cmd, length);
    QCOMPARE(clean.result, length);
    QCOMPARE(int(quint8(clean.data[1])), 0xAB);

    sim.queueFault(cmd, fault);
    const Reply faulty = exchange(dev, cmd, length);
    QCOMPARE(faulty.result, expectedResult);
    QCOMPARE(faulty.data, expected + QByteArray(length - expected.size(), '\0'));

    // The fault was used up by that one request.
    const Reply after = exchange(dev, cmd, length);
    QCOMPARE(after.result, length);
    QCOMPARE(after.data, clean.data);
    hid_close(dev);
}

void TestSimInstrument::blockFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value"); // expected byte at that buffer offset

    // 14 records: blockLength 61 sits at offsets 65 and 66 of two reports.
    QTest::newRow("bad blockLength") << Fault::badLength() << 2 << 65 << 62;
    // Records are numbered from 0, so the unit byte of record 3 is at 8 + 4 * 3 + 2 = 22. It
    // becomes 0x33 instead of 0x31: the decimals nibble stays and the unit nibble changes. The sum
    // needs no parentheses because + binds tighter than <<.
    QTest::newRow("record 3 without unit") << Fault::badRecordUnit(3) << 2 << 8 + 4 * 3 + 2 << 0x33;
    // Offset 63 is the last byte of the 14th record. Its normal value 0x04 shows that the one
    // report that does come is intact, while the length bytes at 65 and 66 never arrive.
    QTest::newRow("short block: second report missing") << Fault::shortBlock() << 1 << 63 << 0x04;
    QTest::newRow("wrong sync in the stream") << Fault::wrongSync() << 2 << 1 << 0xAA;
    QTest::newRow("wrong CD in the stream") << Fault::wrongCd() << 2 << 2 << 0xCC;
    QTest::newRow("stream tagged T") << Fault::wrongTag() << 2 << 5 << 0x54;
}

void TestSimInstrument::blockFaults()
{
    QFETCH(Fault, fault);
    QFETCH(int, reports);
    QFETCH(int, offset);
    QFETCH(int, value);

    sim.setTimeScale(0.02);
    sim.setStoredRecords(std::vector<ReadingCode>(14, ReadingCode{0x01, 0x00, 0x31, 0x04}));
    sim.queueFault(Command::ReadStoredRecords, fault);
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    writeRequest(dev, Command::ReadStoredRecords);
    int count = 0;
    const QByteArray buffer = readAllReports(dev, &count);
    // Guards the index below: with the short block only offsets 0 to 63 exist.
    QCOMPARE(count, reports);
    QCOMPARE(int(quint8(buffer[offset])), value);

    // The next upload is whole again: blockLength 61 at offsets 65 and 66.
    writeRequest(dev, Command::ReadStoredRecords);
    const QByteArray good = readAllReports(dev, &count);
    // Two reports here also rule out that the report held back by the short block turns up late in
    // this upload.
    QCOMPARE(count, 2);
    QCOMPARE(good.mid(65, 2), bytes({61, 0}));
    QCOMPARE(int(quint8(good[22])), 0x31);
    hid_close(dev);
}

void TestSimInstrument::silentDeviceWaitsTheScaledTimeout()
{
    sim.setTimeScale(0.02); // 10000 ms become 200 ms
    sim.setPersistentFault(Command::ReadStatus, Fault::silent());
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    // The clock starts before the request is written, so the measured time covers the whole
    // exchange. The lower bound of 199 leaves one millisecond for rounding to whole milliseconds.
    QElapsedTimer clock;
    clock.start();
    const Reply reply = exchange(dev, Command::ReadStatus, 11, 10000);
    const qint64 waited = clock.elapsed();
    QCOMPARE(reply.result, 0);
    QCOMPARE(reply.data, QByteArray(11, '\0'));
    // The scaled 200 ms at least; far below the unscaled 10 s, with room for a machine
    // too busy to wake the read on time.
    QVERIFY2(waited >= 199, qPrintable(QString("returned after %1 ms").arg(waited)));
    QVERIFY2(waited < 5000, qPrintable(QString("the time scale was not applied: %1 ms").arg(waited)));
    hid_close(dev);
}

void TestSimInstrument::faultsAreQueuedPerCommandAndPersistentUntilCleared()
{
    sim.setTimeScale(0.02);
    // Set before the one-shot fault on purpose: the queued fault must win even though the
    // persistent one was there first.
    sim.setPersistentFault(Command::ReadMeasurement, Fault::silent());
    sim.queueFault(Command::ReadMeasurement, Fault::wrongTag());
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    // The other command is not affected.
    QCOMPARE(int(exchange(dev, Command::ReadModeRange, 11).data[5]), 0x54);
    // The queued fault comes first, then the persistent one, request after request.
    QCOMPARE(int(exchange(dev, Command::ReadMeasurement, 12).data[5]), 0x54);
    // Asked twice, because a fault used up by a single request would let the second one through.
    QCOMPARE(exchange(dev, Command::ReadMeasurement, 12).result, 0);
    QCOMPARE(exchange(dev, Command::ReadMeasurement, 12).result, 0);

    sim.clearPersistentFault(Command::ReadMeasurement);
    const Reply reply = exchange(dev, Command::ReadMeasurement, 12);
    QCOMPARE(reply.result, 12);
    // 0x52 is the correct measurement tag, so neither the queued wrong tag nor the silence is
    // still in force.
    QCOMPARE(int(reply.data[5]), 0x52);
    hid_close(dev);
}

void TestSimInstrument::delayedReplyIsReadByTheNextExchange()
{
    // The scale applies to reply delays and read timeouts alike. The first read gives up after
    // 1000 * 0.02 = 20 ms, the reply is due after 400 ms, and the 50000 ms read further down may
    // wait 1000 ms, enough to meet it.
    sim.setTimeScale(0.02);
    sim.setModeFlag(1);
    sim.setRangeCode(5);
    sim.queueFault(Command::ReadMeasurement, Fault::delay(20000)); // 400 ms scaled
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    // The measurement read gives up after 20 ms; its reply is still on its way.
    QCOMPARE(exchange(dev, Command::ReadMeasurement, 12).result, 0);
    // A reply that is not yet due already counts as pending.
    QCOMPARE(sim.pendingReportCount(), size_t(1));

    // The mode/range exchange then reads the late measurement reply...
    const Reply wrong = exchange(dev, Command::ReadModeRange, 11, 50000);
    // The result is the requested 11 even though the report belongs to the measurement, so the
    // length does not reveal the mix-up; the tag at offset 5 does. Replies are handed out in
    // request order, and the undelayed second one waits behind the late first.
    QCOMPARE(wrong.result, 11);
    QCOMPARE(int(wrong.data[5]), 0x52);
    // ...and its own reply waits for the next read.
    const Reply own = readReply(dev, 11);
    QCOMPARE(own.result, 11);
    QCOMPARE(own.data.mid(5, 4), bytes({0x54, 0x0A, 0x01, 0x05}));
    // Two requests in a row without a read between them do not count as interleaving when the same
    // thread sent both.
    QCOMPARE(sim.interleavingCount(), 0); // all on one thread
    hid_close(dev);
}

// Nodes that share the instrument's ids: enumerated in order with their paths; only
// the instrument's node answers (also to a frame padded to a whole output report); a
// silent one takes writes and lets reads time out; a refusing one fails to open with
// EACCES and hidapi's "Permission denied" text. hid_open takes the first node.
void TestSimInstrument::severalNodes()
{
    sim.setTimeScale(0.02);
    sim.setNodes({{"/dev/hidraw61", sim::SimNode::Kind::Refuses},
                  {"/dev/hidraw62", sim::SimNode::Kind::Silent},
                  {"/dev/hidraw63", sim::SimNode::Kind::Instrument}});

    QStringList paths;
    hid_device_info *found = hid_enumerate(sim::VendorId, sim::ProductId);
    for (hid_device_info *d = found; d; d = d->next) {
        QCOMPARE(d->vendor_id, sim::VendorId);
        paths << QString::fromLatin1(d->path);
    }
    hid_free_enumeration(found);
    // The extra parentheses keep the preprocessor from taking the commas in the list as further
    // macro arguments.
    QCOMPARE(paths, (QStringList{"/dev/hidraw61", "/dev/hidraw62", "/dev/hidraw63"}));

    // Cleared first so that EACCES must come from the open that follows and not from an earlier
    // call.
    errno = 0;
    QVERIFY(!hid_open_path("/dev/hidraw61"));
    QCOMPARE(errno, EACCES);
    QCOMPARE(QString::fromWCharArray(hid_error(nullptr)),
             QStringLiteral("Failed to open a device with path '/dev/hidraw61': Permission denied"));
    QVERIFY(!openInstrument()); // hid_open tries the first node only, as hidapi does
    QVERIFY(!hid_open_path("/dev/hidraw99"));

    hid_device *silent = hid_open_path("/dev/hidraw62");
    hid_device *meter = hid_open_path("/dev/hidraw63");
    QVERIFY(silent && meter);
    QCOMPARE(exchange(silent, Command::ReadStatus, 11).result, 0);

    // 65 bytes are the report ID plus a full 64-byte output report. The 7 frame bytes come first
    // and the remainder stays zero.
    std::vector<unsigned char> padded(65, 0);
    const auto frame = SimInstrument::requestFrame(Command::ReadStatus);
    std::copy(frame.begin(), frame.end(), padded.begin());
    QCOMPARE(hid_write(meter, padded.data(), padded.size()), 65);
    const Reply reply = readReply(meter, 11);
    QCOMPARE(reply.result, 11);
    QCOMPARE(int(reply.data[5]), 0x54);
    // Both writes are logged, the one to the silent node included; the failed opens add none.
    const std::vector<sim::WriteRecord> writes = sim.writes();
    QCOMPARE(int(writes.size()), 2);
    QCOMPARE(writes[0].path, std::string("/dev/hidraw62"));
    QCOMPARE(int(writes[1].bytes.size()), 65);
    QCOMPARE(writes[1].path, std::string("/dev/hidraw63"));

    // Pulling the instrument leaves the other nodes; its handle fails as hidraw does.
    sim.unplug();
    QCOMPARE(readReply(meter, 11).result, -1);
    QVERIFY(QString::fromWCharArray(hid_error(meter)).contains(QLatin1String("device disconnected")));
    found = hid_enumerate(sim::VendorId, sim::ProductId);
    paths.clear();
    for (hid_device_info *d = found; d; d = d->next)
        paths << QString::fromLatin1(d->path);
    hid_free_enumeration(found);
    QCOMPARE(paths, (QStringList{"/dev/hidraw61", "/dev/hidraw62"}));
    // Still 0 and not -1: the silent node's open handle is unaffected by the instrument's removal.
    QCOMPARE(exchange(silent, Command::ReadStatus, 11).result, 0);
    hid_close(silent);
    hid_close(meter);
    // Calls on a handle whose device has gone are errors, but not uses of a closed handle.
    QCOMPARE(sim.closedHandleUseCount(), 0);
}

void TestSimInstrument::openFailureAndUnplug()
{
    sim.setTimeScale(0.02);
    sim.setOpenFails(true);
    QVERIFY(!openInstrument());
    QVERIFY(hid_error(nullptr));
    sim.setOpenFails(false);

    hid_device *dev = openInstrument();
    QVERIFY(dev);
    QCOMPARE(hid_set_nonblocking(dev, 1), 0);
    hid_device_info *found = hid_enumerate(sim::VendorId, sim::ProductId);
    QVERIFY(found);
    QCOMPARE(found->vendor_id, sim::VendorId);
    QCOMPARE(found->product_id, sim::ProductId);
    // Without setNodes there is exactly one node.
    QVERIFY(!found->next);
    hid_free_enumeration(found);

    writeRequest(dev, Command::ReadStatus); // a reply is pending when the cable is pulled
    sim.unplug();
    QVERIFY(!hid_enumerate(sim::VendorId, sim::ProductId));
    QVERIFY(!openInstrument());
    QCOMPARE(writeRequest(dev, Command::ReadStatus), -1);
    // The reply that was pending is lost with the cable: the read fails instead of delivering it.
    QCOMPARE(readReply(dev, 11).result, -1);
    QVERIFY(hid_error(dev));

    // After a replug the old handle stays dead; a new one works.
    sim.replug();
    QCOMPARE(writeRequest(dev, Command::ReadStatus), -1);
    hid_device *fresh = openInstrument();
    QVERIFY(fresh);
    // dev has not been closed, so its storage is not free and the new handle must have another
    // address.
    QVERIFY(fresh != dev);
    const Reply reply = exchange(fresh, Command::ReadStatus, 11);
    QCOMPARE(reply.result, 11);
    QCOMPARE(int(reply.data[5]), 0x54);
    hid_close(dev);
    hid_close(fresh);
    QCOMPARE(sim.closedHandleUseCount(), 0);
    QCOMPARE(sim.openHandleCount(), 0);
}

void TestSimInstrument::unplugWakesABlockedRead()
{
    hid_device *dev = openInstrument();
    QVERIFY(dev);
    // Starts at 1, which is neither the timeout's 0 nor the expected -1, so the final check cannot
    // pass on the initial value.
    std::atomic<int> result{1};
    JoiningThread reader([&] { result = readReply(dev, 12, 60000).result; });
    // Waits until the reader is inside hid_read_timeout. Unplugging earlier would test a read
    // started on a dead handle instead of waking a blocked one.
    QTRY_COMPARE(sim.callsInProgress(), 1);
    sim.unplug();
    // The read ends at once instead of waiting out its 60 s.
    QTRY_COMPARE_WITH_TIMEOUT(sim.callsInProgress(), 0, 10000);
    reader.join();
    QCOMPARE(result.load(), -1);
    hid_close(dev);
}

// The cable pulled between a request and its reply, without a second thread to time it:
// the request is taken (all 7 bytes), its reply never comes, and the handle is dead.
void TestSimInstrument::unplugFaultPullsTheCableAfterTheRequest()
{
    hid_device *dev = openInstrument();
    QVERIFY(dev);
    // Shows that the handle works before the fault, so the failures afterwards come from the
    // unplugging.
    QCOMPARE(exchange(dev, Command::ReadStatus, 11).result, 11);
    sim.queueFault(Command::ReadStoredRecords, Fault::unplug());
    QCOMPARE(writeRequest(dev, Command::ReadStoredRecords), 7);
    // The cable is already out when hid_write returns, although that write reported all 7 bytes as
    // taken.
    QVERIFY(!sim.isPlugged());
    QCOMPARE(sim.pendingReportCount(), std::size_t(0));
    // A 60 s read fails at once, as on a node that has gone.
    QCOMPARE(readReply(dev, 64, 60000).result, -1);
    QVERIFY(hid_error(dev));
    QVERIFY(!hid_enumerate(sim::VendorId, sim::ProductId));
    QCOMPARE(writeRequest(dev, Command::ReadStatus), -1);
    hid_close(dev);
    QCOMPARE(sim.closedHandleUseCount(), 0);
}

void TestSimInstrument::closedHandleUseIsCountedAndStorageReused()
{
    hid_device *a = openInstrument();
    hid_device *b = openInstrument();
    // a and b are freed in the order a, b, so the next open gets b's storage and the one after it
    // gets a's. A stale pointer can therefore equal a live handle, and a test for use after
    // closing must not reopen in between.
    QVERIFY(a && b && a != b);
    hid_close(a);
    hid_close(b);
    // The most recently freed storage comes back first.
    hid_device *c = openInstrument();
    hid_device *d = openInstrument();
    QCOMPARE(c, b);
    QCOMPARE(d, a);
    QCOMPARE(sim.openHandleCount(), 2);
    hid_close(c);
    QCOMPARE(sim.closedHandleUseCount(), 0);

    unsigned char buffer[64] = {};
    int never = 0; // an address the instrument never handed out
    hid_device *stranger = reinterpret_cast<hid_device *>(&never);
    // From here on c is closed. Each of the four calls on it and the write through stranger adds
    // one entry to the log; the write on the open d adds none.
    QCOMPARE(writeRequest(c, Command::ReadStatus), -1);
    QCOMPARE(hid_read_timeout(c, buffer, 11, 1000), -1);
    QCOMPARE(hid_set_nonblocking(c, 1), -1);
    hid_close(c);
    QCOMPARE(writeRequest(stranger, Command::ReadStatus), -1);
    QCOMPARE(writeRequest(d, Command::ReadStatus), 7); // d is still open

    const std::vector<sim::ClosedHandleUse> uses = sim.closedHandleUses();
    QStringList functions;
    for (const auto &use : uses)
        functions << QString::fromStdString(use.function);
    QCOMPARE(functions,
             QStringList({"hid_write", "hid_read_timeout", "hid_set_nonblocking", "hid_close", "hid_write"}));
    QCOMPARE(uses[0].handle, c);
    QCOMPARE(uses[4].handle, stranger);
    // Four opens: a, b, c and d. The four closes are a, b, c and the second close of c, which
    // counts as a call although the handle was closed already. d is closed after this check.
    QCOMPARE(sim.openCalls(), 4);
    QCOMPARE(sim.closeCalls(), 4);
    hid_close(d);
}

void TestSimInstrument::concurrentCallsAreCounted_data()
{
    QTest::addColumn<bool>("overlapping");
    QTest::addColumn<int>("expectedOverlaps");

    QTest::newRow("two threads one after the other") << false << 0;
    QTest::newRow("a write while another thread waits in a read") << true << 1;
}

void TestSimInstrument::concurrentCallsAreCounted()
{
    QFETCH(bool, overlapping);
    QFETCH(int, expectedOverlaps);

    hid_device *dev = openInstrument();
    QVERIFY(dev);
    std::atomic<int> result{0};
    if (overlapping) {
        JoiningThread reader([&] { result = readReply(dev, 12, 60000).result; });
        // The write must come while the reader is inside its read; otherwise the two calls would
        // not overlap and the count would stay 0.
        QTRY_COMPARE(sim.callsInProgress(), 1);
        writeRequest(dev, Command::ReadMeasurement); // its reply ends the other thread's wait
        reader.join();
    } else {
        JoiningThread worker([&] { result = exchange(dev, Command::ReadMeasurement, 12).result; });
        // Joined before the main thread's exchange, so two threads use the handle but their calls
        // never meet.
        worker.join();
        QCOMPARE(exchange(dev, Command::ReadModeRange, 11).result, 11);
    }
    QCOMPARE(result.load(), 12);
    QCOMPARE(sim.overlapCount(), expectedOverlaps);
    // front() needs at least one record, so the details are checked only in the overlapping row.
    // function names the call that came in second, otherFunction the one that was already waiting.
    if (expectedOverlaps) {
        const sim::OverlapRecord overlap = sim.overlaps().front();
        QCOMPARE(QString::fromStdString(overlap.function), QString("hid_write"));
        QCOMPARE(QString::fromStdString(overlap.otherFunction), QString("hid_read_timeout"));
        QVERIFY(overlap.thread == std::this_thread::get_id());
        QVERIFY(overlap.otherThread != overlap.thread);
    }
    QCOMPARE(sim.callsInProgress(), 0);
    hid_close(dev);
}

void TestSimInstrument::interleavedExchangesAreCountedAndLogged()
{
    QCOMPARE(hid_init(), 0);
    hid_device *dev = openInstrument();
    QVERIFY(dev);

    // Another thread sends its request and leaves before reading the reply.
    std::thread::id workerId;
    // Plain variables are enough here: join() orders the worker's writes before the main thread
    // reads them.
    int workerWrite = 0;
    JoiningThread worker([&] {
        workerId = std::this_thread::get_id();
        hid_init();
        workerWrite = writeRequest(dev, Command::ReadMeasurement);
    });
    worker.join();
    QCOMPARE(workerWrite, 7);

    QCOMPARE(writeRequest(dev, Command::ReadStatus), 7);
    // Counted because this request came from another thread while the worker's reply was still
    // unread. That differs from an overlap, where two calls run at the same moment.
    QCOMPARE(sim.interleavingCount(), 1);
    QCOMPARE(sim.overlapCount(), 0); // the calls never ran at the same time
    const Reply reply = readReply(dev, 11);
    QCOMPARE(reply.result, 11);
    QCOMPARE(int(reply.data[5]), 0x52); // the worker's measurement reply
    hid_close(dev);
    // Sent on the closed handle to get a third write record, one with handleOpen false.
    QCOMPARE(writeRequest(dev, Command::ReadStatus), -1);

    // One call is from this thread and one from the worker.
    QCOMPARE(sim.initCalls(), 2);
    QCOMPARE(sim.openCalls(), 1);
    QCOMPARE(sim.closeCalls(), 1);

    const auto writes = sim.writes();
    QCOMPARE(writes.size(), size_t(3));
    const auto measurementFrame = SimInstrument::requestFrame(Command::ReadMeasurement);
    QVERIFY(writes[0].bytes == std::vector<unsigned char>(measurementFrame.begin(), measurementFrame.end()));
    QVERIFY(writes[0].thread == workerId);
    QVERIFY(writes[1].thread == std::this_thread::get_id());
    QCOMPARE(writes[1].bytes.back(), static_cast<unsigned char>(Command::ReadStatus));
    QVERIFY(writes[0].handle == dev && writes[2].handle == dev);
    QVERIFY(writes[1].handleOpen);
    QVERIFY(!writes[2].handleOpen);
    QVERIFY(writes[0].time <= writes[1].time && writes[1].time <= writes[2].time);

    const auto reads = sim.reads();
    QCOMPARE(reads.size(), size_t(1));
    QVERIFY(reads[0].handle == dev);
    // The log keeps the length and timeout the caller asked for, together with the result.
    QCOMPARE(reads[0].requested, size_t(11));
    QCOMPARE(reads[0].timeoutMs, 1000);
    QCOMPARE(reads[0].result, 11);
}

void TestSimInstrument::resetRestoresDefaults()
{
    // Moves several settings away from their defaults and counts a failed open, so that the checks
    // after reset() have something to detect.
    sim.setTimeScale(0.02);
    sim.setReading({0x39, 0x30, 0x12, 0x02});
    sim.setStoredRecords(std::vector<ReadingCode>(5));
    sim.setPersistentFault(Command::ReadStatus, Fault::error());
    sim.setOpenFails(true);
    QVERIFY(!openInstrument());
    QCOMPARE(sim.openCalls(), 1);
    sim.unplug();

    sim.reset();
    QVERIFY(sim.isPlugged());
    QCOMPARE(sim.timeScale(), 1.0);
    QCOMPARE(sim.openCalls(), 0);
    QVERIFY(sim.writes().empty());
    hid_device *dev = openInstrument();
    QVERIFY(dev);
    const Reply status = exchange(dev, Command::ReadStatus, 11);
    QCOMPARE(status.result, 11);
    // The stored-record count is back to zero, and the status reply arriving at all shows that the
    // persistent error was removed.
    QCOMPARE(status.data.mid(7, 2), bytes({0x00, 0x00}));
    QCOMPARE(exchange(dev, Command::ReadMeasurement, 12).data.mid(6, 4), bytes({0, 0, 0, 0}));
    hid_close(dev);
}

// A long simulated run (a server sampling for days) keeps only the newest records: the
// log stays bounded and what it holds is the latest.
void TestSimInstrument::logIsBounded()
{
    hid_device *dev = openInstrument();
    QVERIFY(dev);
    // 1000 more than the log can hold, so the oldest records have to be dropped before the loop
    // ends.
    constexpr std::uint32_t Calls = std::uint32_t(sim::MaxLogEntries) + 1000;
    unsigned char report[64];
    for (std::uint32_t i = 0; i < Calls; ++i) {
        // An invalid frame (padding that is not zero) numbered by its padding: no reply.
        const unsigned char frame[11] = {0x00, 0x05, 0xAB, 0xCD, 0x05, 0x00, 0x05, 0x01,
                                         static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 8),
                                         static_cast<unsigned char>(i)};
        QCOMPARE(hid_write(dev, frame, sizeof frame), int(sizeof frame));
        // A timeout of 0 returns at once, so the loop does not wait. Each pass adds one write and
        // one read record.
        QCOMPARE(hid_read_timeout(dev, report, sizeof report, 0), 0);
    }
    const std::vector<sim::WriteRecord> writes = sim.writes();
    const std::vector<sim::ReadRecord> reads = sim.reads();
    // The lower bound of half the limit allows old records to be dropped in batches and not one at
    // a time.
    QVERIFY(writes.size() <= sim::MaxLogEntries && writes.size() >= sim::MaxLogEntries / 2);
    QVERIFY(reads.size() <= sim::MaxLogEntries && reads.size() >= sim::MaxLogEntries / 2);
    const std::vector<unsigned char> &last = writes.back().bytes;
    // The number sits in the last three bytes, highest first: 70000 is 0x011170 and travels as 01
    // 11 70. The fixed 0x01 before them keeps the padding non-zero even for number 0. The newest
    // record must carry the last number sent.
    QCOMPARE((std::uint32_t(last[8]) << 16) | (std::uint32_t(last[9]) << 8) | last[10], Calls - 1);
    hid_close(dev);
}

// Supplies a main() with a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSimInstrument)
#include "tst_siminstrument.moc"
