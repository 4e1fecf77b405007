// Real-time table figures, measured on the real window against the simulated instrument.
//
//   bench_realtime append            cost of one append at 1,000 and at 100,000 rows
//   bench_realtime memory            resident memory per real-time row
//   bench_realtime run [seconds]     sampling at 100 ms for `seconds` (default 120):
//                                    ticks, requests performed, rows appended, intervals
//
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb) from a Release build.

#include "bench/benchsupport.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "sim/siminstrument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

QStandardItemModel *realTimeTable(MainWindow &window)
{
    return qobject_cast<QStandardItemModel *>(window.findChild<QTableView *>("tableView")->model());
}

void appendRows(MainWindow &window, int count)
{
    LiveReading reading;
    reading.automatic = true;
    reading.rangeCode = 8;
    reading.value = protocol::parseShownValue(QStringLiteral("12.345mΩ"));
    for (int i = 0; i < count; ++i)
        window.appendRealTimeRow({QStringLiteral("Auto")}, {QStringLiteral("10mΩ")},
                                 {QStringLiteral("12.345mΩ")}, reading);
}

// Mean cost of `samples` appends once the table holds `rows` rows, in microseconds.
double appendCostAt(MainWindow &window, int rows, int samples)
{
    QStandardItemModel *model = realTimeTable(window);
    appendRows(window, rows - model->rowCount());
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    appendRows(window, samples);
    const double us = double(timer.nsecsElapsed()) / 1000.0 / samples;
    QCoreApplication::processEvents();
    return us;
}

int benchAppend()
{
    MainWindow window;
    window.show();
    QTest::qWait(50);
    const int samples = 2000;
    const double small = appendCostAt(window, 1000, samples);
    const double large = appendCostAt(window, 100000, samples);
    std::printf("append at   1,000 rows: %8.2f us\n", small);
    std::printf("append at 100,000 rows: %8.2f us\n", large);
    std::printf("ratio (100,000 / 1,000): %.2f\n", large / small);
    return 0;
}

int benchMemory()
{
    MainWindow window;
    window.show();
    QTest::qWait(50);
    appendRows(window, 1000); // warm up allocator and caches
    QCoreApplication::processEvents();
    const long before = benchsupport::residentKiB();
    const int rows = 100000;
    appendRows(window, rows);
    QCoreApplication::processEvents();
    const long after = benchsupport::residentKiB();
    std::printf("resident memory: %ld KiB before, %ld KiB after %d rows\n", before, after, rows);
    std::printf("memory per real-time row: %.0f bytes\n", double(after - before) * 1024.0 / rows);
    return 0;
}

int benchRun(int seconds)
{
    benchsupport::seedSweepingInstrument();
    sim::SimInstrument &instrument = sim::SimInstrument::instance();

    MainWindow window;
    window.show();
    QTest::qWait(50);
    const benchsupport::SamplingRun run = benchsupport::samplingRun(window, seconds);
    const int ticks = run.ticks;
    const int measurementRequests = run.measurementRequests;
    const int rows = run.rows;
    const double meanMs = run.meanMs;
    const double worstMs = run.worstMs;
    std::printf("sampling at 100 ms for %d s\n", seconds);
    std::printf("timer ticks (samples requested): %d\n", ticks);
    std::printf("measurement requests performed:  %d\n", measurementRequests);
    std::printf("rows appended:                   %d\n", rows);
    // Requests still queued when the stop button closes the session are dropped on
    // purpose; every request that reached the instrument must become a row.
    std::printf("dropped at stop (ticks - performed): %d\n", ticks - measurementRequests);
    std::printf("lost (performed - rows):         %d\n", measurementRequests - rows);
    std::printf("mean interval between rows: %.2f ms, longest %.2f ms\n", meanMs, worstMs);
    std::printf("overlapping device calls: %d, closed-handle uses: %d\n", instrument.overlapCount(),
                instrument.closedHandleUseCount());
    return measurementRequests == rows ? 0 : 1;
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
    if (mode == QLatin1String("memory"))
        return benchMemory();
    if (mode == QLatin1String("run"))
        return benchRun(argc > 2 ? std::atoi(argv[2]) : 120);
    std::fprintf(stderr, "usage: %s append|memory|run [seconds]\n", argv[0]);
    return 2;
}
