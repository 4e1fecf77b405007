// `report` and `verify` read a results file, not the instrument. The report needs Qt Gui
// (QPdfWriter, fonts), which this program never loads: both commands are handed over to
// the report program beside it, which checks the rest of the arguments.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"

#include <cstring>
#include <vector>

namespace cli {
namespace {

const char ReportProgram[] = "micro-ohm-meter-report";

// --simulated is accepted and left out: a report reads a results file and needs no
// instrument.
int runReport(const Invocation &invocation)
{
    std::vector<char *> arguments;
    for (int i = 0; i < invocation.argc; ++i) {
        if (i == 0 || std::strcmp(invocation.argv[i], "--simulated") != 0)
            arguments.push_back(invocation.argv[i]);
    }
    arguments.push_back(nullptr);
    return handOver(ReportProgram, CommandLineTool::tr("report 需要 %1，但它没有随本程序安装"), arguments.data());
}

Command reportProgramCommand(const QString &name, const QString &summary)
{
    Command command;
    command.name = name;
    command.kind = Command::Kind::HandOver;
    command.summary = summary;
    command.prepare = [](const Invocation &invocation, Work &) { return runReport(invocation); };
    return command;
}

} // namespace

Command reportCommand()
{
    Command command = reportProgramCommand(
            QStringLiteral("report"),
            CommandLineTool::tr("由结果文件生成 PDF 报告：report RESULTS.csv --output REPORT.pdf [--title TEXT]"));
    command.options = {
        QCommandLineOption(QStringLiteral("title"), CommandLineTool::tr("report：报告的标题。"), QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("prepared-by"),
                           CommandLineTool::tr("report：编制人的姓名和职务，印在其签字线旁（如 \"Wang Fang, QA engineer\"）。"),
                           QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("approved-by"), CommandLineTool::tr("report：批准人的姓名和职务，印在其签字线旁。"),
                           QStringLiteral("TEXT")),
    };
    command.shared = QStringList{QStringLiteral("output")};
    return command;
}

Command verifyCommand()
{
    return reportProgramCommand(QStringLiteral("verify"),
                                CommandLineTool::tr("验证结果文件：verify FILE...，每个完好的文件输出行数和链头"));
}

} // namespace cli
