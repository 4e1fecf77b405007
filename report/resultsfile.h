#pragma once
// The results file read for a report (the reader and its checks are the results
// format's, results/resultsformat.h): every row verified and checked, or the file is
// refused with the number of its line. The summary (counts, yield, mean, deviation,
// extremes, Cp, Cpk) comes from here. QtCore only.

#include "report/reporttexts.h"
#include "results/resultsformat.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

namespace report {

using Result = results::Row;
using Outcome = results::Verdict;

struct ResultsFile {
    QString path;
    int format = 2;
    QByteArray sha256;    // lower-case hex, as sha256sum prints it
    QByteArray chainHead; // the last row's chain; empty in format 1
    QVector<Result> results; // the points' and parts' rows: what the report counts
    // The control charts' records (ack and baseline rows), apart: no tally counts them.
    QVector<Result> records;
};

// Reads `path`. False with `error` (the line and the reason, in the words of `tx`) when
// the file cannot be read, is not a results file or a row does not verify; `file` is
// then left as it was.
using ReadError = results::Problem;
bool readResultsFile(const QString &path, ResultsFile &file, ReadError &error, const Texts &tx);

// The figures of a report. The verdict counts and the figures are over the points (one
// captured result each); the parts of a test plan are counted apart.
struct Summary {
    std::int64_t count = 0; // points; count = pass + failLow + failHigh + unstable + notJudged
    std::int64_t pass = 0;
    std::int64_t failLow = 0;
    std::int64_t failHigh = 0;
    std::int64_t conditionalPass = 0;
    std::int64_t conditionalFailLow = 0;
    std::int64_t conditionalFailHigh = 0;
    std::int64_t unstable = 0;
    std::int64_t notJudged = 0;
    std::int64_t parts = 0; // parts = partPass + partFail + partIncomplete
    std::int64_t partPass = 0;
    std::int64_t partFail = 0;
    std::int64_t partIncomplete = 0;
    // PASS as a percentage of the judged results (the four verdicts); NaN when none.
    double yieldPercent = 0;
    // Over the results with a value that were captured by the rule (UNSTABLE results
    // carry the figures of a window that never settled and are left out).
    std::int64_t values = 0;
    double mean = 0;
    double standardDeviation = 0; // n - 1; NaN below two values
    double minimum = 0;
    double maximum = 0;
    // The limits when every result with limits has the same two; NaN otherwise.
    double lowOhms = 0;
    double highOhms = 0;
    bool limitsChanged = false;   // results with different limits in one file
    // Cp, Cpk from the within σ (mean moving range of consecutive values / 1.128), Pp, Ppk
    // from the overall σ; NaN without both limits or with fewer than two values.
    double cp = 0;
    double cpk = 0;
    double pp = 0;
    double ppk = 0;
    // The power of ten of the finest digit of the readings (see trend::resolutionExponent).
    int resolution = 0;
    // A row whose instrument is the simulated one: nothing in the file was measured.
    bool simulated = false;
};
Summary summarize(const QVector<Result> &results);

// Summary::count = pass + failLow + failHigh + the three conditional + unstable + notJudged.

// Verdict words as the results file writes them.
QString outcomeWord(Outcome outcome);

// A value in ohms with its last digit at 10^lastDigit ("12.3456mΩ"); "—" for NaN.
QString ohmsText(double value, int lastDigit);
// A pair of limits as the report shows them, "9.900mΩ ≤ R ≤ 10.100mΩ", "R ≥ 1.000Ω" or
// "R ≤ 1.000Ω" (NaN: no limit on that side), at the readings' digits (`resolution`, see
// trend::resolutionExponent) or as many as the limit needs; empty without either.
QString limitsPairText(double low, double high, int resolution);

} // namespace report
