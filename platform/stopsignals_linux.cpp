/*
 * Turns SIGINT and SIGTERM into plain function calls on a dedicated thread, so the reaction is not
 * bound by the limits of a signal handler. block() must run first: sigwait needs the signals
 * blocked, and a thread without the mask would be ended by them. dieOf() and handOver() undo the
 * blocking.
 */
#include "platform/stopsignals.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace stopsignals {

namespace {

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void block()
{
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a closed pipe shows as EPIPE from write
}

void startTaking(void (*onStop)(int))
{
    std::thread([onStop] {
        const sigset_t set = stopSet();
        for (;;) {
            int signalNumber = 0;
            if (sigwait(&set, &signalNumber) == 0)
                onStop(signalNumber);
        }
    }).detach();
}

void dieOf(int signalNumber)
{
    // Default action first, then unblocking: a signal already pending is delivered as soon as the
    // mask opens.
    std::signal(signalNumber, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signalNumber);
    std::_Exit(128 + signalNumber); // not reached: the signal ends the process
}

QString programFileName(const char *name)
{
    return QString::fromLocal8Bit(name);
}

int handOver(const QString &path, char *argv[])
{
    const QByteArray name = QFile::encodeName(path);
    const sigset_t set = stopSet();
    // The signal mask survives execv, so the new program would otherwise start deaf to both
    // signals. If execv fails, the mask is put back for the sigwait thread.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    execv(name.constData(), argv);
    const int error = errno;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return error;
}

} // namespace stopsignals
