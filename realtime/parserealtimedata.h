#pragma once
// The real-time worker: takes one live sample from the instrument on its own thread.

#include <QObject>
#include <QStringList>

#include "device/hidmetatype.h"

class ParseRealTimeData : public QObject
{
    Q_OBJECT
public:
    explicit ParseRealTimeData(QObject *parent = nullptr);

    // One sample on `device`: the measurement exchange, then the mode/range exchange.
    // Emits signalUsb with both read results, then (unless a read failed or the reading
    // has no valid unit) finish with the decoded texts. A request whose instrument
    // session has been closed since it was issued is dropped and emits nothing.
    void doRealTimeWork(hid_device *device);

signals:
    // modeTexts, rangeTexts, valueTexts: each empty or holding one text.
    void finish(QStringList modeTexts, QStringList rangeTexts, QStringList valueTexts);
    // Read results of the measurement and of the mode/range exchange.
    void signalUsb(int measurementResult, int modeRangeResult);
};
