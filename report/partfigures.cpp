/*
 * Turns the rows of a results file into part counts, yields, failing parts and the figures of each
 * test point. One pass over the rows feeds a running tally per plan and point, while the same
 * point rows wait under their part's key until a part row takes them. Row order therefore matters:
 * a part row sees only the point rows that stand before it. Means, deviations and capability are
 * read out of the tallies after the last row. The helpers at the end turn the figures into text.
 */
#include "report/partfigures.h"

#include "judgement/capability.h"

#include "device/shownvalue.h"
#include "trend/trendstats.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {
namespace {

// NaN marks a figure that does not exist. It fails std::isfinite, so the text helpers can print a
// dash and not a misleading 0.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// A plan is its name and its file's SHA-256: two versions of a plan are two plans.
QString planKey(const Result &r)
{
    // Without the separator a name's end could run into the hash, and two different plans could
    // share one key.
    return r.plan + QLatin1Char('\n') + r.planSha256;
}

// The point rows of a part's id under a plan since that id's last part row.
QString partKey(const Result &r)
{
    return planKey(r) + QLatin1Char('\n') + r.dut;
}

// A point that failed its part: FAIL-LO, FAIL-HI or a conditional fail (judgement::isFail).
bool failed(Outcome verdict)
{
    return judgement::isFail(verdict);
}

// NaN does not equal itself, so two missing limits need their own test; with == alone, a point
// with one limit would count as changed at its second capture.
bool sameLimit(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// What one point gathers during the pass. The two flags tell the first capture, which has nothing
// to be compared with, from the later ones.
struct PointTally {
    PointFigures figures;
    trend::RunningStats stats;
    judgement::MovingRange ranges;
    bool haveLimits = false;
    bool haveResolution = false;
};

// The power of ten of the last non-zero digit of a limit, at most six digits after its
// first; 0 for a missing one.
int ownLastDigit(double value)
{
    if (!std::isfinite(value) || value == 0)
        return 0;
    // For 0.0124 the leading digit is at -2; 1.24 and 12.4 are not whole, 124 is, so the result is
    // -4.
    const int leading = int(std::floor(std::log10(std::fabs(value))));
    for (int digit = leading; digit > leading - 6; --digit) {
        const double scaled = value / std::pow(10.0, digit);
        // The division by a power of ten is not exact, so a whole number is accepted within a
        // small tolerance.
        if (std::fabs(scaled - std::round(scaled)) < 1e-6)
            return digit;
    }
    // No whole number found: the value is cut at six significant digits, so a third, leading at
    // -1, gives -6.
    return leading - 5;
}

} // namespace

PointFigures::PointFigures()
    : mean(Missing), standardDeviation(Missing), minimum(Missing), maximum(Missing), lowOhms(Missing),
      highOhms(Missing), cp(Missing), cpk(Missing), pp(Missing), ppk(Missing), zeroOhms(Missing)
{
}

PartFigures::PartFigures()
    : yieldPercent(Missing), firstPassYieldPercent(Missing)
{
}

// Example: rows J1 FAIL-HI, J1 PASS, J2 PASS, then a PASS part row. The part counts as passed but
// not as first pass, and J1's figures take in both of its captures.
PartFigures partFigures(const QVector<Result> &results, int format)
{
    PartFigures f;
    QHash<QString, QVector<int>> open; // part key -> its point rows so far
    QHash<QString, int> planIndex;     // plan key -> index in f.plans
    QHash<QString, int> pointIndex;    // plan key + point -> index in tallies
    // Reached by index, because push_back may move the elements and leave pointers to them
    // dangling.
    std::vector<PointTally> tallies;
    // Each plan's points, in the order first captured; the plans in the order they appear.
    QVector<QVector<int>> pointsOfPlan;

    for (int i = 0; i < results.size(); ++i) {
        const Result &r = results[i];
        if (r.plan.isEmpty())
            continue;
        const QString plan = planKey(r);
        if (!planIndex.contains(plan)) {
            planIndex.insert(plan, f.plans.size());
            f.plans.append({r.plan, r.planSha256});
            pointsOfPlan.append(QVector<int>());
        }
        // Rows of any other kind fall through to the part handling below.
        if (r.kind == results::Kind::Point) {
            open[partKey(r)].append(i);
            const QString key = plan + QLatin1Char('\n') + r.point;
            auto found = pointIndex.constFind(key);
            if (found == pointIndex.constEnd()) {
                found = pointIndex.insert(key, int(tallies.size()));
                pointsOfPlan[planIndex.value(plan)].append(int(tallies.size()));
                PointTally tally;
                tally.figures.plan = r.plan;
                tally.figures.planSha256 = r.planSha256;
                tally.figures.point = r.point;
                tallies.push_back(tally);
            }
            // Bound only after the push_back above, which could otherwise invalidate the
            // reference.
            PointTally &t = tallies[std::size_t(*found)];
            // The limits of every capture, UNSTABLE and OL ones too: the latest shown.
            if (t.haveLimits && (!sameLimit(t.figures.lowOhms, r.lowOhms) || !sameLimit(t.figures.highOhms, r.highOhms)))
                t.figures.limitsChanged = true;
            // Overwritten after the comparison, so each capture is compared with the one before
            // it. Limits of 10, 12 and 10 again leave the flag set, although the last equals the
            // first.
            t.figures.lowOhms = r.lowOhms;
            t.figures.highOhms = r.highOhms;
            t.figures.zeroOhms = r.zeroOhms;
            t.haveLimits = true;
            t.figures.verdicts.add(r.verdict);
            const double judged = results::judgedOhms(r, format);
            // The verdict is already tallied, so the verdicts can count more captures than n does.
            if (r.verdict != Outcome::Unstable && std::isfinite(judged)) {
                t.stats.add(0, judged);
                t.ranges.add(judged);
                t.figures.values.push_back(judged);
                const int resolution = trend::resolutionExponent(protocol::parseShownValue(r.reading));
                // The smaller exponent is the finer digit: -4 and -5 give -5. The first is taken
                // as it is, since the default of 0 would hide a coarser one.
                t.figures.resolution = t.haveResolution ? std::min(t.figures.resolution, resolution) : resolution;
                t.haveResolution = true;
            }
            continue;
        }

        // A part row: its verdict, and its points by their latest rows.
        const QVector<int> points = open.take(partKey(r));
        ++f.parts;
        bool redone = false;
        FailingPart failing{r.dut, r.plan, {}, r.balancePoints, {}};
        if (!r.balancePoints.isEmpty()) {
            failing.balance.judged = true;
            failing.balance.imbalancePercent = r.imbalancePercent;
            failing.balance.maxPercent = r.maxImbalancePercent;
            failing.balance.passed = !results::balanceFailed(r);
        }
        for (int k = 0; k < points.size(); ++k) {
            const Result &point = results[points[k]];
            // A row is superseded when the same point name comes again later in this part; only
            // the last row of a point can make it a failing one.
            bool later = false;
            for (int m = k + 1; m < points.size() && !later; ++m)
                later = results[points[m]].point == point.point;
            redone = redone || later;
            if (!later && failed(point.verdict))
                failing.points.append({point.point, point.verdict});
        }
        switch (r.verdict) {
        case Outcome::Pass:
            ++f.pass;
            if (!redone)
                ++f.firstPass;
            break;
        case Outcome::Fail:
            ++f.fail;
            f.failing.append(failing);
            break;
        default:
            ++f.incomplete;
            break;
        }
    }

    // With no judged part the yields keep the constructor's NaN. Two passes and one fail give 66.7
    // %.
    if (f.judged() > 0) {
        f.yieldPercent = 100.0 * double(f.pass) / double(f.judged());
        f.firstPassYieldPercent = 100.0 * double(f.firstPass) / double(f.judged());
    }
    // Walking plan by plan groups the points even where the rows of two plans alternate in the
    // file.
    for (const QVector<int> &ofPlan : pointsOfPlan)
        for (int index : ofPlan) {
            PointTally &t = tallies[std::size_t(index)];
            PointFigures &p = t.figures;
            p.n = t.stats.count();
            p.mean = t.stats.mean();
            p.standardDeviation = t.stats.standardDeviation();
            p.minimum = t.stats.minimum();
            p.maximum = t.stats.maximum();
            // Skipped when the limits changed; the four indices then keep their NaN.
            if (!p.limitsChanged) {
                const judgement::Capability c = judgement::capability(
                        p.lowOhms, p.highOhms, p.mean, t.ranges.sigmaWithin(), p.standardDeviation, p.n);
                p.cp = c.cp.value;
                p.cpk = c.cpk.value;
                p.pp = c.pp.value;
                p.ppk = c.ppk.value;
            }
            f.points.append(p);
        }
    return f;
}

QString failingPartText(const FailingPart &part)
{
    QStringList points;
    for (const FailedPoint &point : part.points)
        points.append(point.point + QLatin1Char(' ') + outcomeWord(point.verdict));
    return part.dut + QStringLiteral(": ") + points.join(QStringLiteral(", "));
}

QString percentText(double percent)
{
    return std::isfinite(percent) ? QString::number(percent, 'f', 1) + QStringLiteral(" %") : QStringLiteral("—");
}

QStringList pointCells(const PointFigures &point)
{
    // Only the mean and σ get a digit of their own; the minimum and maximum are single values and
    // stay at the readings' digit.
    const auto figure = [&point](double value) {
        return ohmsText(value, trend::figureLastDigit(value, point.resolution));
    };
    const auto capability = [](double value) {
        return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("—");
    };
    // Without a value there are no readings' digits: the limits with the digits they have.
    QString limits = limitsPairText(point.lowOhms, point.highOhms,
                                    point.n > 0 ? point.resolution
                                                : std::min(ownLastDigit(point.lowOhms), ownLastDigit(point.highOhms)));
    if (limits.isEmpty())
        limits = QStringLiteral("—");
    if (point.limitsChanged)
        limits += QStringLiteral(" *");
    return {QString::number(point.n),
            figure(point.mean),
            figure(point.standardDeviation),
            ohmsText(point.minimum, point.resolution),
            ohmsText(point.maximum, point.resolution),
            limits,
            capability(point.cp),
            capability(point.cpk),
            capability(point.pp),
            capability(point.ppk)};
}

} // namespace report
