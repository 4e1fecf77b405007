#pragma once
// POSIX's sockets, for platform/sockets.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace sockets {
// SO_REUSEADDR lets a restarted server listen while connections of the last run wait.
constexpr bool ReuseAddressForRestart = true;
}
