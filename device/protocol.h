#pragma once
// The micro-ohmmeter's HID request/reply protocol: request frames, reply checks,
// the 4-byte reading encoding and the stored-record block spread over input reports.
// Pure functions on byte buffers: no I/O, no widgets. Every accessor checks the
// buffer length it is given and never reads outside it.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace protocol {

constexpr unsigned short InstrumentVendorId = 0x1A86;
constexpr unsigned short InstrumentProductId = 0xE429;

// Every read waits at most this long for an input report.
constexpr int ReplyTimeoutMs = 1000;
// The interval between two live samples, in milliseconds, in the window and the logger.
constexpr int MinSampleIntervalMs = 100;
constexpr int MaxSampleIntervalMs = 5000;
constexpr int DefaultSampleIntervalMs = 500;
// The most records the instrument stores, and so uploads in one block; a status reply
// that reports more is not believed.
constexpr int MaxStoredRecords = 499;
// Size of one input report of the stored-record block.
constexpr std::size_t ReportSize = 64;

// Bytes asked of hid_read_timeout for the single-report replies.
constexpr std::size_t MeasurementReplyLength = 12;
constexpr std::size_t StatusReplyLength = 11;
constexpr std::size_t ModeRangeReplyLength = 11;

// A reading whose scaled value is exactly this is an overload ("OL").
constexpr float OverloadValue = 1100.0f;

// The command byte of a request.
enum class CommandCode : std::uint8_t {
    CmdReadMeasurement = 0x05,   // answered by a MeasurementReply, tag 'R'
    CmdReadStoredRecords = 0x07, // answered by the StoredRecordBlock, tag 'S'
    CmdReadStatus = 0x08,        // answered by a StatusReply, tag 'T'
    CmdReadModeRange = 0x0A,     // answered by a ModeRangeReply, tag 'T', byte 6 = 0x0A
};

// The 7-byte request handed to hid_write: report ID 0, then 05 AB CD 05 00 <code>.
using CommandFrame = std::array<unsigned char, 7>;
CommandFrame commandFrame(CommandCode code);

// --- Single-report replies --------------------------------------------------------
// A reply is the report data as hid_read_timeout stores it (no report-ID byte):
// sync 0xAB at byte 1, tag at byte 5. Byte 2 (0xCD) is not tested in these replies.
// length is the number of bytes the read delivered (its result; see deliveredBytes),
// never the size of the zero-filled buffer: a reply cut short on the way leaves zeros
// behind its last byte, and zeros read as a reading (39 30 12 02 cut after byte 7 would
// read 1234.500μΩ). A check holds only when the read delivered every byte the reply's
// decoding looks at: status bytes 1, 5, 7, 8; measurement 1, 5, 6-9; mode/range 1, 5-8.

// The bytes a read delivered into a buffer of bufferSize bytes: its result, 0 for a
// timeout or an error (negative), never more than the buffer.
std::size_t deliveredBytes(int readResult, std::size_t bufferSize);

// Status: byte 1 = 0xAB and byte 5 = 'T'.
bool isStatusReply(const unsigned char *reply, std::size_t length);
// Bytes 7 (low) and 8 (high) of a StatusReply: the number of stored records.
// 0 when the buffer is too short to hold them.
std::uint16_t statusRecordCount(const unsigned char *reply, std::size_t length);

// Measurement: byte 1 = 0xAB and byte 5 = 'R'; the ReadingCode is at bytes 6-9.
bool isMeasurementReply(const unsigned char *reply, std::size_t length);

// Mode and range: byte 1 = 0xAB, byte 5 = 'T', byte 6 = 0x0A; mode flag at byte 7
// (0 = manual ranging, anything else automatic), RangeCode at byte 8.
bool isModeRangeReply(const unsigned char *reply, std::size_t length);
struct ModeRange {
    bool automatic = false;
    std::uint8_t rangeCode = 0;
};
// Only meaningful when isModeRangeReply() holds.
ModeRange modeRange(const unsigned char *reply, std::size_t length);

// Range text of a RangeCode ("100kΩ" for 1 down to "100μΩ" for 10), as UTF-8
// source text; "" for codes 0 and 11-255.
const char *rangeText(std::uint8_t rangeCode);

// --- ReadingCode ------------------------------------------------------------------
// Four bytes: valueWord low, valueWord high, displayByte (decimals code in the high
// nibble, unit code in the low nibble), scaleByte (extend code high, divisor code low).
struct Reading {
    float value = 0.0f;   // valueWord (+65536 when extended) / divisor, single precision
    bool overload = false; // value == OverloadValue: shown as "OL", unit not consulted
    int decimals = 3;      // 1, 2 or 3
    int unitCode = 0;      // low nibble of displayByte
};
Reading decodeReading(const unsigned char code[4]);
// The live reading of a MeasurementReply: true, with `reading` decoded from bytes 6-9,
// when the `length` delivered bytes pass isMeasurementReply (which needs those bytes);
// false otherwise, and `reading` is left as it was.
bool measurementReading(const unsigned char *reply, std::size_t length, Reading &reading);

