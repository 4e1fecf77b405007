/*
 * Tests one part under a plan, from the checks on the command line to the part's final row.
 * prepare must succeed first, since it opens the part in the sequence that run then steps through.
 * For each point run asks for a touch, captures it, hands the capture to the sequence for
 * judgement and writes the point's row; the sequence decides when the part is over. Point rows and
 * the part row share one running number, chain and last time, so their order in the output is
 * fixed by the order of the writes.
 */
#include "cli/cliplancapture.h"

#include "cli/cli.h"
#include "export/csvformat.h"
#include "plan/planrows.h"
#include "results/resultsformat.h"
#include "results/tally.h"
#include "typed/typedvalue.h"
#include "windings/phasebalance.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>
#include <utility>

namespace cli {

int partStatus(plans::PartVerdict verdict)
{
    if (verdict == plans::PartVerdict::Pass)
        return Success;
    if (verdict == plans::PartVerdict::Fail)
        return CaptureFailed;
    return NotCaptured;
}

std::optional<PlanCapture> PlanCapture::prepare(const QString &path, const QString &dut,
                                                const std::optional<QString> &temperature,
                                                const std::function<void(const QString &)> &say)
{
    plans::LoadedPlan loaded = plans::loadPlan(path);
    if (!loaded.ok()) {
        say(loaded.error.message());
        return std::nullopt;
    }
    const plans::TestPlan &plan = loaded.plan;
    if (dut.trimmed().isEmpty()) {
        say(QCoreApplication::translate("CommandLineTool", "capture --plan 需要 --dut ID：被测件编号"));
        return std::nullopt;
    }
    if (!plan.matchesId(dut)) {
        say(QCoreApplication::translate("CommandLineTool", "编号“%1”不符合计划“%2”的编号格式 %3").arg(dut, plan.name, plan.idPattern));
        return std::nullopt;
    }
    // Stands for "no temperature" and is what the sequence gets when the plan does not correct for
    // it.
    double celsius = trend::NoValue;
    if (plan.temperature) {
        if (!temperature) {
            say(QCoreApplication::translate("CommandLineTool", "计划“%1”按温度修正：需要 --temperature C（被测件的温度，摄氏度）").arg(plan.name));
            return std::nullopt;
        }
        const typed::Value value = typed::parseCelsius(*temperature);
        if (!value.ok()) {
            say(QCoreApplication::translate("CommandLineTool", "--temperature 必须是摄氏温度，如 23.5、-10，而不是 “%1”").arg(*temperature));
            return std::nullopt;
        }
        celsius = value.value;
    } else if (temperature) {
        // Never silently ignored: a temperature typed for a plan that does not correct
        // means the operator expects a correction that would not happen.
        say(QCoreApplication::translate("CommandLineTool", "计划“%1”不按温度修正：不接受 --temperature").arg(plan.name));
        return std::nullopt;
    }
    // The plan is moved into the capture here. `plan` above still refers to the emptied source, so
    // the messages below read capture.plan() instead.
    PlanCapture capture(std::move(loaded.plan));
    // Opens the part. Only a start without error returns the capture; the other cases say why and
    // fall through to the empty result.
    switch (capture.sequence.start(dut, celsius).error) {
    case plans::PartSequence::StartError::None:
        return capture;
    case plans::PartSequence::StartError::EmptyId: // refused above
        say(QCoreApplication::translate("CommandLineTool", "capture --plan 需要 --dut ID：被测件编号"));
        break;
    case plans::PartSequence::StartError::TemperatureNeeded: // refused above
        say(QCoreApplication::translate("CommandLineTool", "计划“%1”按温度修正：需要 --temperature C（被测件的温度，摄氏度）")
                    .arg(capture.plan().name));
        break;
    // The one error not ruled out by the checks above: a text that parses as a temperature can
    // still be one the plan's correction cannot use.
    case plans::PartSequence::StartError::TemperatureOutOfRange:
        say(QCoreApplication::translate("CommandLineTool", "温度 %1 °C 不可用于计划“%2”的修正")
                    .arg(temperature.value_or(QString()), capture.plan().name));
        break;
    }
    return std::nullopt;
}

inspection::CaptureSettings PlanCapture::settings(const inspection::CaptureSettings &given) const
{
    return plan().capture.over(given);
}

PlanCapture::Result PlanCapture::run(const CaptureRequest &request, qint64 firstNumber, const QByteArray &chain,
                                     const QDateTime &lastRowTime, const PlanCaptureIo &io)
{
    const plans::TestPlan &testPlan = plan();
    const plans::RowSource source{request.operatorName, request.instrument, request.lot};
    const int count = int(testPlan.points.size());
    qint64 number = firstNumber;
    QByteArray previous = chain;
    QDateTime lastTime = lastRowTime;
    // Numbered and chained after the row before; never stamped earlier than it.
    const auto write = [&](results::Row row, QDateTime time) {
        time = results::rowTime(time, lastTime);
        row.number = number;
        row.time = csvTimestamp(time);
        const QByteArray line = results::rowLine(row, previous);
        // Number, chain and last time move on only after the line was written, so a failed write
        // leaves them at the last good row. With firstNumber 12 and three points captured, the
        // point rows are 12 to 14 and the part row is 15.
        if (!io.writeLine(line))
            return false;
        lastTime = time;
        // The next link is computed from the row's body and the link before it, so this must use
        // the old `previous`, the same one the line was written with.
        previous = results::chainOf(previous, results::rowBody(row));
        ++number;
        return true;
    };

    Result result;
    // One rule for the whole part: after a point's result the next point is taken only
    // once the probes were lifted, so one touch never counts for two points.
    inspection::CaptureRule rule(request.settings);
    rule.arm(); // the part's first point needs a fresh contact too
    std::optional<plans::PartResult> part;
    results::Tally points(results::TallyOf::Points); // the part's captures, by the one tally rule
    while (!part) {
        // Counted from 0 by the sequence, which moves it on in capture(); the message adds one.
        const int index = sequence.currentIndex();
        const plans::PlanPoint &point = testPlan.points[std::size_t(index)];
        io.say(QCoreApplication::translate("CommandLineTool", "请测 %1（第 %2 个，共 %3 个）").arg(point.name).arg(index + 1).arg(count));
        // A copy for this point: its name and limits replace those of the request, while operator,
        // instrument and interval stay as given.
        CaptureRequest one = request;
        one.point = point.name;
        one.limits = point.limits;
        one.say = io.say;
        // The rule is shared by the points, so its wait for lifted probes carries over from one
        // call to the next.
        const CaptureOutcome captured = captureOne(one, rule, io.takeSample);
        // The interrupted point gets no row. abort() supplies the part result, and leaving the
        // loop this way still reaches the part row below.
        if (captured.end == CaptureOutcome::End::LinkLost || captured.end == CaptureOutcome::End::Stopped) {
            result.end = captured.end == CaptureOutcome::End::LinkLost ? Result::End::LinkLost : Result::End::Stopped;
            part = sequence.abort();
            break;
        }
        // Not an early exit: the capture is still handed to the sequence and leaves its row like
        // the others.
        if (captured.end == CaptureOutcome::End::NoContact)
            io.say(QCoreApplication::translate("CommandLineTool", "%1 秒内探针没有接触被测件：没有读数").arg(rule.settings().timeoutSeconds));
        const std::optional<plans::PartSequence::Step> step = sequence.capture(captured.record.capture);
        const plans::PointResult &taken = step->point;
        points.add(taken.verdict);
        io.say(QCoreApplication::translate("CommandLineTool", "%1：%2 %3").arg(taken.point, inspection::verdictText(taken.verdict), taken.reading).trimmed());
        // When the point's row cannot be written, no part row is tried after it, as the output has
        // already failed.
        if (!write(plans::pointRow(testPlan, taken, source), captured.record.time)) {
            sequence.abort();
            result.end = Result::End::OutputFailed;
            return result;
        }
        // Empty while points remain, which keeps the loop going.
        part = step->part; // after the last point, or at once after an UNSTABLE one
    }
    // Set before the part row is written, so the caller gets the verdict even when that write
    // fails.
    result.verdict = part->verdict;
    // The part's verdict is said once its row is on disk: a verdict that could not be
    // recorded is not one to act on.
    if (!write(plans::partRow(testPlan, *part, source), QDateTime::currentDateTime())) {
        // Replaces LinkLost or Stopped if the part ended that way: the failed output is what the
        // caller is told.
        result.end = Result::End::OutputFailed;
        io.say(QCoreApplication::translate("CommandLineTool", "%1：%2/%3 个测试点合格，但零件的结论没有记录到结果文件中")
                       .arg(part->dut)
                       .arg(part->passed)
                       .arg(part->points));
        return result;
    }
    // Counts only the points whose capture was judged; one cut short by a lost link or a signal is
    // not among them.
    io.say(results::tallyText(points));
    io.say(QCoreApplication::translate("CommandLineTool", "%1 %2：%3/%4 个测试点合格")
                   .arg(part->dut, plans::partVerdictText(part->verdict))
                   .arg(part->passed)
                   .arg(part->points));
    for (const plans::PartResult::Balance &balance : part->balances)
        io.say(windings::balanceText(balance.points, balance.check));
    return result;
}

} // namespace cli
