#pragma once
// The instrument as the remote servers see it (remote::Meter): live samples, the
// stored-record count and upload, decoded with the same rules as the logger's rows and
// the window's tables, and turned into ohms by the same conversion. Not thread-safe:
// the servers share it through one remote::SerialMeter.

#include "remote/meter.h"

namespace cli {

class Instrument;

class InstrumentMeter : public remote::Meter
{
public:
    // `instrument` is open; its USB strings are read once, now.
    InstrumentMeter(Instrument &instrument, const QByteArray &version);

    remote::Identity identity() override;
    remote::Sample sample() override;
    remote::RecordCount recordCount() override;
    remote::StoredRecords storedRecords() override;

private:
    Instrument &instrument;
    remote::Identity id;
};

} // namespace cli
