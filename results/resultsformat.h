#pragma once
// The results file: one CSV row per result, the record every verdict rests on. This is
// the one place that knows its columns, its verdict words, the versions it reads, the
// line the writers write and the checks the readers make. The inspection window, the
// logger's `capture`, the report and the publisher all go through it. QtCore only.
//
// Format 3 (written): the columns of format 2 with more before the chain:
//   ...,instrument,program,referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,
//   max_imbalance_percent,balance_points,chain
//   referral_k     the conductor's constant k (°C) the row was referred to reference_c by:
//                  R_ref = (R - zero) (k + reference_c) / (k + temperature_c); empty
//                  without a temperature. alpha_per_c then holds 1 / (k + 20), for reading.
//   u_ohms         the expanded uncertainty U (k = 2) of the judged value; empty when no
//                  accuracy was given (or the row has no value: OL, no reading)
//   accuracy       the instrument's stated accuracy U rests on, "0.1%+3" (percent of
//                  reading + counts of the last shown digit); empty when none was given
//   decision_rule  simple, guarded or non-binary: the rule the verdict was reached by
//   lot            the lot the part belongs to, as typed; may be empty
//   imbalance_percent, max_imbalance_percent, balance_points
//                  part rows under a plan with balance groups (windings/phasebalance.h):
//                  the worst judged group's (max − min) / mean · 100 of its points'
//                  judged values, its largest imbalance allowed, and its points as a JSON
//                  array of names (["U1-U2","V1-V2","W1-W2"]); the worst group is the one
//                  furthest above (or least below) its limit. All three empty otherwise.
//                  A reader recomputes the imbalance from the part's point rows and takes
//                  a FAIL part whose points all passed only when it is above its limit.
//   verdict        points also CONDITIONAL-PASS, CONDITIONAL-FAIL-LO, CONDITIONAL-FAIL-HI
//   kind           also two records of the control charts, chained like every row and
//                  neither a point nor a part (no tally counts them):
//     "ack"        an operator acknowledged a control-chart signal: plan, plan_sha256 and
//                  point name the chart, operator who acknowledged it (never empty), and
//                  reading the signal as "RULE N1 N2 ... Nk": its rule (WE1-WE4, N1-N8,
//                  MR) and the results rows that make it, ascending, the last completing
//                  it, every one before this row
//     "baseline"   a new baseline of a chart, started on purpose: plan, plan_sha256 and
//                  point name the chart, operator who started it (never empty); the chart's
//                  limits come from the results after it
//                  Every other field of these rows is empty (verdict too).
// A reader recomputes every point's verdict from the row alone: its ohms, zero, referral,
// limits, U and rule.
//
// Format 2 (read only), RFC 4180 and UTF-8, this header:
//   number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,
//   high_ohms,samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,
//   reference_c,instrument,program,chain
//   number      1, 2, 3 ... in the file, without gaps or repeats
//   time        ISO 8601 with milliseconds and UTC offset; never earlier than the row before
//   kind        "point": one captured result; "part": a part's verdict under a test plan
//   dut, point, operator   as typed
//   plan, plan_sha256      the test plan's name and the SHA-256 of its file; empty without one
//   reading     the captured value as the tables show it ("12.345mΩ", "OL"), or empty
//   ohms        that value in ohms, exact decimal text
//   verdict     points: PASS, FAIL-LO, FAIL-HI, UNSTABLE, NONE (no limits);
//               parts: PASS, FAIL, INCOMPLETE
//   low_ohms, high_ohms    the limits in ohms (inclusive); empty when off
//   samples, std_ohms, slope_ohms_per_s   the capture window's figures
//   zero_ohms, temperature_c, alpha_per_c, reference_c   corrections; empty when off
//   instrument  the instrument's identity as the writer had it
//   program     "micro-ohm-meter X.Y.Z"
//   chain       lowercase hex SHA-256 of: the chain of the row before (for the first row,
//               the hex SHA-256 of the header line without its line end), "\n", and
//               this row's bytes up to, not including, the comma before the chain.
// So every row pins down every row before it: an edited, removed, inserted or reordered
// row breaks the chain at that row, and the last row's chain (the head) pins the file.
//
// Format 1 (read only): the first nineteen columns without kind, plan, plan_sha256 and
// chain, "—" or nothing for a result without limits. Its rows cannot be verified.

