// The command-line logger against a plain logging loop, both as child processes on the
// simulated instrument, taking turns in the same run:
//
//   bench_cli [seconds] [interval-ms] [repetitions]    default 5 s at 100 ms, 3 repetitions
//
//   ours   `micro-ohm-meter-cli-simulated log --interval MS --duration SECONDS --output F`
//   peer   this program again (`bench_cli --peer ...`): a bare loop on one thread that
//          sleeps to the next point of the same grid (clock_nanosleep, absolute), takes
//          the sample with hidapi's calls in a row (bench/plainhid.h), formats the same
//          CSV line by hand (snprintf) and keeps it as bench/plainlog.h does: write(),
//          fdatasync on the same thread when half a second has passed since the last
//          one (the logger's promise: at most half a second of rows lost to a power
//          cut); on the same simulated instrument
//
// For each: the samples the schedule asks for and the rows written (nothing lost, rows
// numbered 1..n), the interval between the rows' timestamps (every interval of every
// repetition), and per repetition the CPU time the child used (user + system, from
// wait4), the CPU time per row and the peak resident memory; min/median/max over the
// repetitions, and the ratio of the medians (ours / peer). Build in Release or
// RelWithDebInfo.

#include "bench/benchstats.h"
#include "bench/plainhid.h"
#include "bench/plainlog.h"
#include "bench/sweepinginstrument.h"
#include "device/protocol.h"
#include "device/shownvalue.h"
#include "device/storedrecord.h"
#include "sim/siminstrument.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn takes the child's environment as an argument; passing this one hands on the parent's
// variables.
extern char **environ;

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// --- The peer: a plain logging loop -------------------------------------------------------

timespec plus(timespec t, long long ns)
{
    ns += t.tv_nsec;
    t.tv_sec += time_t(ns / 1000000000LL);
    t.tv_nsec = long(ns % 1000000000LL);
    return t;
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

int peer(double duration, int interval, const char *path)
{
    // The same sweep of readings as the simulated logger's instrument would give any
    // loop: automatic ranging, 10 mΩ range, 12.000 .. 13.000 mΩ.
    benchsupport::seedSweepingInstrument();

    if (hid_init() != 0)
        return 1;
    hid_device *device = hid_open(protocol::InstrumentVendorId, protocol::InstrumentProductId, nullptr);
    plainlog::File log;
    if (device == nullptr || !log.create(path))
        return 1;
    const char header[] = "number,time,mode,range,reading,ohms\n";
    if (!log.append(header, sizeof header - 1))
        return 1;

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const timespec end = plus(start, (long long)std::llround(duration * 1e9));
    const long long step = (long long)interval * 1000000LL;
    timespec tick = start;
    long rows = 0;
    long invalid = 0;
    while (before(tick, end)) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr) == EINTR) {
        }
        const plainhid::Sample s = plainhid::sample(device);
        protocol::Reading reading;
        if (!s.answered() || !protocol::measurementReading(s.measurement.data(), std::size_t(s.measurementResult), reading)) {
            ++invalid;
        } else {
            char time[40];
            plainlog::timestamp(time, sizeof time);
            const std::string range = protocol::rangeText(s.modeRange[8]);
            const QByteArray text = protocol::liveReadingText(reading).toUtf8();
            const QByteArray ohms = protocol::ohmsText(protocol::liveShownValue(reading)).toLatin1();
            char line[160];
            const int n = std::snprintf(line, sizeof line, "%ld,%s,%s,%s,%s,%s\n", rows + 1, time,
                                        s.modeRange[7] ? "auto" : "manual", range.c_str(), text.constData(),
                                        ohms.constData());
            if (n <= 0 || std::size_t(n) >= sizeof line || !log.append(line, std::size_t(n)))
                return 1;
            ++rows;
        }
        // The next point of the grid; points a slow sample let pass are skipped.
        tick = plus(tick, step);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        while (before(plus(tick, step), now))
            tick = plus(tick, step);
    }
    if (!log.finish())
        return 1;
    hid_close(device);
    hid_exit();
    std::fprintf(stderr, "%ld rows written; %ld samples invalid\n", rows, invalid);
    return 0;
}

// --- One child run and what it wrote --------------------------------------------------------

struct Run {
    bool ok = false;
    int exitStatus = -1;
    double wall = 0;
    double cpu = 0;
    long peakKiB = 0;
    long rows = 0;
    long rowsReported = -1;
    bool numbered = true;
    std::vector<double> gaps; // ms between consecutive rows' timestamps
};

