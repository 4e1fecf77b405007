#include "realtime/parserealtimedata.h"

#include "device/instrumentlink.h"
#include "device/protocol.h"

namespace {

// Unit texts by unit code, translated in this worker's context.
const char *const liveUnitTexts[] = {
    QT_TRANSLATE_NOOP("ParseRealTimeData", "μΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "mΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "Ω"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "kΩ"),
};

// Range texts by RangeCode 1..10, highest range first.
const char *const liveRangeTexts[] = {
    QT_TRANSLATE_NOOP("ParseRealTimeData", "100kΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "10kΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "1kΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "100Ω"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "10Ω"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "1Ω"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "100mΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "10mΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "1mΩ"),
    QT_TRANSLATE_NOOP("ParseRealTimeData", "100μΩ"),
};

} // namespace

ParseRealTimeData::ParseRealTimeData(QObject *parent)
    : QObject(parent)
{
}

void ParseRealTimeData::doRealTimeWork(hid_device *device)
{
    const InstrumentLink::LiveSample sample = InstrumentLink::takeLiveSample(device);
    if (!sample.performed)
        return;

    emit signalUsb(sample.measurementResult, sample.modeRangeResult);
    if (sample.measurementResult < 0 || sample.modeRangeResult < 0)
        return;

    QStringList modeTexts;
    QStringList rangeTexts;
    QStringList valueTexts;

    const protocol::LiveDecoding decoded =
        protocol::decodeLiveSample(sample.measurement.data(), protocol::MeasurementReplyLength,
                                   sample.modeRange.data(), protocol::ModeRangeReplyLength);
    if (decoded.hasReading) {
        const protocol::Reading &reading = decoded.reading;
        if (!decoded.readingValid)
            return; // no valid unit: the sample is dropped
        if (reading.overload) {
            valueTexts << tr("OL");
        } else {
            const int unitIndex = reading.unitCode == 4 ? 3 : reading.unitCode;
            valueTexts << protocol::formatLiveNumber(reading.value, reading.decimals)
                    + tr(liveUnitTexts[unitIndex]);
        }
    }

    if (decoded.hasModeRange) {
        const protocol::ModeRange &mr = decoded.modeRange;
        modeTexts << (mr.automatic ? tr("自动") : tr("手动"));
        rangeTexts << (mr.rangeCode >= 1 && mr.rangeCode <= 10
                           ? tr(liveRangeTexts[mr.rangeCode - 1])
                           : QString(""));
    }

    emit finish(modeTexts, rangeTexts, valueTexts);
}
