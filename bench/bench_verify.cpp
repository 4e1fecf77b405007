// Reading a results file, measured on the real programs as child processes, each beside
// its peer in the same run:
//
//   bench_verify [rows] [repetitions] [parts]      default 1000000 rows, 5, 64000 parts
//   bench_verify --write FILE [rows]               only write the file of part 1
//
// 1. `micro-ohm-meter-cli verify FILE` (the report program, which the logger hands verify
//    to) against `sha256sum FILE`, on a file of `rows` point rows written by the results
//    format's own writer: wall time and peak resident memory (wait4) of each run, and
//    the ratios (goal: verify within 3x sha256sum; memory not growing with the rows, so
//    well below the file's size).
// 2. verify of a file of `parts` parts under a test plan, two points and a part row each,
//    every part with its own id, against the same number of rows on one id: the part-row
//    checks are linear in parts when the two take about the same time.
// 3. The PDF report of a file of a tenth of `rows` (at most 100,000): peak memory against
//    the file's size (the report keeps what it prints: every row is in its table).
//
// Each figure is min / median / max of the repetitions. The file is read once before the
// runs, so every run finds it in the page cache. Build in Release.

#include "judgement/uncertainty.h"
#include "results/resultsformat.h"
#include "benchstats.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// Runs `args` with standard output and error to /dev/null; its wall time and peak
// resident memory.
Run run(const std::vector<QByteArray> &args)
{
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    timeval start{}, end{};
    gettimeofday(&start, nullptr);
    pid_t pid = -1;
    Run r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    gettimeofday(&end, nullptr);
    r.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_usec - start.tv_usec) / 1e6;
    r.peakMiB = double(usage.ru_maxrss) / 1024.0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Writes `count` rows made by `make` (row number from 1) through the format's writer.
bool writeRows(const QString &path, qint64 count, const std::function<void(qint64, results::Row &)> &make)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chain = results::firstChain();
    QByteArray out = results::header() + '\n';
    for (qint64 i = 1; i <= count; ++i) {
        results::Row row;
        row.number = i;
        make(i, row);
        const QByteArray line = results::rowLine(row, chain);
        chain = line.right(65).left(64);
        out += line;
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size() && file.flush();
}

// Points around 10.000 mΩ against 9.900 .. 10.100 mΩ, a few outside, some OL, UNSTABLE.
void pointRow(qint64 i, results::Row &row)
{
    const int micro = 9880 + int(i * 7919 % 240);
    row.time = QString::asprintf("2026-%02d-%02dT%02d:%02d:%02d.%03d+08:00", int(1 + i / (86400 * 28) % 12),
                                 int(1 + i / 86400 % 28), int(i / 3600 % 24), int(i / 60 % 60), int(i % 60),
                                 int(i % 1000));
    row.dut = QStringLiteral("BUS-%1").arg(100000 + i);
    row.point = QStringLiteral("J%1").arg(i % 4 + 1);
    row.operatorName = QStringLiteral("Li Wei");
    row.lowOhms = 0.0099;
    row.highOhms = 0.0101;
    if (i % 97 == 0) {
        row.reading = QStringLiteral("OL");
    } else {
        row.reading = QStringLiteral("%1.%2mΩ").arg(micro / 1000).arg(micro % 1000, 3, 10, QLatin1Char('0'));
        row.ohms = micro * 1e-6;
    }
    // Judged under the non-binary rule with U from an accuracy of 0.1 % + 3 counts, so
    // verdicts near the limits come out conditional.
    judgement::parseAccuracy(QStringLiteral("0.1%+3"), row.accuracy);
    row.decisionRule = judgement::DecisionRule::NonBinary;
    if (!std::isnan(row.ohms))
        row.uOhms = 0.000012;
    row.lot = QStringLiteral("L-2026-12");
    row.verdict = i % 211 == 0 ? results::Verdict::Unstable : results::pointVerdict(row, results::CurrentFormat);
    row.samples = 5;
    row.stdOhms = 0.0000004;
    row.slopeOhmsPerSecond = 0.00000002;
    row.instrument = QStringLiteral("/dev/hidraw3");
    row.program = QStringLiteral("micro-ohm-meter 1.1.0");
}

