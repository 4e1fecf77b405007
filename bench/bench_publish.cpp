// Publishing to a local broker (Debian's mosquitto on a free loopback port, started
// here), through MqttPublisher with a CSV file as the journal, as the logger does:
//
//   bench_publish [rows-for-throughput] [latency-seconds] [outage-seconds] [unreachable-seconds]
//                 default 20000, 10, 10, 8
//
// 1. Throughput: rows written and handed over as fast as possible; rows per second
//    until the broker has acknowledged (PUBACK, QoS 1) the last one, from the connection
//    on; three rounds taking turns with the plain paho publisher (bench_publish_peer.py
//    with no interval) sending the same number of rows to the same broker.
// 2. Latency at 100 ms sampling: from the row written to its arrival at a subscriber
//    (libmosquitto, QoS 1, in this process): min/median/max over the rows and p99; and the longest a
//    sampling step spent writing and handing over (what the broker could make late).
//    Then the same rows from a plain publisher (bench_publish_peer.py: python3-paho-mqtt,
//    QoS 1) to the same broker and subscriber, and the ratio of the two medians.
// 3. Backlog: the broker stopped for the outage while rows come every 100 ms (the
//    sampling keeps its grid: the latest any row was handed over is reported), then
//    started again: the time until the backlog is acknowledged, and rows per second.
//    Then the same for a 10-minute backlog at 100 ms (6000 rows) made at once.
// 4. Unreachable broker: rows every 100 ms while the broker takes the connection and
//    never answers (the publisher waits out its connect timeout, 5 s, and tries again),
//    then while nothing listens (refused at once, retried): how late the sampling grid
//    ran at most, and the longest hand-over.
// Build in Release (RelWithDebInfo).

#include "publish/mqttpublisher.h"
#include "base/csvrecord.h"
#include "publish/publishmessage.h"
#include "../tests/mqttbroker.h"
#include "bench/benchstats.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A CSV journal and a publisher over it, as the logger has them.
class Journal
{
public:
    explicit Journal(const QString &path)
        : file(path)
    {
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        file.write("number,time,mode,range,reading,ohms\n");
        csv::splitCsvRecord("number,time,mode,range,reading,ohms\n", columns, MaxJournalColumns);
    }
    // Writes row `n` and hands it over; keeps the longest hand-over (append() alone).
    void row(MqttPublisher &publisher, int n)
    {
        const QByteArray line = QByteArray::number(n) + ",2026-12-16T08:00:01.700+01:00,auto,10mΩ,12.345mΩ,0.012345\n";
        file.write(line);
        const Clock::time_point before = Clock::now();
        publisher.append(file.fileName(), QStringLiteral("reading"), columns, line,
                         {{QStringLiteral("instrument"), QStringLiteral("/dev/hidraw3")}});
        const Clock::duration took = Clock::now() - before;
        longestAppend = std::max(longestAppend, took);
        appends.push_back(ms(took));
    }
    Clock::duration longestAppend{};
    std::vector<double> appends;

private:
    QFile file;
    QStringList columns;
};

MqttPublisher::Settings settingsFor(int port)
{
    MqttPublisher::Settings settings;
    QString error;
    parsePublishUrl(QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(port), settings.url, error);
    settings.rowExtras = {{QStringLiteral("host"), QStringLiteral("bench-4")}};
    settings.rememberDelivered = true; // FILE.published kept up to date, as the logger has it
    return settings;
}

bool waitDrained(MqttPublisher &publisher, double seconds)
{
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(seconds));
    while (publisher.status().queued > 0) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Arrival times of TOPIC/reading by row number.
