// The instrument's wire format: request frames, reply checks, the 4-byte reading
// encoding with its two number formats, and the stored-record block laid over
// 64-byte input reports.

#include "device/protocol.h"
#include "device/storedrecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtTest>

#include <climits>
#include <vector>

using namespace protocol;

// Checks the functions of namespace protocol against bytes written out by hand and against
// stored-record blocks built here. For a block, recordBytes makes the records, storedStream frames
// them, patched may spoil one byte, overReports spreads the stream over 64-byte reports and bytes
// copies the result into a buffer of exact size. The other tests decode short replies or bare
// four-byte readings. Each test slot takes its rows from the slot with the same name and the
// suffix _data. The enums are declared as metatypes because table columns travel as QVariant.
Q_DECLARE_METATYPE(protocol::CommandCode)
Q_DECLARE_METATYPE(protocol::BlockCheck)

namespace protocol {
// Readable QCOMPARE failures for the block verdict.
char *toString(BlockCheck check)
{
    switch (check) {
    // Qt Test releases the returned text with delete[], so it has to be a fresh copy from qstrdup
    // and not the literal itself.
    case BlockCheck::Ok: return qstrdup("Ok");
    case BlockCheck::BadHeader: return qstrdup("BadHeader");
    case BlockCheck::BadLength: return qstrdup("BadLength");
    }
    // Reached only by a value outside the three enumerators, so a failure message still has a text
    // to print.
    return qstrdup("?");
}
} // namespace protocol

namespace {

// The text comparisons go by code point: U+00B5 looks the same as this letter but would make them
// fail.
const QChar Mu(0x03BC);  // GREEK SMALL LETTER MU, not the micro sign
const QChar Ohm(0x03A9); // GREEK CAPITAL LETTER OMEGA, not the ohm sign

// An exactly sized copy, so that AddressSanitizer sees a read past the end (the
// terminating NUL of a QByteArray would hide it).
std::vector<unsigned char> bytes(const QByteArray &data)
{
    // An empty array gives an empty vector whose data() may be null, so the rows with an empty
    // buffer also try that pointer with size 0.
    return std::vector<unsigned char>(data.cbegin(), data.cend());
}

// Record k of the fixtures: four bytes that differ from their neighbours and never
// equal the report filler 0xEE, so a misplaced or skipped byte shows.
QByteArray recordBytes(int k)
{
    // The values run from 1 to 200, so they also never equal the zero padding. Record 0 is 1, 2,
    // 3, 4 and record 49 ends at 200; record 50 starts again at 1, so a mix-up of records exactly
    // 50 apart would not show.
    QByteArray record;
    for (int i = 0; i < 4; ++i)
        record.append(char(1 + (4 * k + i) % 200));
    return record;
}

// The stream the instrument sends for n records: AB CD, two unexamined bytes, 'S',
// two unexamined bytes, the records, then the 16-bit length (4n + 5 unless given).
QByteArray storedStream(int n, int blockLength = -1)
{
    // Seven bytes come before the records, so record k starts at stream byte 7 + 4k and the length
    // field at 7 + 4n.
    QByteArray stream = QByteArray::fromHex("AB CD 11 22 53 33 44");
    for (int k = 0; k < n; ++k)
        stream.append(recordBytes(k));
    // Any negative blockLength selects the correct length. The length is four less than the whole
    // stream: for n = 1 it is 9 in a stream of 13 bytes. The cast keeps the low 16 bits, and the
    // low byte is sent first.
    const quint16 length = quint16(blockLength < 0 ? 4 * n + 5 : blockLength);
    stream.append(char(length & 0xFF));
    stream.append(char(length >> 8));
    return stream;
}

// Lays a stream over 64-byte input reports: byte 0 of each report is junk (0xEE),
// bytes 1-63 carry the next 63 stream bytes, and what the stream does not fill stays
// zero. reports = 0 takes as many reports as the stream needs; fewer cut it short.
QByteArray overReports(const QByteArray &stream, int reports = 0)
{
    // Rounds up to whole reports of 63 stream bytes: 13 records make 61 bytes and one report, 14
    // records make 65 bytes and two.
    if (reports == 0)
        reports = (stream.size() + 62) / 63;
    QByteArray block(reports * 64, '\0');
    for (int r = 0; r < reports; ++r) {
        block[r * 64] = char(0xEE);
        // mid() gives a shorter part at the end of the stream and an empty one beyond it, so
        // surplus reports hold only the junk byte and zeros.
        const QByteArray part = stream.mid(r * 63, 63);
        for (int i = 0; i < part.size(); ++i)
            block[r * 64 + 1 + i] = part[i];
    }
    return block;
}

// Works on the stream before it is spread over reports, so streamByte does not count the junk
// bytes. It must lie inside the stream. The argument is a copy, and the caller's stream stays as
// it was.
QByteArray patched(QByteArray stream, int streamByte, unsigned char value)
{
    stream[streamByte] = char(value);
    return stream;
}

} // namespace

