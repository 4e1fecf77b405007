// `list`: every instrument node and what it says to a status request.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "base/platformtexts.h"

#include <cstdio>

namespace cli {
namespace {

// Probes the instrument nodes, prints one line for each on standard output and condenses them into
// one exit status. The lines are gathered first and written in one go. A single answering node is
// enough for Success, whatever the others say; failing that, a node held by another program
// outranks one refused for lack of permission, and NoInstrument is what remains.
int listNodes(const QString &device)
{
    Instrument instrument;
    const std::vector<InstrumentLink::NodeProbe> nodes = instrument.probe(device.toStdString());
    bool answers = false;
    bool refused = false;
    bool held = false;
    QByteArray lines;
    for (const InstrumentLink::NodeProbe &node : nodes) {
        const QString path = fromUtf8(node.path);
        QString state;
        switch (node.state) {
        case InstrumentLink::NodeState::Answers:
            state = CommandLineTool::tr("%1：应答，存储记录 %2 条").arg(path).arg(node.storedCount);
            answers = true;
            break;
        case InstrumentLink::NodeState::NoAnswer:
        case InstrumentLink::NodeState::InUse: // only for a link with an open session; this one has none
            state = CommandLineTool::tr("%1：无应答").arg(path);
            break;
        case InstrumentLink::NodeState::CannotOpen:
            state = node.permissionDenied
                    ? PlatformTexts::listOpenRefused(path)
                    : CommandLineTool::tr("%1：无法打开：%2").arg(path, fromUtf8(node.error));
            // Sticky over the loop: a later node that fails for another reason must not clear it.
            refused = refused || node.permissionDenied;
            break;
        case InstrumentLink::NodeState::HeldElsewhere:
            // Not asked: its holder's exchanges must not be disturbed.
            state = CommandLineTool::tr("%1：正被另一个程序使用").arg(path);
            held = true;
            break;
        }
        lines += state.toUtf8() + '\n';
    }
    std::fwrite(lines.constData(), 1, std::size_t(lines.size()), stdout);
    std::fflush(stdout);
    if (answers)
        return Success;
    // Only explains the empty list; with `held` and `refused` both false, the status below becomes
    // NoInstrument.
    if (nodes.empty())
        say(CommandLineTool::tr("没有找到微欧计（USB 1a86:e429）"));
    // One held node and one without permission give InUse.
    if (held)
        return InUse;
    return refused ? PermissionDenied : NoInstrument;
}

} // namespace

Command listCommand()
{
    Command command;
    command.name = QStringLiteral("list");
    command.summary = CommandLineTool::tr("每个仪器节点一行：应答（及存储记录数）、无应答，或无法打开及原因");
    command.shared = QStringList{QStringLiteral("device")};
    command.prepare = [](const Invocation &invocation, Work &work) {
        const QString device = invocation.common.device;
        // Captures a copy of the name, so the work does not depend on `invocation` still existing.
        work = [device] { return listNodes(device); };
        return int(Success);
    };
    return command;
}

} // namespace cli
