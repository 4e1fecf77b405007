#pragma once
// The real-time worker: takes one live sample from the instrument on its own thread.

#include <QMetaType>
#include <QObject>
#include <QStringList>

#include "device/hidmetatype.h"
#include "device/shownvalue.h"

class InstrumentLink;

// One decoded live reading, independent of the interface language: what the three
// texts of a result say, for whoever needs more than the texts.
struct LiveReading {
    bool automatic = false;    // automatic ranging (the mode flag is not 0)
    int rangeCode = 0;         // RangeCode of the mode/range reply (1 = 100kΩ .. 10 = 100μΩ)
    protocol::ShownValue value; // the value as shown, "OL" as an overload
};
Q_DECLARE_METATYPE(LiveReading)

class ParseRealTimeData : public QObject
{
    Q_OBJECT
public:
    // `link` is the window's link to the instrument; it outlives the worker.
    explicit ParseRealTimeData(InstrumentLink &link, QObject *parent = nullptr);

    // One sample on `device`: the measurement exchange, then the mode/range exchange.
    // Emits signalUsb with both read results, then (unless a read failed or the reading
    // has no valid unit) finish with the decoded texts. A request whose instrument
    // session has been closed since it was issued, or closes between the two
    // exchanges, emits nothing.
    void doRealTimeWork(hid_device *device);

signals:
    // session: the link session the sample ran for. modeTexts, rangeTexts, valueTexts:
    // each empty or holding one text; `reading` is filled when all three hold one.
    void finish(quint64 session, QStringList modeTexts, QStringList rangeTexts, QStringList valueTexts,
                LiveReading reading);
    // Read results of the measurement and of the mode/range exchange; nodeGone: a read
    // failed because the instrument's node has gone (cable pulled).
    void signalUsb(quint64 session, int measurementResult, int modeRangeResult, bool nodeGone);

private:
    InstrumentLink &link;
};