// Qt Test finds the slots by name and runs a slot's _data partner first, so the two must be
// renamed together. A _data slot without its partner would never be called.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void commandFrames_data();
    void commandFrames();
    void replyChecks_data();
    void replyChecks();
    void statusRecordCount_data();
    void statusRecordCount();
    void modeRange_data();
    void modeRange();
    void rangeTexts_data();
    void rangeTexts();
    void unitTexts_data();
    void unitTexts();
    void decodeReading_data();
    void decodeReading();
    void readingValues_data();
    void readingValues();
    void liveSample_data();
    void liveSample();
    void linkLoss_data();
    void linkLoss();
    void storedReportCount_data();
    void storedReportCount();
    void blockLayout_data();
    void blockLayout();
    void checkStoredBlock_data();
    void checkStoredBlock();
    void everyStoredRecord_data();
    void everyStoredRecord();
    void storedRecordBounds_data();
    void storedRecordBounds();
};

// The four frames differ only in their last byte, which carries the command.
void TestProtocol::commandFrames_data()
{
    QTest::addColumn<CommandCode>("code");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("measurement") << CommandCode::CmdReadMeasurement
                                 << QByteArray::fromHex("00 05 AB CD 05 00 05");
    QTest::newRow("stored records") << CommandCode::CmdReadStoredRecords
                                    << QByteArray::fromHex("00 05 AB CD 05 00 07");
    QTest::newRow("status") << CommandCode::CmdReadStatus
                            << QByteArray::fromHex("00 05 AB CD 05 00 08");
    QTest::newRow("mode and range") << CommandCode::CmdReadModeRange
                                    << QByteArray::fromHex("00 05 AB CD 05 00 0A");
}

void TestProtocol::commandFrames()
{
    QFETCH(CommandCode, code);
    QFETCH(QByteArray, frame);
    const CommandFrame built = commandFrame(code);
    // Comparing whole arrays also checks the frame's length of seven bytes, which a loop over the
    // expected bytes might miss.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(built.data()), int(built.size())), frame);
}

// The rows fix which bytes decide: byte 1 must be AB, byte 5 is the tag, 'R' (52) for a
// measurement and 'T' (54) for the other two, and byte 6 must be 0A for mode and range. Bytes 0
// and 2 may differ. The buffer must also reach the last byte that the decoder will read.
void TestProtocol::replyChecks_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("measurement");
    QTest::addColumn<bool>("modeRange");

    QTest::newRow("measurement") << QByteArray::fromHex("00 AB CD 00 00 52 39 30 12 02 00 00")
                                 << false << true << false;
    QTest::newRow("measurement, byte 2 not CD still accepted")
        << QByteArray::fromHex("7F AB 00 00 00 52 39 30 12 02 00 00") << false << true << false;
    // The reading occupies bytes 6-9, and these nine bytes end at byte 8, so its last byte is
    // missing.
    QTest::newRow("measurement cut inside its reading")
        << QByteArray::fromHex("00 AB CD 00 00 52 39 30 12") << false << false << false;
    QTest::newRow("status") << QByteArray::fromHex("00 AB CD 00 00 54 00 F3 01 00 00")
                            << true << false << false;
    // The count occupies bytes 7 and 8, and this buffer ends at byte 7.
    QTest::newRow("status cut before its count")
        << QByteArray::fromHex("00 AB CD 00 00 54 00 F3") << false << false << false;
    // Both kinds of reply carry the tag 'T', so isStatusReply alone cannot tell a status reply
    // from a mode and range reply. The caller has to know which request it sent.
    QTest::newRow("mode/range also passes the status test")
        << QByteArray::fromHex("00 AB CD 00 00 54 0A 01 05 00 00") << true << false << true;
    QTest::newRow("mode/range with byte 6 not 0A")
        << QByteArray::fromHex("00 AB CD 00 00 54 0B 01 05 00 00") << true << false << false;
    // With the tag 'R', the 0A in byte 6 is just the first byte of a reading.
    QTest::newRow("mode/range tagged R") << QByteArray::fromHex("00 AB CD 00 00 52 0A 01 05 00 00")
                                         << false << true << false;
    QTest::newRow("byte 1 not AB") << QByteArray::fromHex("00 AA CD 00 00 54 0A 01 05 00 00")
                                   << false << false << false;
    // Without the leading byte everything moves down by one, and byte 1 is CD where AB is wanted.
    QTest::newRow("sync at byte 0 instead of 1 (report ID assumed)")
        << QByteArray::fromHex("AB CD 00 00 52 39 30 12 02 00 00 00") << false << false << false;
    QTest::newRow("measurement cut inside its reading, 9 bytes")
        << QByteArray::fromHex("00 AB CD 00 00 52 39 30 12") << false << false << false;
    QTest::newRow("timed out: buffer left zero") << QByteArray(12, '\0') << false << false << false;
    QTest::newRow("empty buffer") << QByteArray() << false << false << false;
    QTest::newRow("header only, 6 bytes") << QByteArray::fromHex("00 AB CD 00 00 54")
                                          << false << false << false;
}

