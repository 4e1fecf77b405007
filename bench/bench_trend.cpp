// Trend window figures.
//
//   bench_trend append              one reading appended and the plot replotted, with
//                                   100,000 and 1,000,000 readings shown
//   bench_trend run [seconds]       sampling at 100 ms for `seconds` (default 120) with the
//                                   trend window open: rows, readings in the window,
//                                   intervals
//
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb) from a Release build.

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
    if (mode == QLatin1String("run"))
        return benchRun(argc > 2 ? std::atoi(argv[2]) : 120);
    std::fprintf(stderr, "usage: %s append|run [seconds]\n", argv[0]);
    return 2;
}
