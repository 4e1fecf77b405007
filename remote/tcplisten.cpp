#include "remote/tcplisten.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remote {

int listenTcp(const QHostAddress &address, quint16 port, QString &error, bool &refusedPrivileged)
{
    refusedPrivileged = false;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (!v6 && address.protocol() != QAbstractSocket::IPv4Protocol) {
        error = QStringLiteral("not an IP address");
        return -1;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &bytes, 16);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        const int code = errno;
        error = QString::fromLocal8Bit(std::strerror(code));
        refusedPrivileged = code == EACCES && port != 0 && port < 1024;
        ::close(fd);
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
    close();
    descriptor = listenTcp(address, port, error, privileged);
    if (descriptor < 0)
        return false;
    host = address;
    boundTo = boundPort(descriptor);
    return true;
}

void Listener::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

int acceptClient(int listener, int *failure)
{
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            // Answers are short and awaited: send each at once.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // A client that vanished without closing (rebooted, unplugged) holds a place
            // until the keep-alive probes go unanswered.
            const int idle = KeepAliveIdleSeconds;
            const int interval = KeepAliveIntervalSeconds;
            const int count = KeepAliveCount;
            ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
            if (failure)
                *failure = 0;
            return fd;
        }
        // A connection that was reset before it was taken: try the next one.
        if (errno == ECONNABORTED || errno == EINTR)
            continue;
        if (failure)
            *failure = errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
        return -1;
    }
}

bool AcceptGate::watch(Clock::time_point now, int &timeout) const
{
    if (!resting || now >= restUntil)
        return true;
    timeout = timeoutUntil(timeout, restUntil, now);
    return false;
}

bool AcceptGate::failed(int failure, Clock::time_point now)
{
    if (failure != EMFILE && failure != ENFILE && failure != ENOBUFS && failure != ENOMEM)
        return false;
    resting = true;
    rested = true;
    restUntil = now + std::chrono::milliseconds(RestMilliseconds);
    return true;
}

bool AcceptGate::takeFirstRest()
{
    if (!rested || told)
        return false;
    told = true;
    return true;
}

Wakeup::Wakeup()
    : descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

Wakeup::~Wakeup()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

void Wakeup::notify()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
}

void Wakeup::drain()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(descriptor, &count, sizeof count);
}

int timeoutUntil(int timeout, std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const int ms = int(std::max<qint64>(0, left.count())) + 1;
    return timeout < 0 ? ms : std::min(timeout, ms);
}

} // namespace remote