void TestProtocol::replyChecks()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, status);
    QFETCH(bool, measurement);
    QFETCH(bool, modeRange);
    const std::vector<unsigned char> buffer = bytes(reply);
    QCOMPARE(isStatusReply(buffer.data(), buffer.size()), status);
    QCOMPARE(isMeasurementReply(buffer.data(), buffer.size()), measurement);
    QCOMPARE(isModeRangeReply(buffer.data(), buffer.size()), modeRange);

    // The one decoding entry for a measurement: it decodes exactly the replies that pass,
    // from bytes 6-9, and leaves the reading alone otherwise.
    Reading reading;
    // A marker that the refused replies must leave in place, which shows that nothing was written
    // to the reading.
    reading.unitCode = -1;
    QCOMPARE(measurementReading(buffer.data(), buffer.size(), reading), measurement);
    if (measurement) {
        // The reading starts right after the tag in byte 5. Decoding the same four bytes directly
        // shows that measurementReading adds nothing of its own.
        const Reading direct = protocol::decodeReading(buffer.data() + 6);
        QCOMPARE(reading.value, direct.value);
        QCOMPARE(reading.decimals, direct.decimals);
        QCOMPARE(reading.unitCode, direct.unitCode);
        QCOMPARE(reading.overload, direct.overload);
    } else {
        QCOMPARE(reading.unitCode, -1);
    }
}

// The count is little-endian in bytes 7 and 8: F3 01 is 243 + 256 = 499. A buffer too short to
// hold both bytes counts as no records.
void TestProtocol::statusRecordCount_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count");
    QTest::newRow("499 records") << QByteArray::fromHex("00 AB CD 00 00 54 00 F3 01 00 00") << 499;
    QTest::newRow("byte 8 is the high byte") << QByteArray::fromHex("00 AB CD 00 00 54 00 00 01 00 00")
                                             << 256;
    QTest::newRow("largest count") << QByteArray::fromHex("00 AB CD 00 00 54 00 FF FF 00 00") << 65535;
    QTest::newRow("none stored") << QByteArray::fromHex("00 AB CD 00 00 54 00 00 00 00 00") << 0;
    QTest::newRow("buffer ends before byte 8") << QByteArray::fromHex("00 AB CD 00 00 54 00 F3") << 0;
}

void TestProtocol::statusRecordCount()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);
    const std::vector<unsigned char> buffer = bytes(reply);
    QCOMPARE(int(protocol::statusRecordCount(buffer.data(), buffer.size())), count);
}

// Byte 7 is the mode flag, where the nonzero values tried (1, 2 and 255) all mean automatic. Byte
// 8 is the range code, handed on unchecked even when rangeText has no text for it.
void TestProtocol::modeRange_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("rangeCode");
    QTest::newRow("manual, 10Ω") << QByteArray::fromHex("00 AB CD 00 00 54 0A 00 05 00 00") << false << 5;
    QTest::newRow("automatic, 100kΩ") << QByteArray::fromHex("00 AB CD 00 00 54 0A 01 01 00 00")
                                      << true << 1;
    QTest::newRow("mode flag 2 counts as automatic")
        << QByteArray::fromHex("00 AB CD 00 00 54 0A 02 0A 00 00") << true << 10;
    QTest::newRow("range code 255 passed through")
        << QByteArray::fromHex("00 AB CD 00 00 54 0A FF FF 00 00") << true << 255;
}

void TestProtocol::modeRange()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, automatic);
    QFETCH(int, rangeCode);
    const std::vector<unsigned char> buffer = bytes(reply);
    // Decoding follows a passed check here, as each row is a complete mode and range reply.
    QVERIFY(isModeRangeReply(buffer.data(), buffer.size()));
    const ModeRange decoded = protocol::modeRange(buffer.data(), buffer.size());
    QCOMPARE(decoded.automatic, automatic);
    QCOMPARE(int(decoded.rangeCode), rangeCode);
}

// Codes 1 to 10 go down by a factor of ten each, from 100kΩ to 100μΩ, so a higher code means a
// smaller range. The rows 0, 11 and 255 lie outside and have an empty text.
void TestProtocol::rangeTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString k = QStringLiteral("k") + Ohm;
    const QString m = QStringLiteral("m") + Ohm;
    QTest::newRow("0: none") << 0 << QString();
    QTest::newRow("1") << 1 << QStringLiteral("100") + k;
    QTest::newRow("2") << 2 << QStringLiteral("10") + k;
    QTest::newRow("3") << 3 << QStringLiteral("1") + k;
    QTest::newRow("4") << 4 << QStringLiteral("100") + Ohm;
    QTest::newRow("5") << 5 << QStringLiteral("10") + Ohm;
    QTest::newRow("6") << 6 << QStringLiteral("1") + Ohm;
    QTest::newRow("7") << 7 << QStringLiteral("100") + m;
    QTest::newRow("8") << 8 << QStringLiteral("10") + m;
    QTest::newRow("9") << 9 << QStringLiteral("1") + m;
    QTest::newRow("10") << 10 << QStringLiteral("100") + Mu + Ohm;
    QTest::newRow("11: none") << 11 << QString();
    QTest::newRow("255: none") << 255 << QString();
}

void TestProtocol::rangeTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    const char *raw = rangeText(std::uint8_t(code));
    // An unknown range code must give an empty string and not a null pointer. The comparison below
    // could not tell them apart, because fromUtf8 turns both into an empty QString.
    QVERIFY(raw != nullptr);
    QCOMPARE(QString::fromUtf8(raw), text);
}

