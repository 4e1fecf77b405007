#include "remote/scpiserver.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace scpi {

namespace {

// Bytes taken from a socket at a time, and what Qt may buffer of a socket's input
// while its client waits for an answer.
constexpr qint64 ReadChunk = 8 * 1024;
constexpr qint64 SocketReadBuffer = 64 * 1024;

} // namespace

// --- SerialMeter ---------------------------------------------------------------------------

// Holds the meter from construction to destruction, after every earlier caller.
class SerialMeter::Turn
{
public:
    explicit Turn(SerialMeter &owner)
        : owner(owner)
    {
        std::unique_lock<std::mutex> lock(owner.mutex);
        const std::uint64_t ticket = owner.nextTicket++;
        owner.changed.wait(lock, [&] { return owner.serving == ticket; });
    }
    ~Turn()
    {
        {
            std::lock_guard<std::mutex> lock(owner.mutex);
            ++owner.serving;
        }
        owner.changed.notify_all();
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

private:
    SerialMeter &owner;
};

SerialMeter::SerialMeter(Meter &meter)
    : meter(meter)
{
}

Identity SerialMeter::identity()
{
    Turn turn(*this);
    return meter.identity();
}

Sample SerialMeter::sample()
{
    Turn turn(*this);
    return meter.sample();
}

RecordCount SerialMeter::recordCount()
{
    Turn turn(*this);
    return meter.recordCount();
}

StoredRecords SerialMeter::storedRecords()
{
    Turn turn(*this);
    return meter.storedRecords();
}

// --- Server ------------------------------------------------------------------------------------

struct Server::Client {
    QTcpSocket *socket = nullptr;
    std::shared_ptr<Session> session; // with a worker while `busy`
    QByteArray pending;               // received, not yet run
    bool discarding = false;          // dropping the rest of a line that was too long
    bool busy = false;                // a line of this client runs
};

Server::Server(Meter &meter, QObject *parent)
    : QObject(parent)
    , meter(meter)
    , tcp(new QTcpServer(this))
{
    connect(tcp, &QTcpServer::newConnection, this, &Server::accept);
}

Server::~Server()
{
    close();
}

bool Server::listen(const QHostAddress &address, quint16 port)
{
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        stopping = false;
    }
    return tcp->listen(address, port);
}

QString Server::errorString() const
{
    return tcp->errorString();
}

QHostAddress Server::address() const
{
    return tcp->serverAddress();
}

quint16 Server::port() const
{
    return tcp->serverPort();
}

void Server::close()
{
    tcp->close();
    while (!clients.empty())
        drop(clients.begin()->first);
    stopWorkers();
}

void Server::accept()
{
    while (QTcpSocket *socket = tcp->nextPendingConnection()) {
        if (clients.size() >= std::size_t(MaxClients)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const std::uint64_t id = nextId++;
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->session = std::make_shared<Session>(meter);
        socket->setReadBufferSize(SocketReadBuffer);
        // Answers are short and awaited: send each at once, not after the client's ACK.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { pump(id); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] { pump(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
        clients.emplace(id, std::move(client));
        pump(id); // bytes may have come with the connection
    }
}

void Server::drop(std::uint64_t id)
{
    const auto found = clients.find(id);
    if (found == clients.end())
        return;
    QTcpSocket *socket = found->second->socket;
    clients.erase(found); // a line still running keeps its session; its answer is dropped
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void Server::pump(std::uint64_t id)
{
    const auto found = clients.find(id);
    if (found == clients.end())
        return;
    Client &client = *found->second;
    while (!client.busy && client.socket->bytesToWrite() <= MaxBacklog) {
        const int end = client.pending.indexOf('\n');
        if (end < 0) {
            if (client.socket->bytesAvailable() <= 0)
                return; // readyRead brings the rest
            client.pending += client.socket->read(ReadChunk);
            // A line end may still come, but this line is too long already.
            if (client.pending.indexOf('\n') < 0 && client.pending.size() > MaxLineLength + 1) {
                if (!client.discarding)
                    client.session->lineTooLong();
                client.discarding = true;
                client.pending.clear();
            }
            continue;
        }
        QByteArray line = client.pending.left(end);
        client.pending.remove(0, end + 1);
        if (client.discarding) {
            client.discarding = false; // the end of the line that was dropped
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > MaxLineLength) {
            client.session->lineTooLong();
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        client.busy = true;
        Job job;
        job.client = id;
        job.session = client.session;
        job.line = line;
        submit(std::move(job));
    }
}

void Server::submit(Job job)
{
    std::lock_guard<std::mutex> lock(jobMutex);
    queued.push_back(std::move(job));
    // One worker per line that runs: a client has at most one, so MaxClients suffice.
    if (queued.size() > idle && workers.size() < std::size_t(MaxClients))
        workers.emplace_back(&Server::work, this);
    jobReady.notify_one();
}

void Server::work()
{
    std::unique_lock<std::mutex> lock(jobMutex);
    for (;;) {
        ++idle;
        jobReady.wait(lock, [this] { return stopping || !queued.empty(); });
        --idle;
        if (stopping)
            return;
        Job job = std::move(queued.front());
        queued.pop_front();
        lock.unlock();
        job.answered = job.session->execute(job.line, job.answer);
        lock.lock();
        done.push_back(std::move(job));
        // One wake-up for everything done until the event loop takes it.
        // By name: the call is queued by Qt alone, nothing of it is made on this thread.
        if (done.size() == 1)
            QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    }
}

void Server::deliver()
{
    std::deque<Job> finished;
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        finished.swap(done);
    }
    for (Job &job : finished) {
        const auto found = clients.find(job.client);
        if (found == clients.end())
            continue; // the client went away meanwhile
        Client &client = *found->second;
        client.busy = false;
        if (job.answered)
            client.socket->write(job.answer + '\n');
        pump(job.client);
    }
}

void Server::stopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        stopping = true;
        queued.clear();
    }
    jobReady.notify_all();
    for (std::thread &worker : workers)
        worker.join();
    workers.clear();
    std::lock_guard<std::mutex> lock(jobMutex);
    done.clear();
    idle = 0;
}

} // namespace scpi
