#include "device/protocol.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace protocol {

namespace {

// Reply layout shared by the single-report replies (offsets in the buffer that
// hid_read_timeout fills, which carries no report-ID byte).
constexpr std::size_t SyncOffset = 1;
constexpr std::size_t TagOffset = 5;
constexpr std::size_t SubCodeOffset = 6;   // mode/range reply only
constexpr std::size_t ReadingOffset = 6;   // measurement reply: bytes 6-9
constexpr std::size_t CountLowOffset = 7;  // status reply: bytes 7 (low), 8 (high)
constexpr std::size_t ModeFlagOffset = 7;  // mode/range reply
constexpr std::size_t RangeCodeOffset = 8; // mode/range reply

constexpr unsigned char SyncByte1 = 0xAB;
constexpr unsigned char SyncByte2 = 0xCD;
constexpr unsigned char MeasurementTag = 'R';
constexpr unsigned char StoredBlockTag = 'S';
constexpr unsigned char StatusTag = 'T';
constexpr unsigned char ModeRangeSubCode = 0x0A;

// Stored-record stream: sync bytes 0 and 1, tag 4, records from byte 7, and after
// the N records the 16-bit length 4N + 5 at bytes 4N+7 (low) and 4N+8 (high).
constexpr std::uint64_t StreamTagByte = 4;
constexpr std::uint64_t FirstRecordByte = 7;
constexpr std::uint64_t StreamBytesPerReport = ReportSize - 1;
constexpr std::uint64_t StreamOverhead = 9; // header (7) + length field (2)

// True when a buffer of the given length holds the byte at offset.
bool hasByte(std::size_t length, std::size_t offset)
{
    return offset < length;
}

bool isTaggedReply(const unsigned char *reply, std::size_t length, unsigned char tag,
                   std::size_t bytesNeeded)
{
    if (reply == nullptr || length < bytesNeeded)
        return false;
    return reply[SyncOffset] == SyncByte1 && reply[TagOffset] == tag;
}

// The buffer offset of stream byte p, or SIZE_MAX when it cannot be represented
// (no buffer is that large, so every bounds test against it fails).
std::size_t offsetOf(std::uint64_t streamByte)
{
    const std::uint64_t report = streamByte / StreamBytesPerReport;
    const std::uint64_t maxSize = std::numeric_limits<std::size_t>::max();
    if (report > (maxSize - ReportSize) / ReportSize)
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(report * ReportSize + 1
                                    + streamByte % StreamBytesPerReport);
}

// The stream byte p of the block, when the block holds it.
bool streamByteAt(const std::vector<unsigned char> &block, std::uint64_t streamByte,
                  unsigned char &out)
{
    const std::size_t offset = offsetOf(streamByte);
    if (!hasByte(block.size(), offset))
        return false;
    out = block[offset];
    return true;
}

// 10^d for the decimals the instrument can ask for; other values are clamped into
// 0..9 so that the arithmetic stays exact in both float and double.
int clampDecimals(int decimals)
{
    if (decimals < 0)
        return 0;
    if (decimals > 9)
        return 9;
    return decimals;
}

double powerOfTen(int decimals)
{
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    return scale;
}

} // namespace

CommandFrame commandFrame(CommandCode code)
{
    // Report ID 0, then the byte count of what follows (5), the two sync bytes,
    // two constant bytes and the command.
    return CommandFrame{0x00, 0x05, SyncByte1, SyncByte2, 0x05, 0x00,
                        static_cast<unsigned char>(code)};
}

std::size_t deliveredBytes(int readResult, std::size_t bufferSize)
{
    if (readResult <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(readResult), bufferSize);
}

bool isStatusReply(const unsigned char *reply, std::size_t length)
{
    return isTaggedReply(reply, length, StatusTag, CountLowOffset + 2);
}

std::uint16_t statusRecordCount(const unsigned char *reply, std::size_t length)
{
    if (reply == nullptr || !hasByte(length, CountLowOffset + 1))
        return 0;
    return static_cast<std::uint16_t>(reply[CountLowOffset]
                                      | (reply[CountLowOffset + 1] << 8));
}

bool isMeasurementReply(const unsigned char *reply, std::size_t length)
{
    return isTaggedReply(reply, length, MeasurementTag, ReadingOffset + 4);
}

bool isModeRangeReply(const unsigned char *reply, std::size_t length)
{
    return isTaggedReply(reply, length, StatusTag, RangeCodeOffset + 1)
        && reply[SubCodeOffset] == ModeRangeSubCode;
}

ModeRange modeRange(const unsigned char *reply, std::size_t length)
{
    ModeRange result;
    if (reply == nullptr)
        return result;
    if (hasByte(length, ModeFlagOffset))
        result.automatic = reply[ModeFlagOffset] != 0;
    if (hasByte(length, RangeCodeOffset))
        result.rangeCode = reply[RangeCodeOffset];
    return result;
}

