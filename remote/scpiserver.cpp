#include "remote/scpiserver.h"

#include "remote/tcplisten.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace scpi {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes taken from a socket at a time; while a client's line runs, nothing more is read.
constexpr int ReadChunk = 8 * 1024;

} // namespace

// One client's interpreter and its own way to the instrument, shared with the worker
// that runs its line.
struct Server::Work {
    explicit Work(remote::SerialMeter &serial)
        : meter(serial)
        , session(meter)
    {
    }
    remote::StoppableMeter meter;
    Session session;
};

struct Server::Client {
    int fd = -1;
    std::shared_ptr<Work> work;
    QByteArray in;             // received, not yet run
    QByteArray out;            // answers not yet sent
    bool busy = false;         // a line of this client is with a worker
    bool peerShut = false;     // the client shut its sending side (or went)
    bool endOfInput = false;   // everything it sent has been read
    bool discarding = false;   // dropping the rest of a line that was too long
    bool hasPartial = false;   // an incomplete line waits since `partialSince`
    Clock::time_point partialSince;
    Clock::time_point lastActivity;
};

struct Server::Shared {
    std::mutex mutex;
    std::condition_variable jobReady;
    std::deque<Job> queued;
    std::deque<Job> done;
    std::vector<std::thread> workers;
    std::size_t idle = 0;
    bool stop = false;
    remote::Wakeup wakeup; // the loop thread: jobs done, or close()
};

Server::Server(remote::SerialMeter &meter, int maxClients)
    : meter(meter)
    , maxClients(std::clamp(maxClients, 1, MaxMaxClients))
    , shared(std::make_unique<Shared>())
{
}

Server::~Server()
{
    close();
}

bool Server::listen(const QHostAddress &address, quint16 port)
{
    close();
    if (!listening.listen(address, port))
        return false;
    stopping = false;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stop = false;
    }
    loopThread = std::thread(&Server::loop, this);
    return true;
}

void Server::close()
{
    if (loopThread.joinable()) {
        stopping = true;
        shared->wakeup.notify();
        loopThread.join(); // drops every client: their work stops
    }
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stop = true;
        shared->queued.clear();
    }
    shared->jobReady.notify_all();
    for (std::thread &worker : shared->workers)
        worker.join(); // each finishes at most the exchange in flight
    shared->workers.clear();
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->done.clear();
    shared->idle = 0;
}

void Server::loop()
{
    std::vector<pollfd> fds;
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        fds.clear();
        fds.push_back({shared->wakeup.fd(), POLLIN, 0});
        // Not watched while it rests (out of descriptors): it would stay readable.
        fds.push_back({listening.fd(), short(gate.watch(now, timeout) ? POLLIN : 0), 0});
        for (const auto &client : clients) {
            short events = 0;
            // Read while no line of it runs and none waits; the end of its sending is
            // watched for always (a client that goes stops its work).
            if (!client->busy && !client->endOfInput && !client->in.contains('\n'))
                events |= POLLIN;
            if (!client->peerShut)
                events |= POLLRDHUP;
            if (!client->out.isEmpty())
                events |= POLLOUT;
            fds.push_back({client->fd, events, 0});
            if (client->hasPartial && !client->busy) {
                timeout = remote::timeoutUntil(timeout, client->partialSince + std::chrono::seconds(IncompleteLineSeconds), now);
            }
        }
        if (sockets::poll(fds.data(), fds.size(), timeout) < 0 && !sockets::interrupted())
            break;
        if (stopping)
            break;
        // From the last to the first: a dropped client leaves the indexes before it intact.
        const std::size_t polled = fds.size() - 2;
        for (std::size_t i = std::min(polled, clients.size()); i-- > 0;) {
            Client &client = *clients[i];
            const short revents = fds[i + 2].revents;
            if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
                drop(i); // reset by the client, or gone both ways
                continue;
            }
            if ((revents & POLLRDHUP) && !client.peerShut) {
                // Gone, or only done sending: the two look the same until an answer is
                // sent (a client that has gone answers it with a reset). Until then its
                // lines wait behind everyone else's.
                client.peerShut = true;
                client.work->meter.setBackground(true);
            }
            if ((revents & POLLOUT) && !flush(client)) {
                drop(i);
                continue;
            }
            if ((revents & POLLIN) && !readFrom(client)) {
                drop(i);
                continue;
            }
            pump(client);
            if (client.hasPartial && !client.busy
                && Clock::now() - client.partialSince >= std::chrono::seconds(IncompleteLineSeconds)) {
                drop(i);
                continue;
            }
            // Everything it sent is answered and out: a half-closed client is done.
            if (client.endOfInput && !client.busy && client.in.isEmpty() && client.out.isEmpty()) {
                drop(i);
                continue;
            }
        }
        // Only now: both change the list of clients the descriptors above were taken from.
        if (fds[0].revents) {
            shared->wakeup.drain();
            collect();
        }
        if (fds[1].revents & POLLIN)
            accept();
    }
    while (!clients.empty())
        drop(clients.size() - 1);
    listening.close();
}

