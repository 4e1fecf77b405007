#pragma once
// `capture`: samples the instrument until the capture rule of inspection
// (inspection/capturerule.h) gives one result for the part between the probes.

#include "device/shownvalue.h"
#include "inspection/capturerule.h"
#include "inspection/resultsformat.h"

#include <QString>

#include <functional>

namespace cli {

struct CaptureRequest {
    QString dut;
    QString point;
    QString operatorName;
    QString lot; // the lot or work order, recorded in every row; empty for none
    judgement::Limits limits; // off: not judged
    judgement::Accuracy accuracy; // --accuracy; not given: no U
    judgement::DecisionRule decisionRule = judgement::DecisionRule::Simple;
    inspection::CaptureSettings settings;
    int intervalMs = 500;
    QString instrument; // the node path, for the record
    // Told once when the part was armed on a contact (the probes still touch what was
    // measured before): "lift the probes" for the operator. Optional.
    std::function<void(const QString &)> say;
};

// One live sample as the capture loop needs it.
struct CaptureSample {
    enum class Kind {
        Reading,  // a row: `value` is what the table would show (a value or OL)
        Invalid,  // no row (a reply without a unit, a failed read): no value, no lift
        LinkLost, // the instrument stopped answering or its node is gone
        Stop,     // SIGINT or SIGTERM asked the capture to end; no sample was taken
    };
    Kind kind = Kind::Invalid;
    protocol::ShownValue value;
};

struct CaptureOutcome {
    enum class End {
        Result,    // the rule gave a result: `record`
        NoContact, // no contact for the timeout: `record` is UNSTABLE without readings
        LinkLost,  // no record
        Stopped,   // a Stop sample came: no record
    };
    End end = End::LinkLost;
    inspection::ResultRecord record; // number 1
    inspection::Verdict verdict = inspection::Verdict::Unstable;
};

// Takes a sample every intervalMs (on a fixed grid, as `log`) and feeds the rule, until
// it gives a result, the link is lost, or the probes have not touched anything for
// settings.timeoutSeconds (since the start, or since they were last lifted). The part
// is armed when the capture starts: a first reading that is a contact is not counted,
// the probes must lift first (inspection::CaptureRule::arm()).
CaptureOutcome captureOne(const CaptureRequest &request, const std::function<CaptureSample()> &takeSample);
// The same with a rule that lives on between captures (request.settings are then the
// rule's): after a result the next capture waits for the probes to be lifted, as when
// the points of one part are touched in turn. The caller arms the rule for the part.
CaptureOutcome captureOne(const CaptureRequest &request, inspection::CaptureRule &rule,
                          const std::function<CaptureSample()> &takeSample);

} // namespace cli