void TestProtocol::unitTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("0: micro-ohm") << 0 << true << QString(Mu) + Ohm;
    QTest::newRow("1: milli-ohm") << 1 << true << QStringLiteral("m") + Ohm;
    QTest::newRow("2: ohm") << 2 << true << QString(Ohm);
    QTest::newRow("4: kilo-ohm") << 4 << true << QStringLiteral("k") + Ohm;
    QTest::newRow("3: none") << 3 << false << QString();
    // With the rows above, this covers all sixteen values that the four-bit unit code of a reading
    // can take.
    for (int code = 5; code <= 15; ++code)
        QTest::addRow("%d: none", code) << code << false << QString();
}

void TestProtocol::unitTexts()
{
    QFETCH(int, code);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    const char *raw = unitText(code);
    // Unlike rangeText, unitText answers an unknown code with null, so the text is compared only
    // for the valid codes.
    QCOMPARE(raw != nullptr, valid);
    if (valid)
        QCOMPARE(QString::fromUtf8(raw), text);
}

// Bytes 0 and 1 of a reading are a little-endian count. Byte 2 holds the decimals code in its high
// half and the unit code in its low half. Byte 3 holds the extend code, then the divisor code. In
// 39 30 12 02 the count is 12345, shown with one decimal in unit 2 and divided by 100, which gives
// 123.45.
void TestProtocol::decodeReading_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("overload");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("unitCode");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("stored");

    // 12345 / 100 is 123.44999... in single precision, but the single-precision
    // product with 10 is exactly 1234.5, which the live table rounds up.
    QTest::newRow("39 30 12 02: live 123.5, stored 123.4")
        << QByteArray::fromHex("39 30 12 02") << 123.45f << false << 1 << 2 << "123.5" << "123.4";
    // The digits shown follow the decimals code and not the divisor: 12345 / 1000 is 12.345, shown
    // with two decimals. Its single-precision value lies just above the half, so both tables round
    // up.
    QTest::newRow("39 30 21 04: 12.345 with two decimals in mΩ")
        << QByteArray::fromHex("39 30 21 04") << 12.345f << false << 2 << 1 << "12.35" << "12.35";
    // 0.0025 in single precision lies just below the half, so the stored text rounds down. The
    // live product with 1000 comes out as 2.5 and rounds up.
    QTest::newRow("25 / 10000 with decimals code 3: live 0.003, stored 0.002")
        << QByteArray::fromHex("19 00 30 08") << 0.0025f << false << 3 << 0 << "0.003" << "0.002";
    // Extend code 1 adds 65536 to the count: 1D 00 is 29, and 29 + 65536 = 65565.
    QTest::newRow("extended 65565 / 10000: live 6.557, stored 6.556")
        << QByteArray::fromHex("1D 00 34 18") << 6.5565f << false << 3 << 4 << "6.557" << "6.556";
    // The largest count, 65535 + 65536 = 131071, over 10000. Decimals code 0 means three decimals,
    // as code 15 does in the rows below.
    QTest::newRow("0xFFFF extended over 10000 is 13.1071, decimals code 0")
        << QByteArray::fromHex("FF FF 04 18") << 13.1071f << false << 3 << 4 << "13.107" << "13.107";
    QTest::newRow("extend code 2 adds nothing")
        << QByteArray::fromHex("FF FF F2 28") << 6.5535f << false << 3 << 2 << "6.554" << "6.554";
    // Divisor codes 1, 2, 4 and 8 stand for 10, 100, 1000 and 10000. The other codes tried, 0, 9
    // and 15, divide by 10.
    QTest::newRow("divisor code 4 divides by 1000, decimals code 15")
        << QByteArray::fromHex("D2 04 F1 04") << 1.234f << false << 3 << 1 << "1.234" << "1.234";
    QTest::newRow("divisor code 0 divides by 10")
        << QByteArray::fromHex("D2 04 10 00") << 123.4f << false << 1 << 0 << "123.4" << "123.4";
    QTest::newRow("divisor code 15 divides by 10")
        << QByteArray::fromHex("D2 04 10 0F") << 123.4f << false << 1 << 0 << "123.4" << "123.4";
    QTest::newRow("divisor code 9 divides by 10, unit code 3 kept as is")
        << QByteArray::fromHex("D2 04 13 09") << 123.4f << false << 1 << 3 << "123.4" << "123.4";
    QTest::newRow("zero") << QByteArray::fromHex("00 00 22 02") << 0.0f << false << 2 << 2 << "0.00"
                          << "0.00";
    // The overload is a quotient of exactly 1100, here F8 2A = 11000 over 10. It is recognised
    // whatever the unit code, even one without a unit.
    QTest::newRow("11000 / 10 is an overload even with unit code 3")
        << QByteArray::fromHex("F8 2A 13 01") << 1100.0f << true << 1 << 3 << QString() << QString();
    // The same 1100 by another way: B0 AD is 44464, extended to 110000, over 100. The test is on
    // the quotient and not on the raw count.
    QTest::newRow("extended 110000 / 100 is an overload")
        << QByteArray::fromHex("B0 AD 22 12") << 1100.0f << true << 2 << 2 << QString() << QString();
    // One count above the overload is an ordinary reading again, so the overload is a single value
    // and not a threshold.
    QTest::newRow("11001 / 10 is no overload")
        << QByteArray::fromHex("F9 2A 12 01") << 1100.1f << false << 1 << 2 << "1100.1" << "1100.1";
}

