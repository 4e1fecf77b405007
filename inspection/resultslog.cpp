#include "inspection/resultslog.h"

#include "export/csvformat.h"

namespace inspection {

ResultsLog::ResultsLog(const QString &folder)
    : resultsFolder(folder)
{
}

bool ResultsLog::append(const ResultRecord &record)
{
    if (!writer.isOpen()
        && !writer.create(resultsFolder, csvFileBaseName(QStringLiteral("results"), record.time), resultsCsvHeader()))
        return false;
    return writer.appendLine(resultsCsvLine(record));
}

} // namespace inspection
