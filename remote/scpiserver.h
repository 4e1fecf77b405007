#pragma once
// The SCPI interpreter (scpi.h) on a raw TCP socket, the way VISA reaches bench
// instruments (resource TCPIP::host::5025::SOCKET).
//
// Every client has its own connection and its own interpreter (error queue, limits,
// last sample). One thread runs the connections (a poll() loop); lines run on worker
// threads, one line per client at a time and in the order the client sent them. The
// instrument is shared through the process's SerialMeter, one line's use at a time, in
// the order the lines asked for it, so each answer belongs to the exchange of the line
// it answers. Answers that need no instrument (*IDN?, SYST:ERR?, *OPC?, settings) never
// wait for it.
//
// The server stays available to everyone:
// - a client's work ends when it goes: its lines not yet run are dropped, its line that
//   waits for the instrument gives up its place, and only the exchange in flight is
//   finished. A client that only half-closes (shuts down its sending side) is still
//   answered for what it sent; the server closes once those answers are out. The two
//   look the same until an answer goes out (one that has gone answers it with a reset),
//   so meanwhile such a client's lines wait behind every other client's, and it is the
//   first to give up its place to a newcomer when all places are taken;
// - while a client's line runs nothing more is read from it (TCP holds the sender back);
//   unread answers beyond MaxBacklog bytes close the connection;
// - a line longer than MaxLineLength is dropped with error -112; a line that stays
//   incomplete for IncompleteLineSeconds closes the connection;
// - every client socket has TCP keep-alive; when the process runs out of descriptors,
//   the listener rests a moment instead of spinning (remote::AcceptGate);
// - at most maxClients are connected; a newcomer beyond that takes the place of a client
//   that has stopped sending, or else of the client idle for longest, if one has been
//   idle IncompleteLineSeconds or more; otherwise it is closed at once;
// - close() ends everything within one exchange.

#include "remote/meter.h"
#include "remote/tcplisten.h"
#include "remote/scpi.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace scpi {

class Server
{
public:
    static constexpr int DefaultMaxClients = 16;
    static constexpr int MaxMaxClients = 1000;
    static constexpr qint64 MaxBacklog = 64 * 1024; // unread answer bytes per client
    static constexpr int IncompleteLineSeconds = 10;

    // `meter` must outlive the server.
    explicit Server(remote::SerialMeter &meter, int maxClients = DefaultMaxClients);
    ~Server(); // close()
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Before listen(): called once, on the server's thread, the first time it cannot take
    // a connection for want of descriptors (it then retries every
    // AcceptGate::RestMilliseconds).
    void setOutOfDescriptorsHandler(std::function<void()> handler) { outOfDescriptors = std::move(handler); }

    // Starts serving on its own thread. False with errorString() when it cannot listen.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return listening.errorString(); }
    // The listen was refused because the port needs privileges (below 1024).
    bool needsPrivileges() const { return listening.needsPrivileges(); }
    QHostAddress address() const { return listening.address(); }
    quint16 port() const { return listening.port(); }
    // Stops listening, closes every connection, stops every client's work and waits for
    // the exchanges in flight.
    void close();
    int clientCount() const { return connected.load(); }

private:
    struct Client;
    struct Work;
    struct Job {
        std::shared_ptr<Work> work;
        QByteArray line;
        QByteArray answer;
        bool answered = false;
    };

    void loop();
    void accept();
    void refreshEnds();
    void drop(std::size_t index);
    bool readFrom(Client &client);
    void pump(Client &client);
    bool flush(Client &client);
    void collect();
    void submit(Job job);
    void workerLoop();

    remote::SerialMeter &meter;
    const int maxClients;
    remote::Listener listening;
    remote::AcceptGate gate; // loop thread only
    std::function<void()> outOfDescriptors;
    std::thread loopThread;
    std::atomic<bool> stopping{false};
    std::atomic<int> connected{0};
    std::vector<std::unique_ptr<Client>> clients; // loop thread only

    // Handed between the loop thread and the workers under this mutex.
    struct Shared;
    std::unique_ptr<Shared> shared;
};

} // namespace scpi
