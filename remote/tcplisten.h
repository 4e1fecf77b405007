#pragma once
// What both servers need of TCP below Qt: a listening socket on an address of either
// family, and a wake-up descriptor for a poll() loop. The servers run their own poll()
// loops rather than Qt's sockets, because they need what QTcpSocket does not give: a
// client that half-closes its side is still answered, and a client that has gone is
// noticed while its own work still runs.

#include "platform/sockets.h"

#include <QHostAddress>
#include <QString>

#include <chrono>

namespace remote {

// A non-blocking listening socket on `address`:`port` (0: any free port), or -1 with
// `error` set (and `refusedPrivileged` when the port is below 1024 and the system
// refused it for want of privileges).
int listenTcp(const QHostAddress &address, quint16 port, QString &error, bool &refusedPrivileged);
// The port a socket is bound to.
quint16 boundPort(int fd);
// Takes the next waiting connection as a non-blocking socket with TCP keep-alive on (a
// peer that vanished without a word, a PLC rebooted or its cable pulled, is noticed
// within about KeepAliveIdleSeconds + KeepAliveCount * KeepAliveIntervalSeconds); -1 when
// none waits, or when it cannot be taken (`failure`, if given, holds errno then, 0 when
// simply none waits).
constexpr int KeepAliveIdleSeconds = 30;
constexpr int KeepAliveIntervalSeconds = 10;
constexpr int KeepAliveCount = 3;
int acceptClient(int listener, int *failure = nullptr);

// The listening socket's place in a server's poll() loop. When the process has run out
// of descriptors (EMFILE, ENFILE, no memory for a socket) the waiting connection cannot
// be taken and the listener stays readable: polling it would spin. It then rests for
// RestMilliseconds, and the first time the server tells its owner.
class AcceptGate
{
public:
    static constexpr int RestMilliseconds = 1000;
    using Clock = std::chrono::steady_clock;

    // Whether to poll the listener now; while it rests, `timeout` (-1: none) is shortened
    // to the end of the rest.
    bool watch(Clock::time_point now, int &timeout) const;
    // accept() failed with `failure`: true when it is for want of descriptors (the
    // listener rests from `now`).
    bool failed(int failure, Clock::time_point now);
    // True once, the first time the listener rested.
    bool takeFirstRest();

private:
    Clock::time_point restUntil;
    bool resting = false;
    bool rested = false;
    bool told = false;
};

// A server's listening socket, and what came of asking for it: the address, the port it
// got, or why it could not listen. The servers answer their own accessors from here.
class Listener
{
public:
    Listener() = default;
    ~Listener() { close(); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Listens on `address`:`port` (0: any free port); false with errorString() (and
    // needsPrivileges()) when it cannot.
    bool listen(const QHostAddress &address, quint16 port);
    // Closes the socket, if open.
    void close();
    int fd() const { return descriptor; }
    QString errorString() const { return error; }
    // The listen was refused because the port needs privileges (below 1024).
    bool needsPrivileges() const { return privileged; }
    QHostAddress address() const { return host; }
    quint16 port() const { return boundTo; }

private:
    int descriptor = -1;
    QString error;
    bool privileged = false;
    QHostAddress host;
    quint16 boundTo = 0;
};

// A poll() timeout that also wakes the loop by `deadline`: the earlier of `timeout`
// (-1: none yet) and the milliseconds left until it, rounded up, never below 1.
int timeoutUntil(int timeout, std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now);

// A descriptor poll() watches for "something to do": notify() from any thread makes
// it readable, drain() (loop thread) makes it quiet again.
class Wakeup : public sockets::Wakeup
{
};

} // namespace remote
