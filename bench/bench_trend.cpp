// Trend window figures.
//
//   bench_trend append              one reading appended and the plot replotted, with
//                                   100,000 and 1,000,000 readings shown
//   bench_trend run [seconds]       sampling at 100 ms for `seconds` (default 120) with the
//                                   trend window open: rows, readings in the window,
//                                   intervals
//
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb) from a Release build.

#include "app/application.h"
#include "app/mainwindow.h"
#include "device/shownvalue.h"
#include "sim/siminstrument.h"
#include "trend/trendpane.h"
#include "trend/trendwindow.h"

#include <qcustomplot.h>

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
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.reset();
    std::uint32_t raw = 12000;
    instrument.setReadingGenerator([&raw] {
        raw = raw >= 13000 ? 12000 : raw + 1;
        return sim::SimInstrument::encodeReading(raw, 4, 3, 1);
    });
    instrument.setModeFlag(1);
    instrument.setRangeCode(8);

    MainWindow window;
    window.show();
    QTest::qWait(50);
    window.findChild<QAction *>("trendAct")->trigger();
    auto *trend = window.findChild<TrendWindow *>("trendWindow");
    window.findChild<QSpinBox *>("spinBox")->setValue(100);

    auto *timer = window.findChild<QTimer *>("sampleTimer");
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
    auto *table = qobject_cast<QStandardItemModel *>(window.findChild<QTableView *>("tableView")->model());
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(table, &QAbstractItemModel::rowsInserted,
                     [&arrivals, &clock] { arrivals.push_back(clock.nsecsElapsed()); });

    window.findChild<QPushButton *>("readbackBtn")->click();
    QTest::qWait(seconds * 1000);
    window.findChild<QPushButton *>("pushButton")->click();
    QTest::qWait(500);

    int measurementRequests = 0;
    for (const sim::WriteRecord &w : instrument.writes())
        if (w.bytes.size() == 7 && w.bytes[6] == 0x05)
            ++measurementRequests;
    const int rows = table->rowCount();
    const int inTrend = trend->livePane()->series().size();
    const QString shownCount = trend->findChild<QLabel *>("statCount")->text();
    double meanMs = 0;
    double worstMs = 0;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        const double gap = double(arrivals[i] - arrivals[i - 1]) / 1e6;
        meanMs += gap;
        worstMs = std::max(worstMs, gap);
    }
    if (arrivals.size() > 1)
        meanMs /= double(arrivals.size() - 1);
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
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("append");
    if (mode == QLatin1String("append"))
        return benchAppend();
    if (mode == QLatin1String("run"))
        return benchRun(argc > 2 ? std::atoi(argv[2]) : 120);
    std::fprintf(stderr, "usage: %s append|run [seconds]\n", argv[0]);
    return 2;
}
