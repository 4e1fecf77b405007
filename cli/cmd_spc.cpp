// `spc FILE...`: the control charts of results files, read, not the instrument.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clispc.h"
#include "typed/recordtext.h"

namespace cli {

// Builds the command's description and puts its behaviour in the prepare function, which checks
// the options in turn and stops at the first bad one. A new option has to be added both to the
// list and to the code that fills SpcOptions.
Command spcCommand()
{
    Command command;
    command.name = QStringLiteral("spc");
    command.kind = Command::Kind::Files;
    command.synopsis = QStringLiteral("spc FILE...");
    command.summary = CommandLineTool::tr(
            "结果文件的控制图：spc FILE... 输出每个测试点的单值-移动极差图的数值和历史中的每个信号；"
            "没有信号时退出 0，有信号时退出 10");
    // The chained arg() calls each fill the lowest-numbered marker left, so the limits must stay
    // in the order minimum, maximum, default.
    command.options = {
        QCommandLineOption(QStringLiteral("point"), CommandLineTool::tr("spc：只看这个测试点。"), QStringLiteral("P")),
        QCommandLineOption(QStringLiteral("rules"),
                           CommandLineTool::tr("spc：判异规则，western-electric（默认）或 nelson。"),
                           QStringLiteral("RULES")),
        QCommandLineOption(QStringLiteral("baseline"),
                           CommandLineTool::tr("spc：控制限取自每个测试点的前 N 个结果，%1 到 %2（默认 %3 或计划的设置）。")
                                   .arg(spc::MinBaseline)
                                   .arg(spc::MaxBaseline)
                                   .arg(spc::DefaultBaseline),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("plan"),
                           CommandLineTool::tr("spc：结果所用的测试计划（JSON），取其 spc 设置。"), QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("new-baseline"),
                           CommandLineTool::tr("spc：为这个测试点开始新基线：在 FILE 末尾记录一行 baseline（需要 --operator），"
                                               "控制限由此后的结果重新计算。"),
                           QStringLiteral("POINT")),
        QCommandLineOption(QStringLiteral("operator"), CommandLineTool::tr("spc --new-baseline：记录的操作员名字。"),
                           QStringLiteral("NAME")),
        QCommandLineOption(QStringLiteral("json"),
                           CommandLineTool::tr("spc：每个信号输出一行 JSON（point、rule、number、plan、centre、ucl、lcl ...）。")),
    };
    // Work is left unnamed and unset: runSpc() is called right here and its result returned,
    // whereas serve stores a job in Work and returns Success.
    command.prepare = [](const Invocation &invocation, Work &) {
        const QCommandLineParser &parser = invocation.parser;
        SpcOptions options;
        options.files = invocation.arguments;
        if (options.files.isEmpty())
            return usageError(CommandLineTool::tr("用法：spc FILE... [--point P] [--rules R] [--baseline N] [--json]"));
        // value() gives an empty string for an option that was not given, so only the isSet() test
        // below can tell an explicit but empty --point, which is refused, from none at all.
        options.point = parser.value(QStringLiteral("point"));
        if (parser.isSet(QStringLiteral("point")) && options.point.isEmpty())
            return usageError(CommandLineTool::tr("--point 需要一个测试点名称"));
        if (parser.isSet(QStringLiteral("rules"))) {
            // An unknown word comes back as a value that tests false and ends in the usage error.
            // Without --rules the choice stays as SpcOptions set it up.
            options.choice.rules = spc::ruleSetFromWord(parser.value(QStringLiteral("rules")));
            if (!options.choice.rules)
                return usageError(CommandLineTool::tr("--rules 必须是 western-electric 或 nelson，而不是 “%1”")
                                          .arg(parser.value(QStringLiteral("rules"))));
        }
        if (parser.isSet(QStringLiteral("baseline"))) {
            bool ok = false;
            // toInt() clears ok for text such as 12x and for numbers too large for an int, so ok
            // is tested along with the range. Both bounds are allowed values.
            const int n = parser.value(QStringLiteral("baseline")).toInt(&ok);
            if (!ok || n < spc::MinBaseline || n > spc::MaxBaseline)
                return usageError(CommandLineTool::tr("--baseline 必须是 %1 到 %2 之间的整数，而不是 “%3”")
                                          .arg(spc::MinBaseline)
                                          .arg(spc::MaxBaseline)
                                          .arg(parser.value(QStringLiteral("baseline"))));
            options.choice.baseline = n;
        }
        if (parser.isSet(QStringLiteral("plan"))) {
            options.planFile = parser.value(QStringLiteral("plan"));
            if (options.planFile.isEmpty())
                return usageError(CommandLineTool::tr("--plan 需要一个测试计划文件"));
        }
        options.json = parser.isSet(QStringLiteral("json"));
        if (parser.isSet(QStringLiteral("new-baseline"))) {
            options.newBaseline = parser.value(QStringLiteral("new-baseline"));
            // Trimming comes before the empty test, so a name of spaces only is refused and "  Li
            // " is passed on as "Li".
            options.operatorName = parser.value(QStringLiteral("operator")).trimmed();
            // The baseline row goes at the end of the results file, so exactly one file must be
            // named: a.csv b.csv gives the usage error.
            if (options.newBaseline.isEmpty() || options.operatorName.isEmpty() || options.files.size() != 1)
                return usageError(CommandLineTool::tr("用法：spc FILE --new-baseline POINT --operator NAME"));
            // The name goes into the results file as capture's --operator does: printable text,
            // never a formula or a line end.
            const typed::TextCheck check = typed::checkRecordText(options.operatorName);
            // The refused name is shown without its unprintable characters. The three texts go in
            // through one arg() call, so a %3 typed in the name stays as typed.
            if (!check.ok())
                return usageError(CommandLineTool::tr("--%1 “%2” 无法记录：%3")
                                          .arg(QStringLiteral("operator"), typed::withoutUnprintable(options.operatorName),
                                               typed::textRefusalText(check.refusal)));
        }
        return runSpc(options);
    };
    return command;
}

} // namespace cli