const char *rangeText(std::uint8_t rangeCode)
{
    // Code 1 is the highest range; each following code is one decade lower. Marked for
    // lupdate in the real-time worker's context, where they are translated.
    static const char *const texts[] = {
        "", // 0: no range
        QT_TRANSLATE_NOOP("ParseRealTimeData", "100kΩ"), QT_TRANSLATE_NOOP("ParseRealTimeData", "10kΩ"),
        QT_TRANSLATE_NOOP("ParseRealTimeData", "1kΩ"),   QT_TRANSLATE_NOOP("ParseRealTimeData", "100Ω"),
        QT_TRANSLATE_NOOP("ParseRealTimeData", "10Ω"),   QT_TRANSLATE_NOOP("ParseRealTimeData", "1Ω"),
        QT_TRANSLATE_NOOP("ParseRealTimeData", "100mΩ"), QT_TRANSLATE_NOOP("ParseRealTimeData", "10mΩ"),
        QT_TRANSLATE_NOOP("ParseRealTimeData", "1mΩ"),   QT_TRANSLATE_NOOP("ParseRealTimeData", "100μΩ"),
    };
    constexpr std::size_t count = sizeof(texts) / sizeof(texts[0]);
    return rangeCode < count ? texts[rangeCode] : "";
}

Reading decodeReading(const unsigned char code[4])
{
    Reading reading;
    const unsigned int valueWord = code[0] | (code[1] << 8);
    const unsigned char displayByte = code[2];
    const unsigned char scaleByte = code[3];

    // Every step is single precision: the number texts depend on the exact float
    // (123.45 is stored as 123.44999..., see formatLiveNumber).
    float value = static_cast<float>(valueWord);
    if ((scaleByte >> 4) == 1)
        value += 65536.0f;

    float divisor;
    switch (scaleByte & 0x0F) {
    case 8: divisor = 10000.0f; break;
    case 4: divisor = 1000.0f; break;
    case 2: divisor = 100.0f; break;
    default: divisor = 10.0f; break;
    }
    value /= divisor;

    reading.value = value;
    reading.overload = value == OverloadValue;

    switch (displayByte >> 4) {
    case 1: reading.decimals = 1; break;
    case 2: reading.decimals = 2; break;
    default: reading.decimals = 3; break;
    }
    reading.unitCode = displayByte & 0x0F;
    return reading;
}

bool measurementReading(const unsigned char *reply, std::size_t length, Reading &reading)
{
    if (!isMeasurementReply(reply, length))
        return false;
    reading = decodeReading(reply + ReadingOffset);
    return true;
}

const Unit *units()
{
    // Marked for lupdate in the context of the workers that translate them.
    static const Unit table[UnitCount] = {
        {0, -6, QT_TRANSLATE_NOOP("ParseRealTimeData", "μΩ")},
        {1, -3, QT_TRANSLATE_NOOP("ParseRealTimeData", "mΩ")},
        {2, 0, QT_TRANSLATE_NOOP("ParseRealTimeData", "Ω")},
        {4, 3, QT_TRANSLATE_NOOP("ParseRealTimeData", "kΩ")},
    };
    return table;
}

const Unit *unitOf(int unitCode)
{
    const Unit *table = units();
    for (std::size_t i = 0; i < UnitCount; ++i) {
        if (table[i].code == unitCode)
            return &table[i];
    }
    return nullptr;
}

const char *unitText(int unitCode)
{
    const Unit *unit = unitOf(unitCode);
    return unit ? unit->text : nullptr;
}

QString formatLiveNumber(float value, int decimals)
{
    const int d = clampDecimals(decimals);
    const double scale = powerOfTen(d);
    // The product is taken in single precision, as the live display does: for
    // 123.45f * 10 that is exactly 1234.5, which then rounds up to 123.5 although
    // the float itself lies just below 123.45.
    const float product = value * static_cast<float>(scale);
    const double rounded = std::round(static_cast<double>(product)); // halves away from zero
    return QString::number(rounded / scale, 'f', d);
}

QString formatStoredNumber(float value, int decimals)
{
    return QString::number(static_cast<double>(value), 'f', clampDecimals(decimals));
}

LiveDecoding decodeLiveSample(const unsigned char *measurement, std::size_t measurementLength,
                              const unsigned char *modeRangeReply, std::size_t modeRangeLength)
{
    LiveDecoding result;
    if (measurementReading(measurement, measurementLength, result.reading)) {
        result.hasReading = true;
        result.readingValid = result.reading.overload || unitText(result.reading.unitCode) != nullptr;
    }
    if (isModeRangeReply(modeRangeReply, modeRangeLength)) {
        result.hasModeRange = true;
        result.modeRange = modeRange(modeRangeReply, modeRangeLength);
    }
    return result;
}

