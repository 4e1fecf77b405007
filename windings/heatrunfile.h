#pragma once
// The heat-run file: the readings of a cooling winding with their seconds since
// switch-off, written by the logger's `heatrun` and the Temperature rise window, read
// back by `heatrun --from`. CSV as the session logs write it (RFC 4180, UTF-8, every
// line ending in '\n'):
//   number,seconds,time,reading,ohms
//     number   1, 2, ...
//     seconds  since switch-off, three decimals ("30.125")
//     time     the local time of the reading, as the session logs write it
//     reading  as the instrument shows it ("15.294mΩ", "OL")
//     ohms     the reading in ohms as exact decimal text, empty for OL
// `heatrun --from` also reads a `log` file (number,time,mode,range,reading,ohms): its
// first reading is taken `delay` seconds after switch-off and the others by their times.
// Lines are split into fields by the caller; this module knows the columns.

#include "windings/heatrun.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace windings {

// "number,seconds,time,reading,ohms\n"
QByteArray heatRunCsvHeader();
// One line, '\n' included.
QByteArray heatRunCsvLine(int number, double seconds, const QString &time, const QString &reading,
                          const QString &ohms);

struct CoolingFile {
    enum class Refusal {
        None,
        UnknownHeader,    // neither a heat-run file nor a log file
        BadLine,          // a line without its fields, or a time, seconds or ohms that is no number
        DelayWithSeconds, // a delay given for a heat-run file, which has its own seconds
    };
    Refusal refusal = Refusal::None;
    int line = 0; // BadLine: the line's number in the file (1 for the header)
    bool heatRunFile = false;
    QVector<CoolingReading> readings; // OL lines left out
};

// `records` are the file's lines split into fields, the header first. `delaySeconds`
// NaN when no delay was given: 0 for a log file.
CoolingFile readCoolingFile(const QList<QStringList> &records, double delaySeconds);

} // namespace windings
