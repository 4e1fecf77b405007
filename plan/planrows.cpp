#include "plan/planrows.h"

#include "inspection/resultsformat.h"

#include <cmath>

namespace plans {

namespace {

results::Row planRow(const TestPlan &plan, const QString &dut, const RowSource &source)
{
    results::Row row;
    row.dut = dut;
    row.plan = plan.name;
    row.planSha256 = plan.sha256;
    row.operatorName = source.operatorName;
    row.lot = source.lot;
    row.instrument = source.instrument;
    row.program = inspection::programText();
    return row;
}

double limitOrMissing(double limit)
{
    return std::isfinite(limit) ? limit : std::nan("");
}

} // namespace

results::Row pointRow(const TestPlan &plan, const PointResult &point, const RowSource &source)
{
    results::Row row = planRow(plan, point.dut, source);
    row.kind = results::Kind::Point;
    row.point = point.point;
    row.reading = point.reading;
    row.ohms = point.readingOhms;
    row.verdict = point.verdict;
    if (point.limits.enabled) {
        row.lowOhms = limitOrMissing(point.limits.low);
        row.highOhms = limitOrMissing(point.limits.high);
    }
    row.samples = point.capture.figures.samples;
    row.stdOhms = point.capture.figures.standardDeviation;
    row.slopeOhmsPerSecond = point.capture.figures.slopePerSecond;
    if (point.zeroOhms != 0)
        row.zeroOhms = point.zeroOhms;
    if (point.temperatureCorrected) {
        row.temperatureC = point.temperatureC;
        row.alphaPerC = point.alpha;
        row.referralK = point.k;
        row.referenceC = point.referenceC;
    }
    row.uOhms = point.uOhms;
    row.accuracy = plan.accuracy;
    row.decisionRule = point.decisionRule;
    return row;
}

results::Row partRow(const TestPlan &plan, const PartResult &part, const RowSource &source)
{
    results::Row row = planRow(plan, part.dut, source);
    row.kind = results::Kind::Part;
    row.verdict = part.verdict;
    // The worst judged balance group: the one furthest above, or least below, its limit.
    const PartResult::Balance *worst = nullptr;
    for (const PartResult::Balance &b : part.balances)
        if (b.check.judged
            && (!worst || b.check.imbalancePercent - b.check.maxPercent
                                  > worst->check.imbalancePercent - worst->check.maxPercent))
            worst = &b;
    if (worst) {
        row.imbalancePercent = worst->check.imbalancePercent;
        row.maxImbalancePercent = worst->check.maxPercent;
        row.balancePoints = worst->points;
    }
    return row;
}

} // namespace plans