#include "judgement/limits.h"
#include "judgement/uncertainty.h"
#include "judgement/verdict.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace results {

// The format rows are written in.
constexpr int CurrentFormat = 3;

enum class Column {
    Number, Time, Kind, Dut, Plan, PlanSha256, Point, Operator, Reading, Ohms, Verdict, LowOhms, HighOhms,
    Samples, StdOhms, SlopeOhmsPerSecond, ZeroOhms, TemperatureC, AlphaPerC, ReferenceC, Instrument, Program,
    ReferralK, UOhms, Accuracy, DecisionRule, Lot, ImbalancePercent, MaxImbalancePercent, BalancePoints, // format 3
    Chain,
};
constexpr int ColumnCount = int(Column::Chain) + 1;

// The column's name in the header ("low_ohms").
QByteArray columnName(Column column);
// True for the columns that hold figures (a JSON number when published, for instance).
// Also answers for the other CSV journals, whose figure columns carry the same names.
bool isFigureColumn(const QString &name);

// The verdict of a row: the program's one verdict and its words (judgement/verdict.h).
// Formats 1 and 2 carry only PASS, FAIL-LO, FAIL-HI, UNSTABLE, NONE, FAIL, INCOMPLETE.
using Verdict = judgement::Verdict;
using judgement::verdictWord;

enum class Kind { Point, Part, Acknowledgement, Baseline };
// "point", "part", "ack", "baseline".
QByteArray kindWord(Kind kind);
// True for the rows that are results (a point's or a part's), false for the charts'
// records (ack, baseline).
inline bool isResult(Kind kind) { return kind == Kind::Point || kind == Kind::Part; }

// An acknowledged signal as an ack row's reading holds it: "WE2 12 13 14".
struct AcknowledgedSignal {
    QByteArray rule;        // WE1-WE4, N1-N8, MR (judgement::ruleCode)
    QVector<qint64> numbers; // ascending
};
QString acknowledgedSignalText(const AcknowledgedSignal &signal);
// False for any other text: an unknown rule, no number, numbers not ascending or not
// positive.
bool parseAcknowledgedSignal(const QString &text, AcknowledgedSignal &signal);

// The columns of a format's rows in the file's order (1, 2 or 3; empty for another).
QVector<Column> formatColumns(int format);

// The header line of a format (1, 2 or 3), without its line end.
QByteArray header(int format = CurrentFormat);
// The header line of format 1, without its line end.
QByteArray headerFormat1();
// The format of a header line (without its line end); 0 when it is none of them.
int formatOfHeader(const QByteArray &line);
// The chain before the first row: the hex SHA-256 of header(format).
QByteArray firstChain(int format = CurrentFormat);
// The chain of a row: hex SHA-256 of previous + "\n" + body.
QByteArray chainOf(const QByteArray &previous, const QByteArray &body);

