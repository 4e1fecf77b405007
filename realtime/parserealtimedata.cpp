#include "realtime/parserealtimedata.h"

#include "device/instrumentlink.h"
#include "device/protocol.h"
#include "device/storedrecord.h"

ParseRealTimeData::ParseRealTimeData(InstrumentLink &link, QObject *parent)
    : QObject(parent)
    , link(link)
{
}

void ParseRealTimeData::doRealTimeWork(hid_device *device)
{
    const InstrumentLink::LiveSample sample = link.takeLiveSample(device);
    if (!sample.performed || sample.interrupted)
        return;
    const quint64 session = sample.session;

    emit signalUsb(session, sample.measurementResult, sample.modeRangeResult, sample.nodeGone);
    if (sample.kind == protocol::LiveKind::FailedRead)
        return;

    QStringList modeTexts;
    QStringList rangeTexts;
    QStringList valueTexts;
    LiveReading live;

    // One decoding shared with the command-line logger, made by the link from the bytes
    // each read delivered; the unit and range texts are the protocol's, translated here
    // in this worker's context at decode time.
    const protocol::LiveDecoding &decoded = sample.decoded;
    if (decoded.hasReading) {
        const protocol::Reading &reading = decoded.reading;
        if (!decoded.readingValid)
            return; // no valid unit: the sample is dropped
        // The value as the logger makes it; the text from its digits.
        live.value = protocol::liveShownValue(reading);
        if (reading.overload)
            valueTexts << tr("OL");
        else
            valueTexts << live.value.number + tr(protocol::unitText(reading.unitCode));
    }

    if (decoded.hasModeRange) {
        const protocol::ModeRange &mr = decoded.modeRange;
        modeTexts << (mr.automatic ? tr("自动") : tr("手动"));
        const char *range = protocol::rangeText(mr.rangeCode);
        rangeTexts << (*range ? tr(range) : QString(""));
        live.automatic = mr.automatic;
        live.rangeCode = mr.rangeCode;
    }

    emit finish(session, modeTexts, rangeTexts, valueTexts, live);
}
