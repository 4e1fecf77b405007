#pragma once
// The results file of one run of the inspection window, written crash-safe with the
// session log's durable writer: results_yyyyMMdd_hhmmss.csv in the results folder
// (defaultResultsFolder()), named after the local time of its first result and created
// by that result, never replacing a file (-2, -3, ... on a clash). Each row is handed
// to the kernel before append() returns, so the caller shows a result only once it is
// on disk. QtCore only; used by one thread.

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

    // Writes one row (creating the file with the first). False when the file could not
    // be created or written (errorString() says why); the next append tries again,
    // with a new file when the old one was closed by the failure.
    bool append(const ResultRecord &record);

private:
    QString resultsFolder;
    DurableCsvWriter writer;
};

} // namespace inspection
