/*
 * Checks the publishing options, then feeds the logger's rows to an MqttPublisher and reports on
 * the connection and the result. configure comes first and decides whether publishing is wanted;
 * start creates the publisher, and without one row, setWaiting and finish do nothing. Rows go in
 * through row as they are written, and finish waits for the backlog and prints the summary.
 * endDrain may come from another thread during that wait, so the flag it shares with finish is
 * atomic.
 */
#include "cli/clipublish.h"

#include "base/csvrecord.h"
#include "cli/cliconsole.h"
#include "cli/clistop.h"

#include "base/programinfo.h"
#include "publish/journalfile.h"
#include "publish/publishmessage.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace cli {
namespace {

using program::hostName;

} // namespace

bool RowPublisher::configure(const PublishOptions &given, QString &error)
{
    options = given;
    if (options.url.isEmpty()) {
        // A CA file without a URL is refused rather than ignored; with neither, publishing stays
        // off and this succeeds.
        if (!options.caFile.isEmpty()) {
            error = QCoreApplication::translate("CommandLineTool", "--cafile 需要 --publish");
            return false;
        }
        return true;
    }
    QString why;
    bool passwordInUrl = false;
    if (!parsePublishUrl(options.url, url, why, &passwordInUrl)) {
        if (passwordInUrl) // the logger's password comes from the environment
            why += QStringLiteral(": set it in the environment variable %1").arg(QLatin1String(PasswordVariable));
        error = QCoreApplication::translate("CommandLineTool", "--publish：%1").arg(why);
        return false;
    }
    if (!options.caFile.isEmpty()) {
        if (!url.tls) {
            error = QCoreApplication::translate("CommandLineTool", "--cafile 只适用于 mqtts:// 地址");
            return false;
        }
        // A missing or unreadable file is refused here, before any connection is tried.
        const QFileInfo info(options.caFile);
        if (!info.isFile() || !info.isReadable()) {
            error = QCoreApplication::translate("CommandLineTool", "无法读取 --cafile 给出的文件 %1").arg(options.caFile);
            return false;
        }
    }
    const QByteArray secret = qgetenv(PasswordVariable);
    // The limit counts the raw UTF-8 bytes, not characters: a Chinese character usually takes
    // three. It is therefore checked before the conversion to QString.
    if (secret.size() > MaxPasswordBytes) {
        error = QCoreApplication::translate("CommandLineTool", "%1 中的密码超过 %2 字节")
                        .arg(QLatin1String(PasswordVariable))
                        .arg(MaxPasswordBytes);
        return false;
    }
    password = QString::fromUtf8(secret);
    // This and the next message are warnings only; the run goes on with publishing.
    if (url.passwordInClear(password))
        say(QCoreApplication::translate("CommandLineTool", "MQTT：警告：密码将以明文经网络发送给 %1（mqtt:// 不加密）；请用 mqtts://")
                    .arg(url.host));
    if (!password.isEmpty() && url.user.isEmpty())
        say(QCoreApplication::translate("CommandLineTool", "MQTT：设置了 %1，但地址中没有用户名，密码不会使用")
                    .arg(QLatin1String(PasswordVariable)));
    // Set last, so enabled() turns true only once the options and the password have passed the
    // checks above.
    wanted = true;
    return true;
}

