#include "report/resultsfile.h"

#include "device/shownvalue.h"
#include "trend/trendstats.h"

#include <QtGlobal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {
namespace {

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();
constexpr int FieldCount = 19;
// A results file holds one row per part; this bounds the memory a stray file can take.
constexpr qint64 LargestFile = qint64(512) * 1024 * 1024;

// The records of an RFC 4180 file: fields of every record with the line its record
// starts on. False at the first record that is not well formed (a quote in an unquoted
// field, text after a closing quote, an unterminated quote, a last line without '\n').
struct Record {
    int line = 0;
    QVector<QByteArray> fields;
};

bool splitRecords(const QByteArray &bytes, QVector<Record> &records, ReadError &error, const Texts &tx)
{
    int line = 1;
    int pos = 0;
    const int size = bytes.size();
    while (pos < size) {
        Record record;
        record.line = line;
        QByteArray field;
        for (;;) {
            if (pos < size && bytes[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= size) {
                        error = {record.line, tx(QT_TRANSLATE_NOOP("Report", "引号没有结束"))};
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
                    error = {line, tx(QT_TRANSLATE_NOOP("Report", "引号后还有文字"))};
                    return false;
                }
            } else {
                while (pos < size && bytes[pos] != ',' && bytes[pos] != '\n') {
                    if (bytes[pos] == '"' || bytes[pos] == '\r') {
                        error = {line, tx(QT_TRANSLATE_NOOP("Report", "字段中有引号或回车，但字段没有用引号括起"))};
                        return false;
                    }
                    field += bytes[pos++];
                }
            }
            record.fields.append(field);
            field.clear();
            if (pos >= size) {
                error = {line, tx(QT_TRANSLATE_NOOP("Report", "最后一行没有换行符（行不完整）"))};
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

bool numberField(const QString &field, bool required, double &value)
{
    if (field.isEmpty()) {
        value = Missing;
        return !required;
    }
    bool ok = false;
    value = QLocale::c().toDouble(field, &ok);
    return ok && std::isfinite(value);
}

bool countField(const QString &field, bool required, int &value)
{
    if (field.isEmpty()) {
        value = 0;
        return !required;
    }
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    value = field.toInt(&ok);
    return ok && value >= 1;
}

bool outcomeFromWord(const QString &word, Outcome &outcome)
{
    static const struct {
        const char *word;
        Outcome outcome;
    } words[] = {{"PASS", Outcome::Pass}, {"FAIL-LO", Outcome::FailLow}, {"FAIL-HI", Outcome::FailHigh},
                 {"UNSTABLE", Outcome::Unstable}};
    for (const auto &w : words) {
        if (word == QLatin1String(w.word)) {
            outcome = w.outcome;
            return true;
        }
    }
    if (word.isEmpty() || word == QStringLiteral("—")) {
        outcome = Outcome::NotJudged;
        return true;
    }
    return false;
}

// One row into a result; the reason when it is not one.
QString parseRow(const QVector<QByteArray> &fields, Result &r, const Texts &tx)
{
    if (fields.size() != FieldCount)
        return tx(QT_TRANSLATE_NOOP("Report", "应有 %1 个字段，而不是 %2 个")).arg(FieldCount).arg(fields.size());
    QStringList f;
    for (const QByteArray &field : fields) {
        const QString decoded = QString::fromUtf8(field);
        if (decoded.toUtf8() != field)
            return tx(QT_TRANSLATE_NOOP("Report", "不是 UTF-8 文字"));
        f.append(decoded);
    }
    if (!countField(f[0], true, r.number))
        return tx(QT_TRANSLATE_NOOP("Report", "编号“%1”不是正整数")).arg(f[0]);
    r.time = f[1];
    if (!QDateTime::fromString(r.time, Qt::ISODateWithMs).isValid())
        return tx(QT_TRANSLATE_NOOP("Report", "时间“%1”不是 ISO 8601 时间")).arg(f[1]);
    r.dut = f[2];
    r.point = f[3];
    r.operatorName = f[4];
    r.reading = f[5];
    if (!numberField(f[6], false, r.ohms))
        return tx(QT_TRANSLATE_NOOP("Report", "电阻“%1”不是数值")).arg(f[6]);
    if (!r.reading.isEmpty()) {
        const protocol::ShownValue shown = protocol::parseShownValue(r.reading);
        if (!shown.valid)
            return tx(QT_TRANSLATE_NOOP("Report", "读数“%1”不是仪器的读数")).arg(r.reading);
        if (shown.overload != std::isnan(r.ohms))
            return tx(QT_TRANSLATE_NOOP("Report", "读数“%1”与电阻“%2”不符")).arg(r.reading, f[6]);
    } else if (!std::isnan(r.ohms)) {
        return tx(QT_TRANSLATE_NOOP("Report", "有电阻值但没有读数"));
    }
    r.verdict = f[7];
    if (!outcomeFromWord(r.verdict, r.outcome))
        return tx(QT_TRANSLATE_NOOP("Report", "判定“%1”不是 PASS、FAIL-LO、FAIL-HI、UNSTABLE 或 —")).arg(f[7]);
    if (!numberField(f[8], false, r.lowOhms))
        return tx(QT_TRANSLATE_NOOP("Report", "下限“%1”不是数值")).arg(f[8]);
    if (!numberField(f[9], false, r.highOhms))
        return tx(QT_TRANSLATE_NOOP("Report", "上限“%1”不是数值")).arg(f[9]);
    if (!countField(f[10], false, r.samples))
        return tx(QT_TRANSLATE_NOOP("Report", "读数个数“%1”不是正整数")).arg(f[10]);
    const struct {
        int index;
        double *value;
    } numbers[] = {{11, &r.stdOhms}, {12, &r.slopeOhmsPerSecond}, {13, &r.zeroOhms},
                   {14, &r.temperatureC}, {15, &r.alphaPerC}, {16, &r.referenceC}};
    for (const auto &n : numbers)
        if (!numberField(f[n.index], false, *n.value))
            return tx(QT_TRANSLATE_NOOP("Report", "字段 %1（%2）“%3”不是数值"))
                    .arg(n.index + 1)
                    .arg(QString::fromLatin1(resultsHeader().split(',').at(n.index)), f[n.index]);
    r.instrument = f[17];
    r.program = f[18];
    return QString();
}

} // namespace

QByteArray resultsHeader()
{
    return QByteArrayLiteral("number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
                             "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,"
                             "instrument,program");
}

bool readResultsFile(const QString &path, ResultsFile &file, ReadError &error, const Texts &tx)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = {0, in.errorString()};
        return false;
    }
    if (in.size() > LargestFile) {
        error = {0, tx(QT_TRANSLATE_NOOP("Report", "文件太大，不是结果文件"))};
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        error = {0, in.errorString()};
        return false;
    }
    QVector<Record> records;
    const int headerEnd = bytes.indexOf('\n');
    if (bytes.left(headerEnd < 0 ? bytes.size() : headerEnd) != resultsHeader()) {
        error = {1, tx(QT_TRANSLATE_NOOP("Report", "表头不是结果文件的表头"))};
        return false;
    }
    if (!splitRecords(bytes, records, error, tx))
        return false;

    ResultsFile read;
    read.path = path;
    read.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    read.results.reserve(records.size() - 1);
    for (int i = 1; i < records.size(); ++i) {
        Result result;
        const QString reason = parseRow(records[i].fields, result, tx);
        if (!reason.isEmpty()) {
            error = {records[i].line, reason};
            return false;
        }
        read.results.append(result);
    }
    file = read;
    return true;
}

QString outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Pass:
        return QStringLiteral("PASS");
    case Outcome::FailLow:
        return QStringLiteral("FAIL-LO");
    case Outcome::FailHigh:
        return QStringLiteral("FAIL-HI");
    case Outcome::Unstable:
        return QStringLiteral("UNSTABLE");
    case Outcome::NotJudged:
        break;
    }
    return QStringLiteral("—");
}

