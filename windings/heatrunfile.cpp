/*
 * Writes the heat-run CSV and reads cooling readings back from it or from a session log. The exact
 * header decides which of the two formats applies, and with it whether field 1 is taken as seconds
 * or as a timestamp to be measured from the first usable reading. Reading stops at the first bad
 * line, and readings gathered before it stay in the result, so callers must look at the refusal
 * first.
 */
#include "windings/heatrunfile.h"

#include "base/csvfield.h"

#include <QDateTime>

#include <cmath>

namespace windings {
namespace {

// The writer's header and the reader's comparison share this list. The reader relies on positions:
// seconds or time at index 1, ohms last.
const QStringList HeatRunColumns = {QStringLiteral("number"), QStringLiteral("seconds"), QStringLiteral("time"),
                                    QStringLiteral("reading"), QStringLiteral("ohms")};
const QStringList LogColumns = {QStringLiteral("number"), QStringLiteral("time"),    QStringLiteral("mode"),
                                QStringLiteral("range"),  QStringLiteral("reading"), QStringLiteral("ohms")};

bool number(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

QByteArray heatRunCsvHeader()
{
    return HeatRunColumns.join(QLatin1Char(',')).toUtf8() + '\n';
}

QByteArray heatRunCsvLine(int number, double seconds, const QString &time, const QString &reading,
                          const QString &ohms)
{
    return QByteArray::number(number) + ',' + QByteArray::number(seconds, 'f', 3) + ',' + csvField(time) + ','
            + csvField(reading) + ',' + csvField(ohms) + '\n';
}

CoolingFile readCoolingFile(const QList<QStringList> &records, double delaySeconds)
{
    CoolingFile file;
    // value(0) yields an empty list when there are no records, so an empty file is refused as an
    // unknown header.
    const QStringList header = records.value(0);
    file.heatRunFile = header == HeatRunColumns;
    if (!file.heatRunFile && header != LogColumns) {
        file.refusal = CoolingFile::Refusal::UnknownHeader;
        file.line = 1;
        return file;
    }
    if (file.heatRunFile && !std::isnan(delaySeconds)) {
        file.refusal = CoolingFile::Refusal::DelayWithSeconds;
        return file;
    }
    const double delay = std::isnan(delaySeconds) ? 0.0 : delaySeconds;
    const int columns = header.size();
    const int ohmsColumn = columns - 1;
    QDateTime first;
    for (int i = 1; i < records.size(); ++i) {
        const QStringList &fields = records[i];
        file.line = i + 1;
        if (fields.size() != columns) {
            file.refusal = CoolingFile::Refusal::BadLine;
            return file;
        }
        // Skipped before its time is parsed, so a log that opens with OL starts counting at its
        // first real reading.
        if (fields.at(ohmsColumn).isEmpty())
            continue; // OL: no value, the probes off the winding
        CoolingReading reading;
        if (!number(fields.at(ohmsColumn), reading.ohms)) {
            file.refusal = CoolingFile::Refusal::BadLine;
            return file;
        }
        if (file.heatRunFile) {
            if (!number(fields.at(1), reading.seconds)) {
                file.refusal = CoolingFile::Refusal::BadLine;
                return file;
            }
        } else {
            const QDateTime time = QDateTime::fromString(fields.at(1), Qt::ISODateWithMs);
            if (!time.isValid()) {
                file.refusal = CoolingFile::Refusal::BadLine;
                return file;
            }
            if (!first.isValid())
                first = time;
            // With a delay of 20 s, a reading taken 5.5 s after the first one gets 25.5 s.
            reading.seconds = delay + double(first.msecsTo(time)) / 1000.0;
        }
        file.readings.append(reading);
    }
    file.line = 0;
    return file;
}

} // namespace windings