void RowPublisher::start(const QString &instrument, bool simulated, const QString &file, const QString &subtopic,
                         const QByteArray &fileHeader)
{
    if (!wanted)
        return;
    MqttPublisher::Settings settings;
    settings.url = url;
    // A password without a user name in the URL is dropped, as configure warned.
    settings.password = url.user.isEmpty() ? QString() : password;
    settings.caFile = options.caFile;
    settings.simulated = simulated;
    settings.rememberDelivered = true;
    const QString host = hostName();
    settings.rowExtras = {{QStringLiteral("instrument"), instrument}, {QStringLiteral("host"), host}};
    settings.statusExtras = {{QStringLiteral("host"), host},
                             {QStringLiteral("instrument"), instrument},
                             {QStringLiteral("program"), program::nameAndVersion()}};
    publisher = std::make_unique<MqttPublisher>(settings);
    const QString where = url.toString();
    // Set before start(), so the first connection or failure is reported too. `where` is captured
    // by value because the listener is called after this function has returned.
    publisher->setListener([where](const MqttPublisher::Status &status) {
        switch (status.state) {
        case MqttPublisher::State::Connected:
            say(QCoreApplication::translate("CommandLineTool", "MQTT：已连接 %1").arg(where));
            break;
        case MqttPublisher::State::Failed:
            say(QCoreApplication::translate("CommandLineTool", "MQTT：%1；%2 行待发送，稍后重试")
                        .arg(status.failure)
                        .arg(status.queued));
            break;
        // Nothing is said for these two: a connection attempt shows its outcome soon after, and
        // finish prints its own summary.
        case MqttPublisher::State::Connecting:
        case MqttPublisher::State::Finished:
            break;
        }
    });
    // Undelivered rows are taken up before the publisher starts, so they go ahead of this run's
    // rows. Without a file this is skipped, and the first call of row() splits the header instead.
    if (!file.isEmpty()) {
        header = fileHeader;
        csv::splitCsvRecord(header, columns, MaxJournalColumns);
        QString error;
        qint64 takenAsDelivered = 0;
        const qint64 earlier = publisher->resume(file, subtopic, columns, error, options.fromRow, &takenAsDelivered);
        if (takenAsDelivered > 0)
            say(QCoreApplication::translate("CommandLineTool",
                                            "MQTT：%1 旁没有 %2：文件中已有的 %3 行视为已送达，不会发送；"
                                            "要从第 N 行起发送，请用 --publish-from N")
                        .arg(file, QFileInfo(journalfile::markerPath(file)).fileName())
                        .arg(takenAsDelivered));
        // A negative result means the earlier rows could not be taken up. That is said, but the
        // rows of this run are still published.
        if (earlier < 0)
            say(QCoreApplication::translate("CommandLineTool", "MQTT：%1；以前的运行未送达的行不会补发").arg(error));
        else if (earlier > 0)
            say(QCoreApplication::translate("CommandLineTool", "MQTT：先发送以前的运行未送达的 %1 行").arg(earlier));
    }
    publisher->start();
}

void RowPublisher::setWaiting(bool waiting)
{
    if (publisher)
        publisher->setStatusState(waiting ? QByteArrayLiteral("waiting") : QByteArrayLiteral("online"));
}

void RowPublisher::endDrain()
{
    // The flag is set before the wait is ended, so finish() already sees it when its wait returns.
    drainEnded = true;
    if (publisher)
        publisher->endDrain();
}

void RowPublisher::row(const QString &file, const QByteArray &fileHeader, const QString &subtopic,
                       const QByteArray &line)
{
    if (!publisher)
        return;
    // The column names are kept between rows and split again only when the header changes.
    if (fileHeader != header) {
        header = fileHeader;
        csv::splitCsvRecord(header, columns, MaxJournalColumns);
    }
    publisher->append(file, subtopic, columns, line);
}

void RowPublisher::finish(const QString &file)
{
    if (!publisher)
        return;
    // Blocks until the backlog is sent, the drain time is over or endDrain() cuts it short. The
    // status is read afterwards so that it includes rows delivered during the wait.
    const qint64 undelivered = publisher->finish(options.drainSeconds);
    const MqttPublisher::Status status = publisher->status();
    // Both conditions are needed: a signal that came when nothing was left to deliver cut nothing
    // short.
    if (drainEnded && undelivered > 0)
        say(QCoreApplication::translate("CommandLineTool", "MQTT：等待服务器的过程被信号结束"));
    say(QCoreApplication::translate("CommandLineTool", "MQTT：%1 行已发布到 %2")
                .arg(status.delivered)
                .arg(url.toString()));
    if (undelivered > 0)
        say(QCoreApplication::translate("CommandLineTool", "MQTT：%1 行未送达（它们在 %2 中，下次使用 --publish 写入这个文件时补发）")
                    .arg(undelivered)
                    .arg(file));
}

void finishPublishing(RowPublisher &publisher, const QString &file)
{
    if (!publisher.enabled())
        return;
    // The first function does the waiting; the second is called on a signal and makes the first
    // return early, still printing its summary.
    runInterruptible([&] { publisher.finish(file); }, [&] { publisher.endDrain(); });
}

} // namespace cli
