// The results file's reader: one pass over the bytes, record by record (base/csvrecord.h
// gives each record's fields as views of the bytes), each row chained, built, checked and
// handed on before the next is read. A file is read in pieces of a megabyte; what stays
// from row to row is the chain, the last time, the texts of the row before (shared by
// the next row when they repeat) and the points of the parts still open.

#include "results/resultsfields.h"
#include "results/resultsformat.h"

#include "windings/phasebalance.h"

#include "base/csvrecord.h"
#include "device/shownvalue.h"
#include "judgement/correction.h"
#include "trend/trendstats.h"
#include "platform/durablefile.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <nettle/sha2.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace results {
namespace {

using namespace reader;

// SHA-256 by Nettle, which uses the processor's SHA instructions where it has them: the
// chain is a hash per row, most of what reading a file costs.
class Sha256
{
public:
    Sha256() { sha256_init(&context); }
    void reset() { sha256_init(&context); }
    void add(const char *data, qint64 size)
    {
        sha256_update(&context, std::size_t(size), reinterpret_cast<const std::uint8_t *>(data));
    }
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    // Lower-case hex, as sha256sum prints it; starts the hash again.
    QByteArray hex()
    {
        std::uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
        static const struct Pairs {
            char of[256][2];
            Pairs()
            {
                const char digits[] = "0123456789abcdef";
                for (int i = 0; i < 256; ++i) {
                    of[i][0] = digits[i >> 4];
                    of[i][1] = digits[i & 15];
                }
            }
        } hexPairs;
        QByteArray text(2 * SHA256_DIGEST_SIZE, Qt::Uninitialized);
        char *out = text.data();
        for (int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
            out[2 * i] = hexPairs.of[digest[i]][0];
            out[2 * i + 1] = hexPairs.of[digest[i]][1];
        }
        return text;
    }

private:
    sha256_ctx context;
};

// The reading of one file: the header, then record after record.
class Reader
{
public:
    Reader(const Translate &tx, const RowVisitor &visit) : tx(tx), visit(visit) {}

    bool header(const QByteArray &firstLine, Problem &problem);
    void record(const csv::RecordReader &records);
    bool fault(const csv::RecordReader &records, Problem &problem) const;
    // After the last record: false with the first broken chain, else the first row that
    // failed its checks.
    bool result(Problem &problem) const
    {
        if (chainBroken || rowFailed)
            problem = chainBroken ? chainFault : rowFault;
        return !chainBroken && !rowFailed;
    }
    void facts(Facts &facts) const
    {
        facts.format = format;
        facts.chainHead = format >= 2 ? chain : QByteArray();
        facts.rows = rows;
        facts.lastTime = rows > 0 ? QDateTime::fromMSecsSinceEpoch(lastTime, Qt::UTC) : QDateTime();
    }

private:
    QString row(const std::vector<Field> &fields, Row &r, qint64 &msecs);
    const QString &text(Column column);
    QString readingProblem(const Row &r);

    const Translate &tx;
    const RowVisitor &visit;
    int format = 0;
    QVector<Column> columns;
    int position[ColumnCount] = {}; // 1-based field of each column in the format; 0: none
    bool headerSeen = false;
    qint64 rows = 0;
    QByteArray chain;
    Sha256 hash;
    qint64 lastTime = std::numeric_limits<qint64>::min();
    QHash<QByteArray, OpenPart> openParts;
    // A fault of the CSV grammar anywhere is the file's problem; without one, a broken
    // chain anywhere; without one, the first row that fails its checks. So the records go
    // on being read after a broken chain or a failed row, the chain after a failed row.
    bool chainBroken = false;
    bool rowFailed = false;
    Problem chainFault;
    Problem rowFault;

    // What a reading text says, for the texts seen lately (a file holds a few thousand
    // different readings at most; the table starts again when it has more).
    struct ShownReading {
        bool valid = false;
        bool overload = false;
        double ohms = 0;
        double halfStep = 0;
    };
    QHash<QString, ShownReading> readings;

