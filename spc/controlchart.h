#pragma once
// Statistical process control of one test point: the individuals and moving-range (I-MR)
// chart of its consecutive results and the run rules that say the process has changed
// while every result may still pass. Pure and clock-free: values in, figures and
// signals out. QtCore only, below every interface (the inspection window, the logger,
// the report, the publisher and the Modbus server all read the same figures).
//
// The chart (the individuals chart of ISO 7870-2, a subgroup of one):
//   MR_i       = |x_i - x_(i-1)|, the moving range of two consecutive results
//   MR-bar     = the mean of the baseline's moving ranges
//   sigma      = MR-bar / d2, d2 = 1.128 (the within sigma of two-point subgroups)
//   centre     = the mean of the baseline's results
//   UCL, LCL   = centre +/- 2.66 * MR-bar (E2 = 3/d2), the 3 sigma lines
//   zones      = centre +/- 1 sigma and +/- 2 sigma
//   MR UCL     = 3.267 * MR-bar (D4 for n = 2); the MR chart has no lower limit
// A fixed centre and sigma from an earlier study give UCL/LCL = centre +/- 3 sigma and
// MR UCL = 3.267 * 1.128 * sigma.
//
// The limits come from a baseline and are frozen after it: by default the first 25
// results of the series, never recomputed as results arrive. The rules are checked on the
// results after the baseline (on every result with fixed limits). A rule that has signalled
// starts its count again after the result that completed the signal, so a run that goes
// on signals again only once it is complete anew (9 more points for a run of 9).
//
// "Beyond" a line means strictly beyond it: a result on a zone line is inside the zone,
// a result on the centre line is on neither side (it ends a run of one side).

#include "judgement/capability.h"
#include "judgement/runrule.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <optional>

namespace spc {

// The constants of the individuals chart (ISO 7870-2, Table 2, n = 2); d2 is the
// judgement library's (judgement::MovingRangeD2), whose moving range gives the within
// sigma of the capability indices too: one rule for both.
constexpr double D2 = judgement::MovingRangeD2;
constexpr double E2 = 2.66;
constexpr double D4 = 3.267;

// The within sigma from a mean moving range: MR-bar / d2.
double sigmaFromMovingRange(double movingRangeMean);

// The mean of the moving ranges |x_i - x_(i-1)| of `values` (judgement::MovingRange);
// NaN with fewer than two.
double meanMovingRange(const QVector<double> &values);

constexpr int DefaultBaseline = 25;
constexpr int MinBaseline = 5;
constexpr int MaxBaseline = 1000;

enum class RuleSet { WesternElectric, Nelson };

// "western-electric", "nelson": the words of plans and of the logger's --rules.
QByteArray ruleSetWord(RuleSet set);
std::optional<RuleSet> ruleSetFromWord(const QString &word);

// The run rules, their codes, register numbers and words: the one table in
// judgement/runrule.h, which the results file's ack rows read too.
using Rule = judgement::RunRule;
using judgement::ruleCode;
using judgement::ruleFromCode;
using judgement::ruleNumber;
using judgement::ruleSource;
using judgement::ruleText;

// The rules a set checks, in the order they are checked.
QVector<Rule> rulesOf(RuleSet set);

// Where the limits come from.
struct Baseline {
    int count = DefaultBaseline; // the first `count` results of the series
    // An earlier study's figures: with both, the limits are these from the first result.
    std::optional<double> centre;
    std::optional<double> sigma;

    bool fixed() const { return centre.has_value() && sigma.has_value(); }
};

struct Settings {
    Baseline baseline;
    RuleSet rules = RuleSet::WesternElectric;
};

// One result on the chart: its results row number, the part it was measured on and the
// value it was judged by.
struct Result {
    qint64 number = 0;
    QString part;
    double value = 0;
};

// The frozen limits of a chart.
struct Limits {
    bool fixed = false;     // from an earlier study, not from a baseline of this series
    int baselineCount = 0;  // the results the baseline took (0 when fixed)
    double centre = 0;
    double sigma = 0;
    double movingRangeMean = 0;
    double ucl = 0, lcl = 0;  // the individuals chart's 3 sigma lines
    double movingRangeUcl = 0;

    // The zone line k sigma (k = 1, 2, 3) above (+k) or below (-k) the centre; the 3
    // sigma lines are UCL and LCL.
    double line(int k) const;
};

struct Signal {
    Rule rule = Rule::WE1;
    QVector<qint64> numbers; // the rows that make it, the last completes it
    QStringList parts;       // the parts of those rows, in the same order
    QVector<int> indices;    // those results' places in Chart::results
    qint64 number() const { return numbers.isEmpty() ? 0 : numbers.last(); }
};

struct Chart {
    enum class State {
        Collecting, // fewer results than the baseline needs: no limits yet
        NoSpread,   // the baseline's results are all equal: no sigma to judge by
        Ready,
    };
    State state = State::Collecting;
    Settings settings;
    QVector<Result> results;
    QVector<double> movingRanges; // [i] = |x_i - x_(i-1)|; NaN for the first
    Limits limits;                // when Ready (NoSpread: the centre only)
    int monitoredFrom = 0;        // the first result the rules judge (after the baseline)
    QVector<Signal> signalList;   // in the order they completed

    bool ready() const { return state == State::Ready; }
};

// The chart of `results` (consecutive, oldest first) under `settings`. A fixed baseline
// needs a sigma above zero and a finite centre, and a baseline count in
// [MinBaseline, MaxBaseline]: otherwise the chart stays Collecting.
Chart evaluate(const QVector<Result> &results, const Settings &settings);

} // namespace spc
