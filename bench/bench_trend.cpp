// Trend window figures, each beside a peer in the same run: a bare QCustomPlot of the
// same size with one graph of the same readings as a line and nothing else (for run, the
// window sampling with the trend window closed). The two take turns, round by round, so
// that both meet the same load of the machine; min/median/max of the rounds for both,
// and the ratio of the medians.
//
//   bench_trend append              one reading appended and the plot replotted, with
//                                   100,000 and 1,000,000 readings shown: CPU time and
//                                   elapsed median of 100 appends per round, five rounds
//   bench_trend overload [readings] 1,000,000 readings with about 4,000 OL: one reading
//                                   appended and replotted in the trend window, the same
//                                   with the OL drawn as a scatter graph of triangles,
//                                   and the bare plot (goal: at most 1.5 times the bare
//                                   plot)
//   bench_trend scale [readings]    one reading appended and replotted in the trend window
//                                   with 100,000 and with 10,000,000 readings (or as
//                                   many as given), each against a bare QCustomPlot with
//                                   the same readings (goal: the trend window at ten
//                                   million within 1.5 times the bare plot at ten
//                                   million)
//   bench_trend run [seconds] [rounds]
//                                   sampling at 100 ms for `seconds` (default 5) per
//                                   round, `rounds` (default 3), with the trend window
//                                   open and closed: rows, readings in the window,
//                                   intervals
//
// A goal is printed as met or not; it never sets the exit status (a bench is not a test).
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

// Prints the rounds of the trend window and of the bare plot, and the ratio of their
// medians.
double printRounds(const char *what, const std::vector<double> &trendRounds, const std::vector<double> &bareRounds)
{
    const QByteArray trendLabel = QByteArray("  trend window,     ") + what;
    const QByteArray bareLabel = QByteArray("  bare QCustomPlot, ") + what;
    benchstats::printSpread(trendLabel.constData(), trendRounds, "ms", "%.3f", "rounds");
    benchstats::printSpread(bareLabel.constData(), bareRounds, "ms", "%.3f", "rounds");
    const double ratio = benchstats::spreadOf(trendRounds).median / benchstats::spreadOf(bareRounds).median;
    std::printf("  trend window / bare plot (medians): %.2f\n", ratio);
    return ratio;
}

int benchAppend()
{
    const std::vector<protocol::ShownValue> pool = readingPool();
    TrendWindow trend;
    trend.show();
    QTest::qWait(100);
    TrendPane *pane = trend.livePane();
    std::printf("plot area %dx%d px\n", pane->plot()->width(), pane->plot()->height());
    const double start = 1.7e9;
    int next = 0;
    const auto appendTrend = [&](int) {
        pane->addReading(start + 0.1 * next, pool[std::size_t(next) % pool.size()]);
        ++next;
        pane->refresh(); // figures, view following the newest reading, replot
    };
    for (int shown : {100000, 1000000}) {
        // 100 ms apart, as the fastest sampling delivers them.
        while (next < shown) {
            pane->addReading(start + 0.1 * next, pool[std::size_t(next) % pool.size()]);
            ++next;
        }
        pane->refresh();
        BarePlot bare(pane->plot()->size(), next, start, pool);
        QCoreApplication::processEvents();
        std::vector<double> trendCpu, bareCpu, trendMedian, bareMedian;
        for (int round = 0; round < 5; ++round) {
            const Timing b = timeRounds(&bare.plot, [&](int) { bare.append(); });
            const Timing t = timeRounds(nullptr, appendTrend);
            bareCpu.push_back(b.cpuMean);
            bareMedian.push_back(b.median);
            trendCpu.push_back(t.cpuMean);
            trendMedian.push_back(t.median);
        }
        std::printf("append one reading + replot with %d shown:\n", shown);
        printRounds("CPU per reading", trendCpu, bareCpu);
        printRounds("elapsed median", trendMedian, bareMedian);
    }
    return 0;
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
    BarePlot bare(pane->plot()->size(), shown, start, pool);
    QCoreApplication::processEvents();
    std::printf("%d readings, %d OL; plot %dx%d px\n", shown, overloads, pane->plot()->width(), pane->plot()->height());

    int next = shown;
    const auto appendTrend = [&](int) {
        pane->addReading(start + 0.1 * next, pool[std::size_t(next) % pool.size()]);
        ++next;
        pane->refresh(); // figures, ranges, and the replot
    };
    // The trend window, the same with the OL as a scatter graph (as it used to draw
    // them), and the bare plot, taking turns.
    QCPGraph *overloadGraph = pane->plot()->graph(2);
    std::vector<double> trendCpu, scatterCpu, bareCpu;
    for (int round = 0; round < 5; ++round) {
        bareCpu.push_back(timeRounds(&bare.plot, [&](int) { bare.append(); }).cpuMean);
        trendCpu.push_back(timeRounds(nullptr, appendTrend).cpuMean);
        overloadGraph->setVisible(true);
        scatterCpu.push_back(timeRounds(nullptr, appendTrend).cpuMean);
        overloadGraph->setVisible(false);
    }
    std::printf("append + replot, CPU per reading:\n");
    const double ratio = printRounds("CPU per reading", trendCpu, bareCpu);
    benchstats::printSpread("  trend window with the OL as a scatter graph", scatterCpu, "ms", "%.3f", "rounds");
    std::printf("  scatter OL / bare plot (medians): %.2f\n",
                benchstats::spreadOf(scatterCpu).median / benchstats::spreadOf(bareCpu).median);
    std::printf("goal: the trend window at most 1.5 times the bare plot: %s\n", ratio <= 1.5 ? "met" : "NOT MET");
    return 0;
}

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
    std::printf("trend window / bare plot of the same readings (medians): %.2f at %d, %.2f at %d\n", ratioSmall,
                small, ratio, largeShown);
    std::printf("goal: at %d within 1.5 times the bare plot: %s\n", largeShown, ratio <= 1.5 ? "met" : "NOT MET");
    return 0;
}

