#include "storedrecords/parsereadbackdata.h"

#include "device/protocol.h"

namespace {

const char *const storedUnitTexts[] = {
    QT_TRANSLATE_NOOP("ParseReadBackData", "μΩ"),
    QT_TRANSLATE_NOOP("ParseReadBackData", "mΩ"),
    QT_TRANSLATE_NOOP("ParseReadBackData", "Ω"),
    QT_TRANSLATE_NOOP("ParseReadBackData", "kΩ"),
};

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
        const int unitIndex = reading.unitCode == 4 ? 3 : reading.unitCode;
        resistanceValues << protocol::formatStoredNumber(reading.value, reading.decimals)
                + tr(storedUnitTexts[unitIndex]);
    }
    // A failed block check yields no records; a record without a unit keeps those before it.
    readOk = decoded.complete;
    emit finish(resistanceValues, readOk);
}