Run runChild(const std::vector<QByteArray> &arguments, const QString &csvFile, const QString &errFile)
{
    Run run;
    std::vector<char *> args;
    for (const QByteArray &a : arguments)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    const QByteArray errPath = QFile::encodeName(errFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    timeval start{}, end{};
    gettimeofday(&start, nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::perror("posix_spawn");
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    gettimeofday(&end, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.wall = seconds(end) - seconds(start);
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;

    QFile csv(csvFile);
    QFile err(errFile);
    if (!csv.open(QIODevice::ReadOnly) || !err.open(QIODevice::ReadOnly))
        return run;
    const QList<QByteArray> lines = csv.readAll().split('\n');
    std::vector<qint64> times;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split(',');
        run.numbered = run.numbered && fields.value(0).toLongLong() == qint64(times.size() + 1);
        times.push_back(QDateTime::fromString(QString::fromLatin1(fields.value(1)), Qt::ISODateWithMs)
                                .toMSecsSinceEpoch());
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        run.gaps.push_back(double(times[i] - times[i - 1]));
    run.rows = long(times.size());
    // The closing line, "N rows written; M samples ..." (or the Chinese of it).
    const QRegularExpressionMatch summary =
            QRegularExpression(QStringLiteral("(\\d+) rows written; \\d+ samples|\u5171\u5199\u5165 (\\d+) \u884c"))
                    .match(QString::fromUtf8(err.readAll()));
    if (summary.hasMatch())
        run.rowsReported = (summary.captured(1).isEmpty() ? summary.captured(2) : summary.captured(1)).toLong();
    run.ok = run.exitStatus == 0;
    return run;
}

struct Side {
    const char *name;
    std::vector<Run> runs;

    std::vector<double> figure(double (*of)(const Run &)) const
    {
        std::vector<double> values;
        for (const Run &r : runs)
            values.push_back(of(r));
        return values;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--peer") == 0)
        return peer(std::atof(argv[2]), std::atoi(argv[3]), argv[4]);

    const double duration = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int interval = argc > 2 ? std::atoi(argv[2]) : 100;
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 3;
    if (duration <= 0.0 || interval < 100 || interval > 5000 || repetitions < 1) {
        std::fprintf(stderr, "usage: bench_cli [seconds > 0] [interval-ms 100..5000] [repetitions >= 1]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QByteArray program = OHM_CLI_DIR "/micro-ohm-meter-cli-simulated";
    char self[4096] = {};
    const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) {
        std::perror("readlink /proc/self/exe");
        return 1;
    }
    const QByteArray intervalText = QByteArray::number(interval);
    const QByteArray durationText = QByteArray::number(duration, 'f', 3);
    const long scheduled = long(std::ceil(duration * 1000.0 / interval));
    std::printf("%s log --interval %d --duration %s against a plain loop, %d repetitions each, taking turns\n",
                program.constData(), interval, durationText.constData(), repetitions);
    std::fflush(stdout);

    Side ours{"ours: micro-ohm-meter-cli log", {}};
    Side plain{"peer: plain loop (hidapi calls, snprintf, write, fdatasync every 0.5 s)", {}};
    for (int r = 0; r < repetitions; ++r) {
        const QString oursCsv = dir.filePath(QStringLiteral("ours-%1.csv").arg(r));
        const QString peerCsv = dir.filePath(QStringLiteral("peer-%1.csv").arg(r));
        const Run o = runChild({program, "log", "--interval", intervalText, "--duration", durationText, "--output",
                                QFile::encodeName(oursCsv)},
                               oursCsv, dir.filePath(QStringLiteral("ours-%1.err").arg(r)));
        const Run p = runChild({QByteArray(self, int(selfLength)), "--peer", durationText, intervalText,
                                QFile::encodeName(peerCsv)},
                               peerCsv, dir.filePath(QStringLiteral("peer-%1.err").arg(r)));
        if (!o.ok || !p.ok) {
            std::fprintf(stderr, "repetition %d: the logger exited %d, the peer %d\n", r + 1, o.exitStatus,
                         p.exitStatus);
            return 1;
        }
        ours.runs.push_back(o);
        plain.runs.push_back(p);
    }

    for (const Side *side : {&ours, &plain}) {
        std::printf("%s\n", side->name);
        std::vector<double> gaps;
        bool numbered = true;
        bool asReported = true;
        for (const Run &r : side->runs) {
            gaps.insert(gaps.end(), r.gaps.begin(), r.gaps.end());
            numbered = numbered && r.numbered;
            asReported = asReported && r.rowsReported == r.rows;
        }
        std::printf("  rows numbered 1..n in every file: %s; as many as the program said: %s\n",
                    numbered ? "yes" : "NO", asReported ? "yes" : "NO");
        char label[96];
        std::snprintf(label, sizeof label, "  rows written (%ld scheduled)", scheduled);
        benchstats::printSpread(label, side->figure([](const Run &r) { return double(r.rows); }), "rows", "%.0f");
        benchstats::printSpread("  interval between rows", gaps, "ms", "%.0f", "intervals");
        benchstats::printSpread("  CPU time (user + system)", side->figure([](const Run &r) { return r.cpu * 1e3; }),
                                "ms");
        benchstats::printSpread("  CPU time per row",
                                side->figure([](const Run &r) { return r.rows > 0 ? r.cpu * 1e6 / double(r.rows) : 0.0; }),
                                "us", "%.1f");
        benchstats::printSpread("  peak resident memory",
                                side->figure([](const Run &r) { return double(r.peakKiB) / 1024.0; }), "MiB", "%.1f");
        benchstats::printSpread("  wall time", side->figure([](const Run &r) { return r.wall; }), "s", "%.2f");
    }
    const auto median = [](const Side &s, double (*of)(const Run &)) { return benchstats::spreadOf(s.figure(of)).median; };
    const auto cpu = [](const Run &r) { return r.cpu; };
    const auto peak = [](const Run &r) { return double(r.peakKiB); };
    std::printf("ours / peer (medians): CPU time %.2f, peak resident memory %.2f\n",
                median(ours, cpu) / median(plain, cpu), median(ours, peak) / median(plain, peak));
    return 0;
}