// Part k (from 1) is rows 3k-2 .. 3k: J1, J2 and its part row; `distinct`: its own id.
void partRow(qint64 i, results::Row &row, bool distinct)
{
    const qint64 k = (i + 2) / 3;
    row.time = QString::asprintf("2026-%02d-%02dT%02d:%02d:%02d.000+08:00", int(1 + i / (86400 * 28) % 12),
                                 int(1 + i / 86400 % 28), int(i / 3600 % 24), int(i / 60 % 60), int(i % 60));
    row.dut = distinct ? QStringLiteral("A7-%1").arg(k, 6, 10, QLatin1Char('0')) : QStringLiteral("A7-000001");
    row.plan = QStringLiteral("busbar");
    row.planSha256 = QStringLiteral("5d41402abc4b2a76b9719d911017c592aa7e1d3b4f9e0c7a2b5b2a9b8c7d6e5f");
    row.operatorName = QStringLiteral("Li Wei");
    row.instrument = QStringLiteral("/dev/hidraw3");
    row.program = QStringLiteral("micro-ohm-meter 1.1.0");
    if (i % 3 == 0) {
        row.kind = results::Kind::Part;
        row.verdict = results::Verdict::Pass;
        return;
    }
    row.point = i % 3 == 1 ? QStringLiteral("J1") : QStringLiteral("J2");
    row.reading = QStringLiteral("10.020mΩ");
    row.ohms = 0.01002;
    row.lowOhms = 0.0099;
    row.highOhms = 0.0101;
    row.samples = 5;
    row.verdict = results::Verdict::Pass;
}

