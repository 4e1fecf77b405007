#include "storedrecords/parsereadbackdata.h"

#include "device/protocol.h"

namespace {
// The protocol's unit texts as this worker translates them: marked here for lupdate in
// this worker's context (the catalogue holds them, reading the same in English).
[[maybe_unused]] const char *const StoredUnitTexts[] = {
    QT_TRANSLATE_NOOP("ParseReadBackData", "μΩ"), QT_TRANSLATE_NOOP("ParseReadBackData", "mΩ"),
    QT_TRANSLATE_NOOP("ParseReadBackData", "Ω"), QT_TRANSLATE_NOOP("ParseReadBackData", "kΩ")};
} // namespace

ParseReadBackData::ParseReadBackData(QObject *parent)
    : QObject(parent)
{
}

void ParseReadBackData::doReadBackWork(const std::vector<unsigned char> &read_buf, int total_num)
{
    QStringList resistanceValues;
    const protocol::StoredDecoding decoded = protocol::decodeStoredBlock(read_buf, total_num);
    for (const protocol::Reading &reading : decoded.readings) {
        if (reading.overload) {
            resistanceValues << tr("OL");
            continue;
        }
        // The protocol's unit text, translated here in this worker's context.
        resistanceValues << protocol::formatStoredNumber(reading.value, reading.decimals)
                + tr(protocol::unitText(reading.unitCode));
    }
    // A failed block check yields no records; a record without a unit keeps those before it.
    readOk = decoded.complete;
    emit recordsDecoded(protocol::storedRecords(decoded));
    emit finish(resistanceValues, readOk);
}
