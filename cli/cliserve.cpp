#include "cli/cliserve.h"

#include "cli/cli.h"
#include "cli/climeter.h"
#include "remote/scpiserver.h"
#include "base/programinfo.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace cli {

int serve(Instrument &instrument, const QString &address, quint16 port,
          const std::function<void(const QString &)> &say)
{
    const QHostAddress host(address);
    if (!host.isLoopback())
        say(QCoreApplication::translate("CommandLineTool", "警告：在 %1 上提供服务，能访问这个地址的任何人都能读取仪器")
                    .arg(address));
    InstrumentMeter meter(instrument, program::version().toUtf8());
    scpi::Server server(meter);
    if (!server.listen(host, port)) {
        say(QCoreApplication::translate("CommandLineTool", "无法在 %1 端口 %2 上监听：%3")
                    .arg(address)
                    .arg(port)
                    .arg(server.errorString()));
        return Failure;
    }
    const QString where = host.protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("[%1]:%2").arg(server.address().toString()).arg(server.port())
            : QStringLiteral("%1:%2").arg(server.address().toString()).arg(server.port());
    say(QCoreApplication::translate("CommandLineTool", "正在监听 %1").arg(where));
    QCoreApplication::exec();
    server.close();
    return Success;
}

} // namespace cli
