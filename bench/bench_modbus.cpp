// The Modbus TCP server under load, in this process over a meter that takes a fixed time
// per sample (the instrument's two exchanges):
//
//   bench_modbus [seconds-per-phase]     default 3 s
//
// 1. Requests per second (function 04, registers 0-8) with 1 and with 16 clients, each a
//    thread with its own loopback connection and one request in flight at a time, while
//    the server samples every 100 ms; the median and 99th-percentile latency. Three
//    rounds taking turns with a peer: libmodbus's modbus_receive and modbus_reply on each
//    connection in a thread of its own (the plainest server that takes many clients);
//    min/median/max of the rounds for both and the ratio of the medians.
// 2. The age of the newest sample when a client reads it: one client polls every 5 ms;
//    each read's sample counter names the sample it sees, whose reading came in at a
//    time the meter recorded. Goal: never older than one interval plus one exchange.
// 3. Our server against a peer, libmodbus's own reference loop (modbus_receive and
//    modbus_reply over one connection, nothing else), one client: requests per second,
//    min/median/max of five repetitions of each, alternating, from the same run.
// 4. The newcomer's wait: sixteen clients connect and never send (the sockets PLCs leave
//    behind when they reboot); a newcomer reconnects every 100 ms until it is answered.
//    Goal: served within the idle limit (10 s) after the sixteen went quiet; min/median/
//    max of three repetitions, and the answer's latency once it got in.
// Build in Release.

#include "bench/benchstats.h"
#include "remote/meter.h"
#include "remote/modbusserver.h"

#include <QHostAddress>

#include <modbus.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Exchange = std::chrono::milliseconds(20); // one sample's two exchanges
constexpr int IntervalMs = 100;

// A meter whose every sample takes Exchange; the start of each is recorded by number.
class TimedMeter : public remote::Meter
{
public:
    remote::Identity identity() override { return {}; }
    remote::Sample sample() override
    {
        std::this_thread::sleep_for(Exchange);
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.push_back(Clock::now()); // the reading is in: the sample's time
        }
        remote::Sample s;
        s.kind = remote::Sample::Kind::Value;
        s.ohms = 0.012345;
        return s;
    }
    remote::RecordCount recordCount() override { return {}; }
    remote::StoredRecords storedRecords() override { return {}; }

    Clock::time_point takenAt(std::uint32_t number) // 1 = the first sample
    {
        std::lock_guard<std::mutex> lock(mutex);
        return taken.at(number - 1);
    }

private:
    std::mutex mutex;
    std::vector<Clock::time_point> taken;
};

double percentileOf(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads input registers 0-8; false on any failure.
bool readInputs(int fd, std::uint16_t transaction, std::uint16_t registers[9])
{
    const unsigned char request[12] = {static_cast<unsigned char>(transaction >> 8),
                                       static_cast<unsigned char>(transaction), 0, 0, 0, 6, 1, 4, 0, 0, 0, 9};
    if (::send(fd, request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request))
        return false;
    unsigned char reply[9 + 18];
    std::size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    if (reply[7] != 4 || reply[8] != 18)
        return false;
    for (int i = 0; i < 9; ++i)
        registers[i] = std::uint16_t((reply[9 + 2 * i] << 8) | reply[10 + 2 * i]);
    return true;
}

struct Load {
    double qps = 0, median = 0, p99 = 0;
};

Load throughput(quint16 port, int clients, double seconds)
{
    std::atomic<bool> go{false};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const int fd = connectTo(port);
            while (!go)
                std::this_thread::yield();
            const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            std::uint16_t registers[9];
            std::uint16_t transaction = 0;
            while (Clock::now() < end) {
                const Clock::time_point start = Clock::now();
                if (!readInputs(fd, ++transaction, registers)) {
                    std::fprintf(stderr, "a request failed\n");
                    std::exit(1);
                }
                latencies[std::size_t(c)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            ::close(fd);
        });
    }
    go = true;
    for (std::thread &t : threads)
        t.join();
    std::vector<double> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    return {double(all.size()) / seconds, percentileOf(all, 0.5), percentileOf(all, 0.99)};
}

