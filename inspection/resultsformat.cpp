#include "inspection/resultsformat.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "export/csvformat.h"

#include <QDir>
#include <QStandardPaths>

namespace inspection {

QByteArray resultsCsvHeader()
{
    return results::header() + '\n';
}

QString programText()
{
    return program::nameAndVersion();
}

results::Row resultRow(const ResultRecord &record)
{
    const Capture &capture = record.capture;
    results::Row row;
    row.number = record.number;
    row.time = csvTimestamp(record.time);
    row.kind = results::Kind::Point;
    row.dut = record.dut;
    row.point = record.point;
    row.operatorName = record.operatorName;
    row.lot = record.lot;
    row.reading = capturedText(capture);
    row.ohms = protocol::ohmsValue(protocol::parseShownValue(row.reading));
    row.verdict = judge(record);
    row.uOhms = expandedUncertainty(record);
    row.accuracy = record.accuracy;
    row.decisionRule = record.decisionRule;
    if (record.limits.enabled) {
        row.lowOhms = record.limits.low;
        row.highOhms = record.limits.high;
    }
    row.samples = capture.figures.samples;
    row.stdOhms = capture.figures.standardDeviation;
    row.slopeOhmsPerSecond = capture.figures.slopePerSecond;
    row.instrument = record.instrument;
    row.program = programText();
    return row;
}

double expandedUncertainty(const ResultRecord &record)
{
    return expandedUncertainty(record.capture, record.accuracy);
}

Verdict judge(const ResultRecord &record)
{
    return judge(record.capture, record.limits, judgement::Correction(), expandedUncertainty(record),
                 record.decisionRule);
}

QByteArray resultsCsvLine(const ResultRecord &record, const QByteArray &previousChain)
{
    return results::rowLine(resultRow(record), previousChain);
}

QString defaultResultsFolder()
{
    return program::dataFolder(QStringLiteral("results"));
}

} // namespace inspection
