#include "app/windowpublisher.h"

#include "app/publishdialog.h"
#include "app/sessionlog.h"
#include "app/tablerows.h"
#include "base/programinfo.h"
#include "export/csvformat.h"
#include "publish/publishmessage.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

QSettings settings()
{
    return QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
}

using program::hostName;

} // namespace

WindowPublisher::WindowPublisher(QMainWindow *window, QMenu *tools, QStatusBar *statusBar, SessionLog *log,
                                 std::function<QString()> instrumentNode)
    : QObject(window)
    , window(window)
    , log(log)
    , instrumentNode(std::move(instrumentNode))
{
    setObjectName(QStringLiteral("windowPublisher"));
    publishAct = new QAction(window);
    publishAct->setObjectName(QStringLiteral("publishAct"));
    tools->addAction(publishAct);
    connect(publishAct, &QAction::triggered, this, &WindowPublisher::openDialog);

    mark = new QLabel(statusBar);
    mark->setObjectName(QStringLiteral("publishStatus"));
    statusBar->addPermanentWidget(mark);
    mark->hide();

    refresh = new QTimer(this);
    refresh->setInterval(1000); // the queued count, while it changes without events
    connect(refresh, &QTimer::timeout, this, &WindowPublisher::showStatus);

    window->installEventFilter(this);
    retranslate();
    start(storedUrl(), storedCaFile());
}

WindowPublisher::~WindowPublisher()
{
    if (publisher)
        publisher->finish(0); // the rows are in the session log's files
}

QString WindowPublisher::storedUrl()
{
    return settings().value(QStringLiteral("publish/url")).toString().left(MaxUrlLength);
}

QString WindowPublisher::storedCaFile()
{
    return settings().value(QStringLiteral("publish/cafile")).toString();
}

void WindowPublisher::configure(const QString &url, const QString &caFile)
{
    QSettings stored = settings();
    stored.setValue(QStringLiteral("publish/url"), url);
    stored.setValue(QStringLiteral("publish/cafile"), caFile);
    start(url, caFile);
}

MqttPublisher::Status WindowPublisher::status() const
{
    return publisher ? publisher->status() : MqttPublisher::Status();
}

void WindowPublisher::start(const QString &url, const QString &caFile)
{
    if (publisher) {
        // What it still holds is in the session log's files.
        publisher->finish(0);
        publisher.reset();
    }
    refresh->stop();
    mark->hide();
    MqttPublisher::Settings settings;
    QString why;
    if (url.isEmpty() || !parsePublishUrl(url, settings.url, why))
        return;
    const QString host = hostName();
    const QByteArray password = qgetenv(PasswordVariable);
    if (!settings.url.user.isEmpty() && password.size() <= MaxPasswordBytes)
        settings.password = QString::fromUtf8(password);
    settings.caFile = settings.url.tls ? caFile : QString();
    settings.rowExtras = {{QStringLiteral("host"), host}};
    settings.statusExtras = {{QStringLiteral("host"), host},
                             {QStringLiteral("program"), program::nameAndVersion()}};
    publisher = std::make_unique<MqttPublisher>(settings);
    // Told on the publisher's thread: shown on the window's.
    publisher->setListener([this](const MqttPublisher::Status &) {
        QMetaObject::invokeMethod(this, &WindowPublisher::showStatus, Qt::QueuedConnection);
    });
    publisher->start();
    refresh->start();
    mark->show();
    showStatus();
}

void WindowPublisher::publishLiveRow(const LiveRow &row)
{
    if (!publisher)
        return;
    // The row as the session log writes it; the publisher reads it back from the log's
    // file when it must, and without a log file holds it in memory only.
    static const QStringList columns = [] {
        QStringList names;
        splitCsvRecord(liveCsvHeader(), names);
        return names;
    }();
    const QByteArray line = liveCsvLine(row.number, row.time, row.automatic, row.rangeText, row.valueText, row.value);
    publisher->append(log ? log->liveFilePath() : QString(), QStringLiteral("reading"), columns, line,
                      {{QStringLiteral("instrument"), instrumentNode ? instrumentNode() : QString()}});
}

void WindowPublisher::publishResult(const QString &file, const QByteArray &header, const QByteArray &line)
{
    if (!publisher)
        return;
    QStringList columns;
    splitCsvRecord(header, columns);
    publisher->append(file, QStringLiteral("result"), columns, line);
}

void WindowPublisher::showStatus()
{
    if (!publisher) {
        mark->hide();
        return;
    }
    const MqttPublisher::Status now = publisher->status();
    QString text;
    if (now.state == MqttPublisher::State::Failed && !now.failure.isEmpty()) {
        text = tr("MQTT：失败：%1").arg(now.failure);
        mark->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    } else if (now.queued > 0 || now.state != MqttPublisher::State::Connected) {
        text = tr("MQTT：%1 行待发送").arg(now.queued);
        mark->setStyleSheet(QString());
    } else {
        text = tr("MQTT：已连接");
        mark->setStyleSheet(QString());
    }
    // The whole reason in the tooltip; the bar keeps a short mark.
    mark->setToolTip(text);
    mark->setText(text.size() > 80 ? text.left(80) + QStringLiteral("…") : text);
}

void WindowPublisher::openDialog()
{
    PublishDialog dialog(window);
    dialog.setUrl(storedUrl());
    dialog.setCaFile(storedCaFile());
    if (dialog.exec() == QDialog::Accepted)
        configure(dialog.url(), dialog.caFile());
}

void WindowPublisher::retranslate()
{
    publishAct->setText(tr("发布..."));
    showStatus();
}

bool WindowPublisher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}
