/*
 * Maps the shared socket interface onto Linux system calls and errno tests, and builds the
 * cross-thread wake-up on an eventfd. The failure tests without a parameter read the calling
 * thread's errno, so they must follow the failed call directly; the ones that take a number work
 * on a value saved with lastError().
 */
#include "platform/sockets.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sockets {

int poll(pollfd *fds, std::size_t count, int timeoutMs)
{
    return ::poll(fds, nfds_t(count), timeoutMs);
}

int openStream(int family)
{
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

int accept(int listener)
{
    // accept4 sets both flags as it makes the socket, so a program started by another thread
    // meanwhile cannot inherit it.
    return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

void close(int socket)
{
    ::close(socket);
}

void keepAlive(int socket, int idleSeconds, int intervalSeconds, int count)
{
    // With 60, 10 and 3, a dead peer is given up after about 60 + 3 * 10 = 90 seconds of silence.
    const int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

long receive(int socket, char *buffer, std::size_t size)
{
    return long(::recv(socket, buffer, size, 0));
}

long send(int socket, const char *data, std::size_t size)
{
    return long(::send(socket, data, size, MSG_NOSIGNAL));
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool interrupted()
{
    return errno == EINTR;
}

int lastError()
{
    return errno;
}

bool accessDenied(int error)
{
    return error == EACCES;
}

bool connectionAborted(int error)
{
    return error == ECONNABORTED || error == EINTR;
}

bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    // Adds 1 to the eventfd's counter; only an interrupted write is repeated.
    while (::write(descriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Wakeup::drain()
{
    std::uint64_t count = 0;
    // One read takes the whole count and resets it to 0, so three notify() calls need one drain().
    // At 0 the non-blocking read fails with EAGAIN, which ends the loop.
    while (::read(descriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace sockets
