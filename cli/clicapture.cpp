/*
 * Samples on a fixed time grid and feeds the capture rule until it yields a capture, the sample
 * source reports an end, or the probes go without a counted contact for the timeout. The short
 * overload makes and arms a rule for a single capture, then hands it to the long one, which holds
 * the loop and leaves arming to its caller. The request's details are copied into the record
 * before the loop; time, capture and verdict are set only at the exits that have them.
 */
#include "cli/clicapture.h"

#include "cli/clisampling.h"

#include <QCoreApplication>
#include <QDateTime>

#include <chrono>
#include <cmath>
#include <thread>

namespace cli {

CaptureOutcome captureOne(const CaptureRequest &request, const std::function<CaptureSample()> &takeSample)
{
    inspection::CaptureRule rule(request.settings);
    rule.arm();
    return captureOne(request, rule, takeSample);
}

CaptureOutcome captureOne(const CaptureRequest &request, inspection::CaptureRule &rule,
                          const std::function<CaptureSample()> &takeSample)
{
    const auto interval = std::chrono::milliseconds(request.intervalMs);
    // Read from the rule, not the request, because a rule kept between captures carries its own
    // settings. Rounded to whole milliseconds: 2.5 s gives 2500.
    const qint64 timeoutMs = qint64(std::llround(rule.settings().timeoutSeconds * 1000.0));

    CaptureOutcome outcome;
    outcome.record.number = 1;
    outcome.record.dut = request.dut;
    outcome.record.point = request.point;
    outcome.record.operatorName = request.operatorName;
    outcome.record.lot = request.lot;
    outcome.record.limits = request.limits;
    outcome.record.accuracy = request.accuracy;
    outcome.record.decisionRule = request.decisionRule;
    outcome.record.instrument = request.instrument;

    SampleGrid grid(Clock::now(), interval);
    qint64 waitingSince = QDateTime::currentMSecsSinceEpoch(); // for a contact
    bool liftAsked = false;
    for (;;) {
        std::this_thread::sleep_until(grid.due());
        const CaptureSample sample = takeSample();
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 nowMs = now.toMSecsSinceEpoch();
        if (sample.kind == CaptureSample::Kind::LinkLost) {
            outcome.end = CaptureOutcome::End::LinkLost;
            return outcome;
        }
        if (sample.kind == CaptureSample::Kind::Stop) {
            outcome.end = CaptureOutcome::End::Stopped;
            return outcome;
        }
        const inspection::Reading reading = sample.kind == CaptureSample::Kind::Reading
                ? inspection::Reading::fromShown(nowMs, sample.value)
                : inspection::Reading::invalid(nowMs);
        using State = inspection::CaptureRule::State;
        // Waiting for a contact: in the air, or armed on one that does not count.
        const auto waiting = [&rule] { return rule.state() == State::Lifted || rule.state() == State::AwaitingLift; };
        // Taken before add(), which can change the state; the comparison below needs both sides to
        // tell a fresh lift from continued waiting.
        const bool lifted = waiting();
        if (const auto capture = rule.add(reading)) {
            outcome.end = CaptureOutcome::End::Result;
            outcome.record.time = now;
            outcome.record.capture = *capture;
            // judge() reads the record, so the capture has to be stored in it first.
            outcome.verdict = inspection::judge(outcome.record);
            return outcome;
        }
        if (rule.state() == State::AwaitingLift && !liftAsked) {
            liftAsked = true;
            if (request.say)
                request.say(QCoreApplication::translate("CommandLineTool", "%1：探针仍在接触，请抬起探针，再接触被测件").arg(request.dut));
        }
        // Time in contact never ends the capture; the timeout is tested only while waiting. With a
        // 10 s timeout, probes lifted at 14 s after a counted contact give NoContact at the first
        // sample from 24 s on.
        if (waiting()) {
            if (!lifted)
                waitingSince = nowMs; // lifted just now
            if (nowMs - waitingSince >= timeoutMs) {
                outcome.end = CaptureOutcome::End::NoContact;
                outcome.record.time = now;
                outcome.record.capture.stable = false;
                outcome.record.capture.timeMs = nowMs;
                outcome.verdict = inspection::Verdict::Unstable;
                return outcome;
            }
        }
        // The grid of `log`: a slow reply lets the missed grid points pass.
        grid.advance();
    }
}

} // namespace cli
