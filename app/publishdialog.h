#pragma once
// Tools → Publish...: where the window publishes its session log rows (and inspection
// results): an mqtt:// or mqtts:// URL, for mqtts a CA file, and the broker password
// when the URL names a user. Empty URL: nothing is published. The dialog shows the
// topics the URL leads to. The password is kept in the desktop's keyring, never in the
// settings file; without a keyring the dialog says so and the password lasts for this
// run only (see WindowPublisher). A password that plain mqtt:// would carry unencrypted
// to another machine is warned about as it is typed (the logger's rule), not refused.

#include <QDialog>

class QLabel;
class QLineEdit;

class PublishDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Keyring { Checking, Available, Missing };

    explicit PublishDialog(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    void setCaFile(const QString &file);
    void setPassword(const QString &password);
    // What the desktop offers for keeping the password; `why` with Missing.
    void setKeyring(Keyring keyring, const QString &why = QString());
    QString url() const;
    QString caFile() const;
    QString password() const;

    void accept() override; // only a URL that parses, or none

    // The warning of a password that plain mqtt:// carries unencrypted to `host` (the
    // rule is PublishUrl::passwordInClear), here and in the status bar when publishing
    // starts with one.
    static QString clearPasswordWarning(const QString &host);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showTopics();
    void showClearPassword();

    QLineEdit *urlEdit = nullptr;
    QLineEdit *caFileEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLabel *topicsLabel = nullptr;
    QLabel *keyringLabel = nullptr;
    QLabel *clearPasswordLabel = nullptr;
    QLabel *problemLabel = nullptr;
    Keyring keyring = Keyring::Checking;
    QString keyringWhy;
};