void TestProtocol::decodeReading()
{
    QFETCH(QByteArray, code);
    QFETCH(float, value);
    QFETCH(bool, overload);
    QFETCH(int, decimals);
    QFETCH(int, unitCode);
    QFETCH(QString, live);
    QFETCH(QString, stored);

    const std::vector<unsigned char> raw = bytes(code);
    const Reading reading = protocol::decodeReading(raw.data());
    // The value must be the single-precision quotient itself, bit for bit.
    QVERIFY2(reading.value == value, qPrintable(QString::number(double(reading.value), 'g', 12)));
    QCOMPARE(reading.overload, overload);
    QCOMPARE(reading.unitCode, unitCode);
    // An overload is displayed as OL and not as a number, so its decimals and number texts are not
    // compared.
    if (overload)
        return;
    QCOMPARE(reading.decimals, decimals);
    QCOMPARE(formatLiveNumber(reading.value, reading.decimals), live);
    QCOMPARE(formatStoredNumber(reading.value, reading.decimals), stored);
}

// The values passed on with a reading: the stored record's text and ohms, and the live
// table's ohms, each from the digits its table shows.
void TestProtocol::readingValues_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("overload");
    QTest::addColumn<QString>("storedOhms");
    QTest::addColumn<QString>("liveOhms");

    QTest::newRow("123.4Ω stored, 123.5Ω live") << QByteArray::fromHex("39 30 12 02") << "123.4\u03A9" << true
                                               << false << "123.4" << "123.5";
    // The ohms come from the rounded digits and not from the quotient: 0.0025 μΩ is shown as 0.002
    // or 0.003, and these become 0.000000002 and 0.000000003.
    QTest::newRow("μΩ: nine places") << QByteArray::fromHex("19 00 30 08") << "0.002\u03BC\u03A9" << true << false
                                     << "0.000000002" << "0.000000003";
    // Three decimals in kΩ are whole ohms, so 6.556k becomes 6556 with no decimal point.
    QTest::newRow("kΩ: whole ohms") << QByteArray::fromHex("1D 00 34 18") << "6.556k\u03A9" << true << false
                                    << "6556" << "6557";
    // An overload is a valid value with a text but without ohms, although its unit code is 3. The
    // next row has the same unit code and no overload, and is not valid at all.
    QTest::newRow("OL") << QByteArray::fromHex("F8 2A 13 01") << "OL" << true << true << "" << "";
    QTest::newRow("unit code 3: no unit, no value") << QByteArray::fromHex("D2 04 13 09") << "" << false << false
                                                    << "" << "";
}

void TestProtocol::readingValues()
{
    QFETCH(QByteArray, code);
    const std::vector<unsigned char> raw = bytes(code);
    const Reading reading = protocol::decodeReading(raw.data());
    const protocol::StoredRecord record = protocol::storedRecordOf(reading);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(record.text, "text");
    QTEST(record.value.valid, "valid");
    QTEST(record.value.overload, "overload");
    QTEST(protocol::ohmsText(record.value), "storedOhms");
    QTEST(protocol::ohmsText(protocol::liveShownValue(reading)), "liveOhms");
}

// One live sample as both the window's worker and the command-line logger decode it:
// which replies count, whether the sample makes a row, and the reading's text.
void TestProtocol::liveSample_data()
{
    QTest::addColumn<QByteArray>("measurement");
    QTest::addColumn<QByteArray>("modeRange");
    QTest::addColumn<bool>("hasReading");
    QTest::addColumn<bool>("hasModeRange");
    QTest::addColumn<bool>("row");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("stored");

    // Automatic mode with range code 8. The rows that expect a mode and range all use this reply,
    // which is why liveSample can compare with fixed values.
    const QByteArray goodModeRange = QByteArray::fromHex("00 AB CD 00 00 54 0A 01 08 00 00");
    QTest::newRow("both replies good")
        << QByteArray::fromHex("00 AB CD 00 00 52 39 30 12 02 00 00") << goodModeRange << true << true
        << true << QString("123.5") + Ohm << QString("123.4") + Ohm;
    QTest::newRow("overload ignores unit code 3")
        << QByteArray::fromHex("00 AB CD 00 00 52 F8 2A 13 01 00 00") << goodModeRange << true << true
        << true << "OL" << "OL";
    // Both replies decode, but a reading without a unit cannot be shown, so there is no row. The
    // overload above has the same unit code and still makes one.
    QTest::newRow("unit code 3: no row, no text")
        << QByteArray::fromHex("00 AB CD 00 00 52 D2 04 13 09 00 00") << goodModeRange << true << true
        << false << QString() << QString();
    QTest::newRow("measurement tagged T: no reading")
        << QByteArray::fromHex("00 AB CD 00 00 54 39 30 12 02 00 00") << goodModeRange << false << true
        << false << QString() << QString();
    // The reading alone is good and keeps its texts, yet a row needs both replies.
    QTest::newRow("mode/range sub-code 08: no mode, no row")
        << QByteArray::fromHex("00 AB CD 00 00 52 39 30 21 04 00 00")
        << QByteArray::fromHex("00 AB CD 00 00 54 08 01 08 00 00") << true << false << false
        << QString("12.35m") + Ohm << QString("12.35m") + Ohm;
    QTest::newRow("timed out: zero buffers")
        << QByteArray(12, '\0') << QByteArray(11, '\0') << false << false << false << QString() << QString();
    // The first buffer lacks byte 9, the end of the reading, and the second lacks byte 8, the
    // range code.
    QTest::newRow("buffers too short for the reading and the range")
        << QByteArray::fromHex("00 AB CD 00 00 52 39 30 12") << QByteArray::fromHex("00 AB CD 00 00 54 0A 01")
        << false << false << false << QString() << QString();
}

