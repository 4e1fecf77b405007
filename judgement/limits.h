#pragma once
// The limits a value is judged against, and the decision rules that turn a measured value
// and its expanded uncertainty into a verdict (ILAC-G8:2019, "Guidelines on decision
// rules and statements of conformity"; ISO/IEC 17025:2017 7.8.6 asks that the rule
// applied be stated with the result). QtCore only.

#include "judgement/verdict.h"

#include <QByteArray>
#include <QString>

namespace judgement {

// Low and high limit in ohms, both inclusive. Off: every reading with a value passes.
struct Limits {
    bool enabled = false;
    double low = 0;
    double high = 0;

    // As given: a pair whose low limit is above its high one is refused where it is typed
    // (typed::parseLimits), never swapped here.
    static Limits between(double low, double high);
    // nominal ± percent of it.
    static Limits nominal(double nominalOhms, double percent);

    // The simple-acceptance verdict of a value: PASS inside the limits or on one, FAIL-LO
    // below, FAIL-HI above; OL (NaN) is FAIL-HI; PASS when the limits are off.
    // A value equal to an edge passes: the comparison allows a relative 1e-12 plus one
    // picohm, far below the readings' five or six significant digits and their finest step
    // (0.01 μΩ), so that an edge or a value that went through binary arithmetic (nominal ±
    // percent, a zero subtracted, a float32 register) still meets the reading that the user
    // reads as equal to it.
    Verdict verdict(double ohms) const;
};

// True when `value` is not below `edge`, allowing the edge tolerance above.
bool notBelow(double value, double edge);
// True when `value` is not above `edge`, allowing the edge tolerance above.
bool notAbove(double value, double edge);

// The decision rules of ILAC-G8:2019.
enum class DecisionRule {
    // Simple acceptance (shared risk, 4.2.1): the measured value alone is compared with the
    // limits; its uncertainty is stated but does not move the verdict.
    Simple,
    // Guarded acceptance (4.2.2): acceptance only inside the limits narrowed by a guard
    // band w = U on each side; every other value is FAIL-LO or FAIL-HI, on the side of the
    // nearer limit.
    Guarded,
    // Non-binary statement (4.2.3): PASS and FAIL when the interval R ± U lies wholly inside
    // or outside the limits; CONDITIONAL-PASS, CONDITIONAL-FAIL-LO or -HI when it crosses a
    // limit, on the side the measured value is on.
    NonBinary,
};

// "simple", "guarded", "non-binary": the rule's word in plans, on the logger's command
// line and in the results file.
QByteArray decisionRuleWord(DecisionRule rule);
// The rule of one of those words exactly; false for any other text.
bool decisionRuleFromWord(const QString &word, DecisionRule &rule);
// True for the rules that need the expanded uncertainty (guarded and non-binary).
bool needsUncertainty(DecisionRule rule);

// The verdict of a measured value `ohms` with expanded uncertainty `expandedU` under
// `rule`. OL (NaN) is FAIL-HI under every rule; limits off judge PASS. A value on an edge
// (of the limits, or of the narrowed band, or R ± U meeting a limit) counts as inside, with
// the edge tolerance of Limits::verdict. Under guarded and non-binary a U that is NaN or
// negative is no uncertainty at all: nothing is accepted (guarded gives the failing side,
// non-binary the conditional word of the side), since a verdict is never guessed.
// A guard band wider than half the tolerance leaves nothing to accept: all FAIL.
Verdict decide(const Limits &limits, double ohms, double expandedU, DecisionRule rule);

} // namespace judgement
