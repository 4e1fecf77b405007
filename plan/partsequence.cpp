/*
 * Leads one part at a time through the points of a test plan and sums up its result. start opens a
 * part, each capture is judged at the current point and moves on to the next, redo steps back one
 * point, and finish closes the part when the last point is taken, a capture is unstable, abort is
 * called or another part starts. The results that count are held per point, so a repeated point
 * replaces its earlier result. Outside an open part, capture, redo and abort do nothing.
 */
#include "plan/partsequence.h"

#include "device/shownvalue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plans {

QString partVerdictText(PartVerdict verdict)
{
    return QString::fromLatin1(judgement::verdictWord(verdict));
}

// The two lists are sized from testPlan, not from the moved-from parameter, so testPlan must be
// declared before them in the class.
PartSequence::PartSequence(TestPlan plan)
    : testPlan(std::move(plan))
    , attempts(testPlan.points.size(), 0)
    , counting(testPlan.points.size())
{
}

PartSequence::Started PartSequence::start(const QString &dut, double temperatureC)
{
    Started started;
    if (dut.trimmed().isEmpty()) {
        started.error = StartError::EmptyId;
        return started;
    }
    if (testPlan.temperature) {
        if (std::isnan(temperatureC)) {
            started.error = StartError::TemperatureNeeded;
            return started;
        }
        // The referral multiplies by (k + T_ref) / (k + T): a temperature at or beyond -k,
        // where the conductor's law gives no resistance, is no temperature it is measured at.
        const double factor = judgement::referralFactor(testPlan.temperature->k, temperatureC,
                                                        testPlan.temperature->referenceC);
        // The range alone is not enough: with k = 10, -40 °C lies within it, but k + T is -30
        // while k + T_ref is 30 for a reference of 20 °C, and the factor is NaN.
        if (!(temperatureC >= judgement::LowestCelsius && temperatureC <= judgement::HighestCelsius) || !std::isfinite(factor)) {
            started.error = StartError::TemperatureOutOfRange;
            return started;
        }
    }
    // Comes after the checks, so a refused start leaves the open part running, and before the
    // resets, because finish still reads the old part's id, counters and results.
    if (open)
        started.ended = finish(true);
    open = true;
    partId = dut.trimmed();
    temperature = testPlan.temperature ? temperatureC : trend::NoValue;
    current = 0;
    redoPending = false;
    captures = 0;
    redos = 0;
    std::fill(attempts.begin(), attempts.end(), 0);
    std::fill(counting.begin(), counting.end(), std::nullopt);
    return started;
}

PointResult PartSequence::judge(const inspection::Capture &capture) const
{
    const PlanPoint &point = testPlan.points[std::size_t(current)];
    PointResult r;
    r.dut = partId;
    r.index = current;
    r.point = point.name;
    // Only computed here; capture stores it, which lets judge stay const.
    r.attempt = attempts[std::size_t(current)] + 1;
    r.capture = capture;
    r.limits = point.limits;
    r.zeroOhms = point.zeroOhms;

    // The value recorded is the one the tables show (capturedText), so the reading and
    // the verdict written together agree; the correction is applied to that value.
    r.reading = inspection::capturedText(capture);
    if (!r.reading.isEmpty())
        r.readingOhms = protocol::ohmsValue(protocol::parseShownValue(r.reading));
    judgement::Correction correction;
    correction.zeroOhms = point.zeroOhms;
    if (testPlan.temperature) {
        correction.temperatureEnabled = true;
        correction.k = testPlan.temperature->k;
        correction.temperature = temperature;
        correction.referenceTemperature = testPlan.temperature->referenceC;
        r.temperatureCorrected = true;
        r.temperatureC = temperature;
        r.k = correction.k;
        r.alpha = judgement::alphaFromK(correction.k);
        r.referenceC = correction.referenceTemperature;
    }
    // An OL or empty reading skips the correction, and ohms keeps its initial value.
    if (std::isfinite(r.readingOhms))
        r.ohms = correction.apply(r.readingOhms);
    r.decisionRule = testPlan.decisionRule;
    r.accuracy = testPlan.accuracy;
    r.uOhms = inspection::expandedUncertainty(capture, testPlan.accuracy, correction, point.zeroU,
                                              testPlan.temperature ? testPlan.temperature->uC : 0);

    // Uncertainty and correction are already recorded by now, but an unstable capture is not
    // compared with the limits, so it cannot pass even where they are off.
    if (!capture.stable) {
        r.verdict = inspection::Verdict::Unstable;
        return r;
    }
    r.verdict = judgement::decide(point.limits, r.ohms, r.uOhms, r.decisionRule);
    return r;
}

