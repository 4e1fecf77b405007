// `capture`: one inspection result by the capture rule, for the part between the
// probes: the results header and its row, chained to the rows of the file appended to.

#include "cli/clicommand.h"
#include "cli/clicapture.h"
#include "cli/cliconsole.h"
#include "cli/cliplancapture.h"
#include "cli/clispc.h"
#include "spc/alarmjournal.h"
#include "cli/clistop.h"
#include "cli/clidevice.h"
#include "cli/clisampling.h"
#include "device/storedrecord.h"
#include "export/durablecsvwriter.h"
#include "results/resultsformat.h"
#include "results/resultslock.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace cli {
namespace {

struct CaptureOptions {
    CommonOptions common;
    CaptureRequest request; // --dut, --point, --operator, --low, --high, --samples, --spread, --timeout
    QString plan;           // --plan: the test plan file
    std::optional<QString> temperature; // --temperature, as typed
};

// The exit status of a result's verdict.
int verdictStatus(inspection::Verdict verdict)
{
    switch (verdict) {
    case inspection::Verdict::Pass:
    case inspection::Verdict::NotJudged:
        break;
    case inspection::Verdict::ConditionalPass:
        return ConditionalPass;
    case inspection::Verdict::ConditionalFailLow:
    case inspection::Verdict::ConditionalFailHigh:
        return ConditionalFail;
    case inspection::Verdict::FailLow:
    case inspection::Verdict::FailHigh:
    case inspection::Verdict::Fail: // a part's verdict: never a capture's
        return CaptureFailed;
    case inspection::Verdict::Unstable:
    case inspection::Verdict::Incomplete:
        return NotCaptured;
    }
    return Success;
}

int capture(const CommonOptions &options, CaptureRequest request, const QString &planFile,
            const std::optional<QString> &temperature)
{
    // The output as given, or the file that continues a results file of an earlier format.
    OutputOptions outputOptions = options.output;
    const QString &output = outputOptions.file;
    // Under a test plan: a whole part, its points in turn (cli/cliplancapture.h).
    std::optional<PlanCapture> plan;
    if (!planFile.isEmpty()) {
        plan = PlanCapture::prepare(planFile, request.dut, temperature, say);
        if (!plan)
            return UsageError;
        request.settings = plan->settings(request.settings);
    }
    RowPublisher publisher;
    QString publishError;
    if (!publisher.configure(options.publish, publishError))
        return usageError(publishError);
    // However the run ends, after the file's last word: the result is on disk whatever
    // the broker does, and what it did not take is reported, not an error.
    auto publishingEnds = qScopeGuard([&] { finishPublishing(publisher, output); });
    Instrument instrument;
    if (const int status = openInstrument(instrument, options.device))
        return status;
    // A file is opened (or refused: it exists without --append) before the part is
    // touched; standard output gets the header with the row, so a run that ends without
    // a result prints nothing there.
    DurableCsvWriter out;
    qint64 next = 1;
    // The row continues the chain of the file's last row, and only of a file whose rows
    // all verify: an edited file, or one of the first format, is not appended to.
    QByteArray chain = results::firstChain();
    // And is stamped no earlier than that row (results::rowTime).
    QDateTime lastRowTime;
    // One writer at a time: the file is locked from reading its chain head to the end of
    // the run's last write (released when this function returns, after the output is
    // closed). A second writer waits briefly, then refuses.
    results::ResultsFileLock lock;
    const auto translate = [](const char *source) { return QCoreApplication::translate(results::ReaderContext, source); };
    if (outputOptions.append && QFileInfo::exists(output)) {
        if (!lock.acquire(output)) {
            say(CommandLineTool::tr("无法追加到 %1：%2").arg(output, lock.errorString()));
            return lock.heldElsewhere() ? InUse : Failure;
        }
        // Every row checked as `verify` checks it, none kept: only the head is needed.
        results::Facts existing;
        results::Problem problem;
        bool read = results::readFileRows(output, existing, problem, translate, nullptr, false);
        // A file of format 2 is never rewritten nor continued in another format: the rows go
        // to a new file of the current format beside it (continued by later runs), as the
        // window starts a new file.
        if (read && existing.format == 2) {
            const QFileInfo old(output);
            const QString next = old.dir().filePath(old.completeBaseName() + QStringLiteral("-format%1.").arg(results::CurrentFormat)
                                                    + (old.suffix().isEmpty() ? QStringLiteral("csv") : old.suffix()));
            say(CommandLineTool::tr("%1 是格式 2 的结果文件，不再续写；新结果写入 %2").arg(output, next));
            lock.release();
            outputOptions.file = next;
            existing = results::Facts();
            existing.format = results::CurrentFormat;
            if (QFileInfo::exists(next)) {
                if (!lock.acquire(next)) {
                    say(CommandLineTool::tr("无法追加到 %1：%2").arg(next, lock.errorString()));
                    return lock.heldElsewhere() ? InUse : Failure;
                }
                read = results::readFileRows(next, existing, problem, translate, nullptr, false);
            }
        }
        if (!read) {
            if (problem.line > 0)
                say(CommandLineTool::tr("无法追加到 %1：第 %2 行未通过验证：%3")
                            .arg(output)
                            .arg(problem.line)
                            .arg(problem.message));
            else
                say(CommandLineTool::tr("无法追加到 %1：%2").arg(output, problem.message));
            return Failure;
        }
        if (existing.format == 1) {
            say(CommandLineTool::tr("无法追加到 %1：这是格式 1 的结果文件（行未链接），请把新结果写入新文件")
                        .arg(output));
            return Failure;
        }
        if (existing.format == results::CurrentFormat && !existing.chainHead.isEmpty()) {
            chain = existing.chainHead;
            lastRowTime = existing.lastTime;
        }
    }
    if (!output.isEmpty()) {
        if (const int failed = openOutput(out, outputOptions, inspection::resultsCsvHeader(), next); failed >= 0)
            return failed;
    }
    request.instrument = instrumentText(instrument, options.simulated);
    request.intervalMs = options.intervalMs;
    // Online while the part is measured; the result goes from the file once written.
    publisher.start(request.instrument, options.simulated, out.filePath(), QStringLiteral("result"),
                    inspection::resultsCsvHeader());
    SampleOutcome lost = SampleOutcome::NoAnswer;
    FailuresInRow failures;
    const auto takeSample = [&] {
        CaptureSample sample;
        protocol::LiveDecoding decoded;
        const SampleOutcome taken = outcome(instrument.takeSample(), decoded);
        switch (taken) {
        case SampleOutcome::Row:
            failures.reset();
            sample.kind = CaptureSample::Kind::Reading;
            sample.value = protocol::liveShownValue(decoded.reading);
            break;
        case SampleOutcome::ReadError:
        case SampleOutcome::Invalid:
            // No value and no lift; as in a log, ten of them in a row end the run.
            sample.kind = failures.count(taken) ? CaptureSample::Kind::LinkLost : CaptureSample::Kind::Invalid;
            break;
        case SampleOutcome::NoAnswer:
        case SampleOutcome::NodeGone:
            lost = taken;
            sample.kind = CaptureSample::Kind::LinkLost;
            break;
        }
        return sample;
    };
    const auto sayLost = [&](qint64 rows) {
        if (failures.givenUp())
            failures.say(std::max<qint64>(rows, 0));
        else
            sayLinkLost(lost, instrument, rows);
    };
    if (plan) {
        // The header goes out before the first point: every run from here leaves rows.
        if (output.isEmpty()) {
            if (const int failed = openOutput(out, outputOptions, inspection::resultsCsvHeader(), next); failed >= 0)
                return failed;
        }
        // A signal ends the part (INCOMPLETE, its row written) after the sample in progress.
        setGraceful(true);
        qint64 rows = 0;
        PlanCaptureIo io;
        io.takeSample = [&] {
            if (stopRequested())
                return CaptureSample{CaptureSample::Kind::Stop, {}};
            return takeSample();
        };
        io.writeLine = [&](const QByteArray &line) {
            if (!writeLine(out, line, output))
                return false;
            ++rows;
            publisher.row(out.filePath(), inspection::resultsCsvHeader(), QStringLiteral("result"), line);
            return true;
        };
        io.say = say;
        const PlanCapture::Result ran = plan->run(request, next, chain, lastRowTime, io);
        switch (ran.end) {
        case PlanCapture::Result::End::PartEnded: {
            const int written = finishOutput(out, output, Success);
            // The control charts of the file, with the rows of this part: what they signal.
            if (written == Success && !output.isEmpty()) {
                // Their alarms to the journal beside the file, and to TOPIC/alarm from it.
                journalAlarms(output, sayNewSignals(output, next, plan->plan(), say),
                              [&](const QString &journal, const QByteArray &line) {
                                  publisher.row(journal, spc::alarmJournalHeader(), QStringLiteral("alarm"), line);
                              },
                              say);
            }
            return written == Success ? partStatus(ran.verdict) : written;
        }
        case PlanCapture::Result::End::LinkLost:
            sayLost(rows);
            return finishOutput(out, output, LinkLost);
        case PlanCapture::Result::End::Stopped: {
            // As a single capture ends on a signal, once the part's row is out.
            const int status = finishOutput(out, output, Success);
            publishingEnds.dismiss();
            finishPublishing(publisher, output);
            dieOfStopSignal();
            return status;
        }
        case PlanCapture::Result::End::OutputFailed:
            break;
        }
        return finishOutput(out, output, out.readerGone() ? Success : Failure);
    }
    request.say = say;
    const CaptureOutcome result = captureOne(request, takeSample);
    if (result.end == CaptureOutcome::End::LinkLost) {
        sayLost(-1);
        return finishOutput(out, output, LinkLost);
    }
    const inspection::Capture &captured = result.record.capture;
    if (result.end == CaptureOutcome::End::NoContact)
        say(CommandLineTool::tr("%1 秒内探针没有接触被测件：没有读数").arg(request.settings.timeoutSeconds));
    else
        // Without limits the value is recorded but not judged: said in words, not as a mark.
        say(CommandLineTool::tr("%1 %2（N=%3）")
                    .arg(result.verdict == inspection::Verdict::NotJudged ? CommandLineTool::tr("未判定")
                                                                          : inspection::verdictText(result.verdict),
                         results::readingWithUncertainty(inspection::capturedText(captured),
                                                           inspection::expandedUncertainty(result.record)))
                    .arg(captured.figures.samples));

    if (output.isEmpty()) {
        if (const int failed = openOutput(out, outputOptions, inspection::resultsCsvHeader(), next); failed >= 0)
            return failed;
    }
    inspection::ResultRecord record = result.record;
    record.number = int(next);
    record.time = results::rowTime(record.time, lastRowTime);
    const QByteArray line = inspection::resultsCsvLine(record, chain);
    if (!writeLine(out, line, output))
        return finishOutput(out, output, out.readerGone() ? Success : Failure);
    publisher.row(out.filePath(), inspection::resultsCsvHeader(), QStringLiteral("result"), line);
    const int written = finishOutput(out, output, Success);
    return written == Success ? verdictStatus(result.verdict) : written;
}

// Reads the part's ids, its limits and the capture rule's settings.
int readCaptureOptions(const QCommandLineParser &parser, CaptureRequest &request)
{
    request.dut = parser.value(QStringLiteral("dut"));
    request.point = parser.value(QStringLiteral("point"));
    request.operatorName = parser.value(QStringLiteral("operator"));
    request.lot = parser.value(QStringLiteral("lot"));
    // Ids and names go into the results file as printable text, never as a formula.
    for (const auto &[text, option] : {std::pair<QString, const char *>{request.dut, "dut"},
                                       {request.point, "point"},
                                       {request.operatorName, "operator"},
                                       {request.lot, "lot"}}) {
        const typed::TextCheck check = typed::checkRecordText(text);
        if (!check.ok())
            return usageError(CommandLineTool::tr("--%1 “%2” 无法记录：%3")
                                      .arg(QLatin1String(option), typed::withoutUnprintable(text),
                                           typed::textRefusalText(check.refusal)));
    }
    const QString low = QStringLiteral("low");
    const QString high = QStringLiteral("high");
    if (parser.isSet(low) != parser.isSet(high))
        return usageError(CommandLineTool::tr("--low 和 --high 必须一起给出"));
    if (parser.isSet(low)) {
        const QString lowText = parser.value(low);
        const QString highText = parser.value(high);
        const typed::LimitPair pair = typed::parseLimits(lowText, highText);
        for (const auto &[refusal, option] :
             {std::pair<typed::Refusal, QString>{pair.lowRefusal, low}, {pair.highRefusal, high}}) {
            if (refusal != typed::Refusal::None)
                return usageError(CommandLineTool::tr("--%1 必须是电阻值，如 11.9m、45u、1.2k，而不是 “%2”：%3")
                                          .arg(option, parser.value(option), typed::refusalText(refusal)));
        }
        if (pair.lowAboveHigh)
            return usageError(CommandLineTool::tr("--low %1 高于 --high %2：下限必须不高于上限（不会交换两个限值）")
                                      .arg(lowText, highText));
        request.limits = judgement::Limits::between(pair.low, pair.high);
    }
    // The instrument's accuracy and the decision rule, each refused when in doubt.
    if (parser.isSet(QStringLiteral("accuracy"))) {
        const QString text = parser.value(QStringLiteral("accuracy"));
        if (!judgement::parseAccuracy(text, request.accuracy))
            return usageError(CommandLineTool::tr("--accuracy 必须是“读数的百分比%+末位字数”，如 0.1%+3（0 到 %1 %，"
                                                  "0 到 %2 个字，不能都为 0），而不是 “%3”")
                                      .arg(judgement::MaxAccuracyPercent)
                                      .arg(judgement::MaxAccuracyCounts)
                                      .arg(text));
    }
    if (parser.isSet(QStringLiteral("decision-rule"))) {
        const QString text = parser.value(QStringLiteral("decision-rule"));
        if (!judgement::decisionRuleFromWord(text, request.decisionRule))
            return usageError(CommandLineTool::tr("--decision-rule 必须是 simple、guarded 或 non-binary，而不是 “%1”").arg(text));
        if (judgement::needsUncertainty(request.decisionRule) && !request.accuracy.given())
            return usageError(CommandLineTool::tr("--decision-rule %1 需要 --accuracy：没有不确定度就无法按此规则判定").arg(text));
    }
    inspection::CaptureSettings &settings = request.settings;
    if (parser.isSet(QStringLiteral("samples"))) {
        const QString text = parser.value(QStringLiteral("samples"));
        bool ok = false;
        settings.samples = text.toInt(&ok);
        if (!ok || settings.samples < inspection::CaptureSettings::MinSamples
            || settings.samples > inspection::CaptureSettings::MaxSamples)
            return usageError(CommandLineTool::tr("--samples 必须是 %1 到 %2 之间的整数，而不是 “%3”")
                                      .arg(inspection::CaptureSettings::MinSamples)
                                      .arg(inspection::CaptureSettings::MaxSamples)
                                      .arg(text));
    }
    if (parser.isSet(QStringLiteral("spread"))) {
        const QString text = parser.value(QStringLiteral("spread"));
        bool ok = false;
        settings.spreadPercent = text.toDouble(&ok);
        if (!ok || !(settings.spreadPercent > 0.0) || settings.spreadPercent > inspection::CaptureSettings::MaxSpreadPercent)
            return usageError(CommandLineTool::tr("--spread 必须是大于 0、不超过 %1 的百分比，而不是 “%2”")
                                      .arg(inspection::CaptureSettings::MaxSpreadPercent)
                                      .arg(text));
    }
    if (parser.isSet(QStringLiteral("timeout"))) {
        const QString text = parser.value(QStringLiteral("timeout"));
        bool ok = false;
        settings.timeoutSeconds = text.toDouble(&ok);
        if (!ok || !(settings.timeoutSeconds > 0.0) || settings.timeoutSeconds > inspection::CaptureSettings::MaxTimeoutSeconds)
            return usageError(CommandLineTool::tr("--timeout 必须是大于 0、不超过 %1 的秒数，而不是 “%2”")
                                      .arg(inspection::CaptureSettings::MaxTimeoutSeconds)
                                      .arg(text));
    }
    return Success;
}

// --plan and --temperature: a whole part under a test plan, whose points and limits come
// from the plan.
int readPlanOptions(const QCommandLineParser &parser, QString &plan, std::optional<QString> &temperature)
{
    const QString planOption = QStringLiteral("plan");
    const QString temperatureOption = QStringLiteral("temperature");
    if (parser.isSet(planOption)) {
        plan = parser.value(planOption);
        if (plan.isEmpty())
            return usageError(CommandLineTool::tr("--plan 需要一个测试计划文件"));
        // The plan names the points and their limits.
        for (const char *option : {"point", "low", "high"}) {
            if (parser.isSet(QLatin1String(option)))
                return usageError(CommandLineTool::tr("--%1 不能与 --plan 一起使用：测试点和限值取自计划")
                                          .arg(QLatin1String(option)));
        }
        // The plan states its accuracy and decision rule, once for every station.
        for (const char *option : {"accuracy", "decision-rule"}) {
            if (parser.isSet(QLatin1String(option)))
                return usageError(CommandLineTool::tr("--%1 不能与 --plan 一起使用：准确度和判定规则取自计划")
                                          .arg(QLatin1String(option)));
        }
    }
    if (parser.isSet(temperatureOption)) {
        if (plan.isEmpty())
            return usageError(CommandLineTool::tr("--temperature 需要 --plan"));
        temperature = parser.value(temperatureOption);
    }
    return Success;
}

} // namespace

