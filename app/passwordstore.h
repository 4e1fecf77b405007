#pragma once
// Where the window keeps the broker password between runs: the desktop's keyring (the
// Secret Service of GNOME Keyring, KWallet and the like, through QtKeychain). Never a
// file of ours: a desktop without a keyring keeps the password for the run only.
//
// Keyring calls answer later, on the window thread: each call takes a `context` object,
// and the answer is dropped when that object is gone by then.

#include <QObject>
#include <QString>

#include <functional>

class PasswordStore
{
public:
    enum class Outcome {
        Done,      // read: the password is there; write: stored (or removed)
        NotFound,  // read: nothing stored under the key
        NoKeyring, // the desktop offers no keyring: keep the password for this run only
        Failed,    // the keyring refused or failed; `why` says how
    };
    using Answer = std::function<void(Outcome outcome, const QString &password, const QString &why)>;

    virtual ~PasswordStore() = default;
    virtual void read(const QString &key, QObject *context, Answer answer) = 0;
    // An empty password removes what is stored under the key.
    virtual void write(const QString &key, const QString &password, QObject *context, Answer answer) = 0;
};

// The desktop's keyring, under the service name "micro-ohm-meter".
class DesktopKeyring : public PasswordStore
{
public:
    void read(const QString &key, QObject *context, Answer answer) override;
    void write(const QString &key, const QString &password, QObject *context, Answer answer) override;
};