    // The current record's field of each column (an empty one for a column the format
    // lacks), and each column's text as the row before had it.
    Field at[ColumnCount];
    struct Remembered {
        std::string bytes;
        QString text;
        bool known = false;
    } remembered[ColumnCount];
    // The accuracy of the row before, read from the bytes in `accuracyBytes` (a file
    // states the same accuracy row after row; reading it anew is most of a row's cost).
    std::string accuracyBytes;
    judgement::Accuracy accuracyRead;
    bool accuracyKnown = false;
};

bool Reader::header(const QByteArray &firstLine, Problem &problem)
{
    format = formatOfHeader(firstLine);
    if (format == 0) {
        // A results file opened and saved again by an editor or a spreadsheet: its header
        // reads the same to the eye, but a byte order mark or CRLF line ends were added.
        QByteArray bare = firstLine;
        const bool bom = bare.startsWith("\xEF\xBB\xBF");
        if (bom)
            bare.remove(0, 3);
        const bool crlf = bare.endsWith('\r');
        if (crlf)
            bare.chop(1);
        if ((bom || crlf) && formatOfHeader(bare) != 0)
            problem = {1, bom ? tx(QT_TRANSLATE_NOOP("ResultsReader", "文件以字节顺序标记（BOM）开头：它被别的程序另存过；"
                                                                      "结果文件是不带 BOM 的 UTF-8，其原样的字节才能验证"))
                              : tx(QT_TRANSLATE_NOOP("ResultsReader", "行以 CRLF 结尾：文件被别的程序另存过；"
                                                                      "结果文件的行以 LF 结尾，其原样的字节才能验证"))};
        else
            problem = {1, tx(QT_TRANSLATE_NOOP("ResultsReader", "表头不是结果文件的表头"))};
        return false;
    }
    columns = formatColumns(format);
    for (int i = 0; i < columns.size(); ++i)
        position[int(columns[i])] = i + 1;
    chain = firstChain(format);
    return true;
}

bool Reader::fault(const csv::RecordReader &records, Problem &problem) const
{
    const char *reason = "";
    switch (records.fault()) {
    case csv::Fault::UnclosedQuote:
        reason = QT_TRANSLATE_NOOP("ResultsReader", "引号没有结束");
        break;
    case csv::Fault::TextAfterQuote:
        reason = QT_TRANSLATE_NOOP("ResultsReader", "引号后还有文字");
        break;
    case csv::Fault::StrayCharacter:
        reason = QT_TRANSLATE_NOOP("ResultsReader", "字段中有引号或回车，但字段没有用引号括起");
        break;
    case csv::Fault::NoLineEnd:
    case csv::Fault::TooManyFields:
    case csv::Fault::None:
        reason = QT_TRANSLATE_NOOP("ResultsReader", "最后一行没有换行符（行不完整）");
        break;
    }
    problem = {records.faultLine(), tx(reason)};
    return false;
}

// A column's field as text, shared with the row before when its bytes repeat.
const QString &Reader::text(Column column)
{
    Remembered &r = remembered[int(column)];
    const Field &f = at[int(column)];
    if (!r.known || r.bytes.size() != std::size_t(f.size)
        || (f.size > 0 && std::memcmp(r.bytes.data(), f.data, std::size_t(f.size)) != 0)) {
        r.bytes.assign(f.data, std::size_t(f.size));
        r.text = textOf(f);
        r.known = true;
    }
    return r.text;
}

void Reader::record(const csv::RecordReader &records)
{
    if (!headerSeen) { // the header's own record
        headerSeen = true;
        return;
    }
    const std::vector<Field> &fields = records.fields();
    const int line = records.line();
    // The chain first: a row that is not the one written is refused as such, whatever
    // else is wrong with it.
    if (format >= 2 && !chainBroken) {
        bool chained = fields.size() >= 2;
        if (chained) {
            hash.add(chain);
            hash.add("\n", 1);
            // The record's bytes up to the comma before its last field.
            hash.add(records.data() + records.start(), records.lastFieldStart() - 1 - records.start());
            const QByteArray expected = hash.hex();
            chained = fields.back().size == expected.size()
                      && std::memcmp(fields.back().data, expected.constData(), std::size_t(expected.size())) == 0;
            if (chained)
                chain = expected;
        }
        if (!chained) {
            chainFault = {line, tx(QT_TRANSLATE_NOOP("ResultsReader", "链值不符：此行或它之前的行被改动、删除、插入或调换过"))};
            chainBroken = true;
        }
    }
    if (chainBroken || rowFailed)
        return;
    ++rows;
    Row r; // a row of its own: a rule that sets nothing on some rows leaves them as Row() has them
    qint64 time = 0;
    QString reason = row(fields, r, time);
    if (reason.isEmpty() && r.number != rows)
        reason = tx(QT_TRANSLATE_NOOP("ResultsReader", "编号应为 %1，而不是 %2")).arg(rows).arg(r.number);
    if (reason.isEmpty()) {
        if (time < lastTime)
            reason = tx(QT_TRANSLATE_NOOP("ResultsReader", "时间早于上一行"));
        lastTime = time;
    }
    // A part row is judged by its points: the point rows of the same part and plan since
    // its last part row.
    if (reason.isEmpty() && !r.plan.isEmpty()) {
        QByteArray key = r.dut.toUtf8();
        key += '\0';
        key += r.plan.toUtf8();
        key += '\0';
        key += r.planSha256.toLatin1();
        if (r.kind == Kind::Point) {
            OpenPart &part = openParts[key];
            ++part.rows;
            part.latest.insert(r.point, r.verdict);
            if (format >= 3)
                part.judged.insert(r.point, judgedOhms(r));
        } else if (r.kind == Kind::Part) {
            const OpenPart points = openParts.take(key);
            reason = balanceProblem(
                    r,
                    [&points](const QString &point) {
                        return points.judged.value(point, std::numeric_limits<double>::infinity());
                    },
                    tx);
            if (reason.isEmpty() && !partAgrees(r.verdict, points, balanceFailed(r)))
                reason = tx(QT_TRANSLATE_NOOP("ResultsReader", "零件判定“%1”与它的 %2 个测点不符"))
                                 .arg(QString::fromLatin1(verdictWord(r.verdict)))
                                 .arg(points.rows);
        }
    }
    if (!reason.isEmpty()) {
        rowFault = {line, reason};
        rowFailed = true;
        return;
    }
    if (visit)
        visit(r, line);
}

// One record into a row, its fields checked one by one; the reason when it is not one.
QString Reader::row(const std::vector<Field> &fields, Row &r, qint64 &msecs)
{
    r.format = format;
    if (int(fields.size()) != columns.size())
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "应有 %1 个字段，而不是 %2 个")).arg(columns.size()).arg(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!isUtf8(fields[i]))
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "不是 UTF-8 文字"));
        at[int(columns[int(i)])] = fields[i];
    }
    QString writtenVerdict;
    for (const ColumnRule &rule : ColumnRules) {
        const Column c = rule.column;
        const Field &f = at[int(c)];
        if (position[int(c)] == 0) {
            at[int(c)] = Field();
            continue;
        }
        switch (rule.reading) {
        case Reading::Number:
            if (!countField(f, r.number))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "编号“%1”不是正整数")).arg(textOf(f));
            break;
        case Reading::Time:
            setText(r.time, f);
            if (!timeField(f, r.time, msecs))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "时间“%1”不是 ISO 8601 时间")).arg(r.time);
            break;
        case Reading::Kind:
            if (f.is(kindWord(Kind::Point).constData()))
                r.kind = Kind::Point;
            else if (f.is(kindWord(Kind::Part).constData()))
                r.kind = Kind::Part;
            else if (format >= 3 && f.is(kindWord(Kind::Acknowledgement).constData()))
                r.kind = Kind::Acknowledgement;
            else if (format >= 3 && f.is(kindWord(Kind::Baseline).constData()))
                r.kind = Kind::Baseline;
            else if (format >= 3)
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "类型“%1”不是 point、part、ack 或 baseline")).arg(textOf(f));
            else
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "类型“%1”不是 point 或 part")).arg(textOf(f));
            break;
        case Reading::Text:
            r.*rule.text = text(c);
            break;
        case Reading::PlanSha256:
            r.planSha256 = text(c);
            if (r.plan.isEmpty() != f.isEmpty() || (!f.isEmpty() && !isHexSha256(f)))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "方案“%1”与其 SHA-256“%2”不配套")).arg(r.plan, r.planSha256);
            break;
        case Reading::Figure:
            if (!numberField(f, r.*rule.figure)) {
                if (rule.message)
                    return tx(rule.message).arg(textOf(f));
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "字段 %1（%2）“%3”不是数值"))
                        .arg(position[int(c)])
                        .arg(QString::fromLatin1(columnName(c)), textOf(f));
            }
            break;
        case Reading::Verdict:
            writtenVerdict = text(c);
            if (!isResult(r.kind)) {
                // The charts' records judge nothing.
                if (!f.isEmpty())
                    return tx(QT_TRANSLATE_NOOP("ResultsReader", "控制图记录不应有判定“%1”")).arg(writtenVerdict);
                r.verdict = Verdict::NotJudged;
                break;
            }
            if (!verdictFromWord(f, format, r.verdict))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "判定“%1”不是 PASS、FAIL-LO、FAIL-HI、UNSTABLE 或 NONE"))
                        .arg(writtenVerdict);
            break;
        case Reading::Samples: {
            if (!isResult(r.kind) && !f.isEmpty())
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "控制图记录只应有方案、测点、操作员和信号"));
            qint64 samples = 0;
            if (!f.isEmpty() && (!countField(f, samples, 0) || samples > 1000000))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "读数个数“%1”不是正整数")).arg(textOf(f));
            r.samples = int(samples);
            break;
        }
        case Reading::Accuracy:
            if (accuracyKnown && accuracyBytes.size() == std::size_t(f.size)
                && (f.size == 0 || std::memcmp(accuracyBytes.data(), f.data, std::size_t(f.size)) == 0)) {
                r.accuracy = accuracyRead; // as the row before, which passed this check
                break;
            }
            r.accuracy = judgement::Accuracy();
            if (!f.isEmpty() && (!judgement::parseAccuracy(textOf(f), r.accuracy) || r.accuracy.text() != textOf(f)))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "准确度“%1”不是“P%+N”")).arg(textOf(f));
            accuracyBytes.assign(f.data, std::size_t(f.size));
            accuracyRead = r.accuracy;
            accuracyKnown = true;
            break;
        case Reading::DecisionRule:
            // Point rows name their rule; part rows have none.
            if (r.kind != Kind::Point ? !f.isEmpty() : !judgement::decisionRuleFromWord(textOf(f), r.decisionRule))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "判定规则“%1”不是 simple、guarded 或 non-binary")).arg(textOf(f));
            break;
        case Reading::Points:
            if (!balancePointsFromText(text(c), r.balancePoints))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "平衡组的测点“%1”不是测点名称的 JSON 数组")).arg(text(c));
            break;
        case Reading::Chain:
            r.chain = chain; // checked above to be this field
            break;
        }
    }
    if (!isResult(r.kind))
        return chartRecordProblem(r, tx);
    if (format >= 3) {
        const QString problem = format3Problem(r, tx);
        if (!problem.isEmpty())
            return problem;
    }

    // What the fields must agree on.
    if ((!std::isnan(r.lowOhms) && r.lowOhms < 0) || (!std::isnan(r.highOhms) && r.highOhms < 0)
        || (!std::isnan(r.lowOhms) && !std::isnan(r.highOhms) && r.lowOhms > r.highOhms))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "限值为负数或下限大于上限"));
    if (r.kind == Kind::Part) {
        if (r.plan.isEmpty())
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "零件结果没有方案"));
        if (!r.reading.isEmpty() || !std::isnan(r.ohms))
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "零件结果不应有读数"));
        if (r.verdict != Verdict::Pass && r.verdict != Verdict::Fail && r.verdict != Verdict::Incomplete)
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "零件的判定“%1”不是 PASS、FAIL 或 INCOMPLETE")).arg(writtenVerdict);
        return QString();
    }
    if (r.verdict == Verdict::Fail || r.verdict == Verdict::Incomplete)
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "判定“%1”不是 PASS、FAIL-LO、FAIL-HI、UNSTABLE 或 NONE"))
                .arg(writtenVerdict);
    if (!r.reading.isEmpty()) {
        const QString problem = readingProblem(r);
        if (!problem.isEmpty())
            return problem;
    } else if (!std::isnan(r.ohms)) {
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "有电阻值但没有读数"));
    }
    return verdictProblem(r, format, writtenVerdict, tx);
}

