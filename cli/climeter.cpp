/*
 * Serves the remote interface by making exchanges with the instrument and translating the replies
 * into remote types. sample() makes one live exchange, while storedRecords() starts with
 * recordCount(), because the count sets both how much is uploaded and how it is decoded. Trouble
 * is reported in the returned value: Failed when no reply was obtained, Invalid when one came but
 * cannot be used.
 */
#include "cli/climeter.h"

#include "cli/clidevice.h"
#include "device/protocol.h"
#include "device/shownvalue.h"
#include "device/storedrecord.h"

namespace cli {

namespace {

// A reading in ohms as the tables show it: the live table's rounding for a live
// reading, the stored table's for a record.
double ohmsOf(const protocol::Reading &reading, bool live)
{
    return protocol::ohmsValue(live ? protocol::liveShownValue(reading) : protocol::storedShownValue(reading));
}

} // namespace

// Only a reference is kept, so the instrument must outlive this object. The identity is copied, so
// later identity() calls need no exchange.
InstrumentMeter::InstrumentMeter(Instrument &instrument, const QByteArray &version)
    : instrument(instrument)
{
    const InstrumentLink::NodeStrings strings = instrument.nodeStrings();
    id.maker = QByteArray::fromStdString(strings.manufacturer);
    id.model = QByteArray::fromStdString(strings.product);
    id.serial = QByteArray::fromStdString(strings.serialNumber);
    id.version = version;
}

remote::Identity InstrumentMeter::identity()
{
    return id;
}

remote::Sample InstrumentMeter::sample()
{
    const InstrumentLink::LiveSample live = instrument.takeSample();
    remote::Sample sample;
    if (!live.performed || live.interrupted || live.nodeGone)
        return sample; // Failed: no exchange made, or the node is gone
    const protocol::LiveDecoding &decoded = live.decoded;
    // Filled in before the kind is looked at, so an overload or invalid sample can carry its mode
    // and range too.
    if (decoded.hasModeRange) {
        // The range's upper value, from the range table the window shows ("10mΩ").
        const protocol::ShownValue range =
                protocol::parseShownValue(QString::fromUtf8(protocol::rangeText(decoded.modeRange.rangeCode)));
        // A range text that does not parse to a value leaves hasRange false and rangeOhms 0, so 0
        // stands for no range; "10mΩ" gives 0.01.
        sample.hasRange = range.valid && !range.overload;
        sample.automatic = decoded.modeRange.automatic;
        sample.rangeOhms = sample.hasRange ? protocol::ohmsValue(range) : 0.0;
    }
    // The link's classification of the sample, the one the window and the logger act on.
    switch (live.kind) {
    // There is no default case: a kind without a case of its own leaves the sample as Failed, its
    // initial kind. `ohms` is set for a reading only, so callers must look at the kind first.
    case protocol::LiveKind::Reading:
        sample.kind = remote::Sample::Kind::Value;
        sample.ohms = ohmsOf(decoded.reading, true);
        break;
    case protocol::LiveKind::Overload:
        sample.kind = remote::Sample::Kind::Overload;
        break;
    case protocol::LiveKind::InvalidUnit:
    case protocol::LiveKind::InvalidReply:
        sample.kind = remote::Sample::Kind::Invalid;
        break;
    case protocol::LiveKind::NoAnswer:
    case protocol::LiveKind::FailedRead:
        sample.kind = remote::Sample::Kind::Failed;
        break;
    }
    return sample;
}

remote::RecordCount InstrumentMeter::recordCount()
{
    std::array<unsigned char, protocol::StatusReplyLength> reply{};
    const InstrumentLink::ExchangeResult result = instrument.readStatus(reply);
    remote::RecordCount count;
    // Zero counts as failed too: without any bytes there is no reply to check.
    if (result.readResult <= 0) {
        count.outcome = remote::StoredRecords::Outcome::Failed;
        return count;
    }
    // From here on only the bytes that arrived count, so the unfilled end of the buffer is not
    // taken for part of a reply.
    const std::size_t length = protocol::deliveredBytes(result.readResult, reply.size());
    if (!protocol::isStatusReply(reply.data(), length)) {
        count.outcome = remote::StoredRecords::Outcome::Invalid;
        return count;
    }
    count.count = protocol::statusRecordCount(reply.data(), length);
    // Refused here, before storedRecords() would size an upload by it. The number stays in `count`
    // even then, so the outcome has to be checked first.
    count.outcome = count.count <= protocol::MaxStoredRecords ? remote::StoredRecords::Outcome::Ok
                                                    : remote::StoredRecords::Outcome::Invalid;
    return count;
}

remote::StoredRecords InstrumentMeter::storedRecords()
{
    remote::StoredRecords stored;
    const remote::RecordCount count = recordCount();
    stored.outcome = count.outcome;
    // An empty memory is a good result: Ok with no records, and no upload is started.
    if (count.outcome != remote::StoredRecords::Outcome::Ok || count.count == 0)
        return stored;
    std::vector<unsigned char> block;
    const InstrumentLink::StoredUpload upload = instrument.readStoredBlock(count.count, block);
    if (upload.failed) {
        // A read that failed or never came, or a report cut short on the way.
        stored.outcome = upload.cutShort ? remote::StoredRecords::Outcome::Invalid : remote::StoredRecords::Outcome::Failed;
        return stored;
    }
    const protocol::StoredDecoding decoded = protocol::decodeStoredBlock(block, count.count);
    // The list is filled only after this test, so a caller gets either the whole upload or an
    // empty list, never the first part of one.
    if (!decoded.complete) {
        stored.outcome = remote::StoredRecords::Outcome::Invalid;
        return stored;
    }
    for (const protocol::Reading &reading : decoded.readings) {
        remote::Sample record;
        if (reading.overload) {
            record.kind = remote::Sample::Kind::Overload;
        } else {
            record.kind = remote::Sample::Kind::Value;
            record.ohms = ohmsOf(reading, false);
        }
        stored.records.push_back(record);
    }
    return stored;
}

} // namespace cli
