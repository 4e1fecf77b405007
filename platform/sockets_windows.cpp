/*
 * Puts the shared socket interface on Winsock, casting between its SOCKET handles and the ints the
 * callers hold. The functions that can be the first socket call of the process start Winsock
 * through startOnce(); the others need a socket that already exists, or only read an error.
 * Winsock keeps its own error number, so the tests ask WSAGetLastError() and not errno, directly
 * after the failed call.
 */
#include "platform/sockets.h"

#include <mstcpip.h>

namespace sockets {

namespace {

// Winsock is started once, before the first socket of the process.
struct Startup {
    Startup()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

void startOnce()
{
    // A function's static is constructed once even when several threads arrive together; the later
    // ones wait until WSAStartup has returned.
    static Startup startup;
}

bool setNonBlocking(SOCKET s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

} // namespace

int poll(pollfd *fds, std::size_t count, int timeoutMs)
{
    startOnce();
    return WSAPoll(fds, ULONG(count), timeoutMs);
}

int openStream(int family)
{
    startOnce();
    // WSA_FLAG_NO_HANDLE_INHERIT: not inherited by programs this one starts.
    const SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return -1;
    if (!setNonBlocking(s)) {
        // A socket left in blocking mode could stall a thread that serves several, so it is given
        // up and reported as -1.
        closesocket(s);
        return -1;
    }
    return int(s);
}

int accept(int listener)
{
    // The accepted socket takes the listener's non-blocking mode and inheritance.
    const SOCKET s = ::accept(SOCKET(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return -1;
    setNonBlocking(s);
    return int(s);
}

void close(int socket)
{
    closesocket(SOCKET(socket));
}

void keepAlive(int socket, int idleSeconds, int intervalSeconds, int)
{
    tcp_keepalive settings {};
    settings.onoff = 1;
    // Winsock counts in milliseconds: 60 seconds become 60000.
    settings.keepalivetime = ULONG(idleSeconds) * 1000;
    settings.keepaliveinterval = ULONG(intervalSeconds) * 1000;
    DWORD returned = 0;
    WSAIoctl(SOCKET(socket), SIO_KEEPALIVE_VALS, &settings, sizeof settings, nullptr, 0, &returned, nullptr, nullptr);
}

long receive(int socket, char *buffer, std::size_t size)
{
    return ::recv(SOCKET(socket), buffer, int(size), 0);
}

long send(int socket, const char *data, std::size_t size)
{
    return ::send(SOCKET(socket), data, int(size), 0);
}

bool wouldBlock()
{
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

bool interrupted()
{
    return WSAGetLastError() == WSAEINTR;
}

int lastError()
{
    return WSAGetLastError();
}

bool accessDenied(int error)
{
    return error == WSAEACCES;
}

bool connectionAborted(int error)
{
    // Winsock's accept reports WSAECONNRESET when a waiting client has gone before it was taken,
    // so that counts as aborted too.
    return error == WSAECONNABORTED || error == WSAECONNRESET || error == WSAEINTR;
}

bool outOfResources(int error)
{
    return error == WSAEMFILE || error == WSAENOBUFS;
}

QString errorText(int error)
{
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, which is why
    // the pointer's own address is passed. If there is no text for the number, n is 0, the pointer
    // stays null, and LocalFree accepts that.
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which trimmed() removes.
    const QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return message;
}

Wakeup::Wakeup()
{
    startOnce();
    const SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return;
    // Port 0 lets bind choose a free port. getsockname then writes the chosen port into `self`, so
    // connect gets the socket's own address; the three calls must stay in this order.
    sockaddr_in self {};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    // Bound to a free port of the loopback and connected to itself: only its own bytes
    // reach it.
    if (::bind(s, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0
        || getsockname(s, reinterpret_cast<sockaddr *>(&self), &length) != 0
        || ::connect(s, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0 || !setNonBlocking(s)) {
        // On failure `descriptor` stays -1, which fd() shows to the caller.
        closesocket(s);
        return;
    }
    descriptor = int(s);
}

Wakeup::~Wakeup()
{
    if (descriptor >= 0)
        closesocket(SOCKET(descriptor));
}

void Wakeup::notify()
{
    const char one = 1;
    ::send(SOCKET(descriptor), &one, 1, 0);
}

void Wakeup::drain()
{
    char bytes[64];
    // Each recv takes one datagram, so five notify() calls need five rounds. The sixth finds
    // nothing and fails at once, because the socket is non-blocking.
    while (::recv(SOCKET(descriptor), bytes, sizeof bytes, 0) > 0) {
    }
}

} // namespace sockets