// A row's reading against its ohms: a reading of the instrument, and the same value at
// the reading's digits (within half its last digit); OL without ohms.
QString Reader::readingProblem(const Row &r)
{
    auto known = readings.constFind(r.reading);
    if (known == readings.constEnd()) {
        if (readings.size() >= 4096)
            readings.clear();
        ShownReading reading;
        const protocol::ShownValue shown = protocol::parseShownValue(r.reading);
        reading.valid = shown.valid;
        reading.overload = shown.overload;
        if (shown.valid && !shown.overload) {
            reading.ohms = protocol::ohmsValue(shown);
            reading.halfStep = 0.5 * std::pow(10.0, lastDigitExponent(shown));
        }
        known = readings.insert(r.reading, reading);
    }
    const ShownReading &shown = *known;
    if (!shown.valid)
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "读数“%1”不是仪器的读数")).arg(r.reading);
    if (shown.overload ? !std::isnan(r.ohms)
                       : std::isnan(r.ohms) || !(std::fabs(r.ohms - shown.ohms) <= shown.halfStep * (1 + 1e-9)))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "读数“%1”与电阻“%2”不符")).arg(r.reading, textOf(at[int(Column::Ohms)]));
    return QString();
}

// Reads the whole of `bytes` (moreFollows false) or as much as holds whole records.
enum class Pass { Done, More, Failed };

