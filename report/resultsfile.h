#pragma once
// The results file of the inspection window and of the logger's capture command, read
// back strictly for a report: the exact header, then one row per result, RFC 4180 as the
// session log writes it. A file with another header or a row that is not a result is
// refused with the number of its line; the report is made from whole files only.
//
// The summary (counts, yield, mean, deviation, extremes, Cp, Cpk) and the file's SHA-256
// come from here too. QtCore only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "report/reporttexts.h"

#include <cstdint>

namespace report {

// "number,time,...,program" without the line end.
QByteArray resultsHeader();

// What the verdict field says.
enum class Outcome { Pass, FailLow, FailHigh, Unstable, NotJudged };

// One result. Numbers that the row leaves empty are NaN.
struct Result {
    int number = 0;
    QString time;      // as written: 2026-12-16T10:15:02.123+08:00
    QString dut;
    QString point;
    QString operatorName;
    QString reading;   // as the table showed it: "10.070mΩ", "OL", or empty
    double ohms = 0;   // NaN without a value (OL, or nothing captured)
    Outcome outcome = Outcome::NotJudged;
    QString verdict;   // the field as written ("PASS", "—", ...)
    double lowOhms = 0;
    double highOhms = 0;
    int samples = 0;   // 0 when empty
    double stdOhms = 0;
    double slopeOhmsPerSecond = 0;
    double zeroOhms = 0;
    double temperatureC = 0;
    double alphaPerC = 0;
    double referenceC = 0;
    QString instrument;
    QString program;
};

struct ResultsFile {
    QString path;
    QByteArray sha256; // lower-case hex, as sha256sum prints it
    QVector<Result> results;
};

// Reads `path`. False with `error` (the line and the reason, in the words of `tx`) when
// the file cannot be read or is not a results file; `file` is then left as it was.
struct ReadError {
    int line = 0;       // 0: the file itself (cannot be opened, too large)
    QString message;
};
bool readResultsFile(const QString &path, ResultsFile &file, ReadError &error, const Texts &tx);

// The figures of a report.
struct Summary {
    std::int64_t count = 0;
    std::int64_t pass = 0;
    std::int64_t failLow = 0;
    std::int64_t failHigh = 0;
    std::int64_t unstable = 0;
    std::int64_t notJudged = 0;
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
    double cp = 0;                // NaN without both limits or with fewer than two values
    double cpk = 0;
    // The power of ten of the finest digit of the readings (see trend::resolutionExponent).
    int resolution = 0;
};
Summary summarize(const QVector<Result> &results);

// Verdict words as the results file writes them.
QString outcomeWord(Outcome outcome);

} // namespace report