struct Arrivals {
    std::mutex mutex;
    std::vector<Clock::time_point> at;
    std::vector<double> peerLatencies; // of the plain publisher's rows, in ms
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t k = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[k];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int throughputRows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int latencySeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int outageSeconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const int unreachableSeconds = argc > 4 ? std::atoi(argv[4]) : 8;
    QTemporaryDir dir;
    mqtttest::MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "bench_publish: cannot start %s\n", qPrintable(mqtttest::Broker));
        return 1;
    }
    std::printf("broker: mosquitto on 127.0.0.1:%d, QoS 1, rows of %d bytes of JSON\n", broker.port,
                int(rowMessage({QStringLiteral("number"), QStringLiteral("time"), QStringLiteral("mode"),
                                QStringLiteral("range"), QStringLiteral("reading"), QStringLiteral("ohms")},
                               {QStringLiteral("17"), QStringLiteral("2026-12-16T08:00:01.700+01:00"),
                                QStringLiteral("auto"), QStringLiteral("10mΩ"), QStringLiteral("12.345mΩ"),
                                QStringLiteral("0.012345")},
                               {{QStringLiteral("instrument"), QStringLiteral("/dev/hidraw3")},
                                {QStringLiteral("host"), QStringLiteral("bench-4")}})
                            .size()));

    // --- 1. Throughput, against the plain paho publisher, three rounds taking turns ---
    {
        std::vector<double> ours, peer;
        double longestHandOver = 0, longestAppend = 0, appendMedian = 0;
        bool drainedAll = true;
        const QString script = QStringLiteral(OHM_BENCH_DIR "/bench_publish_peer.py");
        for (int round = 0; round < 3; ++round) {
            {
                Journal journal(dir.filePath(QStringLiteral("throughput-%1.csv").arg(round)));
                MqttPublisher publisher(settingsFor(broker.port));
                publisher.start();
                // From the connection on, as the peer counts.
                const Clock::time_point connecting = Clock::now();
                while (publisher.status().state != MqttPublisher::State::Connected
                       && Clock::now() - connecting < std::chrono::seconds(5))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const Clock::time_point start = Clock::now();
                for (int n = 1; n <= throughputRows; ++n) {
                    const Clock::time_point before = Clock::now();
                    journal.row(publisher, n);
                    longestHandOver = std::max(longestHandOver, ms(Clock::now() - before));
                }
                drainedAll = waitDrained(publisher, 600) && drainedAll;
                ours.push_back(throughputRows / (ms(Clock::now() - start) / 1000.0));
                longestAppend = std::max(longestAppend, ms(journal.longestAppend));
                appendMedian = percentile(journal.appends, 0.5);
                publisher.finish(5);
            }
            QProcess plain;
            plain.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            plain.start(QStringLiteral("/usr/bin/python3"),
                        {script, QString::number(broker.port), QStringLiteral("peer/throughput"),
                         QString::number(throughputRows), QStringLiteral("0")});
            const bool finished = plain.waitForFinished(600000);
            const QRegularExpressionMatch match =
                    QRegularExpression(QStringLiteral("acknowledged (\\d+) in ([0-9.]+) s"))
                            .match(QString::fromUtf8(plain.readAllStandardOutput()));
            if (!finished || plain.exitCode() != 0 || !match.hasMatch()
                || match.captured(1).toInt() != throughputRows) {
                std::printf("throughput of a plain paho publisher: the peer failed (python3-paho-mqtt installed?)\n");
                break;
            }
            peer.push_back(throughputRows / match.captured(2).toDouble());
        }
        std::printf("throughput, %d rows as fast as they are handed over, until the broker acknowledged the last "
                    "(QoS 1)%s; ours: write + hand-over longest %.3f ms, hand-over alone median %.4f ms, longest "
                    "%.3f ms\n",
                    throughputRows, drainedAll ? "" : " (NOT all acknowledged)", longestHandOver, appendMedian,
                    longestAppend);
        benchstats::printSpread("  ours", ours, "rows/s", "%.0f", "rounds");
        if (!peer.empty()) {
            benchstats::printSpread("  peer (python3-paho-mqtt)", peer, "rows/s", "%.0f", "rounds");
            std::printf("  ours / peer (medians): %.2f\n",
                        benchstats::spreadOf(ours).median / benchstats::spreadOf(peer).median);
        }
    }

    // --- 2. Latency at 100 ms ---
    {
        auto arrivals = std::make_shared<Arrivals>();
        const int rows = latencySeconds * 10;
        arrivals->at.assign(std::size_t(rows + 1), Clock::time_point());
        mosquitto_lib_init();
        struct mosquitto *subscriber = mosquitto_new("bench-subscriber", true, arrivals.get());
        mosquitto_message_callback_set(subscriber, [](struct mosquitto *, void *p, const mosquitto_message *m) {
            const Clock::time_point now = Clock::now();
            const QJsonObject json =
                    QJsonDocument::fromJson(QByteArray(static_cast<const char *>(m->payload), m->payloadlen)).object();
            const int n = json.value(QStringLiteral("number")).toInt();
            auto *a = static_cast<Arrivals *>(p);
            std::lock_guard<std::mutex> lock(a->mutex);
            if (std::strcmp(m->topic, "peer/reading") == 0) {
                // steady_clock is CLOCK_MONOTONIC, the peer's clock.
                const double sent = json.value(QStringLiteral("sent_ns")).toDouble();
                const double arrived = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                      now.time_since_epoch())
                                                      .count());
                a->peerLatencies.push_back((arrived - sent) / 1e6);
                return;
            }
            if (n > 0 && std::size_t(n) < a->at.size() && a->at[std::size_t(n)] == Clock::time_point())
                a->at[std::size_t(n)] = now;
        });
        mosquitto_connect(subscriber, "127.0.0.1", broker.port, 30);
        int mid = 0;
        mosquitto_subscribe(subscriber, &mid, "latency/reading", 1);
        mosquitto_subscribe(subscriber, &mid, "peer/reading", 1);
        mosquitto_loop_start(subscriber);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the SUBACK

        MqttPublisher::Settings settings = settingsFor(broker.port);
        QString error;
        parsePublishUrl(QStringLiteral("mqtt://127.0.0.1:%1/latency").arg(broker.port), settings.url, error);
        MqttPublisher publisher(settings);
        publisher.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // connected
        Journal journal(dir.filePath(QStringLiteral("latency.csv")));
        std::vector<Clock::time_point> written(std::size_t(rows + 1));
        Clock::duration longestHandOver{};
        Clock::time_point tick = Clock::now();
        for (int n = 1; n <= rows; ++n) {
            std::this_thread::sleep_until(tick);
            const Clock::time_point before = Clock::now();
            journal.row(publisher, n);
            written[std::size_t(n)] = before;
            longestHandOver = std::max(longestHandOver, Clock::now() - before);
            tick += std::chrono::milliseconds(100);
        }
        waitDrained(publisher, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<double> latencies;
        int missing = 0;
        {
            std::lock_guard<std::mutex> lock(arrivals->mutex);
            for (int n = 1; n <= rows; ++n) {
                if (arrivals->at[std::size_t(n)] == Clock::time_point())
                    ++missing;
                else
                    latencies.push_back(ms(arrivals->at[std::size_t(n)] - written[std::size_t(n)]));
            }
        }
        std::printf("latency at 100 ms, row written -> subscriber: ours %d rows, %d missing, p99 %.2f ms; write + "
                    "hand-over longest %.3f ms; hand-over alone median %.4f ms, longest %.3f ms\n",
                    rows, missing, percentile(latencies, 0.99), ms(longestHandOver), percentile(journal.appends, 0.5),
                    ms(journal.longestAppend));
        benchstats::printSpread("  ours", latencies, "ms", "%.2f", "rows");
        publisher.finish(5);

        // The plain publisher, the same rows at the same pace.
        const QString script = QStringLiteral(OHM_BENCH_DIR "/bench_publish_peer.py");
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedChannels);
        peer.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(broker.port), QStringLiteral("peer/reading"),
                                                        QString::number(rows), QStringLiteral("100")});
        if (!peer.waitForFinished(rows * 100 + 60000) || peer.exitCode() != 0) {
            std::printf("latency of a plain paho publisher: the peer failed (python3-paho-mqtt installed?)\n");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::vector<double> peerLatencies;
            {
                std::lock_guard<std::mutex> lock(arrivals->mutex);
                peerLatencies = arrivals->peerLatencies;
            }
            const double ours = percentile(latencies, 0.5);
            const double theirs = percentile(peerLatencies, 0.5);
            std::printf("latency of a plain paho publisher (python3-paho-mqtt, QoS 1) at 100 ms: %d of %d rows, "
                        "p99 %.2f ms\n",
                        int(peerLatencies.size()), rows, percentile(peerLatencies, 0.99));
            benchstats::printSpread("  peer", peerLatencies, "ms", "%.2f", "rows");
            std::printf("  ours / peer (medians): %.2f\n", theirs > 0 ? ours / theirs : 0.0);
        }
        mosquitto_disconnect(subscriber);
        mosquitto_loop_stop(subscriber, false);
        mosquitto_destroy(subscriber);
    }

    // --- 3. Backlog after an outage ---
    const auto backlog = [&](const char *what, int rows, bool realTime) {
        Journal journal(dir.filePath(QStringLiteral("backlog-%1.csv").arg(rows)));
        MqttPublisher publisher(settingsFor(broker.port));
        publisher.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        broker.stop();
        Clock::duration lateness{};
        Clock::time_point tick = Clock::now();
        for (int n = 1; n <= rows; ++n) {
            if (realTime) {
                std::this_thread::sleep_until(tick);
                lateness = std::max(lateness, Clock::now() - tick);
                tick += std::chrono::milliseconds(100);
            }
            journal.row(publisher, n);
        }
        const qint64 queued = publisher.status().queued;
        if (!broker.start()) {
            std::fprintf(stderr, "bench_publish: the broker did not start again\n");
            return;
        }
        const Clock::time_point back = Clock::now();
        while (publisher.status().state != MqttPublisher::State::Connected && Clock::now() - back < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::time_point connected = Clock::now();
        const bool drained = waitDrained(publisher, 120);
        const double seconds = ms(Clock::now() - back) / 1000.0;
        const double sending = ms(Clock::now() - connected) / 1000.0;
        std::printf("backlog %s: %lld rows queued, drained %s %.2f s after the broker came back (reconnected after "
                    "%.2f s, then %.2f s sending: %.0f rows/s)",
                    what, queued, drained ? "whole" : "NOT whole", seconds, seconds - sending, sending,
                    double(queued) / sending);
        if (realTime)
            std::printf("; sampling at most %.2f ms late during the outage; hand-over longest %.3f ms", ms(lateness),
                        ms(journal.longestAppend));
        std::printf("\n");
        publisher.finish(5);
    };
    backlog(qPrintable(QStringLiteral("of a %1 s outage at 100 ms").arg(outageSeconds)), outageSeconds * 10, true);
    backlog("of 10 minutes at 100 ms (made at once)", 6000, false);

    // --- 4. Unreachable broker ---
    const auto unreachable = [&](const char *what, int port) {
        Journal journal(dir.filePath(QStringLiteral("unreachable-%1.csv").arg(port)));
        MqttPublisher publisher(settingsFor(port));
        publisher.start();
        const int rows = unreachableSeconds * 10;
        Clock::duration lateness{};
        Clock::time_point tick = Clock::now();
        for (int n = 1; n <= rows; ++n) {
            std::this_thread::sleep_until(tick);
            lateness = std::max(lateness, Clock::now() - tick);
            tick += std::chrono::milliseconds(100);
            journal.row(publisher, n);
        }
        const MqttPublisher::Status status = publisher.status();
        std::printf("unreachable broker (%s): %d rows at 100 ms, %lld delivered, %lld queued; sampling at most "
                    "%.2f ms late; hand-over median %.4f ms, longest %.3f ms\n",
                    what, rows, status.delivered, status.queued, ms(lateness), percentile(journal.appends, 0.5),
                    ms(journal.longestAppend));
        publisher.finish(0);
    };
    {
        mqtttest::SilentBroker silent;
        unreachable("accepts, never answers", silent.port);
    }
    unreachable("nothing listening", mqtttest::freeLoopbackPort());
    return 0;
}