Summary summarize(const QVector<Result> &results)
{
    Summary s;
    trend::RunningStats stats;
    bool haveLimits = false;
    bool haveResolution = false;
    s.lowOhms = s.highOhms = Missing;
    for (const Result &r : results) {
        ++s.count;
        switch (r.outcome) {
        case Outcome::Pass:
            ++s.pass;
            break;
        case Outcome::FailLow:
            ++s.failLow;
            break;
        case Outcome::FailHigh:
            ++s.failHigh;
            break;
        case Outcome::Unstable:
            ++s.unstable;
            break;
        case Outcome::NotJudged:
            ++s.notJudged;
            break;
        }
        if (r.outcome != Outcome::Unstable && !std::isnan(r.ohms)) {
            stats.add(0, r.ohms);
            const int resolution = trend::resolutionExponent(protocol::parseShownValue(r.reading));
            s.resolution = haveResolution ? std::min(s.resolution, resolution) : resolution;
            haveResolution = true;
        }
        if (!std::isnan(r.lowOhms) || !std::isnan(r.highOhms)) {
            const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
            if (!haveLimits) {
                s.lowOhms = r.lowOhms;
                s.highOhms = r.highOhms;
                haveLimits = true;
            } else if (!same(s.lowOhms, r.lowOhms) || !same(s.highOhms, r.highOhms)) {
                s.limitsChanged = true;
            }
        }
    }
    if (s.limitsChanged)
        s.lowOhms = s.highOhms = Missing;
    const std::int64_t judged = s.count - s.notJudged;
    s.yieldPercent = judged ? 100.0 * double(s.pass) / double(judged) : Missing;
    s.values = stats.count();
    s.mean = stats.mean();
    s.standardDeviation = stats.standardDeviation();
    s.minimum = stats.minimum();
    s.maximum = stats.maximum();
    s.cp = trend::capabilityCp(s.lowOhms, s.highOhms, s.standardDeviation);
    s.cpk = trend::capabilityCpk(s.lowOhms, s.highOhms, s.mean, s.standardDeviation);
    return s;
}

} // namespace report
