#pragma once
// `serve`: the instrument as a SCPI instrument on a raw TCP socket (remote/scpiserver.h)
// and, when asked, as a Modbus TCP server for a PLC (remote/modbusserver.h), both in one
// process over one serialiser of the instrument.

#include <QString>

#include <functional>

namespace cli {

class Instrument;

struct ServeSettings {
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 5025;  // SCPI; 0: a free port
    int modbusPort = -1;  // -1: no Modbus server; 0: a free port
    int maxClients = 16;  // for each server
    int intervalMs = 500; // the Modbus server's sampling while a client is connected
    bool modbusReadOnly = false; // every Modbus write refused (exception 01)
};

// Serves the open `instrument` until the application's event loop quits; then every
// connection is closed and at most the exchange in flight is finished. Says "listening
// on ADDRESS:PORT" once the SCPI server listens, "Modbus TCP: listening on ADDRESS:PORT"
// for the Modbus one, and a warning first when the address is not a loopback one (what
// any client that reaches it can read and change). Either server that runs out of
// descriptors says so once.
// Returns the exit status: Success, or Failure when a server cannot listen (said why).
int serve(Instrument &instrument, const ServeSettings &settings, const std::function<void(const QString &)> &say);

} // namespace cli
