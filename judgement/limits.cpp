/*
 * Turns a resistance, its limits and its uncertainty into a verdict. The edge comparisons share
 * one tolerance; Limits::verdict applies them to the value alone, and decide starts from that
 * result, then applies them to the ends of the uncertainty interval when the rule calls for it.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "judgement/limits.h"

#include <cmath>

namespace judgement {

namespace {

// Relative to the edge, plus one picohm for edges near zero (after a lead zero).
constexpr double EdgeTolerance = 1e-12;
constexpr double EdgeToleranceOhms = 1e-12;

// For an edge of 10 ohms this is 1e-11 + 1e-12 = 1.1e-11 ohms; for an edge of 0 only the picohm is
// left.
double slack(double edge)
{
    return EdgeTolerance * std::fabs(edge) + EdgeToleranceOhms;
}

} // namespace

bool notBelow(double value, double edge)
{
    return value >= edge - slack(edge);
}

bool notAbove(double value, double edge)
{
    return value <= edge + slack(edge);
}

Limits Limits::between(double low, double high)
{
    Limits limits;
    limits.enabled = true;
    limits.low = low;
    limits.high = high;
    return limits;
}

// The absolute value of delta keeps low at or below high for a negative nominal too: -10 with 1 %
// gives -10.1 to -9.9.
Limits Limits::nominal(double nominalOhms, double percent)
{
    // nominal * percent / 100 keeps whole percentages of round nominals exact (10 ± 1 %
    // gives 9.9 and 10.1 through 0.1, not through 0.99 and 1.01).
    const double delta = std::fabs(nominalOhms * percent / 100.0);
    return between(nominalOhms - delta, nominalOhms + delta);
}

Verdict Limits::verdict(double ohms) const
{
    // Tested ahead of enabled, so OL fails even with the limits off. Further down, NaN would
    // compare false and come out as FAIL-LO.
    if (std::isnan(ohms))
        return Verdict::FailHigh;
    if (!enabled)
        return Verdict::Pass;
    if (!notBelow(ohms, low))
        return Verdict::FailLow;
    if (!notAbove(ohms, high))
        return Verdict::FailHigh;
    return Verdict::Pass;
}

QByteArray decisionRuleWord(DecisionRule rule)
{
    switch (rule) {
    case DecisionRule::Simple:
        return QByteArrayLiteral("simple");
    case DecisionRule::Guarded:
        return QByteArrayLiteral("guarded");
    case DecisionRule::NonBinary:
        return QByteArrayLiteral("non-binary");
    }
    return QByteArrayLiteral("simple");
}

bool decisionRuleFromWord(const QString &word, DecisionRule &rule)
{
    // Matching against decisionRuleWord keeps both directions in step, but a new rule must also
    // join this list. On no match, rule is left untouched.
    for (DecisionRule r : {DecisionRule::Simple, DecisionRule::Guarded, DecisionRule::NonBinary}) {
        if (word == QLatin1String(decisionRuleWord(r))) {
            rule = r;
            return true;
        }
    }
    return false;
}

bool needsUncertainty(DecisionRule rule)
{
    return rule != DecisionRule::Simple;
}

Verdict decide(const Limits &limits, double ohms, double expandedU, DecisionRule rule)
{
    const Verdict simple = limits.verdict(ohms);
    if (rule == DecisionRule::Simple || std::isnan(ohms) || !limits.enabled)
        return simple;
    const bool known = std::isfinite(expandedU) && expandedU >= 0;
    // The side of the nearer limit, for a value inside that is not accepted.
    const bool nearerLow = ohms - limits.low < limits.high - ohms;
    // With limits 9.9 to 10.1 and U = 0.05, 10.02 passes, while 10.07 reaches 10.12 and becomes
    // FAIL-HI. A value exactly midway that is not accepted also goes to FAIL-HI, because nearerLow
    // is a strict comparison.
    if (rule == DecisionRule::Guarded) {
        if (simple != Verdict::Pass)
            return simple;
        if (known && notBelow(ohms - expandedU, limits.low) && notAbove(ohms + expandedU, limits.high))
            return Verdict::Pass;
        return nearerLow ? Verdict::FailLow : Verdict::FailHigh;
    }
    // Non-binary.
    switch (simple) {
    case Verdict::Pass:
        if (known && notBelow(ohms - expandedU, limits.low) && notAbove(ohms + expandedU, limits.high))
            return Verdict::Pass;
        return Verdict::ConditionalPass;
    case Verdict::FailLow:
        // With a low limit of 9.9 and U = 0.05, 9.80 reaches only 9.85 and is FAIL-LO; 9.87
        // reaches 9.92 and is conditional.
        return known && !notBelow(ohms + expandedU, limits.low) ? Verdict::FailLow : Verdict::ConditionalFailLow;
    case Verdict::FailHigh:
        return known && !notAbove(ohms - expandedU, limits.high) ? Verdict::FailHigh : Verdict::ConditionalFailHigh;
    default:
        return simple;
    }
}

} // namespace judgement