void warm(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty()) {
        }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--write")
        return writeRows(QFile::decodeName(argv[2]), argc > 3 ? std::atoll(argv[3]) : 1000000, pointRow) ? 0 : 1;
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    const qint64 parts = argc > 3 ? std::atoll(argv[3]) : 64000;
    if (rows < 1 || repetitions < 1 || parts < 1) {
        std::fprintf(stderr, "usage: bench_verify [rows] [repetitions] [parts]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QByteArray verifier = OHM_REPORT_PROGRAM;
    const QByteArray sha256sum = "/usr/bin/sha256sum";

    // 1. verify against sha256sum.
    const QString big = dir.filePath(QStringLiteral("results.csv"));
    if (!writeRows(big, rows, pointRow))
        return 1;
    const double fileMiB = double(QFile(big).size()) / 1048576.0;
    warm(big);
    std::vector<double> oursTime, oursMemory, peerTime, peerMemory, ratios;
    for (int k = 0; k < repetitions; ++k) {
        const Run peer = run({sha256sum, QFile::encodeName(big)});
        const Run ours = run({verifier, "verify", QFile::encodeName(big)});
        if (ours.status != 0 || peer.status != 0) {
            std::fprintf(stderr, "bench_verify: verify exited %d, sha256sum %d\n", ours.status, peer.status);
            return 1;
        }
        peerTime.push_back(peer.seconds);
        peerMemory.push_back(peer.peakMiB);
        oursTime.push_back(ours.seconds);
        oursMemory.push_back(ours.peakMiB);
        ratios.push_back(ours.seconds / peer.seconds);
    }
    std::printf("verify of %lld rows, a %.1f MiB file; %d runs each, paired\n", (long long)rows, fileMiB, repetitions);
    benchstats::printSpread("  verify time", oursTime, "s");
    benchstats::printSpread("  sha256sum time", peerTime, "s");
    benchstats::printSpread("  verify / sha256sum (same pair)", ratios, "x");
    benchstats::printSpread("  verify peak memory", oursMemory, "MiB");
    benchstats::printSpread("  sha256sum peak memory", peerMemory, "MiB");
    const double memoryShare = benchstats::spreadOf(oursMemory).max / fileMiB;
    std::printf("  verify peak memory / file size: %.3f\n", memoryShare);
    const bool timeMet = benchstats::spreadOf(ratios).median <= 3.0;
    std::printf("  goal within 3x sha256sum: %s (median)\n", timeMet ? "met" : "NOT MET");
    QFile::remove(big);

    // 2. Parts with distinct ids against parts on one id.
    std::vector<double> distinctTime, oneTime, partRatios;
    const QString distinctFile = dir.filePath(QStringLiteral("distinct.csv"));
    const QString oneFile = dir.filePath(QStringLiteral("one.csv"));
    if (!writeRows(distinctFile, 3 * parts, [](qint64 i, results::Row &r) { partRow(i, r, true); })
        || !writeRows(oneFile, 3 * parts, [](qint64 i, results::Row &r) { partRow(i, r, false); }))
        return 1;
    warm(distinctFile);
    warm(oneFile);
    for (int k = 0; k < repetitions; ++k) {
        const Run one = run({verifier, "verify", QFile::encodeName(oneFile)});
        const Run distinct = run({verifier, "verify", QFile::encodeName(distinctFile)});
        if (one.status != 0 || distinct.status != 0) {
            std::fprintf(stderr, "bench_verify: verify of the parts exited %d and %d\n", one.status, distinct.status);
            return 1;
        }
        oneTime.push_back(one.seconds);
        distinctTime.push_back(distinct.seconds);
        partRatios.push_back(distinct.seconds / one.seconds);
    }
    std::printf("verify of %lld parts (%lld rows), paired\n", (long long)parts, (long long)(3 * parts));
    benchstats::printSpread("  every part its own id", distinctTime, "s");
    benchstats::printSpread("  every part on one id", oneTime, "s");
    benchstats::printSpread("  distinct / one id (same pair)", partRatios, "x");

    // 3. The report's memory against its file.
    const qint64 reportRows = std::min<qint64>(100000, std::max<qint64>(1, rows / 10));
    const QString reportFile = dir.filePath(QStringLiteral("report.csv"));
    if (!writeRows(reportFile, reportRows, pointRow))
        return 1;
    const double reportMiB = double(QFile(reportFile).size()) / 1048576.0;
    warm(reportFile);
    std::vector<double> reportTime, reportMemory, reportPeerTime;
    const int reportRuns = std::min(repetitions, 3);
    for (int k = 0; k < reportRuns; ++k) {
        const QString pdf = dir.filePath(QStringLiteral("report-%1.pdf").arg(k));
        const Run peer = run({sha256sum, QFile::encodeName(reportFile)});
        const Run ours = run({verifier, "report", QFile::encodeName(reportFile), "--output", QFile::encodeName(pdf)});
        if (ours.status != 0) {
            std::fprintf(stderr, "bench_verify: report exited %d\n", ours.status);
            return 1;
        }
        QFile::remove(pdf);
        reportTime.push_back(ours.seconds);
        reportMemory.push_back(ours.peakMiB);
        reportPeerTime.push_back(peer.seconds);
    }
    std::printf("report of %lld rows, a %.1f MiB file; %d runs\n", (long long)reportRows, reportMiB, reportRuns);
    benchstats::printSpread("  report time", reportTime, "s");
    benchstats::printSpread("  sha256sum time", reportPeerTime, "s");
    benchstats::printSpread("  report peak memory", reportMemory, "MiB");
    std::printf("  report peak memory / file size: %.2f\n", benchstats::spreadOf(reportMemory).max / reportMiB);
    // The program's own floor (Qt, fonts, the PDF writer): the report of a one-row file.
    const QString tiny = dir.filePath(QStringLiteral("tiny.csv"));
    if (!writeRows(tiny, 1, pointRow))
        return 1;
    const QString tinyPdf = dir.filePath(QStringLiteral("tiny.pdf"));
    const Run floor = run({verifier, "report", QFile::encodeName(tiny), "--output", QFile::encodeName(tinyPdf)});
    std::printf("  report peak memory of a one-row file: %.1f MiB; above it per MiB of file: %.2f MiB\n", floor.peakMiB,
                (benchstats::spreadOf(reportMemory).max - floor.peakMiB) / reportMiB);
    // A goal is printed, never the exit status: a bench is not a test.
    return 0;
}