void TestProtocol::liveSample()
{
    QFETCH(QByteArray, measurement);
    QFETCH(QByteArray, modeRange);
    QFETCH(bool, hasReading);
    QFETCH(bool, hasModeRange);
    QFETCH(bool, row);
    QFETCH(QString, live);
    QFETCH(QString, stored);

    const std::vector<unsigned char> m = bytes(measurement);
    const std::vector<unsigned char> r = bytes(modeRange);
    const LiveDecoding decoded = decodeLiveSample(m.data(), m.size(), r.data(), r.size());
    QCOMPARE(decoded.hasReading, hasReading);
    QCOMPARE(decoded.hasModeRange, hasModeRange);
    QCOMPARE(decoded.isRow(), row);
    if (hasModeRange) {
        QVERIFY(decoded.modeRange.automatic);
        QCOMPARE(int(decoded.modeRange.rangeCode), 8);
    }
    // The texts are compared for each decoded reading, also where the sample makes no row.
    if (hasReading) {
        QCOMPARE(liveReadingText(decoded.reading), live);
        QCOMPARE(storedReadingText(decoded.reading), stored);
    }
}

// The read results of one sample that end sampling, in the window and in the logger
// alike: a read that got nothing in time, or a failed read on a node that is gone.
void TestProtocol::linkLoss_data()
{
    // A result above zero is the number of bytes read, 0 means that the time ran out and -1 that
    // the read failed. One timeout is enough to lose the link, whatever the other read did. A
    // failure counts only when the node is gone, so a passing read error does not end sampling.
    QTest::addColumn<int>("measurementResult");
    QTest::addColumn<int>("modeRangeResult");
    QTest::addColumn<bool>("nodeGone");
    QTest::addColumn<bool>("lost");

    QTest::newRow("both answered") << 12 << 11 << false << false;
    QTest::newRow("measurement timed out") << 0 << 11 << false << true;
    QTest::newRow("mode/range timed out") << 12 << 0 << false << true;
    QTest::newRow("both timed out") << 0 << 0 << false << true;
    QTest::newRow("measurement failed, node there") << -1 << 11 << false << false;
    QTest::newRow("mode/range failed, node there") << 12 << -1 << false << false;
    QTest::newRow("both failed, node there") << -1 << -1 << false << false;
    QTest::newRow("measurement failed, mode/range timed out") << -1 << 0 << false << true;
    QTest::newRow("measurement timed out, mode/range failed") << 0 << -1 << false << true;
    QTest::newRow("measurement failed, node gone") << -1 << 11 << true << true;
    QTest::newRow("both failed, node gone") << -1 << -1 << true << true;
}

void TestProtocol::linkLoss()
{
    QFETCH(int, measurementResult);
    QFETCH(int, modeRangeResult);
    QFETCH(bool, nodeGone);
    QTEST(isLinkLost(measurementResult, modeRangeResult, nodeGone), "lost");
}

// A stream of N records has 4N + 9 bytes, at 63 to a report. Apart from N=14, the figures here
// follow N / 15 + 1 in whole numbers. That would give one report for 14, whose 65 bytes need two.
void TestProtocol::storedReportCount_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("reports");
    QTest::newRow("N=1") << 1 << 1;
    QTest::newRow("N=13 still fits one report") << 13 << 1;
    QTest::newRow("N=14 needs two reports") << 14 << 2;
    QTest::newRow("N=15") << 15 << 2;
    QTest::newRow("N=29") << 29 << 2;
    QTest::newRow("N=30") << 30 << 3;
    QTest::newRow("N=44") << 44 << 3;
    // 45 records make 189 bytes, exactly three reports, and the count is still four.
    QTest::newRow("N=45 reads one report more than it needs") << 45 << 4;
    QTest::newRow("N=499") << 499 << 34;
    // Zero and negative counts still ask for one report.
    QTest::newRow("N=0") << 0 << 1;
    QTest::newRow("N=-1") << -1 << 1;
    // 2147483647 / 15 + 1 is 143165577, while 4N + 9 would not fit in an int.
    QTest::newRow("N=INT_MAX without overflow") << INT_MAX << 143165577;
}

void TestProtocol::storedReportCount()
{
    QFETCH(int, records);
    QFETCH(int, reports);
    QCOMPARE(protocol::storedReportCount(records), reports);
}

