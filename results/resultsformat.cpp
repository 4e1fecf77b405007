/*
 * Turns a result row into one line of the results file and works out again, from a row alone, the
 * value and the verdict it must carry. Rows are written in file order: rowBody() makes the fields,
 * rowLine() hashes them onto the chain of the line before, and firstChain() seeds the first row
 * from the header. The Column enum, the name table and rowBody()'s field list share one order, so
 * they change together. Older formats exist only as headers, column lists and judging rules,
 * because rowBody() writes the current columns whatever Row::format says.
 */
#include "results/resultsformat.h"

#include "base/csvfield.h"
#include "device/shownvalue.h"
#include "judgement/correction.h"
#include "judgement/runrule.h"
#include "trend/trendstats.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace results {
namespace {

// NaN stands for an empty figure. It compares unequal to everything, itself included, so tests for
// it go through std::isnan or std::isfinite.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// Indexed by int(Column). Renaming or moving a name changes header(), and with it both the match
// in formatOfHeader() and the seed of every chain.
const char *const ColumnNames[ColumnCount] = {
    "number", "time", "kind", "dut", "plan", "plan_sha256", "point", "operator", "reading", "ohms", "verdict",
    "low_ohms", "high_ohms", "samples", "std_ohms", "slope_ohms_per_s", "zero_ohms", "temperature_c",
    "alpha_per_c", "reference_c", "instrument", "program", "referral_k", "u_ohms", "accuracy", "decision_rule", "lot", "imbalance_percent",
    "max_imbalance_percent", "balance_points", "chain"};

// The columns of format 2: format 3's without the four it added.
bool inFormat2(Column c)
{
    // Eight columns are left out, so a format 2 header has 31 - 8 = 23 names. A column added to
    // the enum counts as format 2 until it is listed here, and header(2) would then no longer
    // match existing files.
    return c != Column::ReferralK && c != Column::UOhms && c != Column::Accuracy && c != Column::DecisionRule
           && c != Column::Lot && c != Column::ImbalancePercent && c != Column::MaxImbalancePercent
           && c != Column::BalancePoints;
}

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
                     Column::AlphaPerC, Column::ReferenceC, Column::ReferralK, Column::UOhms,
                     Column::ImbalancePercent, Column::MaxImbalancePercent})
        if (name == QLatin1String(ColumnNames[int(c)]))
            return true;
    // The figures of the alarm journal (spc/alarmjournal.h): the row that completed the
    // signal and the chart's limits.
    for (const char *figure : {"row", "centre", "ucl", "lcl"})
        if (name == QLatin1String(figure))
            return true;
    return false;
}

QByteArray kindWord(Kind kind)
{
    // There is no default, so the compiler can warn about a new kind; a value outside the enum
    // falls through to "point".
    switch (kind) {
    case Kind::Part:
        return QByteArrayLiteral("part");
    case Kind::Acknowledgement:
        return QByteArrayLiteral("ack");
    case Kind::Baseline:
        return QByteArrayLiteral("baseline");
    case Kind::Point:
        break;
    }
    return QByteArrayLiteral("point");
}

QString acknowledgedSignalText(const AcknowledgedSignal &signal)
{
    QString text = QString::fromLatin1(signal.rule);
    for (qint64 n : signal.numbers)
        text += QLatin1Char(' ') + QString::number(n);
    return text;
}

// Works on a local copy, so `signal` keeps its old value when the text is refused.
bool parseAcknowledgedSignal(const QString &text, AcknowledgedSignal &signal)
{
    // Empty words are kept by the split, so a doubled or trailing space gives an empty word that
    // the loop refuses.
    const QStringList words = text.split(QLatin1Char(' '));
    // The rule and 1 to 1000 numbers.
    if (words.size() < 2 || words.size() > 1001)
        return false;
    AcknowledgedSignal read;
    // A run rule's code, by the control charts' one table (a character outside Latin-1
    // becomes '?', which no code holds).
    const std::optional<judgement::RunRule> rule = judgement::ruleFromCode(words.first().toLatin1());
    if (!rule)
        return false;
    read.rule = judgement::ruleCode(*rule);
    for (int i = 1; i < words.size(); ++i) {
        const QString &w = words[i];
        // Twelve digits at most keep toLongLong() within range. Refusing a leading zero rules out
        // "0" as well as "012", so each number is positive and has a single spelling.
        if (w.isEmpty() || w.size() > 12 || w.startsWith(QLatin1Char('0')))
            return false;
        for (QChar c : w)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const qint64 n = w.toLongLong();
        // Strictly ascending: "WE2 12 12 14" fails at the second 12.
        if (!read.numbers.isEmpty() && n <= read.numbers.last())
            return false;
        read.numbers << n;
    }
    signal = read;
    return true;
}

QByteArray header(int format)
{
    // Format 1 has its own column order, not a subset in enum order. A number other than 1 or 2
    // gets the format 3 header here, while formatColumns() returns nothing for an unknown one.
    if (format == 1)
        return headerFormat1();
    QByteArray line;
    for (int i = 0; i < ColumnCount; ++i) {
        if (format == 2 && !inFormat2(Column(i)))
            continue;
        line += (line.isEmpty() ? "" : ",") + QByteArray(ColumnNames[i]);
    }
    return line;
}

