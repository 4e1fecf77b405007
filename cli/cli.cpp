/*
 * Turns the command line of the tool into one command's work and returns that command's exit
 * status. run() builds a single parser from the command table and looks the command up. Help and
 * version are answered first, and what follows depends on the command's kind. Commands that read
 * the instrument go through the option check, the common options and their own prepare, and only
 * then does the prepared work run. The other kinds finish inside prepare. A nonzero status from
 * any step ends the run at once, so each check can rely on the ones before it.
 */
#include "cli/cli.h"

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clioutput.h"
#include "cli/clistop.h"
#include "base/platformtexts.h"
#include "base/programinfo.h"
#include "export/diskfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include "platform/stopsignals.h"
#include <unistd.h>

namespace cli {
namespace {

const char SimulatedProgram[] = "micro-ohm-meter-cli-simulated";

// "a, b or c" in the language of the catalogue.
QString alternatives(const QStringList &names)
{
    // value(0) is empty for an empty list, so no names give an empty text. The loop stops before
    // the last name, which gets the final "or": for a, b, c it appends b, then the line below the
    // loop adds c.
    QString text = names.value(0);
    for (int k = 1; k + 1 < names.size(); ++k)
        text = CommandLineTool::tr("%1、%2").arg(text, names.at(k));
    if (names.size() > 1)
        text = CommandLineTool::tr("%1 或 %2").arg(text, names.last());
    return text;
}

// The entries of one list of commands in --help: the name (or synopsis) in a column as
// wide as the longest, the summary beside it, its further lines under its first.
QString commandEntries(const std::vector<Command> &table, bool testPlans)
{
    // The width loop and the output loop both ask this lambda, so the measured column and the
    // printed one cannot disagree.
    const auto shown = [](const Command &command) {
        return command.synopsis.isEmpty() ? command.name : command.synopsis;
    };
    // Measured over the chosen group only, so a long synopsis in one list does not widen the
    // other. The 2 is the gap before the summary: a longest entry of 7 characters gives a width of
    // 9, and with the two leading spaces the further lines are indented by 11.
    int width = 0;
    for (const Command &command : table) {
        if (command.testPlans == testPlans)
            width = std::max(width, int(shown(command).size()) + 2);
    }
    const QString indent(2 + width, QLatin1Char(' '));
    QStringList lines;
    for (const Command &command : table) {
        // The summary is copied because replace() changes the string in place and the table is
        // const.
        if (command.testPlans == testPlans)
            lines << QStringLiteral("  ") + shown(command).leftJustified(width)
                            + QString(command.summary).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    }
    return lines.join(QLatin1Char('\n'));
}

// What --help says before the options.
QString description(const std::vector<Command> &table)
{
    // Each arg() binds to its own tr() before the parts are joined, so a percent sign in a
    // command's summary is never taken for a placeholder.
    return CommandLineTool::tr("在命令行中读取 USB 微欧计（1a86:e429），输出 CSV。") + QStringLiteral("\n\n")
            + CommandLineTool::tr("命令：") + QLatin1Char('\n') + commandEntries(table, false) + QStringLiteral("\n\n")
            + CommandLineTool::tr(
                    "退出状态：0 成功（capture：合格或未设限值），1 其他错误，2 用法错误，\n"
                    "3 没有找到仪器或没有仪器应答（或 --device 不是 %1），4 权限不足，\n"
                    "5 运行中连接中断（包括连续 10 个样本失败），6 仪器正被另一个程序使用，\n"
                    "7 capture 判定不合格（FAIL-LO、FAIL-HI），8 capture 超时前没有稳定读数（UNSTABLE），\n"
                    "9 verify、report：结果文件中有一行未通过验证（被改动、删除、插入或调换的行），已指出该行。")
                       .arg(PlatformTexts::nodeKind())
            + QLatin1Char('\n')
            + CommandLineTool::tr("10 spc：有判异规则发出信号；11 capture 判定 CONDITIONAL-PASS，\n"
                                  "12 capture 判定 CONDITIONAL-FAIL-LO 或 CONDITIONAL-FAIL-HI（non-binary 判定规则）。")
            + QLatin1Char('\n') + HeatRunTool::tr("13 heatrun：冷却曲线无法拟合（读数太少、读数不高于 R∞、读数不下降），或冷态数据不可用。")
            + QStringLiteral("\n\n") + CommandLineTool::tr("测试计划：") + QLatin1Char('\n') + commandEntries(table, true)
            + CommandLineTool::tr("\n  capture --plan FILE --dut ID [--temperature C]\n"
                                  "                   按计划测一个被测件：在标准错误上依次提示接触每个测试点，写出各测试点的\n"
                                  "                   结果行和被测件的结果行；退出 0 合格（PASS），7 不合格（FAIL），\n"
                                  "                   8 未完成（INCOMPLETE：某个测试点超时前没有稳定读数，其后的测试点不再测）");
}

// The options several commands share; each is read only when given (the commands that
// do not take it have refused it already).
int readCommonOptions(const QCommandLineParser &parser, CommonOptions &options)
{
    const QString device = QStringLiteral("device");
    const QString interval = QStringLiteral("interval");
    const QString output = QStringLiteral("output");
    const QString publish = QStringLiteral("publish");
    const QString caFile = QStringLiteral("cafile");
    const QString drain = QStringLiteral("publish-drain");
    const QString from = QStringLiteral("publish-from");
    // An empty value is refused here because run() takes an empty device to mean that none was
    // named and skips the node check for it.
    if (parser.isSet(device)) {
        options.device = parser.value(device);
        if (options.device.isEmpty())
            return usageError(CommandLineTool::tr("--device 需要一个设备节点路径"));
    }
    // Both bounds are allowed. toInt sets ok to false for text such as "100.5", so a fraction is
    // refused, not rounded.
    if (parser.isSet(interval)) {
        bool ok = false;
        options.intervalMs = parser.value(interval).toInt(&ok);
        if (!ok || options.intervalMs < protocol::MinSampleIntervalMs || options.intervalMs > protocol::MaxSampleIntervalMs)
            return usageError(CommandLineTool::tr("--interval 必须是 %1 到 %2 之间的整数毫秒数，而不是 “%3”")
                                      .arg(protocol::MinSampleIntervalMs)
                                      .arg(protocol::MaxSampleIntervalMs)
                                      .arg(parser.value(interval)));
    }
    // "-" is stored as an empty name, the same as leaving --output out. The tests for --append and
    // --publish below therefore refuse "--output -" as well, and they have to come after this
    // block.
    if (parser.isSet(output)) {
        options.output.file = parser.value(output);
        if (options.output.file.isEmpty())
            return usageError(CommandLineTool::tr("--output 需要一个文件名"));
        if (options.output.file == QLatin1String("-"))
            options.output.file.clear();
    }
    options.output.append = parser.isSet(QStringLiteral("append"));
    if (options.output.append && options.output.file.isEmpty())
        return usageError(CommandLineTool::tr("--append 需要 --output 文件"));
    setVerbose(parser.isSet(QStringLiteral("verbose")));

    if (parser.isSet(publish)) {
        options.publish.url = parser.value(publish);
        if (options.publish.url.isEmpty())
            return usageError(CommandLineTool::tr("--publish 需要一个 mqtt:// 或 mqtts:// 地址"));
        if (options.output.file.isEmpty())
            return usageError(CommandLineTool::tr("--publish 需要 --output FILE：服务器没有确认的行要从这个文件重发"));
    }
    // Read without asking isSet first: an option that was not given yields an empty string. isSet
    // then tells an empty name that was typed, which is an error, from no name at all.
    options.publish.caFile = parser.value(caFile);
    if (parser.isSet(caFile) && options.publish.caFile.isEmpty())
        return usageError(CommandLineTool::tr("--cafile 需要一个文件名"));
    if (parser.isSet(drain)) {
        if (!parser.isSet(publish))
            return usageError(CommandLineTool::tr("--publish-drain 需要 --publish"));
        bool ok = false;
        options.publish.drainSeconds = parser.value(drain).toDouble(&ok);
        // The isfinite test is needed for NaN, which compares false with both bounds and would
        // otherwise pass as a valid number of seconds.
        if (!ok || !std::isfinite(options.publish.drainSeconds) || options.publish.drainSeconds < 0.0
            || options.publish.drainSeconds > 3600.0)
            return usageError(CommandLineTool::tr("--publish-drain 必须是 0 到 3600 之间的秒数，而不是 “%1”")
                                      .arg(parser.value(drain)));
    }
    if (parser.isSet(from)) {
        if (!parser.isSet(publish))
            return usageError(CommandLineTool::tr("--publish-from 需要 --publish"));
        bool ok = false;
        options.publish.fromRow = parser.value(from).toLongLong(&ok);
        if (!ok || options.publish.fromRow < 1 || options.publish.fromRow > MaxCount)
            return usageError(CommandLineTool::tr("--publish-from 必须是 1 到 %1 之间的行号，而不是 “%2”")
                                      .arg(MaxCount)
                                      .arg(parser.value(from)));
    }
    return Success;
}

// The names of the options `command` takes.
QStringList optionsTaken(const Command &command)
{
    // A copy, so that the additions below leave the table's entry as it is. For the command's own
    // options every alias is added, since the check compares the name as it was typed.
    // commandHelp() looks shared options up by their first name, so an entry in `shared` must use
    // that one to appear in the help.
    QStringList taken = command.shared;
    for (const QCommandLineOption &option : command.options)
        taken << option.names();
    // Every command that reads the instrument says more with --verbose and runs on the
    // simulated instrument with --simulated.
    if (command.kind == Command::Kind::Instrument)
        taken << QStringLiteral("verbose") << QStringLiteral("simulated");
    return taken;
}

// Refuses the first option given that `command` does not take.
int checkOptionsTaken(const QCommandLineParser &parser, const Command &command)
{
    const QStringList taken = optionsTaken(command);
    for (const QString &name : parser.optionNames()) {
        if (!taken.contains(name))
            return usageError(CommandLineTool::tr("选项 --%1 不适用于 %2 命令").arg(name, command.name));
    }
    return Success;
}

// "COMMAND --help": what the command does and the options it takes.
QString commandHelp(const Command &command)
{
    // A parser of its own, used only to format text: the one in run() knows the options of all
    // commands and would list them too.
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    parser.addHelpOption();
    const QStringList taken = optionsTaken(command);
    for (const QCommandLineOption &option : sharedOptions()) {
        if (taken.contains(option.names().first()))
            parser.addOption(option);
    }
    parser.addOptions(command.options);
    // The command in the usage line only: its list of arguments would say nothing more.
    parser.addPositionalArgument(command.name, QString(), command.synopsis.isEmpty() ? command.name : command.synopsis);
    const QString text = parser.helpText();
    // If the heading is not found, for example because Qt's own texts are translated, indexOf
    // gives -1 and left(-1) returns the whole text, so the help is only longer.
    return text.left(text.indexOf(QLatin1String("\nArguments:")));
}

// An option whose number may be left out: "--reconnect 60" becomes "--reconnect=60", a
// bare "--reconnect" "--reconnect=" (no number).
void joinOptionalNumbers(QStringList &arguments, const QStringList &options)
{
    // Starts at 1 to pass over the program name. The size is read again on each round because the
    // list shrinks when a number is joined.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            break;
        // The whole name must match, so "--reconnect=60" is left as it is.
        if (!arguments.at(i).startsWith(QLatin1String("--")) || !options.contains(arguments.at(i).mid(2)))
            continue;
        bool number = false;
        if (i + 1 < arguments.size())
            arguments.at(i + 1).toDouble(&number);
        // Left apart, a bare option that takes a value would swallow the argument after it. With
        // "--reconnect 60 --verbose" the 60 is taken out and joined, and the next round sees
        // --verbose. With "--reconnect --verbose" nothing is taken and the value is empty.
        arguments[i] += QLatin1Char('=') + (number ? arguments.takeAt(i + 1) : QString());
    }
}

} // namespace