// The instrument's four units: the unit code of a reading, the unit's power of ten and
// its text (UTF-8 source text, translated by whoever shows it; it reads the same in
// English). The one table of units of the program.
struct Unit {
    int code;
    int exponent;
    const char *text;
};
constexpr std::size_t UnitCount = 4;
// In unit-code order: μΩ (0, -6), mΩ (1, -3), Ω (2, 0), kΩ (4, 3).
const Unit *units();
// The unit of a unit code; nullptr for the codes without a unit (3, 5-15).
const Unit *unitOf(int unitCode);

// Unit text of a unit code as UTF-8 source text: "μΩ", "mΩ", "Ω", "kΩ" for
// 0, 1, 2, 4; nullptr for the codes without a unit (3, 5-15), which make a reading invalid.
const char *unitText(int unitCode);

// The live table's number text: the single-precision product value * 10^d, widened
// to double, rounded half away from zero, divided by 10^d, fixed with d decimals.
QString formatLiveNumber(float value, int decimals);
// The stored table's number text: the value widened to double, fixed with d decimals.
QString formatStoredNumber(float value, int decimals);

// --- One live sample -----------------------------------------------------------------
// What the live decoder makes of the two replies of one sample (the measurement reply
// first, then the mode/range reply), each with the number of bytes its read delivered.
// Both the window's worker and the command-line logger decode through this.
struct LiveDecoding {
    bool hasReading = false;   // the measurement reply passed its tests
    bool readingValid = false; // ... and its reading is an overload or has a unit
    Reading reading;           // meaningful when hasReading
    bool hasModeRange = false; // the mode/range reply passed its tests
    ModeRange modeRange;       // meaningful when hasModeRange

    // The sample becomes a table row: a shown reading, a mode and a range.
    bool isRow() const { return hasReading && readingValid && hasModeRange; }
};
LiveDecoding decodeLiveSample(const unsigned char *measurement, std::size_t measurementLength,
                              const unsigned char *modeRange, std::size_t modeRangeLength);

// What one live sample is, from the read results and the decoding of its two replies.
// The window and the logger act on this alone.
enum class LiveKind {
    Reading,      // a row: a valid reading with a unit, and a valid mode/range reply
    Overload,     // a row whose reading is an overload ("OL")
    InvalidUnit,  // the measurement reply is valid but its reading has no unit: dropped
    InvalidReply, // both reads delivered, but a reply failed its checks (wrong header,
                  // cut short): no row
    NoAnswer,     // a read timed out (0): the instrument did not answer
    FailedRead,   // a read failed (-1)
};
LiveKind classifyLiveSample(int measurementResult, int modeRangeResult, const LiveDecoding &decoded);
inline bool isRow(LiveKind kind) { return kind == LiveKind::Reading || kind == LiveKind::Overload; }

// Whether the read results of one live sample mean the link to the instrument is lost,
// which ends sampling: a read that delivered nothing within its timeout (0) does,
// whatever the other read did, and so does a failed read on a node that is gone (the
// cable was pulled). A failed read (-1) on a node still there does not: that sample is
// dropped and sampling goes on. The window and the logger both decide by this.
bool isLinkLost(int measurementResult, int modeRangeResult, bool nodeGone);

// The reading text of the live table ("12.35mΩ", "OL") and of the stored table
// ("12.345mΩ", "OL"), in the source texts (which read the same in English); empty
// for a reading without a unit.
QString liveReadingText(const Reading &reading);
QString storedReadingText(const Reading &reading);

// --- Stored-record block ------------------------------------------------------------
// The answer to CmdReadStoredRecords is a stream of 4N + 9 bytes spread over 64-byte
// input reports; byte 0 of each report is not part of the stream. The block handed to
// the functions below holds exactly the bytes the upload delivered: whole reports, up
// to the first one that never came (InstrumentLink::readStoredBlock trims it so).

// Reports read for N records: N/15 + 1, raised to what the stream needs (only N = 14
// is affected in 1..499). N <= 0 gives 1.
int storedReportCount(int recordCount);
// Buffer offset of stream byte p: 64 * (p / 63) + 1 + p % 63.
std::size_t streamOffset(std::size_t streamByte);

enum class BlockCheck {
    Ok,
    BadHeader, // stream bytes 0, 1, 4 are not AB CD 'S', or the buffer is too short
    BadLength, // N < 0, buffer too short for the length field, or length != 4N + 5
};
// The tests made before any record is decoded.
BlockCheck checkStoredBlock(const std::vector<unsigned char> &block, int recordCount);
// Copies record k's four ReadingCode bytes (stream bytes 7+4k .. 10+4k) into out.
// False when k < 0 or the buffer does not hold all four bytes.
bool storedRecord(const std::vector<unsigned char> &block, int k, unsigned char out[4]);

// The records of a block as the stored-record decoder takes them: the block checks
// first, then record after record in order, up to (not including) the first record
// whose reading has no unit, which makes the upload fail (`complete` false).
struct StoredDecoding {
    BlockCheck check = BlockCheck::BadHeader;
    std::vector<Reading> readings; // records 0 .. k-1 decoded before a failure
    bool complete = false;         // check Ok and all recordCount records decoded
};
StoredDecoding decodeStoredBlock(const std::vector<unsigned char> &block, int recordCount);

} // namespace protocol
