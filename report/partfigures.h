#pragma once
// The figures of the parts tested under test plans in a results file, for the report's
// parts pages. Pure: rows in, figures and their texts out; QtCore only.
//
// - Parts are the part rows (a part tested twice under the same id is two parts). PASS,
//   FAIL and INCOMPLETE as the rows say.
// - The part yield is PASS over the judged parts, PASS + FAIL: an INCOMPLETE part (a
//   point without a stable reading, or a part ended early) was never judged, as the
//   summary's yield leaves the unjudged results out.
// - The first-pass yield is the parts that passed without a point captured again (no
//   redo) over the same judged parts.
// - A part's points are the point rows of the same id and plan since that id's last part
//   row under the plan, each point by its latest row, as the results reader checks the
//   part's verdict against them.
// - The figures of a point are over the values it was judged by: every capture of the
//   point with a value (the earlier capture of a redone point too), after the row's lead
//   zero and temperature correction (results::judgedOhms). UNSTABLE and OL have none.

#include "windings/phasebalance.h"
#include "report/resultsfile.h"

#include "results/tally.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

namespace report {

struct PlanIdentity {
    QString name;
    QString sha256;
};

struct PointFigures {
    QString plan;
    QString planSha256;
    QString point;
    std::int64_t n = 0; // captures with a judged value
    double mean;
    double standardDeviation; // n - 1; NaN below two values
    double minimum;
    double maximum;
    // The limits of the point's latest capture; `limitsChanged` when its captures
    // carry more than one pair (Cp and Cpk are then not computed, as in the summary).
    double lowOhms;
    double highOhms;
    bool limitsChanged = false;
    // Cp, Cpk from the within σ (moving ranges of the point's consecutive results), Pp,
    // Ppk from the overall σ; NaN without both limits, with σ 0 or below two values.
    double cp;
    double cpk;
    double pp;
    double ppk;
    // The power of ten of the finest digit of the point's readings.
    int resolution = 0;
    // The point's own: its lead zero (of its latest capture), its judged values in the
    // order captured (for its histogram), and the tally of its captures' verdicts.
    double zeroOhms;
    std::vector<double> values;
    results::Tally verdicts{results::TallyOf::Points};

    PointFigures();
};

struct FailedPoint {
    QString point;
    Outcome verdict = Outcome::FailHigh; // FailLow or FailHigh
};

struct FailingPart {
    QString dut;
    QString plan;
    QVector<FailedPoint> points; // by their latest rows, in the order captured
    // The worst balance group its row records (no points: none), failed or not.
    QStringList balancePoints;
    windings::BalanceCheck balance;
};

struct PartFigures {
    std::int64_t parts = 0; // parts = pass + fail + incomplete
    std::int64_t pass = 0;
    std::int64_t fail = 0;
    std::int64_t incomplete = 0;
    std::int64_t firstPass = 0; // passed with no point captured twice
    std::int64_t judged() const { return pass + fail; }
    double yieldPercent;          // pass / judged; NaN when none judged
    double firstPassYieldPercent; // firstPass / judged
    QVector<PlanIdentity> plans;  // every plan of the file, in the order it first appears
    QVector<FailingPart> failing; // the FAIL parts in the order of their part rows
    // Plan by plan in the order the plans first appear, each plan's points in the order
    // they were first captured.
    QVector<PointFigures> points;

    PartFigures();
};

PartFigures partFigures(const QVector<Result> &results, int format);

// "A7-000003: J2 FAIL-HI, J5 FAIL-LO" (the parts page adds the balance group above its
// limit in the report's language).
QString failingPartText(const FailingPart &part);

// The cells of a point's row after its name: n, mean, σ, minimum, maximum, limits, Cp,
// Cpk; "—" for a figure that is missing. The figures at the readings' digits (mean and
// σ one digit finer), Cp and Cpk with two decimals; limits changed are marked " *".
QStringList pointCells(const PointFigures &point);

// A percentage as the report shows it: "66.7 %"; "—" for NaN.
QString percentText(double percent);

} // namespace report
