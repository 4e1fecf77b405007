#pragma once
// The verdict words of the whole program: what a point or a part was judged, the same
// word on the screen, in the results file, on SCPI, Modbus, MQTT and in the report. ASCII
// and the same in every language, like "OL". QtCore only.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace judgement {

enum class Verdict {
    // A point (one captured result)
    Pass,                // inside the limits (under guarded acceptance: inside them narrowed by U)
    ConditionalPass,     // non-binary: inside the limits, but R ± U reaches over one
    ConditionalFailLow,  // non-binary: below the low limit, but R + U reaches it
    ConditionalFailHigh, // non-binary: above the high limit, but R - U reaches it
    FailLow,             // below the low limit (guarded: below the narrowed band's low edge)
    FailHigh,            // above the high limit, or OL (guarded: above the narrowed band)
    Unstable,            // no stable capture window before the timeout: never passes
    NotJudged,           // stable, but no limits are set: "NONE"
    // A part (every point of a test plan)
    Fail,       // a point failed (FAIL-LO, FAIL-HI, CONDITIONAL-FAIL-LO or -HI)
    Incomplete, // no point failed, but not every point passed (UNSTABLE, or not taken)
};

// "PASS", "CONDITIONAL-PASS", "CONDITIONAL-FAIL-LO", "CONDITIONAL-FAIL-HI", "FAIL-LO",
// "FAIL-HI", "UNSTABLE", "NONE", "FAIL", "INCOMPLETE".
QByteArray verdictWord(Verdict verdict);
// The verdict of one of those words, exactly as written (its bytes: a field of a file
// is looked up as it stands); false for any other text.
bool verdictFromWord(QLatin1String word, Verdict &verdict);

// PASS or CONDITIONAL-PASS: the measured value lies inside the limits.
bool isPass(Verdict verdict);
// FAIL-LO, FAIL-HI and their conditional forms: the measured value lies outside.
bool isFail(Verdict verdict);
// One of the three CONDITIONAL- words.
bool isConditional(Verdict verdict);
// The verdicts a point carries (everything but FAIL and INCOMPLETE).
bool isPointVerdict(Verdict verdict);

// A part's verdict from its points' verdicts, added one by one: FAIL as soon as a point
// failed (a conditional fail is a fail), PASS when every point passed (a conditional pass
// is a pass: its measured value is inside the limits, and the point's row keeps the word
// CONDITIONAL-PASS), INCOMPLETE otherwise (an UNSTABLE or missing point).
class PartJudgement
{
public:
    void add(Verdict point);
    // `complete`: every point of the plan was taken.
    Verdict verdict(bool complete = true) const;

private:
    bool failed = false;
    bool allPassed = true;
};

// The tally of judged readings or results.
struct VerdictCounts {
    std::int64_t pass = 0;
    std::int64_t conditionalPass = 0;
    std::int64_t conditionalFailLow = 0;
    std::int64_t conditionalFailHigh = 0;
    std::int64_t failLow = 0;
    std::int64_t failHigh = 0;

    // Counts the point verdicts above; the others are not counted.
    void add(Verdict v);
    std::int64_t total() const;
    std::int64_t conditional() const { return conditionalPass + conditionalFailLow + conditionalFailHigh; }
    // Readings whose value is inside the limits (PASS and CONDITIONAL-PASS) as a percentage
    // of all counted (OL included); NaN when empty.
    double yieldPercent() const;
};

} // namespace judgement
