#include "inspection/resultslog.h"

#include "export/csvformat.h"
#include "results/resultslock.h"

#include <QFile>

namespace inspection {
namespace {

// The window waits less than the logger: it waits on the operator's thread.
constexpr int LockPatienceMs = 500;

} // namespace

ResultsLog::ResultsLog(const QString &folder)
    : resultsFolder(folder)
{
}

// The file still ends with the row written last, and nothing follows it.
bool ResultsLog::lastRowOnDisk() const
{
    QFile file(writer.filePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() != size || !file.seek(size - written.size()))
        return false;
    return file.read(written.size()) == written;
}

bool ResultsLog::append(const ResultRecord &record)
{
    return append(resultRow(record), record.time);
}

bool ResultsLog::append(results::Row row, const QDateTime &time)
{
    return write(std::move(row), time, true);
}

bool ResultsLog::appendRecord(results::Row row, const QDateTime &time)
{
    return write(std::move(row), time, false);
}

bool ResultsLog::write(results::Row row, const QDateTime &time, bool mayStartFile)
{
    left.clear();
    // One writer at a time, from reading the last row to the end of the write (released
    // when this returns). A file another program is writing (capture --append on it) is
    // left as one that was changed behind our back: the row starts a new file.
    results::ResultsFileLock lock;
    if (writer.isOpen() && number > 0
        && (!lock.acquire(writer.filePath(), LockPatienceMs) || !lastRowOnDisk())) {
        if (!mayStartFile)
            return false; // the file's rows are not the ones written: the record names none of them
        left = writer.filePath();
        writer.close();
    }
    if (!writer.isOpen() && !mayStartFile)
        return false;
    if (!writer.isOpen()) {
        const QByteArray header = resultsCsvHeader();
        if (!writer.create(resultsFolder, csvFileBaseName(QStringLiteral("results"), time), header))
            return false;
        lock.acquire(writer.filePath(), LockPatienceMs); // a new file of ours: no one else writes it yet
        chain = results::firstChain();
        size = header.size();
        number = 0;
        written.clear();
    }
    row.number = number + 1;
    row.time = csvTimestamp(time);
    const QByteArray line = results::rowLine(row, chain);
    if (!writer.appendLine(line))
        return false;
    written = line;
    size += line.size();
    number = int(row.number);
    chain = line.mid(line.size() - 65, 64);
    return true;
}

} // namespace inspection