// Compares whole lines byte for byte, so a carriage return left at the end or one changed letter
// gives 0.
int formatOfHeader(const QByteArray &line)
{
    for (int format : {3, 2, 1})
        if (line == header(format))
            return format;
    return 0;
}

QVector<Column> formatColumns(int format)
{
    QVector<Column> columns;
    if (format == 3 || format == 2) {
        for (int i = 0; i < ColumnCount; ++i)
            if (format == 3 || inFormat2(Column(i)))
                columns.append(Column(i));
    } else if (format == 1) {
        for (Column c : Format1Columns)
            columns.append(c);
    }
    return columns;
}

QByteArray headerFormat1()
{
    QByteArray line;
    for (int i = 0; i < Format1ColumnCount; ++i)
        line += (i ? "," : "") + columnName(Format1Columns[i]);
    return line;
}

QByteArray firstChain(int format)
{
    return hexSha256(header(format));
}

// `previous` goes in as its hex text, not as the raw digest.
QByteArray chainOf(const QByteArray &previous, const QByteArray &body)
{
    return hexSha256(previous + '\n' + body);
}

// These doubles have no initializer in the struct. One added there must be added here too, or it
// holds an indeterminate value instead of reading as empty.
Row::Row()
    : ohms(Missing), lowOhms(Missing), highOhms(Missing), stdOhms(Missing), slopeOhmsPerSecond(Missing),
      zeroOhms(Missing), temperatureC(Missing), alphaPerC(Missing), referenceC(Missing),
      referralK(Missing), uOhms(Missing), imbalancePercent(Missing), maxImbalancePercent(Missing)
{
}

bool Row::hasLimits() const
{
    // One limit is enough; pointVerdict() leaves the other side open.
    return !std::isnan(lowOhms) || !std::isnan(highOhms);
}

QString plainNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Twelve decimals, then trimmed: 100 becomes "100.000000000000", then "100.", then "100". The
    // decimal point stops the loop before it reaches the zeros of the whole part.
    QString text = QString::number(value, 'f', 12);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative value such as -1e-13 rounds to "-0.000000000000" and is trimmed to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString balancePointsText(const QStringList &points)
{
    if (points.isEmpty())
        return QString();
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(points)).toJson(QJsonDocument::Compact));
}

bool balancePointsFromText(const QString &text, QStringList &points)
{
    // Cleared first, and filled while checking, so after a false return the list may hold some of
    // the names.
    points.clear();
    if (text.isEmpty())
        return true;
    QJsonParseError error;
    // Parsing alone is not enough: an array with a space after its comma is valid JSON, yet fails
    // the comparison with the rewritten text at the end.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    for (const QJsonValue &name : document.array()) {
        if (!name.isString() || name.toString().isEmpty() || points.contains(name.toString()))
            return false;
        points << name.toString();
    }
    // Written as the writer writes it, or not at all: one text per list.
    return points.size() >= 2 && balancePointsText(points) == text;
}

QByteArray rowBody(const Row &row)
{
    const protocol::ShownValue shown = protocol::parseShownValue(row.reading);
    // A valid reading wins over row.ohms, which is then not written at all.
    const QString ohms = shown.valid ? protocol::ohmsText(shown) : plainNumberText(row.ohms);
    const auto number = [](double v) { return plainNumberText(v).toLatin1(); };
    // In Column order without the chain, 30 fields. `samples` is an int and cannot be NaN, so the
    // kind decides whether it is empty: a point with no samples writes "0", a part writes nothing.
    const QByteArray fields[ColumnCount - 1] = {
        QByteArray::number(row.number), csvField(row.time), kindWord(row.kind), csvField(row.dut),
        csvField(row.plan), csvField(row.planSha256), csvField(row.point), csvField(row.operatorName),
        csvField(row.reading), ohms.toLatin1(), isResult(row.kind) ? verdictWord(row.verdict) : QByteArray(), number(row.lowOhms),
        number(row.highOhms), row.kind == Kind::Point ? QByteArray::number(row.samples) : QByteArray(),
        number(row.stdOhms), number(row.slopeOhmsPerSecond), number(row.zeroOhms), number(row.temperatureC),
        number(row.alphaPerC), number(row.referenceC), csvField(row.instrument), csvField(row.program),
        number(row.referralK), number(row.uOhms), row.accuracy.given() ? row.accuracy.text().toLatin1() : QByteArray(),
        row.kind == Kind::Point ? judgement::decisionRuleWord(row.decisionRule) : QByteArray(), csvField(row.lot),
        number(row.imbalancePercent), number(row.maxImbalancePercent), csvField(balancePointsText(row.balancePoints))};
    QByteArray body;
    for (int i = 0; i < ColumnCount - 1; ++i) {
        if (i)
            body += ',';
        body += fields[i];
    }
    return body;
}

