/*
 * Derives a reading's shown value from the same formatter that rounds its number for the table,
 * live or stored, and pairs the stored form with its text.
 */
#include "device/storedrecord.h"

namespace protocol {
namespace {

ShownValue shownWith(const Reading &reading, QString (*format)(float, int))
{
    // Tested before formatting, because an overload carries the ordinary number 1100, which would
    // otherwise pass as a measured value.
    if (reading.overload)
        return overloadValue();
    return shownValue(format(reading.value, reading.decimals), reading.unitCode);
}

} // namespace

ShownValue liveShownValue(const Reading &reading)
{
    return shownWith(reading, formatLiveNumber);
}

ShownValue storedShownValue(const Reading &reading)
{
    return shownWith(reading, formatStoredNumber);
}

StoredRecord storedRecordOf(const Reading &reading)
{
    return StoredRecord{storedReadingText(reading), storedShownValue(reading)};
}

// Neither `check` nor `complete` is looked at here, so a caller that needs the whole upload must
// test them itself.
QVector<StoredRecord> storedRecords(const StoredDecoding &decoded)
{
    QVector<StoredRecord> records;
    records.reserve(int(decoded.readings.size()));
    for (const Reading &reading : decoded.readings)
        records << storedRecordOf(reading);
    return records;
}

} // namespace protocol
