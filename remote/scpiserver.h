#pragma once
// The SCPI interpreter (scpi.h) on a raw TCP socket, the way VISA reaches bench
// instruments (resource TCPIP::host::5025::SOCKET).
//
// Every client has its own connection and its own interpreter (error queue, limits,
// last sample). Lines are run on worker threads, one line per client at a time and in
// the order the client sent them, so a slow exchange never holds up the server or
// another client's SYST:ERR?. The instrument itself is used by one line at a time, in
// the order the lines asked for it (first come, first served), so each answer belongs
// to the exchange of the line it answers.
//
// What a client can send is bounded: a line longer than MaxLineLength is dropped with
// error -112 and the connection stays usable; while a client's line runs, or while its
// answers wait unread beyond MaxBacklog bytes, the server reads nothing more from it
// (TCP holds the sender back); at most MaxClients are connected, and a connection
// beyond that is closed as soon as it is accepted. A client that goes away while its
// line runs costs that line's exchanges and nothing else: the answer is dropped.
//
// The server object lives in the thread that runs its event loop; so do the sockets.

#include "remote/scpi.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace scpi {

// A Meter used by one caller at a time, the callers served in the order they came.
class SerialMeter : public Meter
{
public:
    explicit SerialMeter(Meter &meter);
    Identity identity() override;
    Sample sample() override;
    RecordCount recordCount() override;
    StoredRecords storedRecords() override;

private:
    class Turn;
    Meter &meter;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t nextTicket = 0;
    std::uint64_t serving = 0;
};

class Server : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxClients = 16;
    static constexpr qint64 MaxBacklog = 64 * 1024; // unread answer bytes per client

    // `meter` is used from the worker threads, through a SerialMeter; it must outlive
    // the server.
    explicit Server(Meter &meter, QObject *parent = nullptr);
    ~Server() override; // close()

    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const;
    QHostAddress address() const;
    quint16 port() const;
    // Stops listening, closes every connection and waits for the lines that run to end.
    void close();
    int clientCount() const { return int(clients.size()); }

private slots:
    // Event-loop thread: hands the answers of finished lines to their clients.
    void deliver();

private:
    struct Client;
    struct Job {
        std::uint64_t client = 0;
        std::shared_ptr<Session> session;
        QByteArray line;
        QByteArray answer;
        bool answered = false;
    };

    void accept();
    void drop(std::uint64_t id);
    void pump(std::uint64_t id);
    void submit(Job job);
    void work();
    void stopWorkers();

    SerialMeter meter;
    QTcpServer *tcp;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::unique_ptr<Client>> clients; // event-loop thread only

    // Handed between the event-loop thread and the workers under this mutex.
    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> queued;
    std::deque<Job> done;
    std::vector<std::thread> workers;
    std::size_t idle = 0;
    bool stopping = false;
};

} // namespace scpi
