/*
 * Hands live rows, inspection results and alarms to a single MqttPublisher, built when a stored or
 * newly configured URL parses. start() takes the old publisher down and looks for a password:
 * first among those typed in this run, then in the keyring, then in the environment. startWith()
 * builds and starts the new publisher. The keyring may answer late, so startCount tells a current
 * answer from an outdated one. Without a publisher, incoming rows are dropped here. Status changes
 * arrive on the publisher's thread and are queued to showStatus(), which a one-second timer calls
 * as well.
 */
#include "app/windowpublisher.h"

#include "base/csvrecord.h"
#include "app/passwordstore.h"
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

// Returned by value although QSettings cannot be copied: since C++17 the object is built directly
// in the caller.
QSettings settings()
{
    return QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
}

using program::hostName;

} // namespace

// The parameters shadow the members of the same name: in this body `instrumentNode` and
// `passwords` are the moved-from arguments, while start() sees the members.
WindowPublisher::WindowPublisher(QMainWindow *window, QMenu *tools, QStatusBar *statusBar, SessionLog *log,
                                 std::function<QString()> instrumentNode, bool simulated,
                                 std::shared_ptr<PasswordStore> passwords)
    : QObject(window)
    , window(window)
    , log(log)
    , instrumentNode(std::move(instrumentNode))
    , simulated(simulated)
    , passwords(passwords ? std::move(passwords) : std::make_shared<DesktopKeyring>())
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
    // Needs publishAct and mark, because it also calls showStatus(); start() below further needs
    // refresh. Both calls therefore come after the widgets and the timer exist.
    retranslate();
    start(storedUrl(), storedCaFile());
}

// Leaves mark and refresh alone: while the window deletes its children, the status bar and its
// label may already be gone.
WindowPublisher::~WindowPublisher()
{
    if (publisher)
        publisher->finish(0); // the rows are in the session log's files
}

QString WindowPublisher::storedUrl()
{
    // The cut bounds an oversized value from the settings file before it is parsed or shown.
    return settings().value(QStringLiteral("publish/url")).toString().left(MaxUrlLength);
}

QString WindowPublisher::storedCaFile()
{
    return settings().value(QStringLiteral("publish/cafile")).toString();
}

// An empty key means that the URL does not parse or names no user; callers then neither store nor
// look up a password.
QString WindowPublisher::passwordKey(const QString &url)
{
    PublishUrl parsed;
    QString why;
    if (!parsePublishUrl(url, parsed, why) || parsed.user.isEmpty())
        return QString();
    // Without the topic, two URLs that differ in nothing else share one password.
    parsed.topic.clear();
    QString key = parsed.toString();
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

// The values are stored before the URL is parsed. One that is empty or does not parse is kept too,
// and startWith() then returns before it builds a publisher.
void WindowPublisher::configure(const QString &url, const QString &caFile)
{
    QSettings stored = settings();
    stored.setValue(QStringLiteral("publish/url"), url);
    stored.setValue(QStringLiteral("publish/cafile"), caFile);
    start(url, caFile);
}

void WindowPublisher::keepPassword(const QString &url, const QString &password)
{
    const QString key = passwordKey(url);
    if (key.isEmpty())
        return;
    // Entered before the keyring is asked to write, so a start() right after this finds the
    // password at once, even if the write fails. An empty password is entered as well: start()
    // then uses it as it is and consults neither keyring nor environment.
    typed.insert(key, password);
    passwords->write(key, password, this, [this](PasswordStore::Outcome outcome, const QString &, const QString &why) {
        if (outcome == PasswordStore::Outcome::Failed)
            window->statusBar()->showMessage(tr("密码未能存入桌面密钥环（%1）：只用于本次运行").arg(why));
    });
}

MqttPublisher::Status WindowPublisher::status() const
{
    return publisher ? publisher->status() : MqttPublisher::Status();
}

void WindowPublisher::start(const QString &url, const QString &caFile)
{
    // Raised on every start, also one that needs no keyring, so that an answer still on its way to
    // an earlier start is outdated from here on.
    const quint64 run = ++startCount;
    if (publisher) {
        // What it still holds is in the session log's files.
        publisher->finish(0);
        publisher.reset();
    }
    refresh->stop();
    mark->hide();
    const QString key = passwordKey(url);
    // With an empty key, typed.value() gives an empty password, since keepPassword() enters
    // nothing under an empty key.
    if (key.isEmpty() || typed.contains(key)) {
        startWith(url, caFile, typed.value(key));
        return;
    }
    // The keyring answers later; the environment variable when it holds nothing.
    passwords->read(key, this, [this, run, url, caFile](PasswordStore::Outcome outcome, const QString &password,
                                                       const QString &) {
        // Example: start 1 asks the keyring for broker A, then configure() makes start 2 for
        // broker B. When A's answer comes, run is 1 and startCount is 2; going on would replace
        // B's publisher with one for A.
        if (run != startCount)
            return; // started over since
        QString chosen = password;
        // Every outcome but Done leads here, a failed or absent keyring included. A variable
        // longer than MaxPasswordBytes is ignored whole, not cut.
        if (outcome != PasswordStore::Outcome::Done) {
            const QByteArray variable = qgetenv(PasswordVariable);
            if (variable.size() <= MaxPasswordBytes)
                chosen = QString::fromUtf8(variable);
        }
        startWith(url, caFile, chosen);
    });
}

// Expects start() to have removed the old publisher and hidden the mark: the early return below
// leaves both that way, which is how publishing is switched off.
void WindowPublisher::startWith(const QString &url, const QString &caFile, const QString &password)
{
    MqttPublisher::Settings settings;
    QString why;
    if (url.isEmpty() || !parsePublishUrl(url, settings.url, why))
        return;
    const QString host = hostName();
    if (!settings.url.user.isEmpty())
        settings.password = password;
    // Said once as publishing starts, whichever way the password came (typed, the keyring,
    // the environment).
    if (settings.url.passwordInClear(settings.password))
        window->statusBar()->showMessage(PublishDialog::clearPasswordWarning(settings.url.host));
    // The CA file goes along for a TLS URL alone; it stays stored for a later change back to TLS.
    settings.caFile = settings.url.tls ? caFile : QString();
    settings.simulated = simulated;
    settings.rowExtras = {{QStringLiteral("host"), host}};
    settings.statusExtras = {{QStringLiteral("host"), host},
                             {QStringLiteral("program"), program::nameAndVersion()}};
    publisher = std::make_unique<MqttPublisher>(settings);
    // Told on the publisher's thread: shown on the window's.
    publisher->setListener([this](const MqttPublisher::Status &) {
        // Queued, because widgets may be touched on the window's thread only.
        QMetaObject::invokeMethod(this, &WindowPublisher::showStatus, Qt::QueuedConnection);
    });
    // The listener is set before this, so that the first status changes are not missed.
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
        // Split once, on the first row published, and reused for the later ones.
        QStringList names;
        csv::splitCsvRecord(liveCsvHeader(), names, MaxJournalColumns);
        return names;
    }();
    const QByteArray line = liveCsvLine(row.number, row.time, row.automatic, row.rangeText, row.valueText, row.value);
    // The path is empty when there is no log or no live file is open.
    publisher->append(log ? log->liveFilePath() : QString(), QStringLiteral("reading"), columns, line,
                      {{QStringLiteral("instrument"), instrumentNode ? instrumentNode() : QString()}});
}