int handOver(const char *program, const QString &missingMessage, char *argv[])
{
    // The program is looked for beside this executable, not along PATH. applicationDirPath() needs
    // the QCoreApplication that run() creates first.
    const QString sibling = QCoreApplication::applicationDirPath() + QLatin1Char('/') + stopsignals::programFileName(program);
    if (!QFileInfo(sibling).isExecutable()) {
        say(missingMessage.arg(sibling));
        return Failure;
    }
    // Passes on argv, not the list joinOptionalNumbers() has rewritten, so the other program has
    // to parse the command line itself. Coming back from this call counts as a failure, and the
    // result is read as an errno value.
    const int error = stopsignals::handOver(sibling, argv);
    say(CommandLineTool::tr("无法启动 %1：%2").arg(sibling, QString::fromLocal8Bit(std::strerror(error))));
    return Failure;
}

int run(int argc, char *argv[], Build build, const hidraw::NodeCheck &checkNode)
{
    // Before any thread exists, so that every thread inherits the mask.
    blockStopSignals(); // and a closed pipe shows as EPIPE from write
    diskfile::ignoreFileSizeSignal(); // a file-size limit shows as EFBIG, like a full disk
    // Installed before the QCoreApplication, so that messages from its construction already go
    // through our handler.
    qInstallMessageHandler(handleLibraryMessage);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    QCoreApplication::setApplicationVersion(program::version());
    // The logger speaks English, like the window at its start.
    QTranslator translator;
    // tr() looks a text up at the moment of the call, so the translator has to be in place before
    // description() and the messages below are made. If loading fails, the source texts are shown.
    if (translator.load(QStringLiteral(":/lang_en.qm")))
        QCoreApplication::installTranslator(&translator);

    const std::vector<Command> &table = commands();
    QStringList names;
    QStringList optionalNumber;
    QCommandLineParser parser;
    parser.setApplicationDescription(description(table));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions(sharedOptions());
    QStringList knownOptions;
    for (const QCommandLineOption &option : sharedOptions())
        knownOptions << option.names();
    for (const Command &command : table) {
        names << command.name;
        optionalNumber << command.optionalNumber;
        // An option two commands take (--point, --plan) is known once, by its first entry.
        for (const QCommandLineOption &option : command.options) {
            // QCommandLineParser refuses an option whose name it already has, so one shared name
            // is enough to skip it. The first entry's definition then serves every command, and
            // the entries must agree on whether the option takes a value.
            bool known = false;
            for (const QString &name : option.names())
                known = known || knownOptions.contains(name);
            if (!known) {
                parser.addOption(option);
                knownOptions << option.names();
            }
        }
    }
    parser.addPositionalArgument(QStringLiteral("command"), alternatives(names), QStringLiteral("<command>"));

    QStringList arguments = QCoreApplication::arguments();
    joinOptionalNumbers(arguments, optionalNumber);
    // parse() and not process(), which would print the error and exit by itself: here the message
    // and the status stay with usageError().
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    // Without a command value(0) is an empty string, so the lookup needs no test of its own.
    // `found` may be table.end() and must be compared with it before use.
    const auto found = std::find_if(table.begin(), table.end(), [&](const Command &command) {
        return command.name == positional.value(0);
    });
    // Answered before the command is checked, so that --help works with no command or an unknown
    // one. An unknown option has already failed in parse().
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // A command's own help for "COMMAND --help" (the report program's commands
        // too: their options are listed here); everything with --help-all.
        const bool ofCommand = found != table.end() && !parser.isSet(QStringLiteral("help-all"));
        const QByteArray text = (ofCommand ? commandHelp(*found) : parser.helpText()).toUtf8();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        return Success;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", ProgramName, qPrintable(program::version()));
        return Success;
    }

    if (positional.isEmpty())
        return usageError(CommandLineTool::tr("缺少命令（%1）").arg(alternatives(names)));
    // At this point `common` holds defaults apart from `simulated`. Commands that return from the
    // two branches below never get the values readCommonOptions() reads.
    Invocation invocation{parser, positional.mid(1), CommonOptions(), argc, argv};
    invocation.common.simulated = build == Build::Simulated;
    Work work;
    // No option check here, and `work` is not run: what prepare returns is the exit status.
    if (found != table.end() && found->kind == Command::Kind::HandOver)
        return found->prepare(invocation, work);
    // These may have further positional arguments, which is why this branch stands before the test
    // for extra ones. They too finish in prepare.
    if (found != table.end() && found->kind == Command::Kind::Files) {
        if (const int status = checkOptionsTaken(parser, *found))
            return status;
        return found->prepare(invocation, work);
    }
    // Tested before the unknown command, so "foo bar" is reported for the extra "bar", not for
    // "foo".
    if (positional.size() > 1)
        return usageError(CommandLineTool::tr("只能给出一个命令，多余的参数：%1").arg(positional.mid(1).join(QLatin1Char(' '))));
    if (found == table.end())
        return usageError(CommandLineTool::tr("未知命令：%1").arg(positional.first()));
    if (const int status = checkOptionsTaken(parser, *found))
        return status;
    if (const int status = readCommonOptions(parser, invocation.common))
        return status;
    // Prepared before any handing over, so wrong arguments are reported by this program. `work` is
    // filled here and called only at the end.
    if (const int status = found->prepare(invocation, work))
        return status;

    // --simulated in the real build: the simulated build beside this executable takes over.
    if (parser.isSet(QStringLiteral("simulated")) && build == Build::Real)
        return handOver(SimulatedProgram, CommandLineTool::tr("--simulated 需要 %1，但它没有随本程序安装"), argv);

    // hidapi is never handed a path that is not a hidraw node (hid_open_path of
    // anything else crashes Debian 12's hidapi).
    const QString &device = invocation.common.device;
    // checkNode returns the reason for refusing a path, or an empty string to let it pass.
    if (!device.isEmpty()) {
        const std::string why = checkNode(device.toStdString());
        if (!why.empty()) {
            say(PlatformTexts::notANode(device, fromUtf8(why)));
            return NoInstrument;
        }
    }

    // Started after the last check that can return, so no refused command line leaves a thread
    // behind, and before the work that a stop signal has to reach.
    startSignalThread();
    const int status = work();
    flushRepeats(); // a count still due
    return status;
}

} // namespace cli
