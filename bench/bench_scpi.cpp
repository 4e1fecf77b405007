// The SCPI server under load, measured on its real (simulated-instrument) executable:
//
//   bench_scpi [seconds-per-phase]     default 3 s
//
// Starts `micro-ohm-meter-cli-simulated serve --port 0` and, for FETC? and READ?, with 1
// and with 16 clients (each a thread with its own loopback connection, one query in
// flight at a time), reports the queries per second over all clients, the median and
// 99th-percentile latency, and each client's median (fairness: the largest client median
// over the smallest; the goal is at most 2), in three rounds taking turns with a peer:
// a plain loopback server in this process, a thread per connection answering every line
// at once with an answer as long as READ?'s (the floor of any server on this machine);
// min/median/max of the rounds for both and the ratio of the medians. Then compares the median latency of READ?
// over the socket (1 client) with the same sample taken directly in this process through
// the logger's hold on the (same simulated) instrument plus a plain loopback round trip
// of the same lines (the floor any server has): the difference is what the server adds
// (goal: under 1 ms); min/median/max of five rounds. Build in Release.

#include "cli/clidevice.h"
#include "sim/demoseed.h"
#include "bench/benchstats.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentileOf(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A blocking loopback connection that sends a line and reads the answer line.
class Connection
{
public:
    explicit Connection(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Connection()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return fd >= 0; }
    // The answer without its line end; empty on failure.
    std::string query(const std::string &line)
    {
        const std::string out = line + '\n';
        if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
            return std::string();
        for (;;) {
            const std::size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                std::string answer = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return answer;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return std::string();
            buffer.append(chunk, std::size_t(n));
        }
    }

private:
    int fd = -1;
    std::string buffer;
};

struct Phase {
    long queries = 0;
    long failures = 0;
    double qps = 0.0;
    double median = 0.0;
    double p99 = 0.0;
    double fairness = 0.0; // largest client median / smallest
    double smallestMedian = 0.0;
    double largestMedian = 0.0;
};

Phase runPhase(int port, int clients, const std::string &query, double seconds)
{
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<long> failures(static_cast<std::size_t>(clients), 0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    const auto duration = std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Connection connection(port);
            if (connection.ok())
                connection.query("READ?"); // FETC? has a sample to repeat
            ++ready;
            while (!go)
                std::this_thread::yield();
            const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(duration);
            while (connection.ok() && Clock::now() < end) {
                const Clock::time_point start = Clock::now();
                const std::string answer = connection.query(query);
                latencies[std::size_t(c)].push_back(msSince(start));
                if (answer.empty() || answer == "+9.91000000E+37")
                    ++failures[std::size_t(c)];
            }
        });
    }
    while (ready < clients)
        std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    const double wall = msSince(start) / 1000.0;

    Phase phase;
    std::vector<double> all;
    std::vector<double> medians;
    for (int c = 0; c < clients; ++c) {
        all.insert(all.end(), latencies[std::size_t(c)].begin(), latencies[std::size_t(c)].end());
        medians.push_back(medianOf(latencies[std::size_t(c)]));
        phase.failures += failures[std::size_t(c)];
    }
    phase.queries = long(all.size());
    phase.qps = double(phase.queries) / wall;
    phase.median = medianOf(all);
    phase.p99 = percentileOf(all, 0.99);
    phase.smallestMedian = *std::min_element(medians.begin(), medians.end());
    phase.largestMedian = *std::max_element(medians.begin(), medians.end());
    phase.fairness = phase.smallestMedian > 0.0 ? phase.largestMedian / phase.smallestMedian : 0.0;
    return phase;
}

// The peer: a plain TCP server on loopback, a thread per connection, answering every
// line at once with "+1.23450000E-02" (as long as READ?'s answer).
class PlainServer
{
public:
    PlainServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 64) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0)
                    return; // the listener was shut down
                connections.emplace_back([fd] {
                    const int one = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    static const char answer[] = "+1.23450000E-02\n";
                    char chunk[4096];
                    for (;;) {
                        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                        if (n <= 0)
                            break;
                        for (ssize_t i = 0; i < n; ++i)
                            if (chunk[i] == '\n')
                                ::send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
                    }
                    ::close(fd);
                });
            }
        });
    }
    ~PlainServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        if (acceptor.joinable())
            acceptor.join();
        // Every client has closed its connection by now: the threads end on recv 0.
        for (std::thread &connection : connections)
            connection.join();
        ::close(listener);
    }
    int port = 0;

private:
    int listener = -1;
    std::thread acceptor;
    std::vector<std::thread> connections; // touched by the acceptor only, joined after it
};

// The same sample taken directly: the logger's hold on the simulated instrument, seeded
// as the simulated server's is.
double directMedianMs(double seconds)
{
    sim::seedDemoInstrument();
    cli::Instrument instrument;
    if (!instrument.open(std::string()).answered)
        return -1.0;
    std::vector<double> latencies;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        const Clock::time_point start = Clock::now();
        instrument.takeSample();
        latencies.push_back(msSince(start));
    }
    return medianOf(latencies);
}

