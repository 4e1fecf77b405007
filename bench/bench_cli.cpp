// The command-line logger over a long run, measured on its real (simulated-instrument)
// executable:
//
//   bench_cli [seconds] [interval-ms]    default 120 s at 100 ms
//
// Runs `micro-ohm-meter-cli-simulated log --interval MS --duration SECONDS --output F`
// as a child process and reports: the samples the schedule asks for and the samples the
// logger took, the rows written (nothing lost: rows = samples - invalid), the mean,
// shortest and longest interval between the rows' timestamps, and the CPU time the
// child used (user + system, from wait4). Build in Release.

#include "bench/benchstats.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    const double duration = argc > 1 ? std::atof(argv[1]) : 120.0;
    const int interval = argc > 2 ? std::atoi(argv[2]) : 100;
    if (duration <= 0.0 || interval < 100 || interval > 5000) {
        std::fprintf(stderr, "usage: bench_cli [seconds > 0] [interval-ms 100..5000]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QByteArray csvPath = QFile::encodeName(dir.filePath(QStringLiteral("live.csv")));
    const QByteArray errPath = QFile::encodeName(dir.filePath(QStringLiteral("stderr.txt")));
    const QByteArray program = OHM_CLI_DIR "/micro-ohm-meter-cli-simulated";
    const QByteArray intervalText = QByteArray::number(interval);
    const QByteArray durationText = QByteArray::number(duration, 'f', 3);
    std::vector<char *> args{const_cast<char *>(program.constData()), const_cast<char *>("log"),
                             const_cast<char *>("--interval"), const_cast<char *>(intervalText.constData()),
                             const_cast<char *>("--duration"), const_cast<char *>(durationText.constData()),
                             const_cast<char *>("--output"), const_cast<char *>(csvPath.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::printf("running %s log --interval %d --duration %s ...\n", program.constData(), interval,
                durationText.constData());
    std::fflush(stdout);

    timeval start{}, end{};
    gettimeofday(&start, nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, args.data(), environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    gettimeofday(&end, nullptr);
    posix_spawn_file_actions_destroy(&actions);

    QFile csv(QString::fromLocal8Bit(csvPath));
    QFile err(QString::fromLocal8Bit(errPath));
    if (!csv.open(QIODevice::ReadOnly) || !err.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no output from the logger\n");
        return 1;
    }
    const QByteArray errText = err.readAll();
    const QList<QByteArray> lines = csv.readAll().split('\n');

    std::vector<qint64> times;
    bool numbered = true;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split(',');
        numbered = numbered && fields.value(0).toLongLong() == qint64(times.size() + 1);
        times.push_back(QDateTime::fromString(QString::fromLatin1(fields.value(1)), Qt::ISODateWithMs)
                                .toMSecsSinceEpoch());
    }
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);

    const QRegularExpressionMatch summary =
            QRegularExpression(QStringLiteral("(\\d+) rows written; (\\d+) samples")).match(QString::fromUtf8(errText));
    const long rowsReported = summary.hasMatch() ? summary.captured(1).toLong() : -1;
    const long invalid = summary.hasMatch() ? summary.captured(2).toLong() : -1;
    const long scheduled = long(std::ceil(duration * 1000.0 / interval));
    const double wall = seconds(end) - seconds(start);
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);

    std::printf("exit status                  %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("samples scheduled            %ld (%.0f s at %d ms)\n", scheduled, duration, interval);
    std::printf("samples taken                %ld\n", rowsReported + invalid);
    std::printf("invalid samples              %ld\n", invalid);
    std::printf("rows written (CSV)           %zu (reported %ld, numbered 1..n: %s)\n", times.size(), rowsReported,
                numbered ? "yes" : "NO");
    if (!gaps.empty()) {
        double sum = 0;
        for (qint64 g : gaps)
            sum += double(g);
        std::printf("interval mean                %.3f ms\n", sum / double(gaps.size()));
        benchstats::printSpread("interval between rows       ", std::vector<double>(gaps.begin(), gaps.end()), "ms",
                                "%.0f", "intervals");
    }
    std::printf("wall time                    %.2f s\n", wall);
    std::printf("CPU time (user + system)     %.3f s (%.3f + %.3f), %.3f%% of one core\n", cpu,
                seconds(usage.ru_utime), seconds(usage.ru_stime), 100.0 * cpu / wall);
    std::printf("peak resident memory         %ld KiB\n", usage.ru_maxrss);
    return 0;
}
