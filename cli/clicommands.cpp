/*
 * Supplies the two lists the command line is built from: the options that several commands share,
 * and the table of commands. A command names the shared options it takes as plain strings, so
 * renaming an option here means changing those names too. The option list is made anew on each
 * call, while the table is made once and kept.
 */
#include "cli/clicommand.h"

#include "base/platformtexts.h"
#include "cli/cliconsole.h"

namespace cli {

QList<QCommandLineOption> sharedOptions()
{
    // An option with a value name, such as PATH or MS, expects a value; simulated, append and
    // verbose have none and are plain switches. The interval's range and default are filled into
    // its help from the protocol constants, so the text follows when they change. The texts are
    // translated during the call, so the translations must be installed before it.
    return {
        QCommandLineOption(QStringLiteral("device"), PlatformTexts::deviceOptionHelp(),
                           QStringLiteral("PATH")),
        QCommandLineOption(QStringLiteral("simulated"), CommandLineTool::tr("连接模拟仪器，而不是真实仪器。")),
        QCommandLineOption(QStringLiteral("interval"),
                           CommandLineTool::tr("log、capture：两个样本之间的毫秒数；serve：有客户端连接时两个样本之间的毫秒数。%1 到 %2（默认 %3）。")
                                   .arg(protocol::MinSampleIntervalMs)
                                   .arg(protocol::MaxSampleIntervalMs)
                                   .arg(protocol::DefaultSampleIntervalMs),
                           QStringLiteral("MS")),
        QCommandLineOption(
                QStringLiteral("output"),
                CommandLineTool::tr("log、download、capture：把 CSV 写入新文件 FILE，而不是标准输出；report：把 PDF 写入新文件 FILE。"
                                    "已有的文件不会被覆盖。"),
                QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("append"),
                           CommandLineTool::tr("log、download、capture：在 --output 文件已有的行之后继续写入，行号接着编。")),
        QCommandLineOption(QStringLiteral("verbose"),
                           CommandLineTool::tr("也显示设备层的诊断消息（每次打开、写入、读取失败）。")),
        QCommandLineOption(QStringLiteral("publish"),
                           CommandLineTool::tr("log、capture：把每一行（读数或结果）也发布到 MQTT 服务器，URL 为 "
                                               "mqtt://[用户@]主机[:端口]/主题 或 mqtts://...（TLS）；密码取自环境变量 "
                                               "MICRO_OHM_METER_MQTT_PASSWORD。需要 --output（文件是重发的依据）。"),
                           QStringLiteral("URL")),
        QCommandLineOption(QStringLiteral("cafile"),
                           CommandLineTool::tr("mqtts：用这个 PEM 文件中的 CA 证书验证服务器（默认用系统的证书）。"),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("publish-drain"),
                           CommandLineTool::tr("--publish：结束时最多等待这么多秒，让服务器收完剩余的行（0 到 3600，默认 10）。"),
                           QStringLiteral("SECONDS")),
        QCommandLineOption(QStringLiteral("publish-from"),
                           CommandLineTool::tr("--publish：先发送 --output 文件中从第 N 行起的行，不论 FILE.published 记录到哪一行"
                                               "（例如它被删除之后）。"),
                           QStringLiteral("N")),
    };
}

// Calling this too early would keep untranslated texts for the rest of the run, since later calls
// return the same table without rebuilding it.
const std::vector<Command> &commands()
{
    // Built on first use, once the catalogue is installed: the texts are translated.
    static const std::vector<Command> table{listCommand(),   readCommand(),    logCommand(),
                                            downloadCommand(), serveCommand(), reportCommand(),
                                            captureCommand(), verifyCommand(), planCommand(),
                                            spcCommand(), heatRunCommand()};
    // The table is constant and lives until the program exits, so callers can hold references or
    // pointers to its entries.
    return table;
}

} // namespace cli