QDateTime rowTime(const QDateTime &time, const QDateTime &before)
{
    return before.isValid() && time < before ? before : time;
}

QByteArray rowLine(const Row &row, const QByteArray &previousChain)
{
    // The body is built once, so the bytes hashed are the bytes written. The next row's
    // `previousChain` is the 64 hex digits before the '\n'.
    const QByteArray body = rowBody(row);
    return body + ',' + chainOf(previousChain, body) + '\n';
}

QString readingWithUncertainty(const QString &reading, double expandedU)
{
    const protocol::ShownValue shown = protocol::parseShownValue(reading);
    if (!shown.valid || shown.overload || !std::isfinite(expandedU))
        return reading;
    const int digit = trend::resolutionExponent(shown);
    const int prefix = shown.exponent;
    const QString unit = trend::prefixedUnit(prefix);
    // Rounded up to whole counts of the last digit: the stated U is never below the
    // computed one (a relative 1e-9 absorbs the binary rounding of an exact count).
    const double counts = std::ceil(expandedU / std::pow(10.0, digit) * (1 - 1e-9));
    const QString u = trend::formatOhmsWithPrefix(counts * std::pow(10.0, digit), prefix, digit);
    const QString value = trend::formatOhmsWithPrefix(protocol::ohmsValue(shown), prefix, digit);
    // Both texts end in the unit, which is cut off by its length so that a space can go before it.
    // The three-argument arg() fills both %2 places in one pass.
    return QStringLiteral("%1 %2 ± %3 %2 (k=2)").arg(value.left(value.size() - unit.size()), unit,
                                                     u.left(u.size() - unit.size()));
}

QString uncertaintyText(const QString &reading, double expandedU)
{
    const protocol::ShownValue shown = protocol::parseShownValue(reading);
    if (!shown.valid || shown.overload || !std::isfinite(expandedU))
        return QString();
    const int digit = trend::resolutionExponent(shown);
    // The same rounding as readingWithUncertainty(), so both show one U. For "12.390mΩ" a count is
    // 1e-6 Ω: a U of 1.72e-5 Ω is 17.2 counts, rounded up to 18, shown as 0.018 mΩ.
    const double counts = std::ceil(expandedU / std::pow(10.0, digit) * (1 - 1e-9));
    return trend::formatOhmsWithPrefix(counts * std::pow(10.0, digit), shown.exponent, digit);
}

double judgedOhms(const Row &row, int format)
{
    // The reading after the row's corrections: the lead zero, then the temperature (both
    // empty when off).
    if (!std::isfinite(row.ohms) || format < 2)
        return row.ohms;
    // An empty zero must become 0, since subtracting NaN would wipe out the value.
    const double zero = std::isnan(row.zeroOhms) ? 0 : row.zeroOhms;
    if (std::isnan(row.temperatureC))
        return row.ohms - zero;
    if (format == 2)
        return judgement::referLinear(row.ohms, zero, row.alphaPerC, row.temperatureC, row.referenceC);
    // The raw ohms go into apply() because the correction carries the zero itself; subtracting it
    // here too would count it twice. With R 0.0102, zero 0.0002, k 230, 30 °C and a reference of
    // 20 °C, the law gives 0.01 · 250 / 260 = 0.009615 Ω.
    judgement::Correction correction;
    correction.zeroOhms = zero;
    correction.temperatureEnabled = true;
    correction.k = row.referralK;
    correction.temperature = row.temperatureC;
    correction.referenceTemperature = row.referenceC;
    return correction.apply(row.ohms);
}

double judgedOhms(const Row &row)
{
    return judgedOhms(row, row.format);
}

Verdict pointVerdict(const Row &row)
{
    return pointVerdict(row, row.format);
}

bool referredByOldApproximation(const Row &row, int format)
{
    // An empty reference is NaN, which differs from 20, so such a row counts as well.
    return format == 2 && row.kind == Kind::Point && !std::isnan(row.temperatureC) && row.referenceC != 20;
}

Verdict pointVerdict(const Row &row, int format)
{
    // Tested before the limits, so a row without a reading is UNSTABLE even when it has none.
    if (row.reading.isEmpty())
        return Verdict::Unstable;
    if (!row.hasLimits())
        return Verdict::NotJudged;
    // The one limits rule, as the writers judged by it (a value on a limit passes, OL is
    // FAIL-HI); a limit a row leaves empty is no limit on that side.
    const double infinity = std::numeric_limits<double>::infinity();
    // With only a high limit of 0.0124 the range runs from minus infinity to 0.0124.
    const judgement::Limits limits = judgement::Limits::between(std::isnan(row.lowOhms) ? -infinity : row.lowOhms,
                                                        std::isnan(row.highOhms) ? infinity : row.highOhms);
    // Rows of formats 1 and 2 are judged by the simple rule, whatever decisionRule holds.
    const judgement::DecisionRule rule = format >= 3 ? row.decisionRule : judgement::DecisionRule::Simple;
    return judgement::decide(limits, judgedOhms(row, format), row.uOhms, rule);
}

} // namespace results
