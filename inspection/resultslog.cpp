/*
 * Appends rows to one results file, remembering its size and last line to compare with the disk
 * before each further row. When they differ, the file is closed and a new one starts with its own
 * numbering and chain.
 */
#include "inspection/resultslog.h"

#include "export/csvformat.h"

#include <QFile>

namespace inspection {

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
    left.clear();
    // A file holding only its header has no last row to compare, hence number > 0.
    if (writer.isOpen() && number > 0 && !lastRowOnDisk()) {
        left = writer.filePath();
        writer.close();
    }
    if (!writer.isOpen()) {
        const QByteArray header = resultsCsvHeader();
        if (!writer.create(resultsFolder, csvFileBaseName(QStringLiteral("results"), time), header))
            return false;
        chain = results::firstChain();
        size = header.size();
        number = 0;
        written.clear();
    }
    row.number = number + 1;
    row.time = csvTimestamp(time);
    const QByteArray line = results::rowLine(row, chain);
    // Only a successful write moves the state below, so a failed row uses up no number.
    if (!writer.appendLine(line))
        return false;
    written = line;
    size += line.size();
    number = int(row.number);
    // The 64 characters before the '\n': a 200-byte line gives bytes 135 to 198.
    chain = line.mid(line.size() - 65, 64);
    return true;
}

} // namespace inspection
