// `read`: one live sample, as the CSV header and one row.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "cli/clisampling.h"
#include "export/csvformat.h"
#include "export/durablecsvwriter.h"

namespace cli {
namespace {

// The output is opened only after a sample has decoded, so each failure before that returns its
// exit status without touching the output.
int readOnce(const QString &device)
{
    Instrument instrument;
    if (const int status = openInstrument(instrument, device))
        return status;
    protocol::LiveDecoding decoded;
    const SampleOutcome result = outcome(instrument.takeSample(), decoded);
    if (result == SampleOutcome::NoAnswer || result == SampleOutcome::NodeGone) {
        // `log` passes its count of written rows here; a single read keeps none and passes -1.
        sayLinkLost(result, instrument, -1);
        return LinkLost;
    }
    if (result == SampleOutcome::Invalid) {
        say(CommandLineTool::tr("仪器的应答无效，没有读数"));
        return Failure;
    }
    if (result == SampleOutcome::ReadError) {
        say(CommandLineTool::tr("读取仪器的应答时出错，没有读数"));
        return Failure;
    }
    DurableCsvWriter out;
    qint64 next = 1;
    // Unlike openInstrument, where any nonzero status ends the command, a negative result here
    // means go on, and 0 is already an exit status.
    if (const int failed = openOutput(out, OutputOptions(), liveCsvHeader(), next); failed >= 0)
        return failed;
    // A reader that has gone away counts as Success, any other failed write as Failure;
    // finishOutput runs either way and returns the final status.
    if (!writeLine(out, liveLine(1, decoded), QString()))
        return finishOutput(out, QString(), out.readerGone() ? Success : Failure);
    return finishOutput(out, QString(), Success);
}

} // namespace

Command readCommand()
{
    Command command;
    command.name = QStringLiteral("read");
    command.summary = CommandLineTool::tr("取一个实时样本：输出 CSV 表头和一行");
    command.shared = QStringList{QStringLiteral("device")};
    command.prepare = [](const Invocation &invocation, Work &work) {
        const QString device = invocation.common.device;
        // Captured by value, because the lambda outlives this call's local `device`.
        work = [device] { return readOnce(device); };
        return int(Success);
    };
    return command;
}

} // namespace cli