void Server::accept()
{
    for (;;) {
        int failure = 0;
        const int fd = remote::acceptClient(listening.fd(), &failure);
        if (fd < 0) {
            if (failure && gate.failed(failure, Clock::now()) && gate.takeFirstRest() && outOfDescriptors)
                outOfDescriptors();
            return;
        }
        if (clients.size() >= std::size_t(maxClients))
            refreshEnds(); // connections taken in this same burst may have ended already
        if (clients.size() >= std::size_t(maxClients)) {
            // The place of a client that has stopped sending (the one connected longest),
            // else of the client idle for longest, if it has been idle long enough.
            const Clock::time_point now = Clock::now();
            std::size_t oldest = clients.size();
            for (std::size_t i = 0; i < clients.size() && oldest == clients.size(); ++i) {
                if (clients[i]->peerShut)
                    oldest = i;
            }
            for (std::size_t i = 0; i < clients.size() && !(oldest < clients.size() && clients[oldest]->peerShut); ++i) {
                const Client &c = *clients[i];
                const bool idle = !c.busy && c.in.isEmpty() && c.out.isEmpty() && !c.discarding
                        && now - c.lastActivity >= std::chrono::seconds(IncompleteLineSeconds);
                if (idle && (oldest == clients.size() || c.lastActivity < clients[oldest]->lastActivity))
                    oldest = i;
            }
            if (oldest == clients.size()) {
                sockets::close(fd); // no room
                continue;
            }
            drop(oldest);
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->work = std::make_shared<Work>(meter);
        client->lastActivity = Clock::now();
        clients.push_back(std::move(client));
        ++connected;
    }
}

// Looks, without waiting, at which clients have stopped sending or gone.
void Server::refreshEnds()
{
    std::vector<pollfd> fds;
    for (const auto &client : clients)
        fds.push_back({client->fd, short(client->peerShut ? 0 : POLLRDHUP), 0});
    if (sockets::poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (std::size_t i = clients.size(); i-- > 0;) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            drop(i);
        } else if (fds[i].revents & POLLRDHUP) {
            clients[i]->peerShut = true;
            clients[i]->work->meter.setBackground(true);
        }
    }
}

void Server::drop(std::size_t index)
{
    Client &client = *clients[index];
    client.work->meter.stop(); // its line gives up its place; later commands fail at once
    sockets::close(client.fd);
    clients.erase(clients.begin() + std::ptrdiff_t(index));
    --connected;
}

bool Server::readFrom(Client &client)
{
    char buffer[ReadChunk];
    const long n = sockets::receive(client.fd, buffer, sizeof buffer);
    if (n < 0)
        return sockets::wouldBlock();
    if (n == 0) {
        client.endOfInput = true;
        client.peerShut = true;
        client.work->meter.setBackground(true);
        return true;
    }
    client.in.append(buffer, int(n));
    return true;
}

// Hands the client's next complete line to a worker, if none of its lines runs.
void Server::pump(Client &client)
{
    while (!client.busy) {
        int end = client.in.indexOf('\n');
        if (end < 0 && client.endOfInput && !client.in.isEmpty())
            end = client.in.size(); // its last line, without a line end
        if (end < 0) {
            if (client.in.size() > MaxLineLength + 1) {
                // A line end may still come, but this line is too long already.
                if (!client.discarding)
                    client.work->session.lineTooLong();
                client.discarding = true;
                client.in.clear();
            }
            const bool partial = !client.in.isEmpty() || client.discarding;
            if (partial && !client.hasPartial)
                client.partialSince = Clock::now();
            client.hasPartial = partial;
            return;
        }
        QByteArray line = client.in.left(end);
        client.in.remove(0, end + 1);
        client.hasPartial = false;
        client.lastActivity = Clock::now();
        if (client.discarding) {
            client.discarding = false; // the end of the line that was dropped
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > MaxLineLength) {
            client.work->session.lineTooLong();
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        client.busy = true;
        Job job;
        job.work = client.work;
        job.line = line;
        submit(std::move(job));
    }
}

bool Server::flush(Client &client)
{
    while (!client.out.isEmpty()) {
        const long n = sockets::send(client.fd, client.out.constData(), std::size_t(client.out.size()));
        if (n < 0)
            return sockets::wouldBlock();
        client.out.remove(0, int(n));
    }
    return true;
}

// Loop thread: the answers of finished lines to their clients.
void Server::collect()
{
    std::deque<Job> finished;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        finished.swap(shared->done);
    }
    for (Job &job : finished) {
        const auto found = std::find_if(clients.begin(), clients.end(),
                                        [&](const auto &c) { return c->work == job.work; });
        if (found == clients.end())
            continue; // the client went away meanwhile
        Client &client = **found;
        client.busy = false;
        client.lastActivity = Clock::now();
        if (job.answered)
            client.out += job.answer + '\n';
        if (!flush(client) || client.out.size() > MaxBacklog) {
            drop(std::size_t(found - clients.begin())); // gone, or not reading its answers
            continue;
        }
        pump(client);
        if (client.endOfInput && !client.busy && client.in.isEmpty() && client.out.isEmpty())
            drop(std::size_t(found - clients.begin())); // a half-closed client has all its answers
    }
}

void Server::submit(Job job)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->queued.push_back(std::move(job));
    // A worker per line that runs. A client has at most one; the lines of clients that
    // went end at once, but may still hold a worker for the exchange in flight.
    if (shared->queued.size() > shared->idle && shared->workers.size() < std::size_t(2 * maxClients + 2))
        shared->workers.emplace_back(&Server::workerLoop, this);
    shared->jobReady.notify_one();
}

void Server::workerLoop()
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        ++shared->idle;
        shared->jobReady.wait(lock, [this] { return shared->stop || !shared->queued.empty(); });
        --shared->idle;
        if (shared->stop)
            return;
        Job job = std::move(shared->queued.front());
        shared->queued.pop_front();
        lock.unlock();
        if (!job.work->meter.stopped())
            job.answered = job.work->session.execute(job.line, job.answer);
        lock.lock();
        shared->done.push_back(std::move(job));
        shared->wakeup.notify();
    }
}

} // namespace scpi
