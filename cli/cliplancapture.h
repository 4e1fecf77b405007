#pragma once
// `capture --plan FILE --dut ID [--temperature C]`: one part tested under a test plan
// (plan/testplan.h). Its points are touched in the plan's order, each captured by the
// same capture rule as a single `capture`, and judged by the part sequence
// (plan/partsequence.h); every capture leaves a point row and the part its part row
// (plan/planrows.h), both chained on in the results output as one capture's row is.
//
// The part ends after its last point, or at once when a point gives no stable reading
// before the timeout (UNSTABLE: the part is INCOMPLETE and the points after it are not
// touched). A lost link or a stop signal ends it INCOMPLETE as well; its part row is
// still written, so the file never holds a part left open.

#include "cli/clicapture.h"
#include "plan/partsequence.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace cli {

// The exit status of a part's verdict: Success (PASS), CaptureFailed (FAIL) or
// NotCaptured (INCOMPLETE).
int partStatus(plans::PartVerdict verdict);

// What the logger lends a plan capture: the open instrument, the results output and
// the stop signals.
struct PlanCaptureIo {
    std::function<CaptureSample()> takeSample; // the next live sample (Stop after a signal)
    // Writes one finished results line ('\n' included) and publishes it; false when
    // the output failed (the reason said) and the run must end.
    std::function<bool(const QByteArray &line)> writeLine;
    std::function<void(const QString &)> say;
};

class PlanCapture
{
public:
    // Reads the plan at `path` strictly and opens the part `dut` under it: the id must
    // match the plan's id_pattern, and `temperature` (as typed, in °C) must be given
    // exactly when the plan corrects for temperature. Refused: says the file, point and
    // reason (or what is wrong with the part) and gives nothing; a usage error.
    static std::optional<PlanCapture> prepare(const QString &path, const QString &dut,
                                              const std::optional<QString> &temperature,
                                              const std::function<void(const QString &)> &say);

    const plans::TestPlan &plan() const { return sequence.plan(); }
    // The capture settings of the run: the plan's, each one it leaves out as given.
    inspection::CaptureSettings settings(const inspection::CaptureSettings &given) const;

    struct Result {
        enum class End {
            PartEnded,    // after its last point or an UNSTABLE one: `verdict`
            LinkLost,     // the part row (INCOMPLETE) is written; the loss is not yet said
            Stopped,      // a signal: the part row (INCOMPLETE) is written
            OutputFailed, // a row could not be written (said)
        };
        End end = End::PartEnded;
        plans::PartVerdict verdict = plans::PartVerdict::Incomplete;
    };

    // Captures the part's points in turn, saying on `io.say` which point to touch, and
    // writes their rows and the part's. Rows are numbered from `firstNumber`, chained to
    // `chain` (the chain of the output's last row) and stamped no earlier than
    // `lastRowTime` (that row's time; invalid for none). `request` gives the operator,
    // the instrument, the interval and the settings (settings() of those given).
    Result run(const CaptureRequest &request, qint64 firstNumber, const QByteArray &chain,
               const QDateTime &lastRowTime, const PlanCaptureIo &io);

private:
    explicit PlanCapture(plans::TestPlan plan)
        : sequence(std::move(plan))
    {
    }

    plans::PartSequence sequence; // the part opened by prepare()
};

} // namespace cli
