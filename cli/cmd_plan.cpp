// `plan check FILE`: reads a test plan, not the instrument, and says whether it can be used.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/cliplan.h"

namespace cli {

Command planCommand()
{
    Command command;
    command.name = QStringLiteral("plan");
    command.kind = Command::Kind::Files;
    command.synopsis = QStringLiteral("plan check FILE");
    command.testPlans = true;
    command.summary = CommandLineTool::tr("检查测试计划文件（JSON）：可用时退出 0，否则退出 2 并给出文件、测试点和原因");
    command.prepare = [](const Invocation &invocation, Work &) {
        if (invocation.arguments.size() != 2 || invocation.arguments.first() != QLatin1String("check"))
            return usageError(CommandLineTool::tr("用法：plan check FILE"));
        return checkPlan(invocation.arguments.at(1), say);
    };
    return command;
}

} // namespace cli
