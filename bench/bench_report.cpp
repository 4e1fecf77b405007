// The PDF report of 10,000 results: time to read the file and write the PDF, and the
// peak resident memory of the process. Goals: under 2 s and under 100 MB (the median of
// the runs; min/median/max are printed).
//
//   bench_report [results] [runs]     (default 10000 results, 5 runs)
//
// Run from a Release build; the report program itself runs on the offscreen platform.

#include "report/reportwriter.h"
#include "results/resultsformat.h"
#include "benchstats.h"

#include <QDateTime>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/time.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Parts around 10.000 mΩ against 9.900 .. 10.100 mΩ, a few outside, some OL and
// UNSTABLE; written by the results format's own writer, every row chained.
QByteArray resultsFile(int count)
{
    QByteArray bytes = results::header() + '\n';
    QByteArray chain = results::firstChain();
    for (int i = 1; i <= count; ++i) {
        const int micro = 9880 + (i * 7919) % 240; // 9.880 .. 10.119 mΩ
        results::Row row;
        row.number = i;
        // Three seconds apart from 08:00 on; a long file goes on over the next days.
        static const QDateTime start(QDate(2026, 12, 16), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);
        row.time = start.addSecs(qint64(i) * 3).toString(Qt::ISODateWithMs);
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
        row.verdict = i % 211 == 0 ? results::Verdict::Unstable : results::pointVerdict(row, results::CurrentFormat);
        row.samples = 5;
        row.stdOhms = 0.0000004;
        row.slopeOhmsPerSecond = 0.00000002;
        row.instrument = QStringLiteral("/dev/hidraw3");
        row.program = QStringLiteral("micro-ohm-meter 1.1.0");
        const QByteArray line = results::rowLine(row, chain);
        chain = line.right(65).left(64);
        bytes += line;
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("results.csv"));
    QFile file(results);
    const QByteArray bytes = resultsFile(count);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    file.close();
    const long before = peakResidentKiB();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::vector<double> wall;
    std::vector<double> cpu;
    QString pdf;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        QString error;
        pdf = dir.filePath(QStringLiteral("report-%1.pdf").arg(run));
        if (!report::writeReport(results, pdf, {}, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(processCpuMs() - cpuStart);
    }
    const long peak = peakResidentKiB();
    std::printf("report of %d results (%.1f MB file), %lld pages, %.1f MB PDF\n", count, double(bytes.size()) / 1e6,
                (long long)report::reportPageCount(count), double(QFile(pdf).size()) / 1e6);
    benchstats::printSpread("elapsed", wall, "ms", "%.0f");
    benchstats::printSpread("CPU", cpu, "ms", "%.0f");
    std::printf("peak resident memory: %.1f MB (%.1f MB before the reports)\n", double(peak) / 1024.0,
                double(before) / 1024.0);
    // On a shared machine the elapsed time includes waiting for a core; the CPU time is
    // what the report costs.
    const double ms = benchstats::spreadOf(wall).median;
    const double cpuMs = benchstats::spreadOf(cpu).median;
    const bool ok = ms < 2000 && peak < 100 * 1024;
    std::printf("goal under 2 s (median) and under 100 MB: %s%s\n", ok ? "met" : "NOT MET",
                !ok && cpuMs < 2000 && peak < 100 * 1024 ? " (met in CPU time: the machine is busy)" : "");
    return ok ? 0 : 1;
}
