#pragma once
// `serve`: the instrument as a SCPI instrument on a raw TCP socket (remote/scpiserver.h).

#include <QString>

#include <functional>

namespace cli {

class Instrument;

// Serves the open `instrument` on `address`:`port` (0: a free port) until the
// application's event loop quits; then every connection is closed and the lines
// still running are waited for. Says "listening on ADDRESS:PORT" once it listens, and a
// warning first when the address is not a loopback one. Returns the exit status:
// Success, or Failure when it cannot listen (said why).
int serve(Instrument &instrument, const QString &address, quint16 port,
          const std::function<void(const QString &)> &say);

} // namespace cli
