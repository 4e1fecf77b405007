/*
 * Builds the header and data lines of the live and stored CSV files as bytes. Each line function
 * converts its values to fields in column order and passes them to joinLine, which adds the
 * separators and the line end. Timestamps are put together from numeric parts, so the locale has
 * no say in them.
 */
#include "export/csvformat.h"

#include "base/programinfo.h"

namespace {

// Fields are joined as they come, so text that may need quoting must go through csvField first. An
// empty field keeps its comma: an overload in a stored file ends as "7,OL," and still has three
// columns.
QByteArray joinLine(std::initializer_list<QByteArray> fields)
{
    QByteArray line;
    bool first = true;
    for (const QByteArray &field : fields) {
        if (!first)
            line += ',';
        line += field;
        first = false;
    }
    line += '\n';
    return line;
}

} // namespace

// The names must stay in the order in which liveCsvLine lists its fields, as nothing ties the two
// together.
QByteArray liveCsvHeader()
{
    return QByteArrayLiteral("number,time,mode,range,reading,ohms\n");
}

QByteArray storedCsvHeader()
{
    return QByteArrayLiteral("number,reading,ohms\n");
}

QByteArray liveCsvLine(int number, const QDateTime &time, bool automatic, const QString &rangeText,
                       const QString &valueText, const protocol::ShownValue &value)
{
    return joinLine({QByteArray::number(number), csvTimestamp(time).toLatin1(),
                     automatic ? QByteArrayLiteral("auto") : QByteArrayLiteral("manual"), csvField(rangeText),
                     csvField(valueText), protocol::ohmsText(value).toLatin1()});
}

QByteArray storedCsvLine(int number, const QString &valueText, const protocol::ShownValue &value)
{
    return joinLine({QByteArray::number(number), csvField(valueText), protocol::ohmsText(value).toLatin1()});
}

QString csvTimestamp(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Built from the numbers, not with QDateTime::toString(format), which goes
    // through the system locale and, for local time, leaves the offset out.
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    // The sign is printed separately, since division and remainder would both carry it: -210
    // minutes becomes '-', 3 and 30, giving "-03:30".
    const int absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec(), offsetMinutes < 0 ? '-' : '+',
                             absMinutes / 60, absMinutes % 60);
}

QString csvFileBaseName(const QString &prefix, const QDateTime &time)
{
    return prefix + QLatin1Char('_') + program::fileNameStamp(time);
}
