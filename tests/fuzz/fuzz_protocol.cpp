// libFuzzer target for the protocol decoders. Input layout:
//   bytes 0-3  N, a little-endian int32 (so negative and huge counts occur)
//   byte  4    operation: bits 0-1 choose how the buffer is cut, bits 2-7 a k offset
//   bytes 5-   the buffer, given to every accessor as an exactly sized copy so that
//              AddressSanitizer flags any read past its end.
// The live-sample decoder gets the two halves of the buffer as its two replies, with
// read results taken from bytes 0 and 1 (signed, so failed reads occur too).
// Besides memory errors it aborts when a decoder breaks one of its own promises.

#include "device/protocol.h"
#include "device/storedrecord.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace protocol;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkReading(const unsigned char code[4])
{
    const Reading reading = decodeReading(code);
    require(reading.decimals >= 1 && reading.decimals <= 3);
    require(reading.unitCode >= 0 && reading.unitCode <= 15);
    require(reading.overload == (reading.value == OverloadValue));
    require(reading.value >= 0.0f && reading.value <= 131071.0f / 10.0f);
    if (reading.overload)
        return;
    const int unitCode = reading.unitCode;
    require((unitText(unitCode) == nullptr) == (unitCode == 3 || unitCode >= 5));
    for (const QString &text : {formatLiveNumber(reading.value, reading.decimals),
                                formatStoredNumber(reading.value, reading.decimals)}) {
        // Fixed notation with exactly d digits after the point.
        const int point = text.indexOf(QLatin1Char('.'));
        require(point > 0 && text.size() - point - 1 == reading.decimals);
        bool ok = false;
        const double parsed = text.toDouble(&ok);
        require(ok && parsed >= 0.0);
    }
}