Pass readRecords(Reader &reader, csv::RecordReader &records, Problem &problem)
{
    for (;;) {
        switch (records.next()) {
        case csv::RecordReader::Step::Record:
            reader.record(records);
            break;
        case csv::RecordReader::Step::End:
            return Pass::Done;
        case csv::RecordReader::Step::More:
            return Pass::More;
        case csv::RecordReader::Step::Fault:
            reader.fault(records, problem);
            return Pass::Failed;
        }
    }
}

QByteArray firstLineOf(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\n');
    return bytes.left(end < 0 ? bytes.size() : end);
}

} // namespace

bool readRows(const QByteArray &bytes, Facts &facts, Problem &problem, const Translate &tx, const RowVisitor &visit)
{
    Reader reader(tx, visit);
    if (!reader.header(firstLineOf(bytes), problem))
        return false;
    csv::RecordReader records(bytes.constData(), bytes.size());
    if (readRecords(reader, records, problem) != Pass::Done || !reader.result(problem))
        return false;
    reader.facts(facts);
    Sha256 fileHash;
    fileHash.add(bytes);
    facts.sha256 = fileHash.hex();
    return true;
}

bool readFileRows(const QString &path, Facts &facts, Problem &problem, const Translate &tx, const RowVisitor &visit,
                  bool hashFile)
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
        problem = {0, tx(QT_TRANSLATE_NOOP("ResultsReader", "不是普通文件"))};
        return false;
    }
    if (st.st_size > LargestFile) {
        ::close(fd);
        problem = {0, tx(QT_TRANSLATE_NOOP("ResultsReader", "文件太大，不是结果文件"))};
        return false;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problem = {0, in.errorString()};
        return false;
    }
    // A piece at a time; never more than the largest file, whatever the file grows to
    // meanwhile. A row is checked once its record is whole: the bytes of a record a piece
    // ends in move to the front and wait for the next piece.
    constexpr int Piece = 1 << 20;
    Sha256 fileHash;
    Reader reader(tx, visit);
    QByteArray buffer;
    qint64 total = 0;
    int line = 1;
    bool atEnd = false;
    bool headerRead = false;
    // A fault of the bytes is told once the whole file is read, as a file that cannot be
    // read or grows too large is told before anything in it.
    Problem found;
    bool failed = false;
    for (;;) {
        if (!atEnd) {
            const int kept = buffer.size();
            buffer.resize(kept + Piece);
            const qint64 got = in.read(buffer.data() + kept, Piece);
            buffer.resize(kept + int(std::max<qint64>(got, 0)));
            if (got < 0 || in.error() != QFileDevice::NoError) {
                problem = {0, in.errorString()};
                return false;
            }
            if (got == 0)
                atEnd = true;
            if (total + got > LargestFile) {
                problem = {0, tx(QT_TRANSLATE_NOOP("ResultsReader", "文件太大，不是结果文件"))};
                return false;
            }
            total += got;
            if (hashFile && got > 0)
                fileHash.add(buffer.constData() + kept, got);
        }
        if (failed) {
            buffer.clear();
            if (atEnd)
                break;
            continue;
        }
        if (!headerRead) {
            // The header is a short line: more than a piece without a line end is none.
            if (!atEnd && buffer.indexOf('\n') < 0 && buffer.size() < Piece)
                continue;
            if (!reader.header(firstLineOf(buffer), found)) {
                failed = true;
                continue;
            }
            headerRead = true;
        }
        csv::RecordReader records(buffer.constData(), buffer.size(), line, !atEnd);
        const Pass pass = readRecords(reader, records, found);
        if (pass == Pass::Failed) {
            failed = true;
            continue;
        }
        if (pass == Pass::Done && atEnd)
            break;
        buffer.remove(0, int(records.start()));
        line = records.line();
    }
    if (failed) {
        problem = found;
        return false;
    }
    if (!reader.result(problem))
        return false;
    reader.facts(facts);
    facts.sha256 = hashFile ? fileHash.hex() : QByteArray();
    return true;
}

namespace {

// A whole file from one of the row readers: `file` is replaced only when every row reads.
template<typename ReadRows>
bool readWhole(const QString &path, File &file, ReadRows readRows)
{
    File read;
    read.path = path;
    Facts facts;
    if (!readRows(facts, [&read](const Row &row, int line) {
            read.rows.append(row);
            read.lines.append(line);
        }))
        return false;
    read.format = facts.format;
    read.sha256 = facts.sha256;
    read.chainHead = facts.chainHead;
    file = read;
    return true;
}

} // namespace

bool parse(const QByteArray &bytes, File &file, Problem &problem, const Translate &tx)
{
    return readWhole(file.path, file, [&](Facts &facts, const RowVisitor &sink) {
        return readRows(bytes, facts, problem, tx, sink);
    });
}

bool readFile(const QString &path, File &file, Problem &problem, const Translate &tx)
{
    return readWhole(path, file, [&](Facts &facts, const RowVisitor &sink) {
        return readFileRows(path, facts, problem, tx, sink);
    });
}

} // namespace results