int benchRun(int seconds, int rounds)
{
    // With the trend window open (ours) and closed (the peer), taking turns.
    std::vector<double> mean[2], worst[2];
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        for (int open = 1; open >= 0; --open) {
            benchsupport::seedSweepingInstrument();
            MainWindow window;
            window.show();
            QTest::qWait(50);
            TrendWindow *trend = nullptr;
            if (open) {
                window.findChild<QAction *>("trendAct")->trigger();
                trend = window.findChild<TrendWindow *>("trendWindow");
            }
            const benchsupport::SamplingRun run = benchsupport::samplingRun(window, seconds);
            mean[open].push_back(run.meanMs);
            worst[open].push_back(run.worstMs);
            const int inTrend = trend ? trend->livePane()->series().size() : run.rows;
            const QString shownCount =
                    trend ? trend->findChild<QLabel *>("statCount")->text() : QString::number(run.rows);
            std::printf("round %d, trend window %s: ticks %d, requests performed %d, rows %d, readings in the trend "
                        "window %s (statCount shows %s); performed - rows %d (0 or 1: in flight at the stop)\n",
                        round + 1, open ? "open  " : "closed", run.ticks, run.measurementRequests, run.rows,
                        trend ? qPrintable(QString::number(inTrend)) : "-", trend ? qPrintable(shownCount) : "-",
                        run.measurementRequests - run.rows);
            // The one sample in flight at the stop belongs to a closed session: no row.
            const int inFlight = run.measurementRequests - run.rows;
            complete = complete && (inFlight == 0 || inFlight == 1) && run.rows == inTrend
                       && shownCount == QString::number(run.rows);
        }
    }
    std::printf("sampling at 100 ms for %d s, %d rounds\n", seconds, rounds);
    benchstats::printSpread("  mean interval between rows, trend window open  ", mean[1], "ms", "%.2f", "rounds");
    benchstats::printSpread("  mean interval between rows, trend window closed", mean[0], "ms", "%.2f", "rounds");
    benchstats::printSpread("  longest interval, trend window open            ", worst[1], "ms", "%.2f", "rounds");
    benchstats::printSpread("  longest interval, trend window closed          ", worst[0], "ms", "%.2f", "rounds");
    std::printf("  open / closed (medians): mean interval %.3f, longest %.2f\n",
                benchstats::spreadOf(mean[1]).median / benchstats::spreadOf(mean[0]).median,
                benchstats::spreadOf(worst[1]).median / benchstats::spreadOf(worst[0]).median);
    // Not a timing: every row reached the table and the trend window.
    std::printf("every request a row (but the one in flight at the stop), every row in the trend window: %s\n",
                complete ? "yes" : "NO");
    return complete ? 0 : 1;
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
        return benchRun(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
    std::fprintf(stderr, "usage: %s append|overload|scale|run [number] [rounds]\n", argv[0]);
    return 2;
}