void checkReplies(const std::vector<unsigned char> &buffer)
{
    const unsigned char *data = buffer.data();
    const std::size_t size = buffer.size();
    const bool status = isStatusReply(data, size);
    const std::uint16_t count = statusRecordCount(data, size);
    if (size < 9)
        require(count == 0);
    Reading reading;
    const bool measurement = measurementReading(data, size, reading);
    require(measurement == isMeasurementReply(data, size));
    if (measurement) {
        require(size >= 10);
        checkReading(data + 6);
    }
    if (isModeRangeReply(data, size)) {
        require(status); // the mode/range reply always passes the status test
        const ModeRange mode = modeRange(data, size);
        require(rangeText(mode.rangeCode) != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    std::uint32_t rawCount = 0;
    for (int i = 0; i < 4; ++i)
        rawCount |= std::uint32_t(data[i]) << (8 * i);
    int recordCount;
    std::memcpy(&recordCount, &rawCount, sizeof recordCount);
    const std::uint8_t operation = data[4];

    std::vector<unsigned char> buffer(data + 5, data + size);
    switch (operation & 3) {
    case 0: break; // as given
    case 1: buffer.resize(buffer.size() / 2); break;
    case 2: // whole reports, the way the block is read
        buffer.resize((buffer.size() + ReportSize - 1) / ReportSize * ReportSize);
        break;
    case 3: if (!buffer.empty()) buffer.pop_back(); break;
    }
    buffer.shrink_to_fit();

    checkReplies(buffer);
    require(!isStatusReply(nullptr, buffer.size()) && !isMeasurementReply(nullptr, buffer.size())
            && !isModeRangeReply(nullptr, buffer.size())
            && statusRecordCount(nullptr, buffer.size()) == 0);
    for (CommandCode code : {CommandCode::CmdReadMeasurement, CommandCode::CmdReadStoredRecords,
                             CommandCode::CmdReadStatus, CommandCode::CmdReadModeRange}) {
        const CommandFrame frame = commandFrame(code);
        require(frame[0] == 0 && frame[6] == static_cast<unsigned char>(code));
    }
    // The formatters on any float (NaN, infinities, huge values) and any decimals.
    if (buffer.size() >= 4) {
        float anyValue;
        std::memcpy(&anyValue, buffer.data(), sizeof anyValue);
        const int anyDecimals = static_cast<std::int8_t>(operation);
        formatLiveNumber(anyValue, anyDecimals);
        formatStoredNumber(anyValue, anyDecimals);
    }
    for (std::size_t i = 0; i + 4 <= buffer.size() && i < 64; ++i)
        checkReading(buffer.data() + i);

    const int reports = storedReportCount(recordCount);
    require(reports >= 1);
    if (recordCount > 0)
        require(std::int64_t(reports) * 63 >= 4 * std::int64_t(recordCount) + 9);

    const BlockCheck check = checkStoredBlock(buffer, recordCount);
    if (check == BlockCheck::Ok) {
        require(recordCount >= 0);
        require(streamOffset(4 * std::size_t(recordCount) + 8) < buffer.size());
    }

    // Every record the buffer can hold (never more than it could), then a few
    // indices outside: past the end, negative and extreme.
    const int holdable = int(buffer.size() / 4) + 2;
    const int last = recordCount < holdable ? recordCount : holdable;
    unsigned char record[4];
    for (int k = 0; k < last; ++k) {
        const bool found = storedRecord(buffer, k, record);
        if (check == BlockCheck::Ok)
            require(found); // a valid block holds all N records
        if (found)
            checkReading(record);
    }
    const int outside[] = {-1, INT_MIN, INT_MAX, INT_MAX - 1, holdable,
                           holdable + (operation >> 2), recordCount, -(operation >> 2) - 1};
    for (int k : outside) {
        if (storedRecord(buffer, k, record))
            require(k >= 0 && streamOffset(7 + 4 * std::size_t(k) + 3) < buffer.size());
    }
    // One live sample: each reply decoded only from the bytes its read delivered.
    const std::size_t half = buffer.size() / 2;
    const int measurementResult = static_cast<std::int8_t>(data[0]);
    const int modeRangeResult = static_cast<std::int8_t>(data[1]);
    const std::size_t measurementBytes = deliveredBytes(measurementResult, half);
    const std::size_t modeRangeBytes = deliveredBytes(modeRangeResult, buffer.size() - half);
    require(measurementBytes <= half && modeRangeBytes <= buffer.size() - half);
    const LiveDecoding live = decodeLiveSample(buffer.data(), measurementBytes, buffer.data() + half, modeRangeBytes);
    if (live.hasReading)
        require(measurementBytes >= 10);
    if (live.hasModeRange)
        require(modeRangeBytes >= 9);
    const LiveKind kind = classifyLiveSample(measurementResult, modeRangeResult, live);
    if (isRow(kind)) {
        require(measurementResult >= 10 && modeRangeResult >= 9 && live.isRow());
        require(!liveReadingText(live.reading).isEmpty());
    }
    if (kind == LiveKind::InvalidUnit)
        require(live.hasReading && !live.readingValid);

    // The stored-record decoder: never more records than asked for, every one shown.
    const StoredDecoding stored = decodeStoredBlock(buffer, recordCount);
    require(stored.check == check);
    require(stored.readings.size() <= std::size_t(recordCount < 0 ? 0 : recordCount));
    if (stored.complete)
        require(check == BlockCheck::Ok && stored.readings.size() == std::size_t(recordCount));
    for (const Reading &r : stored.readings)
        require(!storedReadingText(r).isEmpty());
    // The records passed on: one per reading, each a value its text shows.
    const QVector<StoredRecord> records = storedRecords(stored);
    require(std::size_t(records.size()) == stored.readings.size());
    for (const StoredRecord &record : records)
        require(record.value.valid && record.value.overload == (record.text == QLatin1String("OL")));
    if (isRow(kind) && live.reading.overload == false)
        require(liveShownValue(live.reading).valid);
    return 0;
}
