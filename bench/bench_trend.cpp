// Trend window figures.
//
//   bench_trend append              one reading appended and the plot replotted, with
//                                   100,000 and 1,000,000 readings shown
//   bench_trend overload [readings] 1,000,000 readings with about 4,000 OL: one reading
//                                   appended and replotted in the trend window against a
//                                   bare QCustomPlot with the same points, in one run
//                                   (goal: at most 1.5 times the bare plot)
//   bench_trend scale [readings]    one reading appended and replotted in the trend window
//                                   with 100,000 and with 10,000,000 readings (or as
//                                   many as given), each against a bare QCustomPlot with
//                                   the same readings, in one run (goal: the trend window
//                                   at ten million within 1.5 times the bare plot at ten
//                                   million); min/median/max of five rounds each
//   bench_trend run [seconds]       sampling at 100 ms for `seconds` (default 120) with the
//                                   trend window open: rows, readings in the window,
//                                   intervals
//
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb) from a Release build.

#include "bench/benchstats.h"
#include "bench/benchsupport.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "device/shownvalue.h"
#include "sim/siminstrument.h"
#include "trend/trendpane.h"
#include "trend/trendwindow.h"

#include <qcustomplot.h>

#include <QFile>
#include <QTemporaryDir>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Readings that wander around 12.3 mΩ, with an OL now and then.
std::vector<protocol::ShownValue> readingPool()
{
    std::vector<protocol::ShownValue> pool;
    for (int i = 0; i < 997; ++i) {
        if (i % 250 == 17)
            pool.push_back(protocol::overloadValue());
        else
            pool.push_back(protocol::shownValue(QString::number(12.200 + 0.0002 * ((i * 37) % 997), 'f', 3), 1));
    }
    return pool;
}