void sampleAge(TimedMeter &meter, quint16 port, double seconds)
{
    const int fd = connectTo(port);
    std::vector<double> ages;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::uint16_t registers[9];
    std::uint16_t transaction = 0;
    while (Clock::now() < end) {
        if (!readInputs(fd, ++transaction, registers)) {
            std::fprintf(stderr, "a request failed\n");
            std::exit(1);
        }
        const Clock::time_point read = Clock::now();
        const std::uint32_t counter = (std::uint32_t(registers[3]) << 16) | registers[4];
        // State 0: no reading shown yet (none since this client came), so no age.
        if (counter > 0 && registers[2] != remote::ModbusServer::NoneYet)
            ages.push_back(std::chrono::duration<double, std::milli>(read - meter.takenAt(counter)).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    const double limit = IntervalMs + std::chrono::duration<double, std::milli>(Exchange).count();
    const double worst = ages.empty() ? 0.0 : *std::max_element(ages.begin(), ages.end());
    std::printf("sample age over %zu reads: median %.1f ms, p99 %.1f ms, max %.1f ms "
                "(goal: at most %.0f ms = interval %d ms + exchange %lld ms): %s\n",
                ages.size(), percentileOf(ages, 0.5), percentileOf(ages, 0.99), worst, limit, IntervalMs,
                static_cast<long long>(Exchange.count()), worst <= limit ? "met" : "NOT met");
}

// Requests per second of one client with one request in flight, for `seconds`.
double oneClientRate(quint16 port, double seconds)
{
    const int fd = connectTo(port);
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::uint16_t registers[9];
    std::uint16_t transaction = 0;
    long requests = 0;
    while (Clock::now() < end) {
        if (!readInputs(fd, ++transaction, registers)) {
            std::fprintf(stderr, "a request failed\n");
            std::exit(1);
        }
        ++requests;
    }
    ::close(fd);
    return double(requests) / seconds;
}

// The peer: libmodbus's reference server loop on one connection at a time, over the
// same nine input registers, on its own thread until `stop`.
class PeerServer
{
public:
    PeerServer()
    {
        context = modbus_new_tcp("127.0.0.1", 0);
        mapping = modbus_mapping_new(0, 0, 0, 9);
        listener = modbus_tcp_listen(context, 1);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length);
        port = ntohs(bound.sin_port);
        thread = std::thread([this] {
            while (!stop) {
                int waiting = listener;
                const int fd = modbus_tcp_accept(context, &waiting); // the connection's socket
                if (fd < 0)
                    return;
                std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
                for (;;) {
                    const int length = modbus_receive(context, query);
                    if (length <= 0 || modbus_reply(context, query, length, mapping) < 0)
                        break;
                }
                ::close(fd);
            }
        });
    }
    ~PeerServer()
    {
        stop = true;
        ::shutdown(listener, SHUT_RDWR); // ends the accept that waits
        thread.join();
        ::close(listener);
        modbus_mapping_free(mapping);
        modbus_free(context);
    }
    quint16 port = 0;

private:
    modbus_t *context = nullptr;
    modbus_mapping_t *mapping = nullptr;
    int listener = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The peer of many clients: libmodbus's reply loop on every connection, each in a thread
// of its own with its own context, over one mapping of the same nine input registers.
class ThreadedPeerServer
{
public:
    ThreadedPeerServer()
    {
        context = modbus_new_tcp("127.0.0.1", 0);
        mapping = modbus_mapping_new(0, 0, 0, 9);
        listener = modbus_tcp_listen(context, 32);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length);
        port = ntohs(bound.sin_port);
        acceptor = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0)
                    return; // the listener was shut down
                connections.emplace_back([this, fd] {
                    modbus_t *own = modbus_new_tcp("127.0.0.1", 0);
                    modbus_set_socket(own, fd);
                    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
                    for (;;) {
                        const int length = modbus_receive(own, query);
                        if (length <= 0 || modbus_reply(own, query, length, mapping) < 0)
                            break;
                    }
                    ::close(fd);
                    modbus_free(own);
                });
            }
        });
    }
    ~ThreadedPeerServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        acceptor.join();
        // The clients have closed their connections: every thread ends on its receive.
        for (std::thread &connection : connections)
            connection.join();
        ::close(listener);
        modbus_mapping_free(mapping);
        modbus_free(context);
    }
    quint16 port = 0;

private:
    modbus_t *context = nullptr;
    modbus_mapping_t *mapping = nullptr;
    int listener = -1;
    std::thread acceptor;
    std::vector<std::thread> connections; // touched by the acceptor only, joined after it
};

