/*
 * Formats alarms as journal rows and derives the journal's path and next number from what is
 * passed in, without opening a file or keeping any state.
 */
#include "spc/alarmjournal.h"

#include "base/csvfield.h"

#include <QFileInfo>
#include <QStringList>

namespace spc {

QByteArray alarmJournalHeader()
{
    return QByteArrayLiteral("number,time,kind,plan,point,rule,rule_text,row,rows,parts,operator,centre,ucl,lcl,results_file");
}

QString alarmJournalPath(const QString &resultsFile)
{
    // The ending is matched case-sensitively: run1.csv gives run1.alarms.csv, while run1.CSV keeps
    // its whole name and gives run1.CSV.alarms.csv.
    QString path = resultsFile;
    if (path.endsWith(QLatin1String(".csv")))
        path.chop(4);
    return path + QStringLiteral(".alarms.csv");
}

QByteArray alarmJournalLine(qint64 number, const QString &time, const Alarm &alarm, const QString &resultsFile)
{
    QStringList rows;
    for (qint64 n : alarm.signal.numbers)
        rows << QString::number(n);
    // One field per column of alarmJournalHeader(), in the same order; a column added or moved
    // must change in both.
    const QList<QByteArray> fields{
        QByteArray::number(number),
        csvField(time),
        QByteArrayLiteral("alarm"),
        csvField(alarm.key.plan),
        csvField(alarm.key.point),
        ruleCode(alarm.signal.rule),
        csvField(ruleText(alarm.signal.rule)),
        QByteArray::number(alarm.signal.number()),
        rows.join(QLatin1Char(' ')).toLatin1(),
        csvField(alarm.signal.parts.join(QLatin1Char(' '))),
        QByteArray(), // operator: acknowledgements are rows of the results file
        results::plainNumberText(alarm.centre).toLatin1(),
        results::plainNumberText(alarm.ucl).toLatin1(),
        results::plainNumberText(alarm.lcl).toLatin1(),
        csvField(QFileInfo(resultsFile).fileName()),
    };
    QByteArray line;
    // An empty line marks the first field. This works because that field is a number, never empty;
    // later empty fields still get their comma.
    for (const QByteArray &field : fields)
        line += (line.isEmpty() ? "" : ",") + field;
    return line + '\n';
}

qint64 nextAlarmNumber(const QByteArray &lastLine)
{
    bool ok = false;
    // "41,..." gives 42. The header's first field is no number, so it gives 1, as an empty line
    // does.
    const qint64 last = lastLine.left(lastLine.indexOf(',')).toLongLong(&ok);
    return ok && last > 0 ? last + 1 : 1;
}

} // namespace spc
