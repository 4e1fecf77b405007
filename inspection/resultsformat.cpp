/*
 * Turns a captured result into a row of the results file and that row into its CSV line. For a
 * record, resultRow() has judgedPoint() work out the reading, verdict and uncertainty, lets
 * pointRow() place them in the columns, then adds number and time. No state is kept between calls,
 * so the caller has to pass in the chain of the row before.
 */
#include "inspection/resultsformat.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "export/csvformat.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>

namespace inspection {

QByteArray resultsCsvHeader()
{
    return results::header() + '\n';
}

QString programText()
{
    return program::nameAndVersion();
}

results::Row sourceRow(const QString &dut, const RowSource &source)
{
    results::Row row;
    row.dut = dut;
    row.operatorName = source.operatorName;
    row.lot = source.lot;
    row.instrument = source.instrument;
    row.program = programText();
    return row;
}

results::Row pointRow(const JudgedPoint &point, const RowSource &source)
{
    // A limit that is no finite value has no text in the file; the row holds it as none.
    const auto limitOrMissing = [](double limit) { return std::isfinite(limit) ? limit : std::nan(""); };
    results::Row row = sourceRow(point.dut, source);
    row.kind = results::Kind::Point;
    row.point = point.point;
    row.reading = point.reading;
    row.ohms = point.readingOhms;
    row.verdict = point.verdict;
    // With the limits off, both fields keep the row's defaults instead of taking numbers nothing
    // was judged against.
    if (point.limits.enabled) {
        row.lowOhms = limitOrMissing(point.limits.low);
        row.highOhms = limitOrMissing(point.limits.high);
    }
    row.samples = point.capture.figures.samples;
    row.stdOhms = point.capture.figures.standardDeviation;
    row.slopeOhmsPerSecond = point.capture.figures.slopePerSecond;
    // A zero of 0 means none was subtracted, so the field is left at its default rather than
    // recorded as a measured zero.
    if (point.zeroOhms != 0)
        row.zeroOhms = point.zeroOhms;
    if (point.temperatureCorrected) {
        row.temperatureC = point.temperatureC;
        row.alphaPerC = point.alpha;
        row.referralK = point.k;
        row.referenceC = point.referenceC;
    }
    row.uOhms = point.uOhms;
    row.accuracy = point.accuracy;
    row.decisionRule = point.decisionRule;
    return row;
}

JudgedPoint judgedPoint(const ResultRecord &record)
{
    JudgedPoint judged;
    judged.dut = record.dut;
    judged.point = record.point;
    judged.capture = record.capture;
    judged.reading = capturedText(record.capture);
    // Parsed from the reading text set just above, so the row's ohms and its shown reading are the
    // same value. The reading has to be assigned first.
    judged.readingOhms = protocol::ohmsValue(protocol::parseShownValue(judged.reading));
    judged.verdict = judge(record);
    judged.uOhms = expandedUncertainty(record);
    judged.limits = record.limits;
    judged.accuracy = record.accuracy;
    judged.decisionRule = record.decisionRule;
    return judged;
}

results::Row resultRow(const ResultRecord &record)
{
    // The braces fill RowSource by position: operator, instrument, lot. All three are strings, so
    // a swapped pair would still compile.
    results::Row row = pointRow(judgedPoint(record), {record.operatorName, record.instrument, record.lot});
    row.number = record.number;
    row.time = csvTimestamp(record.time);
    return row;
}

double expandedUncertainty(const ResultRecord &record)
{
    return expandedUncertainty(record.capture, record.accuracy);
}

Verdict judge(const ResultRecord &record)
{
    // The Correction is a default one because a record carries no lead zero or temperature of its
    // own.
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