// The floor: the same exchange of lines over a plain loopback socket, answered at once by
// a thread of this process (the answer as long as READ?'s, "+1.23450000E-02").
double plainRoundTripMedianMs(double seconds)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        return -1.0;
    }
    std::thread answerer([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        static const char answer[] = "+1.23450000E-02\n";
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                if (chunk[i] == '\n')
                    ::send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    });
    std::vector<double> latencies;
    {
        Connection connection(ntohs(address.sin_port));
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                              std::chrono::duration<double>(seconds));
        while (connection.ok() && Clock::now() < end) {
            const Clock::time_point start = Clock::now();
            if (connection.query("READ?").empty())
                break;
            latencies.push_back(msSince(start));
        }
    }
    answerer.join();
    ::close(listener);
    return latencies.empty() ? -1.0 : medianOf(latencies);
}

} // namespace

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "usage: bench_scpi [seconds-per-phase > 0]\n");
        return 2;
    }
    QProcess server;
    server.setReadChannel(QProcess::StandardError);
    // A runtime folder of its own: its simulated instrument's node lock is not ours, so
    // that this process samples its own simulated instrument between the server's rounds.
    QTemporaryDir serverRuntime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), serverRuntime.path());
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated"),
                 {QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0")});
    QByteArray err;
    int port = 0;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)\n"));
    while (port == 0 && server.waitForReadyRead(10000)) {
        err += server.readAllStandardError();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(err));
        if (match.hasMatch())
            port = match.captured(1).toInt();
    }
    if (port == 0) {
        std::fprintf(stderr, "the server did not start:\n%s\n", err.constData());
        return 1;
    }
    std::printf("server on 127.0.0.1:%d, %.1f s per phase in 3 rounds, taking turns with a plain loopback server\n",
                port, seconds);
    PlainServer plainServer;
    if (plainServer.port == 0) {
        std::fprintf(stderr, "the plain server did not start\n");
        return 1;
    }
    for (const char *query : {"FETC?", "READ?"}) {
        for (int clients : {1, 16}) {
            std::vector<double> qps, plainQps, median, plainMedian, p99, plainP99, fairness;
            long failures = 0;
            for (int round = 0; round < 3; ++round) {
                const Phase ours = runPhase(port, clients, query, seconds / 3);
                const Phase plain = runPhase(plainServer.port, clients, query, seconds / 3);
                qps.push_back(ours.qps);
                plainQps.push_back(plain.qps);
                median.push_back(ours.median);
                plainMedian.push_back(plain.median);
                p99.push_back(ours.p99);
                plainP99.push_back(plain.p99);
                fairness.push_back(ours.fairness);
                failures += ours.failures + plain.failures;
            }
            std::printf("\n%s, %d client(s), %ld failed:\n", query, clients, failures);
            benchstats::printSpread("  queries/s, ours        ", qps, "", "%.0f", "rounds");
            benchstats::printSpread("  queries/s, plain server", plainQps, "", "%.0f", "rounds");
            benchstats::printSpread("  median latency, ours        ", median, "ms", "%.3f", "rounds");
            benchstats::printSpread("  median latency, plain server", plainMedian, "ms", "%.3f", "rounds");
            benchstats::printSpread("  p99 latency, ours        ", p99, "ms", "%.3f", "rounds");
            benchstats::printSpread("  p99 latency, plain server", plainP99, "ms", "%.3f", "rounds");
            benchstats::printSpread("  fairness, ours (largest client median / smallest)", fairness, "", "%.2f", "rounds");
            std::printf("  ours / plain server (medians): queries/s %.2f, median latency %.2f\n",
                        benchstats::spreadOf(qps).median / benchstats::spreadOf(plainQps).median,
                        benchstats::spreadOf(median).median / benchstats::spreadOf(plainMedian).median);
        }
    }

    // What the server adds to a READ?: its median over the socket less the sample
    // itself (taken directly) and less a plain loopback round trip of the same lines.
    // Five rounds, the three taking turns so that they meet the same load.
    const int rounds = 5;
    std::vector<double> socketRead, direct, plain, added;
    for (int round = 0; round < rounds; ++round) {
        socketRead.push_back(runPhase(port, 1, "READ?", seconds / rounds).median);
        direct.push_back(directMedianMs(seconds / rounds));
        plain.push_back(plainRoundTripMedianMs(seconds / rounds));
        added.push_back(socketRead.back() - direct.back() - plain.back());
    }
    server.terminate();
    server.waitForFinished();

    std::printf("\nmedians of %d rounds of %.1f s each:\n", rounds, seconds / rounds);
    benchstats::printSpread("READ? over the socket        ", socketRead, "ms");
    benchstats::printSpread("same sample taken directly   ", direct, "ms");
    benchstats::printSpread("plain loopback round trip    ", plain, "ms");
    benchstats::printSpread("added by the server          ", added, "ms");
    std::printf("added by the server (median) %.3f ms (goal < 1 ms)\n", benchstats::spreadOf(added).median);
    return 0;
}