// Stream byte s lies at buffer offset s + s / 63 + 1, because each report begins with a byte
// outside the stream. Stream byte 62 is at 63, but byte 63 is at 65.
void TestProtocol::blockLayout_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QVector<int>>("lastRecord"); // buffer offsets of record N-1
    QTest::addColumn<int>("lengthLow");
    QTest::addColumn<int>("lengthHigh");
    QTest::newRow("N=1") << 1 << 1 << QVector<int>{8, 9, 10, 11} << 12 << 13;
    QTest::newRow("N=13 fills the first report") << 13 << 1 << QVector<int>{56, 57, 58, 59} << 60 << 61;
    QTest::newRow("N=14 length after offset 64") << 14 << 2 << QVector<int>{60, 61, 62, 63} << 65 << 66;
    // Record 29 covers stream bytes 123-126. The first three end the second report at 125-127,
    // offset 128 is the third report's junk byte, and the last one lands on 129.
    QTest::newRow("N=30 last record around offset 128")
        << 30 << 3 << QVector<int>{125, 126, 127, 129} << 130 << 131;
    QTest::newRow("N=499") << 499 << 34 << QVector<int>{2031, 2032, 2033, 2034} << 2035 << 2036;
}

void TestProtocol::blockLayout()
{
    QFETCH(int, records);
    QFETCH(int, reports);
    QFETCH(QVector<int>, lastRecord);
    QFETCH(int, lengthLow);
    QFETCH(int, lengthHigh);

    const std::size_t lastRecordByte = std::size_t(7 + 4 * (records - 1));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(streamOffset(lastRecordByte + std::size_t(i)), std::size_t(lastRecord[i]));
    // The length field directly follows the records, at stream bytes 4N + 7 and 4N + 8.
    QCOMPARE(streamOffset(std::size_t(4 * records + 7)), std::size_t(lengthLow));
    QCOMPARE(streamOffset(std::size_t(4 * records + 8)), std::size_t(lengthHigh));

    // The block as read: as many 64-byte reports as the count asks for.
    QCOMPARE(protocol::storedReportCount(records), reports);
    // overReports cuts the stream into parts and does not use streamOffset, so the two ways of
    // finding a byte check each other.
    const std::vector<unsigned char> block = bytes(overReports(storedStream(records), reports));
    QCOMPARE(block.size(), std::size_t(64 * reports));
    QCOMPARE(int(block[std::size_t(lengthLow)]), (4 * records + 5) & 0xFF);
    QCOMPARE(int(block[std::size_t(lengthHigh)]), (4 * records + 5) >> 8);
    QCOMPARE(protocol::checkStoredBlock(block, records), BlockCheck::Ok);

    unsigned char record[4] = {};
    QVERIFY(storedRecord(block, records - 1, record));
    // The copied record is compared with the block at the offsets written in the table, and then
    // with the bytes the fixture made, so a wrong offset in the table shows too.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(record[i], block[std::size_t(lastRecord[i])]);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record), 4), recordBytes(records - 1));
}

void TestProtocol::checkStoredBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("records");
    QTest::addColumn<BlockCheck>("result");

    QTest::newRow("N=1") << overReports(storedStream(1)) << 1 << BlockCheck::Ok;
    QTest::newRow("N=0 with its 9-byte stream") << overReports(storedStream(0)) << 0 << BlockCheck::Ok;
    QTest::newRow("N=14 over two reports") << overReports(storedStream(14)) << 14 << BlockCheck::Ok;
    // The 2005 stream bytes fill 32 reports, while storedReportCount asks for 34. What follows the
    // length field must not matter.
    QTest::newRow("N=499 with two trailing empty reports")
        << overReports(storedStream(499), 34) << 499 << BlockCheck::Ok;
    // 4 * 16383 + 5 = 65537 does not fit in the two-byte field, which holds 65537 - 65536 = 1. The
    // comparison has to be cut to 16 bits as well.
    QTest::newRow("N=16383: length 65537 compared in 16 bits as 1")
        << overReports(storedStream(16383, 1)) << 16383 << BlockCheck::Ok;
    // For N=1 the length bytes are at offsets 12 and 13, so 14 bytes are just enough. The row with
    // 13 bytes below loses the high one.
    QTest::newRow("buffer ends right after the length field")
        << overReports(storedStream(1)).left(14) << 1 << BlockCheck::Ok;

    QTest::newRow("stream byte 0 not AB") << overReports(patched(storedStream(1), 0, 0xAA)) << 1
                                          << BlockCheck::BadHeader;
    QTest::newRow("stream byte 1 not CD") << overReports(patched(storedStream(1), 1, 0x00)) << 1
                                          << BlockCheck::BadHeader;
    QTest::newRow("stream byte 4 is 'T', not 'S'") << overReports(patched(storedStream(1), 4, 'T')) << 1
                                                   << BlockCheck::BadHeader;
    QTest::newRow("empty buffer") << QByteArray() << 1 << BlockCheck::BadHeader;
    // The tag is stream byte 4 at buffer offset 5, one past the end of these five bytes.
    QTest::newRow("buffer ends before the tag") << overReports(storedStream(1)).left(5) << 1
                                                << BlockCheck::BadHeader;
    QTest::newRow("bad header wins over negative N") << overReports(patched(storedStream(1), 4, 'T'))
                                                     << -1 << BlockCheck::BadHeader;

    QTest::newRow("length one short") << overReports(storedStream(1, 8)) << 1 << BlockCheck::BadLength;
    // The low byte 09 is right and only the high byte differs, so comparing the low byte alone
    // would accept this block.
    QTest::newRow("length high byte wrong") << overReports(storedStream(1, 0x0109)) << 1
                                            << BlockCheck::BadLength;
    // With N=2 the length is looked for four bytes further on, in the zero padding, where 13 is
    // expected.
    QTest::newRow("N one more than sent") << overReports(storedStream(1)) << 2 << BlockCheck::BadLength;
    // The length field would be at offsets 65 and 66, outside the 64 bytes, so this has to be
    // refused without reading there.
    QTest::newRow("N=14 read as one report") << overReports(storedStream(14), 1) << 14
                                             << BlockCheck::BadLength;
    QTest::newRow("N=20 with a one-report buffer") << overReports(storedStream(20), 1) << 20
                                                   << BlockCheck::BadLength;
    QTest::newRow("buffer one byte short of the length field")
        << overReports(storedStream(1)).left(13) << 1 << BlockCheck::BadLength;
    QTest::newRow("negative N") << overReports(storedStream(1)) << -1 << BlockCheck::BadLength;
    // For this N and for INT_MAX, 4N + 5 does not fit in an int. Both must end as a bad length and
    // not as a read at a wrapped offset.
    QTest::newRow("N=INT_MIN") << overReports(storedStream(1)) << INT_MIN << BlockCheck::BadLength;
    QTest::newRow("N=INT_MAX") << overReports(storedStream(1)) << INT_MAX << BlockCheck::BadLength;
}

