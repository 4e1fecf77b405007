#pragma once
// The one tally rule of the inspection window, the report and the logger's capture
// summary. Points (captured results, with or without a plan) and parts (of a test plan)
// are counted apart, never in one tally; each verdict counts in exactly one line, so the
// lines add up to the total; the yield is PASS over the judged, and is named for what
// it counts: the point yield or the part yield.
//
//   points: PASS | CONDITIONAL-PASS | CONDITIONAL-FAIL (-LO + -HI) | FAIL (FAIL-LO +
//           FAIL-HI) | UNSTABLE | not judged (NONE: no limits)
//           judged = all but NONE: a point that could not be measured was judged, and
//           not passed; passed = PASS + CONDITIONAL-PASS (its value is inside the limits)
//   parts:  PASS | FAIL | INCOMPLETE
//           judged = PASS + FAIL: an INCOMPLETE part (a point not measured, or the
//           part ended early) was never judged as a whole
//
// The lines are a table (lineTable()): a new verdict gets its line by a row there.
// Pure, QtCore only.

#include "results/resultsformat.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace results {

enum class TallyOf { Points, Parts };

// One line of a tally: its word and the verdicts it counts.
struct TallyLineRule {
    QByteArray word;               // "PASS", "FAIL", "UNSTABLE", "INCOMPLETE", "NONE"
    std::vector<Verdict> verdicts; // counted in this line
    bool judged = false;           // in the yield's denominator
    bool passed = false;           // in its numerator
    // Shown (in a sentence, a window, a report) even while nothing is counted in it; the
    // conditional lines of non-binary statements show only when they count something.
    bool shownWhenEmpty = true;
};

// True when `line` is to be shown for `tally`: always, or only once it counts something.
class Tally;
bool lineShown(const TallyLineRule &line, const Tally &tally);

// The lines of a tally of points or of parts, in the order they are shown.
const std::vector<TallyLineRule> &lineTable(TallyOf of);

class Tally
{
public:
    explicit Tally(TallyOf of);

    TallyOf of() const { return kind; }
    // Counts one verdict; false (nothing counted) for a verdict of the other kind (a
    // part's FAIL among points, a point's UNSTABLE among parts).
    bool add(Verdict verdict);

    std::int64_t total() const;             // the sum of the lines
    std::int64_t count(Verdict verdict) const; // of one verdict (FAIL-LO alone, say)
    // The count of the line with `word`; 0 when the tally has no such line.
    std::int64_t line(const QByteArray &word) const;
    std::int64_t judged() const;
    std::int64_t passed() const;
    // PASS over the judged, in percent; NaN when none is judged.
    double yieldPercent() const;

private:
    TallyOf kind;
    std::array<std::int64_t, 16> verdicts{}; // by int(Verdict)
};

// "point yield" / "part yield" (translated in the "Tally" context), and the yield as the
// program shows it: "66.7 %", or "—" when none is judged.
QString yieldName(TallyOf of);
QString yieldText(const Tally &tally);
// A line's caption: the verdict word, "not judged" for NONE (translated).
QString lineCaption(const TallyLineRule &line);
// The tally in one sentence: "points 4: PASS 2, FAIL 1, UNSTABLE 1, not judged 0; point
// yield 50.0 %".
QString tallyText(const Tally &tally);

} // namespace results