Command captureCommand()
{
    Command command;
    command.name = QStringLiteral("capture");
    command.summary = CommandLineTool::tr("按捕获规则取一个被测件的稳定读数并判定：输出结果表头和一行");
    command.options = {
        QCommandLineOption(QStringLiteral("dut"), CommandLineTool::tr("capture：被测件编号。"), QStringLiteral("ID")),
        QCommandLineOption(QStringLiteral("point"), CommandLineTool::tr("capture：测试点（例如 J1）。"), QStringLiteral("P")),
        QCommandLineOption(QStringLiteral("operator"), CommandLineTool::tr("capture：操作员。"), QStringLiteral("NAME")),
        QCommandLineOption(QStringLiteral("lot"), CommandLineTool::tr("capture：批号或工单，记录在每一行。"),
                           QStringLiteral("LOT")),
        QCommandLineOption(QStringLiteral("low"),
                           CommandLineTool::tr("capture：下限，如 11.9m、45u、1.2k（欧姆；与 --high 一起给出）。"),
                           QStringLiteral("X")),
        QCommandLineOption(QStringLiteral("high"), CommandLineTool::tr("capture：上限（与 --low 一起给出）。"),
                           QStringLiteral("Y")),
        QCommandLineOption(QStringLiteral("accuracy"),
                           CommandLineTool::tr("capture：仪器的准确度 ±(读数的 P% + N 个末位字)，如 0.1%+3；"
                                               "给出时每个结果带扩展不确定度 U（k=2）。"),
                           QStringLiteral("P%+N")),
        QCommandLineOption(QStringLiteral("decision-rule"),
                           CommandLineTool::tr("capture：判定规则 simple（默认，只比较测量值）、guarded（限值各向内收窄 U）"
                                               "或 non-binary（R ± U 跨过限值时为 CONDITIONAL-…）；后两者需要 --accuracy。"),
                           QStringLiteral("RULE")),
        QCommandLineOption(QStringLiteral("samples"),
                           CommandLineTool::tr("capture：稳定窗口的读数个数 N，%1 到 %2（默认 %3）。")
                                   .arg(inspection::CaptureSettings::MinSamples)
                                   .arg(inspection::CaptureSettings::MaxSamples)
                                   .arg(inspection::CaptureSettings().samples),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("spread"),
                           CommandLineTool::tr("capture：N 个读数的极差不超过其平均值的这个百分比（默认 0.1）。"),
                           QStringLiteral("PERCENT")),
        QCommandLineOption(QStringLiteral("timeout"),
                           CommandLineTool::tr("capture：接触这么多秒仍不稳定即为 UNSTABLE；这么多秒没有接触也结束（默认 10）。"),
                           QStringLiteral("SECONDS")),
        QCommandLineOption(
                QStringLiteral("plan"),
                CommandLineTool::tr("capture：按这个测试计划（JSON）测一个被测件：依次提示接触每个测试点（在标准错误上），"
                                    "写出每个测试点的结果行和被测件的结果行。测试点和限值取自计划，不能与 --point、--low、"
                                    "--high 一起使用；计划有 capture 设置时取代 --samples、--spread、--timeout。"),
                QStringLiteral("FILE")),
        QCommandLineOption(
                QStringLiteral("temperature"),
                CommandLineTool::tr("capture --plan：被测件的温度（摄氏度，如 23.5）。计划按温度修正时必须给出，否则不接受。"),
                QStringLiteral("C")),
    };
    command.shared = QStringList{QStringLiteral("device"), QStringLiteral("interval"), QStringLiteral("output"),
                                 QStringLiteral("append"),  QStringLiteral("publish"),  QStringLiteral("cafile"),
                                 QStringLiteral("publish-drain"), QStringLiteral("publish-from")};
    command.prepare = [](const Invocation &invocation, Work &work) {
        CaptureOptions options;
        options.common = invocation.common;
        // The plan's options first: with --plan, --point, --low and --high are refused
        // whatever they say.
        if (const int status = readPlanOptions(invocation.parser, options.plan, options.temperature))
            return status;
        if (const int status = readCaptureOptions(invocation.parser, options.request))
            return status;
        work = [options] { return capture(options.common, options.request, options.plan, options.temperature); };
        return int(Success);
    };
    return command;
}

} // namespace cli
