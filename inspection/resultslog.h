#pragma once
// The results file of one run of the inspection window, written crash-safe with the
// session log's durable writer: results_yyyyMMdd_hhmmss.csv in the results folder
// (defaultResultsFolder()), named after the local time of its first result and created
// by that result, never replacing a file (-2, -3, ... on a clash). Each row is handed
// to the kernel before append() returns, so the caller shows a result only once it is
// on disk. Rows are numbered 1, 2, 3 ... in their file and chained (see
// results/resultsformat.h): each continues the chain of the last row on disk. When that
// row is no longer the one written (the file was edited or cut meanwhile), the file is
// not appended to: a new one is started; so is one that another program holds locked
// for writing (results/resultslock.h) beyond a short wait. QtCore only; used by one
// thread.

#include "export/durablecsvwriter.h"
#include "inspection/resultsformat.h"

#include <QString>

namespace inspection {

class ResultsLog
{
public:
    explicit ResultsLog(const QString &folder);

    QString folder() const { return resultsFolder; }
    // The file written; empty until the first result.
    QString filePath() const { return writer.filePath(); }
    QString errorString() const { return writer.errorString(); }

    // Writes one row (creating the file with the first), numbered after the file's last
    // row whatever record.number says. False when the file could not be created or
    // written (errorString() says why); the next append tries again, with a new file
    // when the old one was closed by the failure.
    bool append(const ResultRecord &record);
    // The same for a row made elsewhere (a test plan's point and part rows): its number
    // and time are set here, the time from `time`.
    bool append(results::Row row, const QDateTime &time);
    // A control chart's record (an ack or baseline row), which names rows of its file:
    // only ever continues the file written, never starts one; false when it cannot.
    bool appendRecord(results::Row row, const QDateTime &time);

    // The number the last append() gave its row in the file.
    qint64 lastNumber() const { return number; }
    // The line the last append() wrote, '\n' included.
    QByteArray lastLine() const { return written; }
    // The file the last append() left because its last row was not the one written;
    // empty when it continued its file.
    QString leftFile() const { return left; }

private:
    bool lastRowOnDisk() const;
    bool write(results::Row row, const QDateTime &time, bool mayStartFile);

    QString resultsFolder;
    DurableCsvWriter writer;
    QByteArray chain;   // of the last row written
    QByteArray written; // the last row written
    qint64 size = 0;    // of the file, as written
    int number = 0;     // of the last row written
    QString left;
};

} // namespace inspection
