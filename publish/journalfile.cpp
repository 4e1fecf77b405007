/*
 * Finds row boundaries in a CSV journal and keeps the small marker file that records how far
 * delivery has come. Positions are byte offsets just past a row's line end, so the end of one row
 * is the start of the next, and a caller carries on by adding `consumed` to its offset. A line end
 * inside quotes belongs to the row, so the forward scans must start at a row boundary. rowOffset()
 * combines the counting and the reading scan.
 */
#include "publish/journalfile.h"

#include "base/csvrecord.h"
#include "base/sidefile.h"
#include "publish/publishmessage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace journalfile {

bool readRecords(const QString &path, qint64 offset, qint64 end, int wanted, QList<QByteArray> &records,
                 qint64 &consumed, QString &error)
{
    records.clear();
    consumed = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1 back: %2").arg(path, file.errorString());
        return false;
    }
    if (!file.seek(offset)) {
        error = QStringLiteral("cannot read %1 back: %2").arg(path, file.errorString());
        return false;
    }
    // Bounds the memory used: never past `end`, and no more than the wanted rows could fill at
    // their largest.
    const qint64 limit = std::min<qint64>(end - offset, qint64(wanted) * MaxJournalRecordBytes);
    const QByteArray data = file.read(limit);
    // Fails only when nothing could be read although something was due; a shorter read may still
    // hold whole rows.
    if (data.size() < std::min<qint64>(limit, 1)) {
        error = QStringLiteral("%1 is shorter than the rows written to it").arg(path);
        return false;
    }
    bool quoted = false;
    int start = 0;
    for (int i = 0; i < data.size() && records.size() < wanted; ++i) {
        const char c = data.at(i);
        // A doubled quote inside a field flips the state twice and so leaves it as it was.
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted) {
            records << data.mid(start, i + 1 - start);
            start = i + 1;
        }
        if (i + 1 - start > MaxJournalRecordBytes) {
            error = QStringLiteral("%1 holds a row longer than %2 bytes").arg(path).arg(MaxJournalRecordBytes);
            return false;
        }
    }
    if (records.isEmpty()) {
        error = QStringLiteral("%1 does not hold the rows written to it").arg(path);
        return false;
    }
    // Bytes after the last whole row are not counted, so the next call reads them again. With rows
    // of 40 and 50 bytes and part of a third, `consumed` is 90.
    consumed = start;
    return true;
}

bool countRecords(const QString &path, qint64 offset, qint64 &records, qint64 &firstEnd, qint64 &size)
{
    records = 0;
    firstEnd = -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return false;
    bool quoted = false;
    qint64 at = offset;
    qint64 lastEnd = offset;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        for (const char c : chunk) {
            // `at` is the position after the current byte, so it is a row's end when that byte is
            // the closing line end.
            ++at;
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\n' && !quoted) {
                if (firstEnd < 0)
                    firstEnd = at;
                ++records;
                lastEnd = at;
            }
        }
    }
    size = lastEnd; // a last line still being written is not a row yet
    return true;
}

QByteArray lastRecord(const QString &path, qint64 end)
{
    QFile file(path);
    const qint64 start = std::max<qint64>(0, end - MaxJournalRecordBytes);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(start))
        return QByteArray();
    const QByteArray data = file.read(end - start);
    // Too few bytes mean the file is shorter than `end`; another last byte means that no line ends
    // there.
    if (data.size() != end - start || !data.endsWith('\n'))
        return QByteArray();
    // The search starts before the final line end, so it finds the one that closes the previous
    // line.
    const int from = data.lastIndexOf('\n', data.size() - 2) + 1;
    return data.mid(from);
}

bool rowOffset(const QString &path, qint64 number, qint64 &offset)
{
    qint64 records = 0, firstEnd = 0, size = 0;
    // `firstEnd` stays -1 in a file without a whole header line, where no row can begin.
    if (!countRecords(path, 0, records, firstEnd, size) || firstEnd <= 0)
        return false;
    offset = firstEnd;
    while (offset < size) {
        QList<QByteArray> batch;
        qint64 consumed = 0;
        QString error;
        if (!readRecords(path, offset, size, 256, batch, consumed, error))
            return false;
        for (const QByteArray &record : batch) {
            QStringList fields;
            csv::splitCsvRecord(record, fields, MaxJournalColumns);
            bool numbered = false;
            // toLongLong gives 0 for text that is no number, hence the check of `numbered`. With
            // the header ending at 20 and rows 1, 2 and 3 of 10 bytes each, a search for 3 stops
            // at offset 40.
            if (fields.value(0).toLongLong(&numbered) >= number && numbered)
                return true;
            offset += record.size();
        }
    }
    return true;
}

QString markerPath(const QString &journal)
{
    return journal + QStringLiteral(".published");
}

bool readMarker(const QString &journal, qint64 &offset, QByteArray &line)
{
    QFile file(markerPath(journal));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The extra 64 bytes leave room for the two numbers in front of the line.
    const QByteArray data = file.read(MaxJournalRecordBytes + 64);
    const int newline = data.indexOf('\n');
    if (newline < 0)
        return false;
    const QList<QByteArray> head = data.left(newline).split(' ');
    bool ok = head.size() == 2;
    // "12 480" gives offset 480; the row number is not read. The later test also rejects an offset
    // of 0 and a line cut off before its end.
    offset = ok ? head.at(1).toLongLong(&ok) : -1;
    line = data.mid(newline + 1);
    return ok && offset > 0 && !line.isEmpty() && line.endsWith('\n');
}

bool writeMarker(const QString &journal, qint64 offset, const QByteArray &line)
{
    QStringList fields;
    csv::splitCsvRecord(line, fields, MaxJournalColumns);
    bool numbered = false;
    const qint64 number = fields.value(0).toLongLong(&numbered);
    // The row number is 0 when the first field is no number.
    const QByteArray data = QByteArray::number(numbered ? number : 0) + ' ' + QByteArray::number(offset) + '\n' + line;
    return sidefile::replaceWhole(markerPath(journal), data);
}

} // namespace journalfile
