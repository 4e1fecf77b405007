#include "results/resultsformat.h"

#include "base/csvfield.h"
#include "device/shownvalue.h"
#include "trend/trendstats.h"
#include "platform/durablefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QtGlobal>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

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

// --- Reading --------------------------------------------------------------------------------

namespace {

// One record of an RFC 4180 file: its fields, the line it starts on, where its bytes
// start and where its last field starts.
struct Record {
    int line = 0;
    int start = 0;
    int lastFieldStart = 0;
    QVector<QByteArray> fields;
};

bool splitRecords(const QByteArray &bytes, QVector<Record> &records, Problem &problem, const Translate &tx)
{
    int line = 1;
    int pos = 0;
    const int size = bytes.size();
    while (pos < size) {
        Record record;
        record.line = line;
        record.start = pos;
        QByteArray field;
        for (;;) {
            record.lastFieldStart = pos;
            if (pos < size && bytes[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= size) {
                        problem = {record.line, tx(QT_TRANSLATE_NOOP("Report", "引号没有结束"))};
                        return false;
                    }
                    const char c = bytes[pos++];
                    if (c == '"') {
                        if (pos < size && bytes[pos] == '"') {
                            field += '"';
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    field += c;
                }
                if (pos < size && bytes[pos] != ',' && bytes[pos] != '\n') {
                    problem = {line, tx(QT_TRANSLATE_NOOP("Report", "引号后还有文字"))};
                    return false;
                }
            } else {
                while (pos < size && bytes[pos] != ',' && bytes[pos] != '\n') {
                    if (bytes[pos] == '"' || bytes[pos] == '\r') {
                        problem = {line, tx(QT_TRANSLATE_NOOP("Report", "字段中有引号或回车，但字段没有用引号括起"))};
                        return false;
                    }
                    field += bytes[pos++];
                }
            }
            record.fields.append(field);
            field.clear();
            if (pos >= size) {
                problem = {line, tx(QT_TRANSLATE_NOOP("Report", "最后一行没有换行符（行不完整）"))};
                return false;
            }
            if (bytes[pos++] == '\n') {
                ++line;
                break;
            }
        }
        records.append(record);
    }
    return true;
}

bool numberField(const QString &field, double &value)
{
    if (field.isEmpty()) {
        value = Missing;
        return true;
    }
    bool ok = false;
    value = QLocale::c().toDouble(field, &ok);
    return ok && std::isfinite(value);
}

bool countField(const QString &field, qint64 &value, qint64 smallest = 1)
{
    if (field.isEmpty() || field.size() > 12)
        return false;
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    value = field.toLongLong(&ok);
    return ok && value >= smallest;
}

bool verdictFromWord(const QString &word, int format, Verdict &verdict)
{
    for (Verdict v : {Verdict::Pass, Verdict::FailLow, Verdict::FailHigh, Verdict::Unstable, Verdict::NotJudged,
                      Verdict::Fail, Verdict::Incomplete}) {
        if (word == QLatin1String(verdictWord(v))) {
            verdict = v;
            return format == 2 || (v != Verdict::NotJudged && v != Verdict::Fail && v != Verdict::Incomplete);
        }
    }
    if (format == 1 && (word.isEmpty() || word == QStringLiteral("—"))) {
        verdict = Verdict::NotJudged;
        return true;
    }
    return false;
}

bool isHexSha256(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// The power of ten of a shown value's last digit ("12.345mΩ": -6).
int lastDigitExponent(const protocol::ShownValue &shown)
{
    const int point = shown.number.indexOf(QLatin1Char('.'));
    return shown.exponent - (point < 0 ? 0 : shown.number.size() - point - 1);
}

// One record into a row, its fields checked one by one; the reason when it is not one.
QString parseRow(const QVector<QByteArray> &fields, const QVector<Column> &columns, int format, Row &r,
                 const Translate &tx)
{
    if (fields.size() != columns.size())
        return tx(QT_TRANSLATE_NOOP("Report", "应有 %1 个字段，而不是 %2 个")).arg(columns.size()).arg(fields.size());
    QString f[ColumnCount];
    for (int i = 0; i < fields.size(); ++i) {
        const QString decoded = QString::fromUtf8(fields[i]);
        if (decoded.toUtf8() != fields[i])
            return tx(QT_TRANSLATE_NOOP("Report", "不是 UTF-8 文字"));
        f[int(columns[i])] = decoded;
    }
    const auto at = [&](Column c) -> const QString & { return f[int(c)]; };
    if (!countField(at(Column::Number), r.number))
        return tx(QT_TRANSLATE_NOOP("Report", "编号“%1”不是正整数")).arg(at(Column::Number));
    r.time = at(Column::Time);
    if (!QDateTime::fromString(r.time, Qt::ISODateWithMs).isValid())
        return tx(QT_TRANSLATE_NOOP("Report", "时间“%1”不是 ISO 8601 时间")).arg(r.time);
    if (format == 2) {
        if (at(Column::Kind) == QLatin1String(kindWord(Kind::Point)))
            r.kind = Kind::Point;
        else if (at(Column::Kind) == QLatin1String(kindWord(Kind::Part)))
            r.kind = Kind::Part;
        else
            return tx(QT_TRANSLATE_NOOP("Report", "类型“%1”不是 point 或 part")).arg(at(Column::Kind));
    }
    r.dut = at(Column::Dut);
    r.plan = at(Column::Plan);
    r.planSha256 = at(Column::PlanSha256);
    if (r.plan.isEmpty() != r.planSha256.isEmpty() || (!r.planSha256.isEmpty() && !isHexSha256(r.planSha256)))
        return tx(QT_TRANSLATE_NOOP("Report", "方案“%1”与其 SHA-256“%2”不配套")).arg(r.plan, r.planSha256);
    r.point = at(Column::Point);
    r.operatorName = at(Column::Operator);
    r.reading = at(Column::Reading);
    if (!numberField(at(Column::Ohms), r.ohms))
        return tx(QT_TRANSLATE_NOOP("Report", "电阻“%1”不是数值")).arg(at(Column::Ohms));
    if (!verdictFromWord(at(Column::Verdict), format, r.verdict))
        return tx(QT_TRANSLATE_NOOP("Report", "判定“%1”不是 PASS、FAIL-LO、FAIL-HI、UNSTABLE 或 NONE"))
                .arg(at(Column::Verdict));
    if (!numberField(at(Column::LowOhms), r.lowOhms))
        return tx(QT_TRANSLATE_NOOP("Report", "下限“%1”不是数值")).arg(at(Column::LowOhms));
    if (!numberField(at(Column::HighOhms), r.highOhms))
        return tx(QT_TRANSLATE_NOOP("Report", "上限“%1”不是数值")).arg(at(Column::HighOhms));
    qint64 samples = 0;
    if (!at(Column::Samples).isEmpty() && (!countField(at(Column::Samples), samples, 0) || samples > 1000000))
        return tx(QT_TRANSLATE_NOOP("Report", "读数个数“%1”不是正整数")).arg(at(Column::Samples));
    r.samples = int(samples);
    const struct {
        Column column;
        double *value;
    } numbers[] = {{Column::StdOhms, &r.stdOhms},     {Column::SlopeOhmsPerSecond, &r.slopeOhmsPerSecond},
                   {Column::ZeroOhms, &r.zeroOhms},   {Column::TemperatureC, &r.temperatureC},
                   {Column::AlphaPerC, &r.alphaPerC}, {Column::ReferenceC, &r.referenceC}};
    for (const auto &n : numbers)
        if (!numberField(at(n.column), *n.value))
            return tx(QT_TRANSLATE_NOOP("Report", "字段 %1（%2）“%3”不是数值"))
                    .arg(columns.indexOf(n.column) + 1)
                    .arg(QString::fromLatin1(columnName(n.column)), at(n.column));
    r.instrument = at(Column::Instrument);
    r.program = at(Column::Program);
    r.chain = at(Column::Chain).toLatin1();

    // What the fields must agree on.
    if ((!std::isnan(r.lowOhms) && r.lowOhms < 0) || (!std::isnan(r.highOhms) && r.highOhms < 0)
        || (!std::isnan(r.lowOhms) && !std::isnan(r.highOhms) && r.lowOhms > r.highOhms))
        return tx(QT_TRANSLATE_NOOP("Report", "限值为负数或下限大于上限"));
    if (r.kind == Kind::Part) {
        if (r.plan.isEmpty())
            return tx(QT_TRANSLATE_NOOP("Report", "零件结果没有方案"));
        if (!r.reading.isEmpty() || !std::isnan(r.ohms))
            return tx(QT_TRANSLATE_NOOP("Report", "零件结果不应有读数"));
        if (r.verdict != Verdict::Pass && r.verdict != Verdict::Fail && r.verdict != Verdict::Incomplete)
            return tx(QT_TRANSLATE_NOOP("Report", "零件的判定“%1”不是 PASS、FAIL 或 INCOMPLETE")).arg(at(Column::Verdict));
        return QString();
    }
    if (r.verdict == Verdict::Fail || r.verdict == Verdict::Incomplete)
        return tx(QT_TRANSLATE_NOOP("Report", "判定“%1”不是 PASS、FAIL-LO、FAIL-HI、UNSTABLE 或 NONE"))
                .arg(at(Column::Verdict));
    if (!r.reading.isEmpty()) {
        const protocol::ShownValue shown = protocol::parseShownValue(r.reading);
        if (!shown.valid)
            return tx(QT_TRANSLATE_NOOP("Report", "读数“%1”不是仪器的读数")).arg(r.reading);
        // The same value at the reading's digits: within half its last digit.
        const double halfStep = 0.5 * std::pow(10.0, lastDigitExponent(shown));
        if (shown.overload ? !std::isnan(r.ohms)
                           : std::isnan(r.ohms) || !(std::fabs(r.ohms - protocol::ohmsValue(shown)) <= halfStep * (1 + 1e-9)))
            return tx(QT_TRANSLATE_NOOP("Report", "读数“%1”与电阻“%2”不符")).arg(r.reading, at(Column::Ohms));
    } else if (!std::isnan(r.ohms)) {
        return tx(QT_TRANSLATE_NOOP("Report", "有电阻值但没有读数"));
    }
    const Verdict due = pointVerdict(r, format);
    if (r.verdict != Verdict::Unstable && r.verdict != due)
        return tx(QT_TRANSLATE_NOOP("Report", "判定应为 %1，而不是 %2"))
                .arg(QString::fromLatin1(verdictWord(due)), at(Column::Verdict));
    return QString();
}

// What a part's points make of it, each point by its latest row (a point captured again
// keeps its earlier row, the newer one counts): FAIL with a failed point (INCOMPLETE
// allowed too: a part ended before its last point); PASS only when every point passed
// (INCOMPLETE allowed too: the plan may have points not measured); INCOMPLETE otherwise.
bool partAgrees(Verdict part, const QVector<const Row *> &points)
{
    bool failed = false;
    bool allPassed = !points.isEmpty();
    for (int i = 0; i < points.size(); ++i) {
        const Row *p = points[i];
        bool redone = false;
        for (int later = i + 1; later < points.size() && !redone; ++later)
            redone = points[later]->point == p->point;
        if (redone)
            continue;
        failed = failed || p->verdict == Verdict::FailLow || p->verdict == Verdict::FailHigh;
        allPassed = allPassed && p->verdict == Verdict::Pass;
    }
    if (failed)
        return part == Verdict::Fail || part == Verdict::Incomplete;
    if (allPassed)
        return part == Verdict::Pass || part == Verdict::Incomplete;
    return part == Verdict::Incomplete;
}

} // namespace

bool parse(const QByteArray &bytes, File &file, Problem &problem, const Translate &tx)
{
    const int headerEnd = bytes.indexOf('\n');
    const QByteArray firstLine = bytes.left(headerEnd < 0 ? bytes.size() : headerEnd);
    int format = 0;
    QVector<Column> columns;
    if (firstLine == header()) {
        format = 2;
        for (int i = 0; i < ColumnCount; ++i)
            columns.append(Column(i));
    } else if (firstLine == headerFormat1()) {
        format = 1;
        for (Column c : Format1Columns)
            columns.append(c);
    } else {
        problem = {1, tx(QT_TRANSLATE_NOOP("Report", "表头不是结果文件的表头"))};
        return false;
    }
    QVector<Record> records;
    if (!splitRecords(bytes, records, problem, tx))
        return false;

    File read;
    read.path = file.path;
    read.format = format;
    read.sha256 = hexSha256(bytes);
    // The chain first: a row that is not the one written is refused as such, whatever
    // else is wrong with it.
    if (format == 2) {
        QByteArray chain = firstChain();
        for (int i = 1; i < records.size(); ++i) {
            const Record &record = records[i];
            const QByteArray expected = record.fields.size() < 2
                    ? QByteArray()
                    : chainOf(chain, bytes.mid(record.start, record.lastFieldStart - 1 - record.start));
            if (expected.isEmpty() || record.fields.last() != expected) {
                problem = {record.line,
                           tx(QT_TRANSLATE_NOOP("Report", "链值不符：此行或它之前的行被改动、删除、插入或调换过"))};
                return false;
            }
            chain = expected;
        }
        read.chainHead = chain;
    }
    read.rows.reserve(records.size() - 1);
    read.lines.reserve(records.size() - 1);
    qint64 lastTime = std::numeric_limits<qint64>::min();
    for (int i = 1; i < records.size(); ++i) {
        Row row;
        QString reason = parseRow(records[i].fields, columns, format, row, tx);
        if (reason.isEmpty() && row.number != i)
            reason = tx(QT_TRANSLATE_NOOP("Report", "编号应为 %1，而不是 %2")).arg(i).arg(row.number);
        if (reason.isEmpty()) {
            const qint64 time = QDateTime::fromString(row.time, Qt::ISODateWithMs).toMSecsSinceEpoch();
            if (time < lastTime)
                reason = tx(QT_TRANSLATE_NOOP("Report", "时间早于上一行"));
            lastTime = time;
        }
        if (reason.isEmpty() && row.kind == Kind::Part) {
            // Its points: the point rows of the same part and plan since its last part row.
            QVector<const Row *> points;
            for (int k = read.rows.size() - 1; k >= 0; --k) {
                const Row &before = read.rows[k];
                if (before.dut != row.dut || before.plan != row.plan || before.planSha256 != row.planSha256)
                    continue;
                if (before.kind == Kind::Part)
                    break;
                points.prepend(&before);
            }
            if (!partAgrees(row.verdict, points))
                reason = tx(QT_TRANSLATE_NOOP("Report", "零件判定“%1”与它的 %2 个测点不符"))
                                 .arg(QString::fromLatin1(verdictWord(row.verdict)))
                                 .arg(points.size());
        }
        if (!reason.isEmpty()) {
            problem = {records[i].line, reason};
            return false;
        }
        read.rows.append(row);
        read.lines.append(records[i].line);
    }
    file = read;
    return true;
}

bool readFile(const QString &path, File &file, Problem &problem, const Translate &tx)
{
    // Opened without blocking (a FIFO would wait for a writer), then checked to be a
    // regular file before a byte is read.
    const int fd = durablefile::open(path, O_RDONLY, 0, durablefile::Wait::DoNotBlock);
    if (fd < 0) {
        problem = {0, QString::fromLocal8Bit(std::strerror(errno))};
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = {0, tx(QT_TRANSLATE_NOOP("Report", "不是普通文件"))};
        return false;
    }
    if (st.st_size > LargestFile) {
        ::close(fd);
        problem = {0, tx(QT_TRANSLATE_NOOP("Report", "文件太大，不是结果文件"))};
        return false;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problem = {0, in.errorString()};
        return false;
    }
    // Never more than the largest file, whatever the file grows to meanwhile.
    QByteArray bytes;
    bytes.reserve(int(st.st_size));
    char chunk[65536];
    bool tooLarge = false;
    for (;;) {
        const qint64 got = in.read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        if (bytes.size() + got > LargestFile) {
            tooLarge = true;
            break;
        }
        bytes.append(chunk, int(got));
    }
    if (in.error() != QFileDevice::NoError) {
        problem = {0, in.errorString()};
        return false;
    }
    if (tooLarge) {
        problem = {0, tx(QT_TRANSLATE_NOOP("Report", "文件太大，不是结果文件"))};
        return false;
    }
    File read;
    read.path = path;
    if (!parse(bytes, read, problem, tx))
        return false;
    file = read;
    return true;
}

} // namespace results
