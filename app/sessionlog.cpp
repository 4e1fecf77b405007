/*
 * Writes live rows and uploads of stored records to CSV files in one folder. Live rows share a
 * file that stays open from the first row until the table ends or logging stops, while each upload
 * gets a file of its own. A write error goes through fail(), which turns logging off and signals
 * the reason.
 */
#include "app/sessionlog.h"

#include "base/programinfo.h"
#include "export/csvformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

SessionLog::SessionLog(const QString &folder, QObject *parent)
    : QObject(parent)
    , logFolder(folder)
{
}

QString SessionLog::defaultFolder()
{
    return program::dataFolder(QStringLiteral("sessions"));
}

QString SessionLog::liveFilePath() const
{
    return live.isOpen() ? live.filePath() : QString();
}

void SessionLog::setEnabled(bool on)
{
    if (on == enabled)
        return;
    // Switching on opens nothing: the next live row creates the file.
    enabled = on;
    if (!on)
        live.close();
}

void SessionLog::appendLiveRow(const LiveRow &row)
{
    if (!enabled)
        return;
    // Created with the first row and named after that row's time, so a table without rows leaves
    // no file.
    if (!live.isOpen()
        && !live.create(logFolder, csvFileBaseName(QStringLiteral("live"), row.time), liveCsvHeader())) {
        fail(live.errorString());
        return;
    }
    if (!live.appendLine(
                liveCsvLine(row.number, row.time, row.automatic, row.rangeText, row.valueText, row.value)))
        fail(live.errorString());
}

void SessionLog::endLiveTable()
{
    live.close();
}

void SessionLog::writeStoredRecords(const QVector<protocol::StoredRecord> &records)
{
    if (!enabled || records.isEmpty())
        return;
    // All records go to the kernel in one write: the file never holds half an upload.
    QByteArray lines;
    for (int i = 0; i < records.size(); ++i)
        lines += storedCsvLine(i + 1, records.at(i).text, records.at(i).value);
    // A separate writer, so an upload leaves the live file open.
    DurableCsvWriter stored;
    if (!stored.create(logFolder, csvFileBaseName(QStringLiteral("stored"), QDateTime::currentDateTime()),
                       storedCsvHeader())) {
        fail(stored.errorString());
        return;
    }
    if (!stored.appendLine(lines)) {
        // Only the header made it: no file of an upload without its records.
        QFile::remove(stored.filePath());
        fail(stored.errorString());
    }
}

void SessionLog::fail(const QString &reason)
{
    // Logging is already off when the signal goes out, and stays off until setEnabled(true).
    live.close();
    enabled = false;
    emit failed(reason);
}
