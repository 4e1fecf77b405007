#pragma once
// Small pieces the timed programs share.

#include "app/mainwindow.h"
#include "bench/sweepinginstrument.h"
#include "sim/siminstrument.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <fstream>
#include <string>

namespace benchsupport {

// Resident memory of this process in KiB (VmRSS), or -1 when /proc cannot say.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// The simulated instrument, reset, answering every sample with a reading that sweeps
struct SamplingRun {
    int ticks = 0;               // sampling timer ticks: samples requested
    int measurementRequests = 0; // measurement requests that reached the instrument
    int rows = 0;                // rows in the real-time table at the end
    double meanMs = 0;           // mean interval between appended rows
    double worstMs = 0;          // longest interval between appended rows
};

// The mean and longest interval between rows that arrived at `arrivals` (ns).
inline void setIntervals(SamplingRun &run, const std::vector<qint64> &arrivals)
{
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        const double gap = double(arrivals[i] - arrivals[i - 1]) / 1e6;
        run.meanMs += gap;
        run.worstMs = std::max(run.worstMs, gap);
    }
    if (arrivals.size() > 1)
        run.meanMs /= double(arrivals.size() - 1);
}

// Samples the simulated instrument at 100 ms for `seconds` through the window's own
// start and stop buttons, timing every row the real-time table gains.
inline SamplingRun samplingRun(MainWindow &window, int seconds)
{
    window.findChild<QSpinBox *>("spinBox")->setValue(100);
    auto *timer = window.findChild<QTimer *>("sampleTimer");
    SamplingRun run;
    QObject::connect(timer, &QTimer::timeout, [&run] { ++run.ticks; });
    // The start button keeps the table's model; only a reset replaces it.
    QAbstractItemModel *table = window.findChild<QTableView *>("tableView")->model();
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(table, &QAbstractItemModel::rowsInserted,
                     [&arrivals, &clock] { arrivals.push_back(clock.nsecsElapsed()); });

    window.findChild<QPushButton *>("readbackBtn")->click();
    QTest::qWait(seconds * 1000);
    window.findChild<QPushButton *>("pushButton")->click();
    QTest::qWait(500); // let the last requests come back

    for (const sim::WriteRecord &w : sim::SimInstrument::instance().writes())
        if (w.bytes.size() >= 7 && w.bytes[6] == 0x05)
            ++run.measurementRequests;
    run.rows = table->rowCount();
    setIntervals(run, arrivals);
    return run;
}

} // namespace benchsupport