void TestProtocol::checkStoredBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(int, records);
    QFETCH(BlockCheck, result);
    QCOMPARE(protocol::checkStoredBlock(bytes(block), records), result);
}

void TestProtocol::everyStoredRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("N=1") << 1;
    QTest::newRow("N=14") << 14;
    QTest::newRow("N=30, record 29 across a report boundary") << 30;
    QTest::newRow("N=499") << 499;
}

void TestProtocol::everyStoredRecord()
{
    QFETCH(int, records);
    // Takes just the reports that the stream needs, 32 for N=499, so the last records are found
    // without the surplus reports that storedReportCount asks for.
    const std::vector<unsigned char> block = bytes(overReports(storedStream(records)));
    QCOMPARE(protocol::checkStoredBlock(block, records), BlockCheck::Ok);
    for (int k = 0; k < records; ++k) {
        unsigned char record[4] = {};
        QVERIFY(storedRecord(block, k, record));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record), 4), recordBytes(k));
    }
}

void TestProtocol::storedRecordBounds_data()
{
    // The N=30 block cut to the given size (192: all three reports, stream bytes
    // 0-188); storedRecord knows nothing of N, only of the buffer.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("found");
    QTest::newRow("k=0") << 192 << 0 << true;
    // Record 44 covers stream bytes 183-186 and the buffer holds them up to 188. It is found
    // although the block has only 30 records, so callers must keep k below their own N.
    QTest::newRow("k=44 ends at stream byte 186") << 192 << 44 << true;
    QTest::newRow("k=45 would end at stream byte 190") << 192 << 45 << false;
    // Record 0 lies at offsets 8-11, so 12 bytes are the least that can hold it.
    QTest::newRow("k=0 in a buffer ending at its last byte") << 12 << 0 << true;
    QTest::newRow("k=0 in a buffer one byte short") << 11 << 0 << false;
    // The first three bytes of record 29 are present at 125-127, but the fourth is at 129 and the
    // buffer ends at 128. A record is found whole or not at all.
    QTest::newRow("k=29 with offset 129 cut off") << 129 << 29 << false;
    QTest::newRow("k=-1") << 192 << -1 << false;
    // 7 + 4k does not fit in an int for this k or for INT_MAX, so the bounds have to hold without
    // a wrapped product.
    QTest::newRow("k=INT_MIN") << 192 << INT_MIN << false;
    QTest::newRow("k=INT_MAX") << 192 << INT_MAX << false;
}

void TestProtocol::storedRecordBounds()
{
    QFETCH(int, size);
    QFETCH(int, k);
    QFETCH(bool, found);
    const std::vector<unsigned char> block = bytes(overReports(storedStream(30), 3).left(size));
    // A known filling, so that a refused record can be seen to have written nothing, not even the
    // bytes that were within the buffer.
    unsigned char record[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    QCOMPARE(storedRecord(block, k, record), found);
    // For k=44 the bytes are zero padding behind the 30 records, so there is no fixture record to
    // compare them with.
    if (found && k < 30) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record), 4), recordBytes(k));
    } else if (!found) {
        for (unsigned char b : record)
            QCOMPARE(b, (unsigned char)0x5A); // left untouched
    }
}

// Runs without an application object: the tests work on buffers in memory and need no event loop.
QTEST_APPLESS_MAIN(TestProtocol)

#include "tst_protocol.moc"