void WindowPublisher::publishResult(const QString &file, const QByteArray &header, const QByteArray &line)
{
    if (!publisher)
        return;
    // Split at each call, unlike the live columns: the header comes with the call and can differ
    // between files.
    QStringList columns;
    csv::splitCsvRecord(header, columns, MaxJournalColumns);
    publisher->append(file, QStringLiteral("result"), columns, line);
}

void WindowPublisher::publishAlarm(const QString &file, const QByteArray &header, const QByteArray &line)
{
    if (!publisher)
        return;
    QStringList columns;
    csv::splitCsvRecord(header, columns, MaxJournalColumns);
    publisher->append(file, QStringLiteral("alarm"), columns, line);
}

void WindowPublisher::showStatus()
{
    if (!publisher) {
        mark->hide();
        return;
    }
    const MqttPublisher::Status now = publisher->status();
    QString text;
    // A failure without a reason falls through to the queued text below, as it is not Connected.
    if (now.state == MqttPublisher::State::Failed && !now.failure.isEmpty()) {
        text = tr("MQTT：失败：%1").arg(now.failure);
        // Each branch sets the style, or the red of a failure would outlast it.
        mark->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    } else if (now.queued > 0 || now.state != MqttPublisher::State::Connected) {
        // Shown while connected too if rows are waiting: Connected with 3 queued reads as 3 rows
        // to send, not as connected.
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
    const QString url = storedUrl();
    const QString key = passwordKey(url);
    dialog.setUrl(url);
    dialog.setCaFile(storedCaFile());
    // What the program itself put in the password field; compared after exec() to tell whether the
    // user changed it.
    QString shown = typed.value(key);
    dialog.setPassword(shown);
    // Whether there is a keyring at all, and the password it holds for this URL.
    dialog.setKeyring(PublishDialog::Keyring::Checking);
    passwords->read(key.isEmpty() ? QStringLiteral("mqtt://") : key, &dialog,
                    [&dialog, &shown, key, this](PasswordStore::Outcome outcome, const QString &password,
                                                 const QString &why) {
                        if (outcome == PasswordStore::Outcome::NoKeyring || outcome == PasswordStore::Outcome::Failed) {
                            dialog.setKeyring(PublishDialog::Keyring::Missing, why);
                            return;
                        }
                        dialog.setKeyring(PublishDialog::Keyring::Available);
                        // The keyring's password is filled in only if none was typed in this run
                        // and the field is still empty, so a late answer does not overwrite what
                        // the user is typing.
                        if (outcome == PasswordStore::Outcome::Done && !key.isEmpty() && !typed.contains(key)
                            && dialog.password().isEmpty()) {
                            // Updated together with the field; otherwise the filled-in password
                            // would count as a change and be written back.
                            shown = password;
                            dialog.setPassword(password);
                        }
                    });
    // On cancel the stored settings, the password and the running publisher stay as they are.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept (or removed, when emptied) only when changed: a dialog closed before the
    // keyring answered removes nothing.
    if (dialog.password() != shown || passwordKey(dialog.url()) != key)
        keepPassword(dialog.url(), dialog.password());
    configure(dialog.url(), dialog.caFile());
}

void WindowPublisher::retranslate()
{
    publishAct->setText(tr("发布..."));
    // The mark's text is translated when it is built, so it has to be built again.
    showStatus();
}

bool WindowPublisher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        retranslate();
    // The base class returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}
