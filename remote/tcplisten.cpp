/*
 * Opens and closes listening TCP sockets, takes connections from them, and works out how long a
 * poll() loop may sleep. Listener::listen() gets its descriptor from listenTcp() and then asks
 * boundPort() which port the system gave. The failure code acceptClient() reports is what
 * AcceptGate::failed() judges; if that starts a rest, watch() holds the listener back and shortens
 * the loop's timeout through timeoutUntil().
 */
#include "remote/tcplisten.h"

#include "platform/sockets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace remote {

int listenTcp(const QHostAddress &address, quint16 port, QString &error, bool &refusedPrivileged)
{
    refusedPrivileged = false;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (!v6 && address.protocol() != QAbstractSocket::IPv4Protocol) {
        error = QStringLiteral("not an IP address");
        return -1;
    }
    const int fd = sockets::openStream(v6 ? AF_INET6 : AF_INET);
    if (fd < 0) {
        error = sockets::errorText(sockets::lastError());
        return -1;
    }
    const int one = 1;
    const char *const on = reinterpret_cast<const char *>(&one);
    // (Windows's SO_REUSEADDR would let another program take the port from under us:
    // there the default already allows a restart while old connections wait.)
    if (sockets::ReuseAddressForRestart)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, on, sizeof one);
    // Large enough for either family; zeroed so that fields not set below stay 0.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        // Already in network byte order, so it is copied as it stands; toIPv4Address() below gives
        // host order and needs htonl().
        std::memcpy(&a->sin6_addr, &bytes, 16);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, on, sizeof one);
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        // Read the code before sockets::close(), which may overwrite it.
        const int code = sockets::lastError();
        error = sockets::errorText(code);
        // Port 80 denied sets the flag; port 5025 denied does not, as privileges would not explain
        // it.
        refusedPrivileged = sockets::accessDenied(code) && port != 0 && port < 1024;
        sockets::close(fd);
        return -1;
    }
    return fd;
}

quint16 boundPort(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
}

bool Listener::listen(const QHostAddress &address, quint16 port)
{
    // Close first: the old descriptor would leak, and could hold the very port being asked for.
    close();
    descriptor = listenTcp(address, port, error, privileged);
    if (descriptor < 0)
        return false;
    host = address;
    // When port 0 was asked for, only the socket knows the real number.
    boundTo = boundPort(descriptor);
    return true;
}

void Listener::close()
{
    if (descriptor >= 0)
        sockets::close(descriptor);
    // With -1 here a second close(), such as the destructor's, does nothing.
    descriptor = -1;
}

int acceptClient(int listener, int *failure)
{
    for (;;) {
        const int fd = sockets::accept(listener);
        if (fd >= 0) {
            // Answers are short and awaited: send each at once.
            const int one = 1;
            const char *const on = reinterpret_cast<const char *>(&one);
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, on, sizeof one);
            // A client that vanished without closing (rebooted, unplugged) holds a place
            // until the keep-alive probes go unanswered.
            sockets::keepAlive(fd, KeepAliveIdleSeconds, KeepAliveIntervalSeconds, KeepAliveCount);
            if (failure)
                *failure = 0;
            return fd;
        }
        // A connection that was reset before it was taken: try the next one.
        const int error = sockets::lastError();
        if (sockets::connectionAborted(error))
            continue;
        // An empty queue is no failure, so it reports 0.
        if (failure)
            *failure = sockets::wouldBlock() ? 0 : error;
        return -1;
    }
}

bool AcceptGate::watch(Clock::time_point now, int &timeout) const
{
    // Nothing clears resting; the clock alone ends the rest. With 600 ms left, a timeout of -1
    // becomes 601.
    if (!resting || now >= restUntil)
        return true;
    timeout = timeoutUntil(timeout, restUntil, now);
    return false;
}

bool AcceptGate::failed(int failure, Clock::time_point now)
{
    if (!sockets::outOfResources(failure))
        return false;
    resting = true;
    rested = true;
    restUntil = now + std::chrono::milliseconds(RestMilliseconds);
    return true;
}

bool AcceptGate::takeFirstRest()
{
    // Both flags stay set for good, so later rests are not announced again.
    if (!rested || told)
        return false;
    told = true;
    return true;
}

int timeoutUntil(int timeout, std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The cast cuts off fractions, so 1 is added: 2.4 ms left gives 3. Waking early would make the
    // loop spin until the deadline; one already past gives 1.
    const int ms = int(std::max<qint64>(0, left.count())) + 1;
    return timeout < 0 ? ms : std::min(timeout, ms);
}

} // namespace remote