LiveKind classifyLiveSample(int measurementResult, int modeRangeResult, const LiveDecoding &decoded)
{
    if (measurementResult < 0 || modeRangeResult < 0)
        return LiveKind::FailedRead;
    if (measurementResult == 0 || modeRangeResult == 0)
        return LiveKind::NoAnswer;
    if (decoded.hasReading && !decoded.readingValid)
        return LiveKind::InvalidUnit;
    if (!decoded.isRow())
        return LiveKind::InvalidReply;
    return decoded.reading.overload ? LiveKind::Overload : LiveKind::Reading;
}

bool isLinkLost(int measurementResult, int modeRangeResult, bool nodeGone)
{
    return measurementResult == 0 || modeRangeResult == 0 || nodeGone;
}

namespace {

QString readingText(const Reading &reading, QString (*format)(float, int))
{
    if (reading.overload)
        return QStringLiteral("OL");
    const char *unit = unitText(reading.unitCode);
    if (!unit)
        return QString();
    return format(reading.value, reading.decimals) + QString::fromUtf8(unit);
}

} // namespace

QString liveReadingText(const Reading &reading)
{
    return readingText(reading, formatLiveNumber);
}

QString storedReadingText(const Reading &reading)
{
    return readingText(reading, formatStoredNumber);
}

int storedReportCount(int recordCount)
{
    if (recordCount <= 0)
        return 1;
    const std::int64_t n = recordCount;
    const std::int64_t read = n / 15 + 1;
    const std::int64_t streamLength = 4 * n + static_cast<std::int64_t>(StreamOverhead);
    const std::int64_t needed = (streamLength + static_cast<std::int64_t>(StreamBytesPerReport) - 1)
        / static_cast<std::int64_t>(StreamBytesPerReport);
    // For any int N both stay far below INT_MAX (about N / 15), so the result fits.
    return static_cast<int>(read > needed ? read : needed);
}

std::size_t streamOffset(std::size_t streamByte)
{
    return offsetOf(streamByte);
}

BlockCheck checkStoredBlock(const std::vector<unsigned char> &block, int recordCount)
{
    unsigned char sync1 = 0, sync2 = 0, tag = 0;
    if (!streamByteAt(block, 0, sync1) || !streamByteAt(block, 1, sync2)
        || !streamByteAt(block, StreamTagByte, tag))
        return BlockCheck::BadHeader;
    if (sync1 != SyncByte1 || sync2 != SyncByte2 || tag != StoredBlockTag)
        return BlockCheck::BadHeader;

    if (recordCount < 0)
        return BlockCheck::BadLength;
    // 64-bit: 4 * INT_MAX + 8 does not fit an int.
    const std::uint64_t n = static_cast<std::uint64_t>(recordCount);
    const std::uint64_t lengthLowByte = FirstRecordByte + 4 * n;
    unsigned char low = 0, high = 0;
    if (!streamByteAt(block, lengthLowByte, low) || !streamByteAt(block, lengthLowByte + 1, high))
        return BlockCheck::BadLength;

    const auto blockLength = static_cast<std::uint16_t>(low | (high << 8));
    const auto expected = static_cast<std::uint16_t>(4 * n + 5); // compared modulo 2^16
    return blockLength == expected ? BlockCheck::Ok : BlockCheck::BadLength;
}

bool storedRecord(const std::vector<unsigned char> &block, int k, unsigned char out[4])
{
    if (k < 0)
        return false;
    const std::uint64_t first = FirstRecordByte + 4 * static_cast<std::uint64_t>(k);
    // Offsets grow with the stream byte, so the last byte decides whether all fit.
    if (!hasByte(block.size(), offsetOf(first + 3)))
        return false;
    for (std::uint64_t i = 0; i < 4; ++i)
        out[i] = block[offsetOf(first + i)];
    return true;
}

StoredDecoding decodeStoredBlock(const std::vector<unsigned char> &block, int recordCount)
{
    StoredDecoding result;
    result.check = checkStoredBlock(block, recordCount);
    if (result.check != BlockCheck::Ok)
        return result;
    for (int k = 0; k < recordCount; ++k) {
        unsigned char code[4];
        if (!storedRecord(block, k, code))
            return result; // cannot happen after the length check; never read past the block
        const Reading reading = decodeReading(code);
        if (!reading.overload && !unitText(reading.unitCode))
            return result; // a record without a unit ends the upload
        result.readings.push_back(reading);
    }
    result.complete = true;
    return result;
}

} // namespace protocol
