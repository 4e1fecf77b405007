/*
 * Runs a SCPI server and, if a port is set for it, a Modbus TCP server over one open instrument,
 * and blocks in the application's event loop until that quits. Both servers reach the instrument
 * through the same serialiser, which wraps the meter built here. Handlers and options are set
 * before a server listens, and both must listen before success is announced. Messages leave
 * through the caller's say function.
 */
#include "cli/cliserve.h"

#include "cli/cli.h"
#include "cli/climeter.h"
#include "remote/modbusserver.h"
#include "remote/scpiserver.h"
#include "base/programinfo.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <memory>

namespace cli {

namespace {

QString where(const QHostAddress &host, quint16 port)
{
    return host.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]:%2").arg(host.toString()).arg(port)
                                                            : QStringLiteral("%1:%2").arg(host.toString()).arg(port);
}

void sayCannotListen(const std::function<void(const QString &)> &say, const QString &address, quint16 port,
                     const QString &why, bool privileged)
{
    say(QCoreApplication::translate("CommandLineTool", "无法在 %1 端口 %2 上监听：%3")
                .arg(address)
                .arg(port)
                .arg(why));
    if (privileged)
        say(QCoreApplication::translate("CommandLineTool",
                                        "1024 以下的端口（如 Modbus 的 502）需要 root 权限：请以 root 运行，"
                                        "或选用 1024 以上的端口（如 1502）"));
}

} // namespace

int serve(Instrument &instrument, const ServeSettings &settings, const std::function<void(const QString &)> &say)
{
    // QHostAddress parses numeric addresses and does not resolve names. Text it cannot parse gives
    // a null address, which is not a loopback one, so the warning is said for it too.
    const QHostAddress host(settings.address);
    if (!host.isLoopback()) {
        say(QCoreApplication::translate("CommandLineTool", "警告：在 %1 上提供服务，能访问这个地址的任何人都能读取仪器")
                    .arg(settings.address));
        // What a reachable client can change: a SCPI client only its own connection's
        // settings; a Modbus client what every other client and the PLC rely on.
        say(QCoreApplication::translate("CommandLineTool",
                                        "SCPI 客户端只能更改它自己连接的设置（限值、采样数、触发源）"));
        if (settings.modbusPort >= 0 && !settings.modbusReadOnly)
            say(QCoreApplication::translate("CommandLineTool",
                                            "警告：任何 Modbus 客户端都能更改限值、开关限值测试并写入确认计数；"
                                            "--modbus-read-only 拒绝一切写入"));
    }
    // The declaration order matters: locals are destroyed in reverse, so both servers go before
    // the serialiser and the meter they refer to.
    InstrumentMeter meter(instrument, program::version().toUtf8());
    // One serialiser for both servers: the instrument is not thread-safe.
    remote::SerialMeter serial(meter);
    // Said once per server, from its own thread.
    const auto outOfDescriptors = [&say](const QString &server) {
        // The server name is captured by value because it is a parameter that ends with the outer
        // call. say is held by reference, which lasts since the servers holding the handler are
        // destroyed before serve returns. say has to cope with calls from a server's thread.
        return [&say, server] {
            say(QCoreApplication::translate("CommandLineTool",
                                            "%1：进程已用完可打开的文件数，暂时无法接受新连接；每 %2 毫秒再试一次")
                        .arg(server)
                        .arg(remote::AcceptGate::RestMilliseconds));
        };
    };
    scpi::Server server(serial, settings.maxClients);
    server.setOutOfDescriptorsHandler(outOfDescriptors(QStringLiteral("SCPI")));
    if (!server.listen(host, settings.port)) {
        sayCannotListen(say, settings.address, settings.port, server.errorString(), server.needsPrivileges());
        return Failure;
    }
    std::unique_ptr<remote::ModbusServer> modbus;
    if (settings.modbusPort >= 0) {
        modbus = std::make_unique<remote::ModbusServer>(&serial, settings.intervalMs, settings.maxClients);
        modbus->setReadOnly(settings.modbusReadOnly);
        modbus->setOutOfDescriptorsHandler(outOfDescriptors(QStringLiteral("Modbus TCP")));
        // The cast keeps the low 16 bits, so the port must already be within 0 to 65535; the
        // negative values were excluded above.
        if (!modbus->listen(host, quint16(settings.modbusPort))) {
            sayCannotListen(say, settings.address, quint16(settings.modbusPort), modbus->errorString(),
                            modbus->needsPrivileges());
            // The SCPI server is already listening at this point, so it is closed before the
            // failure is returned.
            server.close();
            return Failure;
        }
    }
    // The port is asked of the server, because a setting of 0 lets the system choose one and the
    // user needs the real number.
    say(QCoreApplication::translate("CommandLineTool", "正在监听 %1").arg(where(server.address(), server.port())));
    if (modbus)
        say(QCoreApplication::translate("CommandLineTool", "Modbus TCP：正在监听 %1")
                    .arg(where(modbus->address(), modbus->port())));
    QCoreApplication::exec();
    // Both end within one exchange: the work of every client stops.
    if (modbus)
        modbus->close();
    server.close();
    return Success;
}

} // namespace cli
