#include "plan/partsequence.h"

#include "device/shownvalue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plans {

namespace {

// The temperatures the trend window takes for its correction.
constexpr double LowestTemperature = -60;
constexpr double HighestTemperature = 300;

} // namespace

QString partVerdictText(PartVerdict verdict)
{
    switch (verdict) {
    case PartVerdict::Pass:
        return QStringLiteral("PASS");
    case PartVerdict::Fail:
        return QStringLiteral("FAIL");
    case PartVerdict::Incomplete:
        break;
    }
    return QStringLiteral("INCOMPLETE");
}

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
        // The correction divides by 1 + alpha (T - T_ref): a factor at or below zero
        // means a temperature no conductor of the plan's material is measured at.
        const double factor = 1.0 + testPlan.temperature->alpha * (temperatureC - testPlan.temperature->referenceC);
        if (!(temperatureC >= LowestTemperature && temperatureC <= HighestTemperature) || !(factor > 0)) {
            started.error = StartError::TemperatureOutOfRange;
            return started;
        }
    }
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
    r.attempt = attempts[std::size_t(current)] + 1;
    r.capture = capture;
    r.limits = point.limits;
    r.zeroOhms = point.zeroOhms;

    // The value recorded is the one the tables show (capturedText), so the reading and
    // the verdict written together agree; the correction is applied to that value.
    r.reading = inspection::capturedText(capture);
    if (!r.reading.isEmpty())
        r.readingOhms = protocol::ohmsValue(protocol::parseShownValue(r.reading));
    trend::Correction correction;
    correction.zeroOhms = point.zeroOhms;
    if (testPlan.temperature) {
        correction.temperatureEnabled = true;
        correction.alpha = testPlan.temperature->alpha;
        correction.temperature = temperature;
        correction.referenceTemperature = testPlan.temperature->referenceC;
        r.temperatureCorrected = true;
        r.temperatureC = temperature;
        r.alpha = correction.alpha;
        r.referenceC = correction.referenceTemperature;
    }
    if (std::isfinite(r.readingOhms))
        r.ohms = correction.apply(r.readingOhms);

    if (!capture.stable) {
        r.verdict = inspection::Verdict::Unstable;
        return r;
    }
    switch (point.limits.verdict(r.ohms)) {
    case trend::Verdict::Pass:
        r.verdict = inspection::Verdict::Pass;
        break;
    case trend::Verdict::FailLow:
        r.verdict = inspection::Verdict::FailLow;
        break;
    case trend::Verdict::FailHigh:
        r.verdict = inspection::Verdict::FailHigh;
        break;
    }
    return r;
}

std::optional<PartSequence::Step> PartSequence::capture(const inspection::Capture &capture)
{
    if (!open)
        return std::nullopt;
    Step step;
    step.point = judge(capture);
    const std::size_t index = std::size_t(current);
    attempts[index] = step.point.attempt;
    counting[index] = step.point;
    ++captures;
    redoPending = false;
    ++current;
    if (step.point.verdict == inspection::Verdict::Unstable)
        step.part = finish(true); // not measured: the points after it are not touched
    else if (current == int(testPlan.points.size()))
        step.part = finish(false);
    return step;
}

bool PartSequence::redo()
{
    if (!open || redoPending || current == 0)
        return false;
    --current;
    redoPending = true;
    ++redos;
    return true;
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
    bool failed = false;
    bool unmeasured = false;
    for (const std::optional<PointResult> &r : counting) {
        if (!r)
            continue;
        if (r->verdict == inspection::Verdict::Pass) {
            ++part.passed;
            continue;
        }
        part.failedPoints << r->point;
        if (r->verdict == inspection::Verdict::Unstable)
            unmeasured = true;
        else
            failed = true;
    }
    if (early || (unmeasured && !failed))
        part.verdict = PartVerdict::Incomplete;
    else if (failed)
        part.verdict = PartVerdict::Fail;
    else
        part.verdict = PartVerdict::Pass;
    open = false;
    redoPending = false;
    return part;
}

} // namespace plans
