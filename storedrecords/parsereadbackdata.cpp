#include "storedrecords/parsereadbackdata.h"

#include "device/protocol.h"

ParseReadBackData::ParseReadBackData(QObject *parent)
    : QObject(parent)
{
}

void ParseReadBackData::doReadBackWork(const std::vector<unsigned char> &read_buf, int total_num)
{
    QStringList resistanceValues;

    if (protocol::checkStoredBlock(read_buf, total_num) != protocol::BlockCheck::Ok) {
        readOk = false;
        emit finish(resistanceValues, readOk);
        return;
    }

    readOk = true;
    for (int k = 0; k < total_num; ++k) {
        unsigned char code[4];
        if (!protocol::storedRecord(read_buf, k, code)) {
            readOk = false; // cannot happen after the length check; never read past the block
            break;
        }
        const protocol::Reading reading = protocol::decodeReading(code);
        if (reading.overload) {
            resistanceValues << tr("OL");
            continue;
        }
        // The protocol's unit text, translated here in this worker's context.
        const char *unit = protocol::unitText(reading.unitCode);
        if (!unit) {
            readOk = false; // a record without a valid unit ends the upload
            break;
        }
        resistanceValues << protocol::formatStoredNumber(reading.value, reading.decimals) + tr(unit);
    }
    emit finish(resistanceValues, readOk);
}
