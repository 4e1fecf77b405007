// The simulated instrument's side of the protocol: the requests it understands, the
// reports it answers them with, and the faults scripted into those answers.

#include "sim/siminstrumentparts.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr unsigned char SyncAB = 0xAB;
constexpr unsigned char SyncCD = 0xCD;
constexpr unsigned char TagMeasurement = 'R';
constexpr unsigned char TagStatus = 'T';
constexpr unsigned char TagStored = 'S';

// Reply offsets, counted in the report data as hid_read_timeout stores it.
constexpr std::size_t OffSyncAB = 1;
constexpr std::size_t OffSyncCD = 2;
// The stored stream has its tag at index 4, which lands here too because the stream starts at byte
// 1 of the report.
constexpr std::size_t OffTag = 5;
// In a measurement reply this position holds the first byte of the reading instead.
constexpr std::size_t OffSubCode = 6;

// Stream bytes carried by one report of the stored block (byte 0 is not part of it).
constexpr std::size_t StreamBytesPerReport = ReportSize - 1;

// A code missing from this switch makes parseRequest reject the request, so a new Command has to
// be listed here as well as in buildReply.
bool isCommand(unsigned char code)
{
    switch (static_cast<Command>(code)) {
    case Command::ReadMeasurement:
    case Command::ReadStoredRecords:
    case Command::ReadStatus:
    case Command::ReadModeRange:
        return true;
    }
    return false;
}

// Fills reports from byte 0, unlike the stored stream, so raw bytes must include the leading one.
// The count rounds up and the rest stays zero: 65 bytes give two reports, no bytes give none.
std::vector<Report> splitIntoReports(const std::vector<unsigned char> &bytes)
{
    std::vector<Report> reports((bytes.size() + ReportSize - 1) / ReportSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        reports[i / ReportSize][i % ReportSize] = bytes[i];
    return reports;
}

} // namespace

std::optional<Command> parseRequest(const unsigned char *data, std::size_t length)
{
    // Seven bytes is the bare request without padding; the check also protects the reads of
    // data[6] below.
    if (!data || length < 7)
        return std::nullopt;
    const unsigned char head[6] = {0x00, 0x05, SyncAB, SyncCD, 0x05, 0x00};
    if (std::memcmp(data, head, sizeof head) != 0 || !isCommand(data[6]))
        return std::nullopt;
    // For a request of exactly seven bytes the range is empty and passes. One non-zero byte in the
    // padding makes the whole request unknown.
    if (std::any_of(data + 7, data + length, [](unsigned char b) { return b != 0; }))
        return std::nullopt;
    return static_cast<Command>(data[6]);
}
// Packs a 17-bit raw value, low byte first, with bit 16 in the high half of the last byte. Raw
// 0x12345 with divisor 1, decimals 3 and unit 2 gives 45 23 32 11. Higher bits are lost: 0x20001
// encodes like 0x10001.
ReadingCode SimInstrument::encodeReading(std::uint32_t raw, int divisorCode, int decimalsCode, int unitCode)
{
    const unsigned extend = raw > 0xFFFF ? 1 : 0;
    return {static_cast<unsigned char>(raw & 0xFF), static_cast<unsigned char>((raw >> 8) & 0xFF),
            static_cast<unsigned char>(((decimalsCode & 0x0F) << 4) | (unitCode & 0x0F)),
            static_cast<unsigned char>((extend << 4) | (divisorCode & 0x0F))};
}

