/*
 * Turns live samples and stored records into finished CSV lines. The row functions gather the
 * fields as text, and line() quotes them where needed, joins them and adds the line end. The ohms
 * column is worked out from the reading text of the same row, so both columns come from one shown
 * value.
 */
#include "cli/clicsv.h"

#include "device/shownvalue.h"

#include <QStringList>

#include <cstdlib>

namespace cli {
namespace {

// A field is quoted when it holds a comma, a quote or a line break; quotes are doubled.
QString field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Doubled before the outer quotes are added, or those would be doubled as well: a"b becomes
    // "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray line(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << field(f);
    return quoted.join(QLatin1Char(',')).toUtf8() + '\n';
}

QString ohms(const QString &readingText)
{
    return protocol::ohmsText(protocol::parseShownValue(readingText));
}

} // namespace

QByteArray liveCsvHeader()
{
    // The column order must match the field list in liveCsvRow().
    return QByteArrayLiteral("number,time,mode,range,reading,ohms\n");
}

QByteArray liveCsvRow(const LiveCsvRow &row)
{
    return line({QString::number(row.number), isoLocalTime(row.time),
                 row.automatic ? QStringLiteral("auto") : QStringLiteral("manual"), row.rangeText,
                 row.readingText, ohms(row.readingText)});
}

QByteArray storedCsvHeader()
{
    return QByteArrayLiteral("number,reading,ohms\n");
}

QByteArray storedCsvRow(int number, const QString &readingText)
{
    return line({QString::number(number), readingText, ohms(readingText)});
}

QString isoLocalTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc(); // seconds east of UTC
    // The sign is taken off first and written separately: -1800 s gives 30 minutes and -00:30,
    // where a signed hour of 0 would lose its minus.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
            + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace cli
