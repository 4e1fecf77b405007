#include "results/resultsformat.h"

#include "base/csvfield.h"
#include "device/shownvalue.h"
#include "trend/trendstats.h"

#include <QCryptographicHash>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace results {
namespace {

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

const char *const ColumnNames[ColumnCount] = {
    "number", "time", "kind", "dut", "plan", "plan_sha256", "point", "operator", "reading", "ohms", "verdict",
    "low_ohms", "high_ohms", "samples", "std_ohms", "slope_ohms_per_s", "zero_ohms", "temperature_c",
    "alpha_per_c", "reference_c", "instrument", "program", "chain"};

// The columns of format 1, in its order.
const Column Format1Columns[] = {
    Column::Number, Column::Time, Column::Dut, Column::Point, Column::Operator, Column::Reading, Column::Ohms,
    Column::Verdict, Column::LowOhms, Column::HighOhms, Column::Samples, Column::StdOhms,
    Column::SlopeOhmsPerSecond, Column::ZeroOhms, Column::TemperatureC, Column::AlphaPerC, Column::ReferenceC,
    Column::Instrument, Column::Program};
constexpr int Format1ColumnCount = int(sizeof Format1Columns / sizeof Format1Columns[0]);

QByteArray hexSha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray columnName(Column column)
{
    return QByteArray(ColumnNames[int(column)]);
}

bool isFigureColumn(const QString &name)
{
    for (Column c : {Column::Number, Column::Ohms, Column::LowOhms, Column::HighOhms, Column::Samples,
                     Column::StdOhms, Column::SlopeOhmsPerSecond, Column::ZeroOhms, Column::TemperatureC,
                     Column::AlphaPerC, Column::ReferenceC})
        if (name == QLatin1String(ColumnNames[int(c)]))
            return true;
    // The figures of the alarm journal (spc/alarmjournal.h): the row that completed the
    // signal and the chart's limits.
    for (const char *figure : {"row", "centre", "ucl", "lcl"})
        if (name == QLatin1String(figure))
            return true;
    return false;
}

QByteArray verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return "PASS";
    case Verdict::FailLow:
        return "FAIL-LO";
    case Verdict::FailHigh:
        return "FAIL-HI";
    case Verdict::Unstable:
        return "UNSTABLE";
    case Verdict::NotJudged:
        return "NONE";
    case Verdict::Fail:
        return "FAIL";
    case Verdict::Incomplete:
        break;
    }
    return "INCOMPLETE";
}

QByteArray kindWord(Kind kind)
{
    return kind == Kind::Part ? QByteArrayLiteral("part") : QByteArrayLiteral("point");
}

QByteArray header()
{
    QByteArray line;
    for (int i = 0; i < ColumnCount; ++i)
        line += (i ? "," : "") + QByteArray(ColumnNames[i]);
    return line;
}

QVector<Column> formatColumns(int format)
{
    QVector<Column> columns;
    if (format == 2)
        for (int i = 0; i < ColumnCount; ++i)
            columns.append(Column(i));
    else if (format == 1)
        for (Column c : Format1Columns)
            columns.append(c);
    return columns;
}

QByteArray headerFormat1()
{
    QByteArray line;
    for (int i = 0; i < Format1ColumnCount; ++i)
        line += (i ? "," : "") + columnName(Format1Columns[i]);
    return line;
}

QByteArray firstChain()
{
    return hexSha256(header());
}

QByteArray chainOf(const QByteArray &previous, const QByteArray &body)
{
    return hexSha256(previous + '\n' + body);
}

Row::Row()
    : ohms(Missing), lowOhms(Missing), highOhms(Missing), stdOhms(Missing), slopeOhmsPerSecond(Missing),
      zeroOhms(Missing), temperatureC(Missing), alphaPerC(Missing), referenceC(Missing)
{
}

bool Row::hasLimits() const
{
    return !std::isnan(lowOhms) || !std::isnan(highOhms);
}

QString plainNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'f', 12);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QByteArray rowBody(const Row &row)
{
    const protocol::ShownValue shown = protocol::parseShownValue(row.reading);
    const QString ohms = shown.valid ? protocol::ohmsText(shown) : plainNumberText(row.ohms);
    const auto number = [](double v) { return plainNumberText(v).toLatin1(); };
    const QByteArray fields[ColumnCount - 1] = {
        QByteArray::number(row.number), csvField(row.time), kindWord(row.kind), csvField(row.dut),
        csvField(row.plan), csvField(row.planSha256), csvField(row.point), csvField(row.operatorName),
        csvField(row.reading), ohms.toLatin1(), verdictWord(row.verdict), number(row.lowOhms),
        number(row.highOhms), row.kind == Kind::Point ? QByteArray::number(row.samples) : QByteArray(),
        number(row.stdOhms), number(row.slopeOhmsPerSecond), number(row.zeroOhms), number(row.temperatureC),
        number(row.alphaPerC), number(row.referenceC), csvField(row.instrument), csvField(row.program)};
    QByteArray body;
    for (int i = 0; i < ColumnCount - 1; ++i) {
        if (i)
            body += ',';
        body += fields[i];
    }
    return body;
}

QByteArray rowLine(const Row &row, const QByteArray &previousChain)
{
    const QByteArray body = rowBody(row);
    return body + ',' + chainOf(previousChain, body) + '\n';
}

Verdict verdictOf(trend::Verdict verdict)
{
    switch (verdict) {
    case trend::Verdict::Pass:
        return Verdict::Pass;
    case trend::Verdict::FailLow:
        return Verdict::FailLow;
    case trend::Verdict::FailHigh:
        break;
    }
    return Verdict::FailHigh;
}

double judgedOhms(const Row &row, int format)
{
    // The reading after the row's corrections: the lead zero, then the temperature (both
    // empty when off).
    trend::Correction correction;
    correction.zeroOhms = std::isnan(row.zeroOhms) || format < 2 ? 0 : row.zeroOhms;
    correction.temperatureEnabled = !std::isnan(row.temperatureC) && format >= 2;
    if (correction.temperatureEnabled) {
        correction.alpha = row.alphaPerC;
        correction.temperature = row.temperatureC;
        correction.referenceTemperature = row.referenceC;
    }
    return std::isfinite(row.ohms) ? correction.apply(row.ohms) : row.ohms;
}

Verdict pointVerdict(const Row &row, int format)
{
    if (row.reading.isEmpty())
        return Verdict::Unstable;
    if (!row.hasLimits())
        return Verdict::NotJudged;
    // The one limits rule, as the writers judged by it (a value on a limit passes, OL is
    // FAIL-HI); a limit a row leaves empty is no limit on that side.
    const double infinity = std::numeric_limits<double>::infinity();
    const trend::Limits limits = trend::Limits::between(std::isnan(row.lowOhms) ? -infinity : row.lowOhms,
                                                        std::isnan(row.highOhms) ? infinity : row.highOhms);
    return verdictOf(limits.verdict(judgedOhms(row, format)));
}

} // namespace results
