#pragma once
// The instrument as the SCPI interpreter sees it (scpi::Meter): live samples, the
// stored-record count and upload, decoded with the same rules as the logger's rows and
// the window's tables, and turned into ohms by the same conversion. Not thread-safe:
// the server serialises it (scpi::SerialMeter).

#include "remote/scpi.h"

namespace cli {

class Instrument;

class InstrumentMeter : public scpi::Meter
{
public:
    // `instrument` is open; its USB strings are read once, now.
    InstrumentMeter(Instrument &instrument, const QByteArray &version);

    scpi::Identity identity() override;
    scpi::Sample sample() override;
    scpi::RecordCount recordCount() override;
    scpi::StoredRecords storedRecords() override;

private:
    Instrument &instrument;
    scpi::Identity id;
};

} // namespace cli
