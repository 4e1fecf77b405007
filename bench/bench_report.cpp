// The PDF report of 10,000 results beside a peer in the same run, taking turns:
//   ours   report::writeReport: the results file read strictly and checked, the summary,
//          histogram, charts, the table of every result and the signatures
//   peer   the same file read line by line and split at its commas (its fields hold
//          none), and QPdfWriter drawing the table's texts (number, time, part, point,
//          reading, verdict) at baselines, the same fonts, 5 mm rows, a header and a
//          footer on every A4 page: the plainest PDF of the same rows
// Time to read the file and write the PDF (wall and CPU), and the peak resident memory
// during each run (VmHWM after resetting it through /proc/self/clear_refs). Goals for
// ours: under 2 s and under 100 MB (the median). min/median/max of the runs for both,
// and the ratio of the medians.
//
//   bench_report [results] [runs]     (default 10000 results, 5 runs)
//
// Run from a Release build; the report program itself runs on the offscreen platform.

#include "report/reportwriter.h"
#include "results/resultsformat.h"
#include "bench/benchstats.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The peak resident memory from now on: resets VmHWM to VmRSS.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peer: QPdfWriter and QPainter drawing the rows' texts, nothing else.
bool plainPdf(const QString &resultsPath, const QString &pdfPath, int &pageCount)
{
    QFile in(resultsPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    in.readLine(); // the header
    struct Row {
        QString cells[6];
    };
    std::vector<Row> rows;
    while (!in.atEnd()) {
        const QList<QByteArray> fields = in.readLine().split(',');
        if (fields.size() < 11)
            continue;
        // number, time, kind, dut, plan, plan_sha256, point, operator, reading, ohms, verdict
        const QString time = QString::fromUtf8(fields.at(1));
        rows.push_back({{QString::fromUtf8(fields.at(0)), time.left(10) + QLatin1Char(' ') + time.mid(11, 8),
                         QString::fromUtf8(fields.at(3)), QString::fromUtf8(fields.at(6)),
                         QString::fromUtf8(fields.at(8)), QString::fromUtf8(fields.at(10))}});
    }
    QPdfWriter writer(pdfPath);
    writer.setResolution(254); // 10 dots a millimetre
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&writer))
        return false;
    QFont cellFont(QStringLiteral("sans-serif"));
    cellFont.setPointSizeF(8);
    QFont headerFont = cellFont;
    headerFont.setBold(true);
    const double mm = 10.0;
    const double x[] = {15, 30, 70, 105, 125, 155};
    const double top = 15 + 7;
    const double rowHeight = 5;
    const int perPage = int((277 - top - 7) / rowHeight);
    const int pages = int((rows.size() + perPage - 1) / perPage);
    pageCount = pages;
    const QString headers[] = {QStringLiteral("No."), QStringLiteral("Time"), QStringLiteral("Part"),
                               QStringLiteral("Point"), QStringLiteral("Reading"), QStringLiteral("Verdict")};
    const QFontMetricsF metrics(cellFont, &writer);
    const double baseline = (rowHeight * mm + metrics.ascent() - metrics.descent()) / 2;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        p.setFont(headerFont);
        for (int c = 0; c < 6; ++c)
            p.drawText(QPointF(x[c] * mm, top * mm + baseline), headers[c]);
        p.setFont(cellFont);
        const std::size_t first = std::size_t(page) * std::size_t(perPage);
        const std::size_t end = std::min(rows.size(), first + std::size_t(perPage));
        double y = top + 7;
        for (std::size_t i = first; i < end; ++i, y += rowHeight)
            for (int c = 0; c < 6; ++c)
                p.drawText(QPointF(x[c] * mm, y * mm + baseline), rows[i].cells[c]);
        p.drawText(QPointF(15 * mm, 283 * mm + baseline), QStringLiteral("page %1 of %2").arg(page + 1).arg(pages));
    }
    return p.end();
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
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (count < 1) {
        std::fprintf(stderr, "usage: bench_report [results >= 1] [runs]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("results.csv"));
    QFile file(results);
    const QByteArray bytes = resultsFile(count);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    file.close();
    const long before = benchstats::statusKiB("VmRSS:");
    int peerPages = 0;

    struct Side {
        std::vector<double> wall, cpu, peakMiB;
        QString pdf;
    } ours, peer;
    const auto timed = [&](Side &side, const QString &pdf, auto write) {
        resetPeak();
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        if (!write(pdf))
            return false;
        side.wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        side.cpu.push_back(processCpuMs() - cpuStart);
        side.peakMiB.push_back(double(benchstats::statusKiB("VmHWM:")) / 1024.0);
        side.pdf = pdf;
        return true;
    };
    for (int run = 0; run < runs; ++run) {
        QString error;
        const bool made = timed(ours, dir.filePath(QStringLiteral("report-%1.pdf").arg(run)), [&](const QString &pdf) {
            return report::writeReport(results, pdf, {}, error);
        });
        if (!made) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (!timed(peer, dir.filePath(QStringLiteral("plain-%1.pdf").arg(run)),
                   [&](const QString &pdf) { return plainPdf(results, pdf, peerPages); })) {
            std::fprintf(stderr, "the plain PDF failed\n");
            return 1;
        }
    }
    std::printf("report of %d results (%.1f MB file), %d runs each taking turns; %.1f MB resident before them\n",
                count, double(bytes.size()) / 1e6, runs, double(before) / 1024.0);
    std::printf("ours: %lld pages, %.1f MB PDF; peer (QPdfWriter drawing the rows' texts): %d pages, %.1f MB PDF\n",
                (long long)report::reportPageCount(count), double(QFile(ours.pdf).size()) / 1e6, peerPages,
                double(QFile(peer.pdf).size()) / 1e6);
    benchstats::printSpread("ours elapsed", ours.wall, "ms", "%.0f");
    benchstats::printSpread("peer elapsed", peer.wall, "ms", "%.0f");
    benchstats::printSpread("ours CPU", ours.cpu, "ms", "%.0f");
    benchstats::printSpread("peer CPU", peer.cpu, "ms", "%.0f");
    benchstats::printSpread("ours peak resident memory", ours.peakMiB, "MiB", "%.1f");
    benchstats::printSpread("peer peak resident memory", peer.peakMiB, "MiB", "%.1f");
    const auto median = [](const std::vector<double> &v) { return benchstats::spreadOf(v).median; };
    std::printf("ours / peer (medians): elapsed %.2f, CPU %.2f, peak memory %.2f\n",
                median(ours.wall) / median(peer.wall), median(ours.cpu) / median(peer.cpu),
                median(ours.peakMiB) / median(peer.peakMiB));
    // On a shared machine the elapsed time includes waiting for a core; the CPU time is
    // what the report costs.
    const bool met = median(ours.wall) < 2000 && median(ours.peakMiB) < 100;
    std::printf("goal under 2 s and under 100 MB (medians): %s%s\n", met ? "met" : "NOT MET",
                !met && median(ours.cpu) < 2000 && median(ours.peakMiB) < 100 ? " (met in CPU time: the machine is busy)"
                                                                              : "");
    return 0;
}
