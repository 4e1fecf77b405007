#include "cli/climeter.h"

#include "cli/clidevice.h"
#include "device/protocol.h"
#include "device/shownvalue.h"

#include <algorithm>

namespace cli {

namespace {

// The most records the instrument stores; a count above it is not a valid status.
constexpr int MaxStoredRecords = 499;

// Only the bytes a read delivered count: a reply cut short never reaches the decoders
// with zeros in place of the bytes that did not come.
std::size_t delivered(int readResult, std::size_t buffer)
{
    return readResult > 0 ? std::min(std::size_t(readResult), buffer) : 0;
}

// A reading in ohms through the texts the tables show: the live table's rounding for a
// live reading, the stored table's for a record.
double ohmsOf(const protocol::Reading &reading, bool live)
{
    const QString text = live ? protocol::liveReadingText(reading) : protocol::storedReadingText(reading);
    return protocol::ohmsValue(protocol::parseShownValue(text));
}

} // namespace

InstrumentMeter::InstrumentMeter(Instrument &instrument, const QByteArray &version)
    : instrument(instrument)
{
    const InstrumentLink::NodeStrings strings = instrument.nodeStrings();
    id.maker = QByteArray::fromStdString(strings.manufacturer);
    id.model = QByteArray::fromStdString(strings.product);
    id.serial = QByteArray::fromStdString(strings.serialNumber);
    id.version = version;
}

scpi::Identity InstrumentMeter::identity()
{
    return id;
}

scpi::Sample InstrumentMeter::sample()
{
    const InstrumentLink::LiveSample live = instrument.takeSample();
    const protocol::LiveDecoding decoded = protocol::decodeLiveSample(
            live.measurement.data(), delivered(live.measurementResult, live.measurement.size()),
            live.modeRange.data(), delivered(live.modeRangeResult, live.modeRange.size()));
    scpi::Sample sample;
    if (decoded.hasModeRange) {
        // The range's upper value, from the range table the window shows ("10mΩ").
        const protocol::ShownValue range =
                protocol::parseShownValue(QString::fromUtf8(protocol::rangeText(decoded.modeRange.rangeCode)));
        sample.hasRange = range.valid && !range.overload;
        sample.automatic = decoded.modeRange.automatic;
        sample.rangeOhms = sample.hasRange ? protocol::ohmsValue(range) : 0.0;
    }
    // The logger's rules: no reply or a read error is a failed exchange; a reply that
    // does not make a row is not a sample.
    if (live.nodeGone || !live.performed || live.interrupted || live.measurementResult <= 0
        || live.modeRangeResult <= 0)
        sample.kind = scpi::Sample::Kind::Failed;
    else if (!decoded.isRow())
        sample.kind = scpi::Sample::Kind::Invalid;
    else if (decoded.reading.overload)
        sample.kind = scpi::Sample::Kind::Overload;
    else {
        sample.kind = scpi::Sample::Kind::Value;
        sample.ohms = ohmsOf(decoded.reading, true);
    }
    return sample;
}

scpi::RecordCount InstrumentMeter::recordCount()
{
    std::array<unsigned char, protocol::StatusReplyLength> reply{};
    const InstrumentLink::ExchangeResult result = instrument.readStatus(reply);
    scpi::RecordCount count;
    if (result.readResult <= 0) {
        count.outcome = scpi::StoredRecords::Outcome::Failed;
        return count;
    }
    const std::size_t length = delivered(result.readResult, reply.size());
    if (!protocol::isStatusReply(reply.data(), length)) {
        count.outcome = scpi::StoredRecords::Outcome::Invalid;
        return count;
    }
    count.count = protocol::statusRecordCount(reply.data(), length);
    count.outcome = count.count <= MaxStoredRecords ? scpi::StoredRecords::Outcome::Ok
                                                    : scpi::StoredRecords::Outcome::Invalid;
    return count;
}

scpi::StoredRecords InstrumentMeter::storedRecords()
{
    scpi::StoredRecords stored;
    const scpi::RecordCount count = recordCount();
    stored.outcome = count.outcome;
    if (count.outcome != scpi::StoredRecords::Outcome::Ok || count.count == 0)
        return stored;
    std::vector<unsigned char> block;
    const int last = instrument.readStoredBlock(count.count, block).readResult;
    if (last <= 0) {
        stored.outcome = scpi::StoredRecords::Outcome::Failed;
        return stored;
    }
    const protocol::StoredDecoding decoded = protocol::decodeStoredBlock(block, count.count);
    // Every report of the block is 64 bytes; a last one cut short fails the upload.
    if (std::size_t(last) < protocol::ReportSize || !decoded.complete) {
        stored.outcome = scpi::StoredRecords::Outcome::Invalid;
        return stored;
    }
    for (const protocol::Reading &reading : decoded.readings) {
        scpi::Sample record;
        if (reading.overload) {
            record.kind = scpi::Sample::Kind::Overload;
        } else {
            record.kind = scpi::Sample::Kind::Value;
            record.ohms = ohmsOf(reading, false);
        }
        stored.records.push_back(record);
    }
    return stored;
}

} // namespace cli
