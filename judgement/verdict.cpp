/*
 * Converts verdicts to and from their words, sorts them into pass, fail and conditional, and sums
 * them up. PartJudgement and VerdictCounts are both fed one verdict at a time through add: the
 * first reduces a part's points to one verdict, the second keeps a tally from which the yield is
 * computed. Both rest on the same split, in which UNSTABLE and NONE are neither pass nor fail.
 */
#include "judgement/verdict.h"

#include <cstring>
#include <limits>

namespace judgement {

namespace {

// verdictFromWord recognises only what is listed here, so a new verdict needs an entry as well as
// its case in verdictWord.
constexpr Verdict AllVerdicts[] = {Verdict::Pass,     Verdict::ConditionalPass, Verdict::ConditionalFailLow,
                                   Verdict::ConditionalFailHigh, Verdict::FailLow, Verdict::FailHigh,
                                   Verdict::Unstable, Verdict::NotJudged, Verdict::Fail, Verdict::Incomplete};

} // namespace

QByteArray verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return QByteArrayLiteral("PASS");
    case Verdict::ConditionalPass:
        return QByteArrayLiteral("CONDITIONAL-PASS");
    case Verdict::ConditionalFailLow:
        return QByteArrayLiteral("CONDITIONAL-FAIL-LO");
    case Verdict::ConditionalFailHigh:
        return QByteArrayLiteral("CONDITIONAL-FAIL-HI");
    case Verdict::FailLow:
        return QByteArrayLiteral("FAIL-LO");
    case Verdict::FailHigh:
        return QByteArrayLiteral("FAIL-HI");
    case Verdict::Unstable:
        return QByteArrayLiteral("UNSTABLE");
    case Verdict::NotJudged:
        return QByteArrayLiteral("NONE");
    case Verdict::Fail:
        return QByteArrayLiteral("FAIL");
    case Verdict::Incomplete:
        return QByteArrayLiteral("INCOMPLETE");
    }
    return QByteArrayLiteral("NONE");
}

bool verdictFromWord(QLatin1String word, Verdict &verdict)
{
    for (Verdict v : AllVerdicts) {
        const QByteArray known = verdictWord(v);
        // Comparing the sizes first keeps memcmp within both buffers and stops a prefix from
        // matching: "FAIL" is not taken for "FAIL-LO".
        if (word.size() == known.size() && std::memcmp(word.data(), known.constData(), std::size_t(known.size())) == 0) {
            verdict = v;
            return true;
        }
    }
    return false;
}

bool isPass(Verdict verdict)
{
    return verdict == Verdict::Pass || verdict == Verdict::ConditionalPass;
}

// The part verdict Fail is not among them; this sorts points.
bool isFail(Verdict verdict)
{
    return verdict == Verdict::FailLow || verdict == Verdict::FailHigh || verdict == Verdict::ConditionalFailLow
           || verdict == Verdict::ConditionalFailHigh;
}

bool isConditional(Verdict verdict)
{
    return verdict == Verdict::ConditionalPass || verdict == Verdict::ConditionalFailLow
           || verdict == Verdict::ConditionalFailHigh;
}

bool isPointVerdict(Verdict verdict)
{
    return verdict != Verdict::Fail && verdict != Verdict::Incomplete;
}

void PartJudgement::add(Verdict point)
{
    // Both flags only ever move one way, so the order of the points does not matter. UNSTABLE
    // clears allPassed without setting failed, which leads to INCOMPLETE.
    failed = failed || isFail(point);
    allPassed = allPassed && isPass(point);
}

Verdict PartJudgement::verdict(bool complete) const
{
    // A failure outranks missing points: one failed point gives FAIL even when complete is false.
    // With no points added, allPassed is still true and complete alone decides.
    if (failed)
        return Verdict::Fail;
    return complete && allPassed ? Verdict::Pass : Verdict::Incomplete;
}

void VerdictCounts::add(Verdict v)
{
    switch (v) {
    case Verdict::Pass:
        ++pass;
        break;
    case Verdict::ConditionalPass:
        ++conditionalPass;
        break;
    case Verdict::ConditionalFailLow:
        ++conditionalFailLow;
        break;
    case Verdict::ConditionalFailHigh:
        ++conditionalFailHigh;
        break;
    case Verdict::FailLow:
        ++failLow;
        break;
    case Verdict::FailHigh:
        ++failHigh;
        break;
    // UNSTABLE, NONE and the part verdicts are left out, so they do not lower the yield either.
    default:
        break;
    }
}

std::int64_t VerdictCounts::total() const
{
    return pass + failLow + failHigh + conditional();
}

double VerdictCounts::yieldPercent() const
{
    const std::int64_t all = total();
    // 7 PASS, 1 CONDITIONAL-PASS and 2 FAIL-HI give 100 · 8 / 10 = 80 %.
    return all ? 100.0 * double(pass + conditionalPass) / double(all) : std::numeric_limits<double>::quiet_NaN();
}

} // namespace judgement
