/*
 * Both rows start from the one the inspection code builds and take the plan's name and SHA-256 on
 * the way out; a part row then gets its verdict and the figures of one balance group.
 */
#include "plan/planrows.h"

#include "inspection/resultsformat.h"

namespace plans {

namespace {

results::Row underPlan(results::Row row, const TestPlan &plan)
{
    row.plan = plan.name;
    row.planSha256 = plan.sha256;
    return row;
}

} // namespace

results::Row pointRow(const TestPlan &plan, const PointResult &point, const RowSource &source)
{
    return underPlan(inspection::pointRow(point, source), plan);
}

results::Row partRow(const TestPlan &plan, const PartResult &part, const RowSource &source)
{
    results::Row row = underPlan(inspection::sourceRow(part.dut, source), plan);
    row.kind = results::Kind::Part;
    row.verdict = part.verdict;
    // The worst judged balance group: the one furthest above, or least below, its limit.
    const PartResult::Balance *worst = nullptr;
    // Groups compare by margin to their own limit: 3 % against 2 % (+1) outranks 4 % against 5 %
    // (-1). A tie keeps the earlier group.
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
