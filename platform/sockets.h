#pragma once
// The socket calls below the servers and the publisher, in POSIX's form: pollfd and the
// POLL* flags, sockaddr and the address functions come from the platform's header
// (platform/linux/socketsystem.h: POSIX itself; platform/windows/socketsystem.h:
// Winsock, whose WSAPoll has no POLLRDHUP: a peer that shuts its sending side shows as
// POLLHUP there). Sockets are ints on both systems.

#include <socketsystem.h>

#include <QString>

#include <cstddef>

namespace sockets {

// poll(); the ints of `fds` are sockets.
int poll(pollfd *fds, std::size_t count, int timeoutMs);
// A new non-blocking TCP socket of `family` that child processes do not inherit; -1
// when none can be made.
int openStream(int family);
// accept() of a non-blocking, not inherited socket; -1 when none waits.
int accept(int listener);
void close(int socket);
// Keep-alive probes on `socket`: the first after `idleSeconds` of silence, then every
// `intervalSeconds`, the connection given up after `count` unanswered (Windows always
// sends 10).
void keepAlive(int socket, int idleSeconds, int intervalSeconds, int count);
// recv() and send() (never a SIGPIPE); -1 on failure.
long receive(int socket, char *buffer, std::size_t size);
long send(int socket, const char *data, std::size_t size);
// After a failed call: the failure is "nothing now, try again" (EAGAIN, EINTR) ...
bool wouldBlock();
// ... the call was interrupted by a signal (poll) ...
bool interrupted();
// ... or its number (errno's values on Linux, WSAGetLastError's on Windows).
int lastError();
bool accessDenied(int error);
bool connectionAborted(int error);
// The system is out of descriptors or buffers for now (EMFILE, ENFILE, ENOBUFS, ENOMEM).
bool outOfResources(int error);
QString errorText(int error);

// A socket that poll() watches for "something to do": notify() from any thread makes it
// readable, drain() (the polling thread) makes it quiet again. An eventfd on Linux; a
// UDP socket on the loopback that sends itself a byte on Windows.
class Wakeup
{
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;
    int fd() const { return descriptor; }
    void notify();
    void drain();

private:
    int descriptor = -1;
};

} // namespace sockets
