#pragma once
// The publisher's side of a journal file: reading its rows back when their turn comes,
// and FILE.published beside it, which says how far the broker has acknowledged them in
// order, so that the next run sends only the rest. Plain file access, any thread.

#include <QByteArray>
#include <QList>
#include <QString>

namespace journalfile {

// Reads up to `wanted` whole CSV records of `path` from `offset`; false when the file
// is gone, shorter than expected or holds a record longer than we ever write.
bool readRecords(const QString &path, qint64 offset, qint64 end, int wanted, QList<QByteArray> &records,
                 qint64 &consumed, QString &error);

// Whole CSV records from `offset` to the end of `path`: how many, and where the first
// line ends (the header when `offset` is 0). False when the file cannot be read.
bool countRecords(const QString &path, qint64 offset, qint64 &records, qint64 &firstEnd, qint64 &size);

// The whole line of `path` that ends at byte `end` (its '\n' included); empty when
// there is none.
QByteArray lastRecord(const QString &path, qint64 end);

// Where the first record of `path` after its header whose row number (its first
// field) is at least `number` begins; the end of the file when there is none. False
// when the file cannot be read.
bool rowOffset(const QString &path, qint64 number, qint64 &offset);

// JOURNAL.published.
QString markerPath(const QString &journal);

// The marker: "NUMBER OFFSET\n" and the last acknowledged line itself, so that a file
// replaced by another of the same name is not taken for the one acknowledged.
bool readMarker(const QString &journal, qint64 &offset, QByteArray &line);

// Replaces the marker durably: a new file synced to disk, renamed over the old one,
// and the folder synced. False when any step fails (the old marker stays).
bool writeMarker(const QString &journal, qint64 offset, const QByteArray &line);

} // namespace journalfile