// Phase 1: ours and the threaded libmodbus peer, three rounds taking turns.
void throughputAgainstPeer(quint16 ours, double seconds)
{
    ThreadedPeerServer peer;
    for (int clients : {1, 16}) {
        std::vector<double> qps, peerQps, median, peerMedian, p99, peerP99;
        for (int round = 0; round < 3; ++round) {
            const Load o = throughput(ours, clients, seconds / 3);
            const Load p = throughput(peer.port, clients, seconds / 3);
            qps.push_back(o.qps);
            peerQps.push_back(p.qps);
            median.push_back(o.median);
            peerMedian.push_back(p.median);
            p99.push_back(o.p99);
            peerP99.push_back(p.p99);
        }
        std::printf("%d client(s), ours against libmodbus's reply loop in a thread per connection:\n", clients);
        benchstats::printSpread("  requests/s, ours", qps, "", "%.0f", "rounds");
        benchstats::printSpread("  requests/s, peer", peerQps, "", "%.0f", "rounds");
        benchstats::printSpread("  median latency, ours", median, "ms", "%.3f", "rounds");
        benchstats::printSpread("  median latency, peer", peerMedian, "ms", "%.3f", "rounds");
        benchstats::printSpread("  p99 latency, ours", p99, "ms", "%.3f", "rounds");
        benchstats::printSpread("  p99 latency, peer", peerP99, "ms", "%.3f", "rounds");
        std::printf("  ours / peer (medians): requests/s %.2f, median latency %.2f\n",
                    benchstats::spreadOf(qps).median / benchstats::spreadOf(peerQps).median,
                    benchstats::spreadOf(median).median / benchstats::spreadOf(peerMedian).median);
    }
}

void againstPeer(quint16 ours, double seconds)
{
    PeerServer peer;
    std::vector<double> oursRates, peerRates;
    for (int i = 0; i < 5; ++i) {
        oursRates.push_back(oneClientRate(ours, seconds / 5));
        peerRates.push_back(oneClientRate(peer.port, seconds / 5));
    }
    const benchstats::Spread o = benchstats::spreadOf(oursRates), p = benchstats::spreadOf(peerRates);
    std::printf("1 client, requests/s (min/median/max of 5): ours %.0f/%.0f/%.0f, libmodbus reference loop "
                "%.0f/%.0f/%.0f (ours %.0f %% of it at the median)\n",
                o.min, o.median, o.max, p.min, p.median, p.max, 100.0 * o.median / p.median);
}

bool answered(quint16 port, double &latencyMs)
{
    const int fd = connectTo(port);
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::uint16_t registers[9];
    const Clock::time_point start = Clock::now();
    const bool ok = readInputs(fd, 1, registers);
    latencyMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::close(fd);
    return ok;
}

void newcomerWait(TimedMeter &meter)
{
    std::vector<double> waits, latencies;
    for (int repetition = 0; repetition < 3; ++repetition) {
        remote::SerialMeter serial(meter);
        remote::ModbusServer server(&serial, IntervalMs, 16);
        if (!server.listen(QHostAddress::LocalHost, 0))
            std::exit(1);
        std::vector<int> idle;
        for (int i = 0; i < 16; ++i)
            idle.push_back(connectTo(server.port()));
        const Clock::time_point quiet = Clock::now();
        double latency = 0;
        while (!answered(server.port(), latency))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waits.push_back(std::chrono::duration<double>(Clock::now() - quiet).count());
        latencies.push_back(latency);
        for (const int fd : idle)
            ::close(fd);
        server.close();
    }
    const benchstats::Spread w = benchstats::spreadOf(waits), l = benchstats::spreadOf(latencies);
    std::printf("newcomer after 16 idle clients: served %.2f/%.2f/%.2f s (min/median/max of 3) after they went "
                "quiet (goal: within the %d s idle limit, plus one retry of 0.1 s): %s; its answer took "
                "%.2f/%.2f/%.2f ms\n",
                w.min, w.median, w.max, remote::ModbusServer::DefaultIdleSeconds,
                w.max <= remote::ModbusServer::DefaultIdleSeconds + 0.2 ? "met" : "NOT met", l.min, l.median, l.max);
}

} // namespace

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    TimedMeter meter;
    remote::SerialMeter serial(meter);
    remote::ModbusServer server(&serial, IntervalMs, 16);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    throughputAgainstPeer(server.port(), seconds);
    sampleAge(meter, server.port(), seconds);
    againstPeer(server.port(), seconds);
    server.close();
    newcomerWait(meter);
    return 0;
}
