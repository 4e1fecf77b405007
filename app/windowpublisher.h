#pragma once
// The window's publishing: Tools → Publish... (publishAct) sets the broker, stored
// with QSettings; every row the session log writes is handed to an MqttPublisher with
// its file as the journal, and inspection results likewise; the status bar shows
// "MQTT: connected", "MQTT: N queued" or "MQTT: failed: reason" while publishing is on.
// Nothing of the window waits for the network: the publisher has its own thread.
//
// The broker password: typed in the dialog, kept in the desktop's keyring under the
// URL's user and broker (never in the settings file), read from there at the next start.
// Without a keyring it lasts for this run only. MICRO_OHM_METER_MQTT_PASSWORD, as for the
// logger, is the last resort.

#include "publish/mqttpublisher.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class PasswordStore;

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QStatusBar;
class QTimer;
class SessionLog;
struct LiveRow;

class WindowPublisher : public QObject
{
    Q_OBJECT

public:
    // Adds publishAct to `tools` and its mark to `statusBar`; starts publishing when a
    // URL is stored. `window` is the parent of the dialog and tells language changes.
    // `instrumentNode` names the instrument the rows come from (sent with each file's
    // rows); `simulated` marks every message of the simulated build; `passwords`: where
    // the password is kept (null: the desktop's keyring).
    WindowPublisher(QMainWindow *window, QMenu *tools, QStatusBar *statusBar, SessionLog *log,
                    std::function<QString()> instrumentNode, bool simulated = false,
                    std::shared_ptr<PasswordStore> passwords = nullptr);
    ~WindowPublisher() override;

    // The settings (QSettings "micro-ohm-meter"/"micro-ohm-meter", group "publish").
    static QString storedUrl();
    static QString storedCaFile();
    // Stores them and starts over with them (an empty URL stops publishing).
    void configure(const QString &url, const QString &caFile);
    // The password of `url`'s user and broker from now on, kept in the keyring (an empty
    // one removes it there). Call before configure().
    void keepPassword(const QString &url, const QString &password);
    // The keyring's name of the password of `url`: "mqtt://user@host:port"; empty without a user.
    static QString passwordKey(const QString &url);

    bool isPublishing() const { return bool(publisher); }
    MqttPublisher::Status status() const;

public slots:
    // Wired to MainWindow::liveRowAppended after the session log: the row is in the
    // log's file by now, and is published from there.
    void publishLiveRow(const LiveRow &row);
    // One inspection result just written at the end of `file` (header `header`).
    void publishResult(const QString &file, const QByteArray &header, const QByteArray &line);
    // An alarm of the inspection window's control charts, on disk at the end of its alarm
    // journal: to TOPIC/alarm.
    void publishAlarm(const QString &file, const QByteArray &header, const QByteArray &line);

private slots:
    void showStatus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openDialog();
    void retranslate();
    void start(const QString &url, const QString &caFile);
    void startWith(const QString &url, const QString &caFile, const QString &password);

    QMainWindow *window;
    SessionLog *log;
    std::function<QString()> instrumentNode;
    bool simulated = false;
    QAction *publishAct = nullptr;
    QLabel *mark = nullptr;
    QTimer *refresh = nullptr;
    std::unique_ptr<MqttPublisher> publisher;
    std::shared_ptr<PasswordStore> passwords;
    // Passwords typed in this run, by passwordKey: they hold whatever the keyring does.
    QHash<QString, QString> typed;
    // Counts the starts: a keyring answer for an earlier one is dropped.
    quint64 startCount = 0;
};
