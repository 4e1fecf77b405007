#pragma once
// Winsock in POSIX's names, for platform/sockets.h (Windows Vista's WSAPoll and later).
#include <winsock2.h>
#include <ws2tcpip.h>

// WSAPoll knows no half-closed peer: it reports POLLHUP (with POLLIN) instead.
#define POLLRDHUP 0
// Windows never raises a signal for a closed connection.
#define MSG_NOSIGNAL 0
using nfds_t = unsigned long;

namespace sockets {
// Windows's SO_REUSEADDR would let another program bind the same port under a running
// server; its default already lets a restarted server listen.
constexpr bool ReuseAddressForRestart = false;
}
