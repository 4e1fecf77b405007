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
// Takes the next waiting connection as a non-blocking socket; -1 when none waits.
int acceptClient(int listener);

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