// One row. Numbers a row leaves empty are NaN; samples is 0 then.
struct Row {
    qint64 number = 0;
    QString time; // as written: 2026-12-16T10:15:02.123+08:00
    Kind kind = Kind::Point;
    QString dut;
    QString plan;
    QString planSha256;
    QString point;
    QString operatorName;
    QString reading; // "10.070mΩ", "OL", or empty
    double ohms;
    Verdict verdict = Verdict::NotJudged;
    double lowOhms;
    double highOhms;
    int samples = 0;
    double stdOhms;
    double slopeOhmsPerSecond;
    double zeroOhms;
    double temperatureC;
    double alphaPerC;
    double referenceC;
    QString instrument;
    QString program;
    double referralK;  // format 3; NaN without a temperature
    double uOhms;      // format 3; NaN without an accuracy
    judgement::Accuracy accuracy; // format 3; not given() without one
    judgement::DecisionRule decisionRule = judgement::DecisionRule::Simple;
    QString lot;       // format 3: the lot or work order (--lot, the window's Lot field); may be empty
    // Part rows of format 3: the worst balance group (see the format above); NaN and empty
    // without one.
    double imbalancePercent;
    double maxImbalancePercent;
    QStringList balancePoints;
    QByteArray chain; // empty in format 1
    // The format of the file the row was read from (the readers set it; a row made to be
    // written is of the current format).
    int format = CurrentFormat;

    Row();
    bool hasLimits() const;
};

// The text of a figure as a row writes it: plain decimal rounded to the picohm (or
// 1e-12 of the unit), no exponent, no trailing zeros ("0.0119", "-0.000002"); empty for NaN.
QString plainNumberText(double value);

// The balance_points field of a list of point names: a compact JSON array; empty for none.
QString balancePointsText(const QStringList &points);
// The names of a balance_points field; false when it is not the text balancePointsText()
// writes for two or more different, non-empty names (an empty field is no list).
bool balancePointsFromText(const QString &text, QStringList &points);


// The row's bytes up to the comma before the chain: what its chain is computed over.
// `ohms` is written as the exact decimal of the reading when the row has one, so the
// two always agree; as plainNumberText(ohms) otherwise.
QByteArray rowBody(const Row &row);
// The whole line, '\n' included, chained to `previousChain`.
QByteArray rowLine(const Row &row, const QByteArray &previousChain);

// The time a row is written with: `time`, or the time of the row before it (`before`;
// invalid for none) when that is later. The reader refuses a row earlier than the one
// before it, so a clock set back, or benches whose clocks differ appending to one file,
// would otherwise leave a file that no longer verifies.
QDateTime rowTime(const QDateTime &time, const QDateTime &before);

// The verdict a point row must carry: from its ohms, after its lead zero and temperature
// referral when the row has them, and its limits (a value on a limit passes; OL fails
// high), NONE without limits; under the row's decision rule and U in format 3 (formats 1
// and 2 knew only simple acceptance). Format 1 judged the reading as it was, whatever its
// correction columns held. UNSTABLE rows carry UNSTABLE as written.
Verdict pointVerdict(const Row &row, int format);
// The same under the row's own format (Row::format).
Verdict pointVerdict(const Row &row);

// A reading with its expanded uncertainty as the programs show it: "12.390 mΩ ± 0.018 mΩ
// (k=2)", U rounded up to whole counts of the reading's last digit, under its prefix.
// The reading alone ("12.390mΩ") when U is NaN; as it is for OL or an empty reading.
QString readingWithUncertainty(const QString &reading, double expandedU);
// Only U at the reading's digits and under its prefix, rounded up: "0.018mΩ"; empty when
// U is NaN or the reading has no value.
QString uncertaintyText(const QString &reading, double expandedU);

// The value a point row is judged by: its ohms after its lead zero and temperature
// referral. Format 3 refers by the conductor's law with the row's k; format 2 by the
// linear approximation 1 / (1 + α (T - T_ref)) it was written under; format 1 judged the
// reading as it was. NaN without a value (OL, or no reading).
double judgedOhms(const Row &row, int format);
// The same under the row's own format (Row::format).
double judgedOhms(const Row &row);

// True for a format-2 row referred to a reference other than 20 °C: its linear referral
// with α₂₀ is an approximation that the report points out.
bool referredByOldApproximation(const Row &row, int format);

// --- Reading --------------------------------------------------------------------------------

