#pragma once
// One part tested under a plan: its points touched in the plan's order, each capture
// judged against its point's limits after the point's lead zero and, when the plan has
// a temperature section, the temperature correction; then the part's verdict.
//
// A pure state machine: captures in (from the capture rule), results out, no clock, no
// file. For every capture it gives what a results row of the point needs, and for the
// part what the part's row needs; the caller writes them.
//
//   start(id)   opens a part at its first point; a part still open is ended INCOMPLETE
//               (a new scan in the middle of a part)
//   capture()   judges the capture as the current point and moves to the next; after
//               the last point the part ends, and after an UNSTABLE point at once
//               (INCOMPLETE: a point not measured, the points after it not touched)
//   redo()      the last point captured is captured again: its earlier result stays
//               in the record, the newer one counts for the part
//   abort()     ends the open part INCOMPLETE
//
// Each point is judged under the plan's decision rule with the expanded uncertainty of
// its result when the plan states an accuracy (judgement::decide).
//
// The part's verdict (judgement::PartJudgement): PASS when every point passed (PASS or
// CONDITIONAL-PASS) and every balance group of the plan is within its largest imbalance;
// FAIL when a point was judged FAIL-LO, FAIL-HI, CONDITIONAL-FAIL-LO or CONDITIONAL-FAIL-HI
// (a conditional fail is not a pass), or a balance group is above its largest imbalance; otherwise (a point UNSTABLE:
// no stable reading before the timeout, so not measured) INCOMPLETE, as is every part
// ended before its last point.

#include "inspection/capturerule.h"
#include "inspection/resultsformat.h"
#include "plan/testplan.h"
#include "windings/phasebalance.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plans {

// A part's verdict: Pass, Fail or Incomplete of the program's one verdict.
using PartVerdict = judgement::Verdict;

// "PASS", "FAIL", "INCOMPLETE" (the same in every language).
QString partVerdictText(PartVerdict verdict);

// One point capture judged: what its results row records (inspection::JudgedPoint, the
// accuracy the plan's), and where it stands in the part.
struct PointResult : inspection::JudgedPoint {
    int index = -1;  // of the point in the plan
    int attempt = 1; // 2, 3, ... for a point captured again after redo()
    double ohms = trend::NoValue; // after the lead zero and the temperature correction: the value judged
};

// What the part's row needs.
struct PartResult {
    QString dut;
    PartVerdict verdict = PartVerdict::Incomplete;
    bool endedEarly = false; // abort() or a new scan before the last point
    int points = 0;          // in the plan
    int passed = 0;          // points whose counting capture passed
    int captures = 0;        // every capture of the part, those redone included
    int redos = 0;
    QStringList failedPoints; // points whose counting capture did not pass, in plan order
    // The plan's balance groups judged on the counting captures' values, in plan order
    // (a group with a point not captured, or captured UNSTABLE, is not judged).
    struct Balance {
        QStringList points;
        windings::BalanceCheck check;
    };
    std::vector<Balance> balances;
    bool balanceFailed() const;
    // Why the part is FAIL or INCOMPLETE, one sentence each: the balance groups above
    // their largest imbalance (the points are in failedPoints).
    QStringList balanceReasons() const;
};

class PartSequence
{
public:
    enum class StartError {
        None,
        EmptyId,
        TemperatureNeeded,       // the plan corrects for temperature and none was given
        TemperatureOutOfRange,   // outside -60 to 300 °C
    };

    struct Started {
        StartError error = StartError::None;
        std::optional<PartResult> ended; // the part that was open, ended INCOMPLETE
    };

    struct Step {
        PointResult point;
        std::optional<PartResult> part; // when this capture was the part's last point
    };

    explicit PartSequence(TestPlan plan);

    const TestPlan &plan() const { return testPlan; }

    // Opens a part. `temperatureC` is used (and needed) only when the plan has a
    // temperature section. A refused start leaves an open part as it was.
    Started start(const QString &dut, double temperatureC = trend::NoValue);
    // The capture of the current point; nothing when no part is open.
    std::optional<Step> capture(const inspection::Capture &capture);
    // Goes back to the last point captured, once; false when no point of the open part
    // has been captured yet or a redo is already waiting.
    bool redo();
    // Ends the open part INCOMPLETE; nothing when none is open.
    std::optional<PartResult> abort();

    bool isOpen() const { return open; }
    QString dut() const { return partId; }
    // The point to touch now; -1 without an open part.
    int currentIndex() const { return open ? current : -1; }
    bool redoing() const { return open && redoPending; }
    // The latest capture of each point of the open (or the last) part; empty while the
    // point waits. The point being captured again keeps its earlier result until then.
    const std::optional<PointResult> &result(int index) const { return counting.at(std::size_t(index)); }

private:
    PointResult judge(const inspection::Capture &capture) const;
    PartResult finish(bool early);

    TestPlan testPlan;
    bool open = false;
    QString partId;
    double temperature = trend::NoValue;
    int current = 0;
    bool redoPending = false;
    int captures = 0;
    int redos = 0;
    std::vector<int> attempts;
    std::vector<std::optional<PointResult>> counting;
};

} // namespace plans