// Builds the shortest frame parseRequest accepts; the two must change together.
std::array<unsigned char, 7> SimInstrument::requestFrame(Command command)
{
    return {0x00, 0x05, SyncAB, SyncCD, 0x05, 0x00, static_cast<unsigned char>(command)};
}
// Called with mutex_ held. A queued fault is used up by one request and goes before the persistent
// one, which stays in force. When nothing applies, fault is left untouched and the result is
// false.
bool SimInstrument::takeFault(Command command, Fault &fault)
{
    const auto code = static_cast<unsigned char>(command);
    const auto queued = queuedFaults_.find(code);
    // A queue stays in the map after its last fault is taken, so finding the key is not enough.
    if (queued != queuedFaults_.end() && !queued->second.empty()) {
        fault = std::move(queued->second.front());
        queued->second.pop_front();
        return true;
    }
    const auto persistent = persistentFaults_.find(code);
    if (persistent != persistentFaults_.end()) {
        fault = persistent->second;
        return true;
    }
    return false;
}
// The reports that answer one request. Faults that concern the header act on the
// first report, which holds the header of every reply and of the stored stream.
std::vector<Report> SimInstrument::buildReply(Command command, const ReadingCode &reading, const Fault *fault) const
{
    using Kind = Fault::Kind;
    // Replaces the whole reply, so the header faults below do not apply. With no bytes there are
    // no reports, and the reader times out.
    if (fault && fault->kind == Kind::RawReply)
        return splitIntoReports(fault->bytes);

    std::vector<Report> reports;
    switch (command) {
    case Command::ReadMeasurement: {
        Report r{};
        r[OffSyncAB] = SyncAB;
        r[OffSyncCD] = SyncCD;
        r[OffTag] = TagMeasurement;
        std::copy(reading.begin(), reading.end(), r.begin() + 6);
        reports.push_back(r);
        break;
    }
    case Command::ReadStatus: {
        // An override wins over the real number; otherwise the count stops at 65535 instead of
        // wrapping.
        const std::uint16_t count = countOverride_
                ? *countOverride_
                : static_cast<std::uint16_t>(std::min<std::size_t>(records_.size(), 0xFFFF));
        Report r{};
        r[OffSyncAB] = SyncAB;
        r[OffSyncCD] = SyncCD;
        r[OffTag] = TagStatus;
        r[OffSubCode] = static_cast<unsigned char>(Command::ReadStatus);
        // Low byte first: 300 records are sent as 2C 01.
        r[7] = static_cast<unsigned char>(count & 0xFF);
        r[8] = static_cast<unsigned char>(count >> 8);
        reports.push_back(r);
        break;
    }
    case Command::ReadModeRange: {
        Report r{};
        r[OffSyncAB] = SyncAB;
        r[OffSyncCD] = SyncCD;
        r[OffTag] = TagStatus;
        r[OffSubCode] = static_cast<unsigned char>(Command::ReadModeRange);
        r[7] = modeFlag_;
        r[8] = rangeCode_;
        reports.push_back(r);
        break;
    }
    case Command::ReadStoredRecords: {
        // Stream: AB CD 00 00 'S' 00 00, N records of 4 bytes, blockLength = 4N + 5
        // little-endian; 4N + 9 bytes, 63 of them per report after the unused byte 0.
        const std::size_t n = records_.size();
        std::vector<unsigned char> stream = {SyncAB, SyncCD, 0x00, 0x00, TagStored, 0x00, 0x00};
        stream.reserve(4 * n + 9);
        for (std::size_t k = 0; k < n; ++k) {
            // A copy, so that the fault alters the reply and not the stored record.
            ReadingCode code = records_[k];
            // The sign is tested before the cast, which would turn a negative index into a huge
            // one.
            if (fault && fault->kind == Kind::BadRecordUnit && fault->record >= 0
                && static_cast<std::size_t>(fault->record) == k)
                code[2] = static_cast<unsigned char>((code[2] & 0xF0) | 0x03);
            stream.insert(stream.end(), code.begin(), code.end());
        }
        // Two records give 13, sent as 0D 00. The field has 16 bits, so the value wraps above
        // 16382 records.
        std::uint16_t blockLength = static_cast<std::uint16_t>(4 * n + 5);
        if (fault && fault->kind == Kind::BadLength)
            ++blockLength;
        stream.push_back(static_cast<unsigned char>(blockLength & 0xFF));
        stream.push_back(static_cast<unsigned char>(blockLength >> 8));

        // Rounded up: 13 records make 61 bytes and fit one report, 14 make 65 and need two.
        const std::size_t count = (stream.size() + StreamBytesPerReport - 1) / StreamBytesPerReport;
        reports.assign(count, Report{});
        // Stream byte 62 goes to byte 63 of the first report, and stream byte 63 to byte 1 of the
        // second.
        for (std::size_t p = 0; p < stream.size(); ++p)
            reports[p / StreamBytesPerReport][1 + p % StreamBytesPerReport] = stream[p];
        // Drops the last report while the length field still announces the full block. A stream of
        // one report leaves nothing, which is why the step below tests for empty.
        if (fault && fault->kind == Kind::ShortBlock)
            reports.pop_back();
        break;
    }
    }

    if (fault && !reports.empty()) {
        Report &first = reports.front();
        switch (fault->kind) {
        case Kind::WrongSync:
            first[OffSyncAB] = 0xAA;
            break;
        case Kind::WrongCd:
            first[OffSyncCD] = 0xCC;
            break;
        case Kind::WrongTag:
            // Swaps in the other reply's tag, chosen so that it differs from the right one: 'T'
            // becomes 'R', and 'R' or 'S' becomes 'T'.
            first[OffTag] = first[OffTag] == TagStatus ? TagMeasurement : TagStatus;
            break;
        case Kind::WrongSubCode:
            // Shows on a mode/range reply; a status reply already carries this code. In a
            // measurement it overwrites the lowest byte of the reading.
            first[OffSubCode] = static_cast<unsigned char>(Command::ReadStatus);
            break;
        // The other kinds have done their work above or are handled by hidWrite, such as delays
        // and cut reports.
        default:
            break;
        }
    }
    return reports;
}
} // namespace sim
