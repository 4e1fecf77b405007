// `serve`: the instrument as a SCPI instrument on a TCP port and, with --modbus-port, as
// a Modbus TCP server, until it is stopped (SIGINT or SIGTERM; on Windows the console's
// control events).

#include "base/platformtexts.h"
#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "cli/clisampling.h"
#include "cli/cliserve.h"

#include <QHostAddress>

#include <thread>

namespace cli {
namespace {

int serveRemote(const QString &device, const ServeSettings &settings)
{
    // From here a signal ends the server cleanly, also while the instrument is opened.
    setGraceful(true);
    Instrument instrument;
    if (const int status = openInstrument(instrument, device))
        return status;
    // The event loop quits on a signal; a signal that came already quits it at once.
    std::thread([] {
        waitForStop();
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
    }).detach();
    return serve(instrument, settings, say);
}

// A TCP port, 0 to 65535: false when the text is none.
bool readPort(const QString &text, uint &port)
{
    bool ok = false;
    port = text.toUInt(&ok);
    return ok && port <= 65535;
}

// Reads --port, --modbus-port, --modbus-read-only, --max-clients and --listen.
int readServeOptions(const QCommandLineParser &parser, ServeSettings &settings)
{
    const QString port = QStringLiteral("port");
    const QString modbusPort = QStringLiteral("modbus-port");
    const QString maxClients = QStringLiteral("max-clients");
    const QString listen = QStringLiteral("listen");
    if (parser.isSet(port)) {
        uint number = 0;
        if (!readPort(parser.value(port), number))
            return usageError(CommandLineTool::tr("--port 必须是 0 到 65535 之间的整数，而不是 “%1”").arg(parser.value(port)));
        settings.port = quint16(number);
    }
    if (parser.isSet(modbusPort)) {
        uint number = 0;
        if (!readPort(parser.value(modbusPort), number))
            return usageError(CommandLineTool::tr("--modbus-port 必须是 0 到 65535 之间的整数，而不是 “%1”")
                                      .arg(parser.value(modbusPort)));
        settings.modbusPort = int(number);
    }
    if (parser.isSet(maxClients)) {
        bool ok = false;
        settings.maxClients = parser.value(maxClients).toInt(&ok);
        if (!ok || settings.maxClients < 1 || settings.maxClients > 1000)
            return usageError(CommandLineTool::tr("--max-clients 必须是 1 到 1000 之间的整数，而不是 “%1”")
                                      .arg(parser.value(maxClients)));
    }
    if (parser.isSet(QStringLiteral("modbus-read-only"))) {
        if (settings.modbusPort < 0)
            return usageError(CommandLineTool::tr("--modbus-read-only 只能与 --modbus-port 一起使用"));
        settings.modbusReadOnly = true;
    }
    if (parser.isSet(listen)) {
        // An IP address only: a host name would be looked up on the network.
        const QHostAddress address(parser.value(listen));
        if (address.isNull())
            return usageError(CommandLineTool::tr("--listen 需要一个 IP 地址，而不是 “%1”").arg(parser.value(listen)));
        settings.address = address.toString();
    }
    return Success;
}

} // namespace

Command serveCommand()
{
    Command command;
    command.name = QStringLiteral("serve");
    command.summary = PlatformTexts::serveCommandSummary();
    command.options = {
        QCommandLineOption(QStringLiteral("port"),
                           CommandLineTool::tr("serve：TCP 端口，0 到 65535（默认 5025；0 表示任一空闲端口）。"),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("listen"),
                           CommandLineTool::tr("serve：监听的 IP 地址（默认 127.0.0.1，只有本机可以连接）。"),
                           QStringLiteral("ADDRESS")),
        QCommandLineOption(QStringLiteral("modbus-port"),
                           CommandLineTool::tr("serve：同时在这个 TCP 端口上提供 Modbus TCP 服务器，0 到 65535（0 表示任一空闲端口；"
                                               "502 需要 root 权限）。有客户端连接时每隔 --interval 毫秒取一个样本。"),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("modbus-read-only"),
                           CommandLineTool::tr("serve：Modbus 服务器拒绝一切写入（异常 01）：客户端只能读取，"
                                               "不能更改限值、开关限值测试或写入确认计数。")),
        QCommandLineOption(QStringLiteral("max-clients"),
                           CommandLineTool::tr("serve：每个服务器最多同时连接的客户端数，1 到 1000（默认 16）。"),
                           QStringLiteral("N")),
    };
    command.shared = QStringList{QStringLiteral("device"), QStringLiteral("interval")};
    command.prepare = [](const Invocation &invocation, Work &work) {
        ServeSettings settings;
        if (const int status = readServeOptions(invocation.parser, settings))
            return status;
        settings.intervalMs = invocation.common.intervalMs;
        const QString device = invocation.common.device;
        work = [device, settings] { return serveRemote(device, settings); };
        return int(Success);
    };
    return command;
}

} // namespace cli
