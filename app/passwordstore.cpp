/*
 * Reads, stores and removes passwords in the desktop keyring through QtKeychain jobs. read() and
 * write() each build a job for one key and pass it to run(), which sets it up and starts it. Both
 * return before the outcome is known; the answer callback delivers it later.
 */
#include "app/passwordstore.h"

#include <qt5keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("micro-ohm-meter");

PasswordStore::Outcome outcomeOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return PasswordStore::Outcome::Done;
    case QKeychain::EntryNotFound:
        return PasswordStore::Outcome::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return PasswordStore::Outcome::NoKeyring;
    default:
        return PasswordStore::Outcome::Failed;
    }
}

void run(QKeychain::Job *job, QObject *context, PasswordStore::Answer answer)
{
    // Never a plain file instead of the keyring.
    job->setInsecureFallback(false);
    // The job frees itself once finished, so callers of run() must not keep or delete the pointer.
    job->setAutoDelete(true);
    // As the receiver, context ends the connection when it is destroyed. It must not be null, or
    // the connection fails and answer is never called.
    QObject::connect(job, &QKeychain::Job::finished, context, [answer = std::move(answer)](QKeychain::Job *done) {
        // Null for write and delete jobs, whose answers therefore carry an empty password.
        const auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done);
        const PasswordStore::Outcome outcome = outcomeOf(*done);
        answer(outcome, reader && outcome == PasswordStore::Outcome::Done ? reader->textData() : QString(),
               done->errorString());
    });
    job->start();
}

} // namespace

void DesktopKeyring::read(const QString &key, QObject *context, Answer answer)
{
    auto *job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    run(job, context, std::move(answer));
}

void DesktopKeyring::write(const QString &key, const QString &password, QObject *context, Answer answer)
{
    if (password.isEmpty()) {
        auto *job = new QKeychain::DeletePasswordJob(Service);
        job->setKey(key);
        // Nothing stored is as good as removed.
        run(job, context, [answer = std::move(answer)](PasswordStore::Outcome outcome, const QString &, const QString &why) {
            answer(outcome == PasswordStore::Outcome::NotFound ? PasswordStore::Outcome::Done : outcome, QString(), why);
        });
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(password);
    run(job, context, std::move(answer));
}