struct Timing {
    double mean = 0, median = 0, worst = 0;
    double cpuMean = 0; // CPU time of this thread: the cost without other processes' share
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Timing appendAndReplot(TrendWindow &trend, int shown, const std::vector<protocol::ShownValue> &pool)
{
    TrendPane *pane = trend.livePane();
    const double start = 1.7e9;
    // 100 ms apart, as the fastest sampling delivers them.
    while (pane->series().size() < shown) {
        const int i = pane->series().size();
        pane->addReading(start + 0.1 * i, pool[std::size_t(i) % pool.size()]);
    }
    pane->refresh();
    QCoreApplication::processEvents();

    const int samples = 200;
    std::vector<double> ms;
    ms.reserve(samples);
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    for (int k = 0; k < samples; ++k) {
        const int i = pane->series().size();
        timer.start();
        pane->addReading(start + 0.1 * i, pool[std::size_t(i) % pool.size()]);
        pane->refresh(); // figures, view following the newest reading, replot
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Timing t;
    t.cpuMean = (threadCpuMs() - cpuStart) / samples;
    for (double v : ms)
        t.mean += v;
    t.mean /= samples;
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.worst = ms.back();
    return t;
}

int benchAppend()
{
    const std::vector<protocol::ShownValue> pool = readingPool();
    TrendWindow trend;
    trend.show();
    QTest::qWait(100);
    std::printf("plot area %dx%d px\n", trend.livePane()->plot()->width(), trend.livePane()->plot()->height());
    for (int shown : {100000, 1000000}) {
        const Timing t = appendAndReplot(trend, shown, pool);
        std::printf("append one reading + replot with %7d shown: mean %6.2f ms, median %6.2f ms, worst %6.2f ms"
                    " (CPU %6.2f ms)\n",
                    shown, t.mean, t.median, t.worst, t.cpuMean);
    }
    return 0;
}

// One reading appended and the plot replotted, `samples` times: CPU time of this thread
// per round (the machine may be shared) and the elapsed median.
template<typename Append>
Timing timeRounds(QCustomPlot *plot, Append append) // plot: replotted after each append; null: append replots
{
    const int samples = 100;
    std::vector<double> ms;
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    for (int k = 0; k < samples; ++k) {
        timer.start();
        append(k);
        if (plot)
            plot->replot();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Timing t;
    t.cpuMean = (threadCpuMs() - cpuStart) / samples;
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.worst = ms.back();
    return t;
}

int benchOverload(int shown)
{
    const std::vector<protocol::ShownValue> pool = readingPool();
    TrendWindow trend;
    trend.resize(1400, 900);
    trend.show();
    QTest::qWait(100);
    TrendPane *pane = trend.livePane();
    const double start = 1.7e9;
    for (int i = 0; i < shown; ++i)
        pane->addReading(start + 0.1 * i, pool[std::size_t(i) % pool.size()]);
    pane->refresh();
    const int overloads = int(pane->series().stats().overloadCount());

    // The bare plot: same size, one graph with the same readings as a line, nothing else.
    QCustomPlot bare;
    bare.resize(pane->plot()->size());
    bare.show();
    QCPGraph *graph = bare.addGraph();
    graph->setPen(QPen(QColor(30, 90, 170), 0));
    QVector<QCPGraphData> points;
    points.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const double ohms = protocol::ohmsValue(pool[std::size_t(i) % pool.size()]);
        if (!std::isnan(ohms))
            points.append(QCPGraphData(start + 0.1 * i, ohms));
    }
    graph->data()->set(points, true);
    bare.xAxis->setRange(start, start + 0.1 * shown);
    bare.yAxis->setRange(0.0121, 0.0125);
    QCoreApplication::processEvents();
    std::printf("%d readings, %d OL; plot %dx%d px\n", shown, overloads, pane->plot()->width(), pane->plot()->height());

    int next = shown;
    const auto appendTrend = [&](int) {
        pane->addReading(start + 0.1 * next, pool[std::size_t(next) % pool.size()]);
        ++next;
        pane->refresh(); // figures, ranges, and the replot
    };
    const auto appendBare = [&](int) {
        const double ohms = protocol::ohmsValue(pool[std::size_t(next) % pool.size()]);
        if (!std::isnan(ohms))
            graph->addData(start + 0.1 * next, ohms);
        ++next;
        bare.xAxis->setRange(start, start + 0.1 * next);
    };
    // Alternating rounds, so that both see the same load of the machine.
    Timing trendTotal, bareTotal;
    for (int round = 0; round < 3; ++round) {
        const Timing b = timeRounds(&bare, appendBare);
        const Timing t = timeRounds(nullptr, appendTrend);
        std::printf("round %d: bare QCustomPlot CPU %.2f ms (median %.2f ms); trend window CPU %.2f ms (median %.2f ms)\n",
                    round + 1, b.cpuMean, b.median, t.cpuMean, t.median);
        bareTotal.cpuMean += b.cpuMean / 3;
        trendTotal.cpuMean += t.cpuMean / 3;
    }
    // For comparison: the OL drawn as a scatter graph of triangles, as before.
    QCPGraph *overloadGraph = pane->plot()->graph(2);
    overloadGraph->setVisible(true);
    const Timing scatter = timeRounds(nullptr, appendTrend);
    overloadGraph->setVisible(false);
    const double ratio = trendTotal.cpuMean / bareTotal.cpuMean;
    std::printf("append + replot, CPU per reading: trend %.2f ms, bare %.2f ms: %.2f times the bare plot "
                "(goal at most 1.5); OL as a scatter graph instead: %.2f ms (%.2f times)\n",
                trendTotal.cpuMean, bareTotal.cpuMean, ratio, scatter.cpuMean, scatter.cpuMean / bareTotal.cpuMean);
    return ratio <= 1.5 ? 0 : 1;
}

// The bare plot: one graph of `shown` readings as a line, nothing else, the size of `like`.
struct BarePlot {
    QCustomPlot plot;
    QCPGraph *graph = nullptr;
    int next = 0;
    double start = 0;
    const std::vector<protocol::ShownValue> *pool = nullptr;

    BarePlot(const QSize &size, int shown, double start, const std::vector<protocol::ShownValue> &pool)
        : start(start)
        , pool(&pool)
    {
        plot.resize(size);
        plot.show();
        graph = plot.addGraph();
        graph->setPen(QPen(QColor(30, 90, 170), 0));
        QVector<QCPGraphData> points;
        points.reserve(shown);
        for (int i = 0; i < shown; ++i) {
            const double ohms = protocol::ohmsValue(pool[std::size_t(i) % pool.size()]);
            if (!std::isnan(ohms))
                points.append(QCPGraphData(start + 0.1 * i, ohms));
        }
        graph->data()->set(points, true);
        next = shown;
        plot.xAxis->setRange(start, start + 0.1 * shown);
        plot.yAxis->setRange(0.0121, 0.0125);
    }
    void append()
    {
        const double ohms = protocol::ohmsValue((*pool)[std::size_t(next) % pool->size()]);
        if (!std::isnan(ohms))
            graph->addData(start + 0.1 * next, ohms);
        ++next;
        plot.xAxis->setRange(start, start + 0.1 * next);
    }
};

int benchScale(int large)
{
    const std::vector<protocol::ShownValue> pool = readingPool();
    TrendWindow trend;
    trend.resize(1400, 900);
    trend.show();
    QTest::qWait(100);
    TrendPane *pane = trend.livePane();
    const double start = 1.7e9;
    const int small = 100000;
    int next = 0;
    const auto fill = [&](int shown) {
        while (next < shown) {
            pane->addReading(start + 0.1 * next, pool[std::size_t(next) % pool.size()]);
            ++next;
        }
        pane->refresh();
        QCoreApplication::processEvents();
    };
    const auto appendTrend = [&](int) {
        pane->addReading(start + 0.1 * next, pool[std::size_t(next) % pool.size()]);
        ++next;
        pane->refresh(); // figures, ranges, and the replot
    };
    std::printf("plot %dx%d px\n", pane->plot()->width(), pane->plot()->height());

    // Each size against a bare plot of the same readings, in alternating rounds so that
    // both see the same load of the machine. CPU per reading of each round.
    const auto compare = [&](int shown, std::vector<double> &bareRounds, std::vector<double> &trendRounds) {
        BarePlot bare(pane->plot()->size(), shown, start, pool);
        QCoreApplication::processEvents();
        for (int round = 0; round < 5; ++round) {
            bareRounds.push_back(timeRounds(&bare.plot, [&](int) { bare.append(); }).cpuMean);
            trendRounds.push_back(timeRounds(nullptr, appendTrend).cpuMean);
        }
    };
    fill(small);
    std::vector<double> bareSmall, trendSmall, bareLarge, trendLarge;
    compare(small, bareSmall, trendSmall);
    QElapsedTimer filling;
    filling.start();
    fill(large);
    const double fillSeconds = double(filling.elapsed()) / 1000.0;
    const long rssKiB = benchsupport::residentKiB();
    const int largeShown = int(pane->series().size());
    compare(largeShown, bareLarge, trendLarge);

    std::printf("append + replot, CPU per reading (window filled to %d in %.1f s; resident %ld MiB with it):\n",
                largeShown, fillSeconds, rssKiB / 1024);
    const QByteArray smallLabel = QByteArray::number(small);
    const QByteArray largeLabel = QByteArray::number(largeShown);
    benchstats::printSpread(("  bare QCustomPlot, " + smallLabel + " readings").constData(), bareSmall, "ms");
    benchstats::printSpread(("  trend window,     " + smallLabel + " readings").constData(), trendSmall, "ms");
    benchstats::printSpread(("  bare QCustomPlot, " + largeLabel + " readings").constData(), bareLarge, "ms");
    benchstats::printSpread(("  trend window,     " + largeLabel + " readings").constData(), trendLarge, "ms");
    const double ratioSmall = benchstats::spreadOf(trendSmall).median / benchstats::spreadOf(bareSmall).median;
    const double ratio = benchstats::spreadOf(trendLarge).median / benchstats::spreadOf(bareLarge).median;
    std::printf("trend window / bare plot of the same readings (medians): %.2f at %d, %.2f at %d (goal at most 1.5 "
                "at %d)\n",
                ratioSmall, small, ratio, largeShown, largeShown);
    return ratio <= 1.5 ? 0 : 1;
}

int benchRun(int seconds)
{
    benchsupport::seedSweepingInstrument();

    MainWindow window;
    window.show();
    QTest::qWait(50);
    window.findChild<QAction *>("trendAct")->trigger();
    auto *trend = window.findChild<TrendWindow *>("trendWindow");
    const benchsupport::SamplingRun run = benchsupport::samplingRun(window, seconds);
    const int ticks = run.ticks;
    const int measurementRequests = run.measurementRequests;
    const int rows = run.rows;
    const double meanMs = run.meanMs;
    const double worstMs = run.worstMs;
    const int inTrend = trend->livePane()->series().size();
    const QString shownCount = trend->findChild<QLabel *>("statCount")->text();
    std::printf("sampling at 100 ms for %d s with the trend window open\n", seconds);
    std::printf("timer ticks: %d, measurement requests performed: %d\n", ticks, measurementRequests);
    std::printf("rows appended: %d, readings in the trend window: %d (statCount shows %s)\n", rows, inTrend,
                qPrintable(shownCount));
    std::printf("lost (performed - rows): %d, rows - trend readings: %d\n", measurementRequests - rows,
                rows - inTrend);
    std::printf("mean interval between rows: %.2f ms (%.2f %% off 100 ms), longest %.2f ms\n", meanMs,
                (meanMs - 100.0), worstMs);
    const bool ok = measurementRequests == rows && rows == inTrend && shownCount == QString::number(rows)
                    && std::abs(meanMs - 100.0) <= 1.0;
    std::printf("%s\n", ok ? "OK" : "NOT OK");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    // The window's session log goes to a temporary folder, not the home folder.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("append");
    if (mode == QLatin1String("append"))
        return benchAppend();
    if (mode == QLatin1String("overload"))
        return benchOverload(argc > 2 ? std::atoi(argv[2]) : 1000000);
    if (mode == QLatin1String("scale"))
        return benchScale(argc > 2 ? std::atoi(argv[2]) : 10000000);
    if (mode == QLatin1String("run"))
        return benchRun(argc > 2 ? std::atoi(argv[2]) : 120);
    std::fprintf(stderr, "usage: %s append|overload|scale|run [number]\n", argv[0]);
    return 2;
}