std::optional<PartSequence::Step> PartSequence::capture(const inspection::Capture &capture)
{
    if (!open)
        return std::nullopt;
    Step step;
    step.point = judge(capture);
    // Taken before current moves on. The result must be in counting before finish runs, since
    // finish reads the points from there.
    const std::size_t index = std::size_t(current);
    attempts[index] = step.point.attempt;
    counting[index] = step.point;
    ++captures;
    redoPending = false;
    ++current;
    // Tested before the end of the plan, so an unstable last point also ends the part early and
    // leaves it INCOMPLETE.
    if (step.point.verdict == inspection::Verdict::Unstable)
        step.part = finish(true); // not measured: the points after it are not touched
    else if (current == int(testPlan.points.size()))
        step.part = finish(false);
    return step;
}

// Only one step back is possible until the next capture clears redoPending. The capture that ends
// a part also closes it, so the last point cannot be repeated afterwards. The earlier result stays
// in counting until it is replaced, so an abort in between still reports it.
bool PartSequence::redo()
{
    if (!open || redoPending || current == 0)
        return false;
    --current;
    redoPending = true;
    ++redos;
    return true;
}

// Can be true for an INCOMPLETE part as well, since groups are checked even when the part ended
// early. A group that was not judged does not count as failed.
bool PartResult::balanceFailed() const
{
    return std::any_of(balances.begin(), balances.end(),
                       [](const Balance &b) { return b.check.judged && !b.check.passed; });
}

QStringList PartResult::balanceReasons() const
{
    QStringList reasons;
    for (const Balance &b : balances)
        if (b.check.judged && !b.check.passed)
            reasons << windings::balanceText(b.points, b.check);
    return reasons;
}

std::optional<PartResult> PartSequence::abort()
{
    if (!open)
        return std::nullopt;
    return finish(true);
}

PartResult PartSequence::finish(bool early)
{
    PartResult part;
    part.dut = partId;
    part.endedEarly = early;
    part.points = int(testPlan.points.size());
    part.captures = captures;
    part.redos = redos;
    judgement::PartJudgement judged;
    bool complete = !early;
    for (const std::optional<PointResult> &r : counting) {
        // A point not taken appears neither in passed nor in failedPoints, whereas an unstable one
        // is listed among failedPoints.
        if (!r) {
            complete = false;
            continue;
        }
        judged.add(r->verdict);
        if (judgement::isPass(r->verdict))
            ++part.passed;
        else
            part.failedPoints << r->point;
    }
    bool balanceFailed = false;
    for (const PlanBalance &group : testPlan.balance) {
        QVector<double> ohms;
        bool measured = true;
        for (int index : group.points) {
            const std::optional<PointResult> &r = counting.at(std::size_t(index));
            // One missing or unstable point leaves the whole group unjudged; an imbalance needs
            // all its resistances.
            measured = measured && r && r->verdict != inspection::Verdict::Unstable;
            ohms.append(r ? r->ohms : trend::NoValue);
        }
        PartResult::Balance balance{group.names, measured ? windings::checkBalance(ohms, group.maxPercent)
                                                          : windings::BalanceCheck()};
        // Set for both cases, so a group that was not checked still carries the plan's limit.
        balance.check.maxPercent = group.maxPercent;
        if (balance.check.judged && !balance.check.passed)
            balanceFailed = true;
        part.balances.push_back(balance);
    }
    // A part ended early is INCOMPLETE, even with a failed point: not every point was taken.
    // A balance group above its largest imbalance fails the part as a failed point does.
    part.verdict = early ? PartVerdict::Incomplete : balanceFailed ? PartVerdict::Fail : judged.verdict(complete);
    // The results stay in place until the next start clears them; closing the part is what stops
    // further captures.
    open = false;
    redoPending = false;
    return part;
}

} // namespace plans