// Translates a reader's message into the caller's language. The messages are marked
// QT_TRANSLATE_NOOP("ResultsReader", ...): translate them in ReaderContext.
constexpr char ReaderContext[] = "ResultsReader";
using Translate = std::function<QString(const char *source)>;

struct Problem {
    int line = 0; // the file's line the problem is on; 0: the file itself
    QString message;
};

struct File {
    QString path;
    int format = CurrentFormat;
    QByteArray sha256;    // of the file's bytes, lower-case hex as sha256sum prints it
    QByteArray chainHead; // the last row's chain (firstChain() without rows); empty in format 1
    QVector<Row> rows;
    QVector<int> lines;   // the line each row starts on
};

// Checks and reads the bytes of a results file: the header (format 1 or 2), every row's
// fields, the chain (format 2), and what the rows must agree on: the verdict recomputed
// from ohms and limits, reading and ohms the same value at the reading's digits, limits
// in order and not negative, numbers 1, 2, 3 ..., times that never go backwards, every
// part row against its points. False with the first line that fails.
bool parse(const QByteArray &bytes, File &file, Problem &problem, const Translate &tx);

// The same from a file, which must be a regular file (not a FIFO, a device or a folder)
// of at most LargestFile bytes.
constexpr qint64 LargestFile = qint64(512) * 1024 * 1024;
bool readFile(const QString &path, File &file, Problem &problem, const Translate &tx);

// --- Reading row by row -----------------------------------------------------------------
// The same reader and the same checks in one pass over the bytes, for callers that keep
// less than every row (verify keeps nothing, `capture --append` the chain head, the
// report what it prints): each row is checked, chained and handed to the visitor before
// the next is read, and a file is read in pieces, so memory does not grow with the rows.
// A part's points are kept only until its part row (the points of a part that never got
// one stay to the end).

// What a reading gives besides the rows.
struct Facts {
    int format = 2;
    QByteArray sha256;    // of the file's bytes when asked for (see readRows); else empty
    QByteArray chainHead; // as File::chainHead
    qint64 rows = 0;
    QDateTime lastTime; // of the last row (as rowTime() wants it); invalid without rows
};

// Gets every row that passed its checks, with the line it starts on. The row and its
// strings may be kept (texts repeated from the row before are shared, not copied).
using RowVisitor = std::function<void(const Row &row, int line)>;

// The rows of `bytes`, as parse() reads them. False with the first line that fails; the
// rows before it have been visited then.
bool readRows(const QByteArray &bytes, Facts &facts, Problem &problem, const Translate &tx,
              const RowVisitor &visit);
// The rows of the file at `path`, as readFile() reads them. `hashFile`: also the SHA-256
// of the file's bytes (Facts::sha256).
bool readFileRows(const QString &path, Facts &facts, Problem &problem, const Translate &tx,
                  const RowVisitor &visit, bool hashFile = true);

// The checks of one point row's verdict: the verdict the row must carry (pointVerdict)
// against the one written (`written`, the file's word, for the message). Empty when they
// agree (UNSTABLE is taken as written); else the reason.
QString verdictProblem(const Row &row, int format, const QString &written, const Translate &tx);

// True for a part row whose recorded balance group is above its largest imbalance
// (windings::withinBalance): such a part is FAIL even when every point passed.
bool balanceFailed(const Row &part);
// The worst balance group a part row records, recomputed from the part's point rows by the
// balance's one rule (windings/phasebalance.h): `judged` holds each point's judged value
// (judgedOhms of its latest row; NaN for OL or no reading). Empty when the row's figures
// agree with them (or it records no group); else the reason.
QString balanceProblem(const Row &part, const std::function<double(const QString &point)> &judged,
                       const Translate &tx);

} // namespace results

// Implicitly shared texts and plain figures: moved in memory as they are (a vector of
// rows grows without copying each).
Q_DECLARE_TYPEINFO(results::Row, Q_MOVABLE_TYPE);
