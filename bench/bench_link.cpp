// How long the window's event loop stands still while the link to the instrument
// fails, measured on the real window against the simulated instrument in real time
// (every read that gets nothing waits its full 1000 ms).
//
//   bench_link [runs]   (default 5 runs of each scenario)
//
// A 10 ms timer runs on the window thread; a scenario's figure is the largest gap
// between two of its ticks, i.e. the longest time the window did not react.
//
//   silent   sampling at 100 ms, then the instrument stops answering: from the
//            moment it goes quiet until 3 s after sampling has stopped
//   pulled   sampling at 100 ms, then the cable is pulled (every read fails): from the
//            pull until 3 s after sampling stopped, or 6 s when it never stops
//   stop     the stop button while a measurement read is waiting for its timeout:
//            how long the click takes
//   restart  the start button while a measurement read is waiting for its timeout:
//            how long the click takes (the window's own 800 ms pause and status read
//            included)
//
// Run with QT_QPA_PLATFORM=offscreen from a Release or RelWithDebInfo build.

#include "app/application.h"
#include "app/mainwindow.h"
#include "sim/siminstrument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using sim::Command;
using sim::Fault;
using sim::SimInstrument;

namespace {

// The largest gap between two ticks of a 10 ms timer on this thread.
class StallMeter
{
public:
    StallMeter()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        timer.start(10);
    }
    qint64 stop()
    {
        timer.stop();
        return std::max(longest, clock.elapsed() - last);
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

int liveRows(MainWindow &window)
{
    return window.findChild<QTableView *>(QStringLiteral("tableView"))->model()->rowCount();
}

QPushButton *button(MainWindow &window, const char *name)
{
    return window.findChild<QPushButton *>(QString::fromLatin1(name));
}

// Waits on the event loop until `done` holds or `ms` have passed; true when it held.
template <typename Done>
bool waitFor(Done done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

// A fresh window sampling a healthy instrument at 100 ms, first row already shown.
MainWindow *sampling()
{
    SimInstrument &sim = SimInstrument::instance();
    sim.reset();
    sim.setReading(SimInstrument::encodeReading(1250, 2, 2, 2));
    sim.setModeFlag(1);
    sim.setRangeCode(4);
    auto *window = new MainWindow;
    window->show();
    QTest::qWait(50);
    window->findChild<QSpinBox *>(QStringLiteral("spinBox"))->setValue(100);
    button(*window, "readbackBtn")->click();
    if (!waitFor([&] { return liveRows(*window) >= 2; }, 5000))
        std::fprintf(stderr, "warning: the window did not start sampling\n");
    return window;
}

void finish(MainWindow *window)
{
    if (window->isSampling())
        button(*window, "pushButton")->click();
    QTest::qWait(2500); // let a run in flight end before the window goes
    delete window;
}

struct Figure {
    qint64 stallMs = 0;
    qint64 detectMs = -1; // until sampling stopped; -1: it never did
};

Figure failingLink(bool pulled)
{
    MainWindow *window = sampling();
    SimInstrument &sim = SimInstrument::instance();
    StallMeter meter;
    QElapsedTimer since;
    meter.start();
    since.start();
    if (pulled) {
        sim.unplug();
    } else {
        sim.setPersistentFault(Command::ReadMeasurement, Fault::silent());
        sim.setPersistentFault(Command::ReadModeRange, Fault::silent());
    }
    Figure figure;
    if (waitFor([&] { return !window->isSampling(); }, 6000)) {
        figure.detectMs = since.elapsed();
        QTest::qWait(3000);
    }
    figure.stallMs = meter.stop();
    finish(window);
    return figure;
}

// The time one click takes while a measurement read waits for its timeout.
qint64 clickDuringTimeout(const char *buttonName)
{
    MainWindow *window = sampling();
    SimInstrument &sim = SimInstrument::instance();
    sim.queueFault(Command::ReadMeasurement, Fault::silent());
    // The silent request is on the wire once a measurement frame is written and a read
    // is running; give the read 100 ms of its 1000 ms to be well under way.
    const auto frames = [&] {
        int n = 0;
        const auto request = SimInstrument::requestFrame(Command::ReadMeasurement);
        for (const sim::WriteRecord &w : sim.writes())
            n += w.bytes == std::vector<unsigned char>(request.begin(), request.end()) ? 1 : 0;
        return n;
    };
    const int before = frames();
    waitFor([&] { return frames() > before && sim.callsInProgress() > 0; }, 5000);
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    button(*window, buttonName)->click();
    const qint64 ms = clock.elapsed();
    finish(window);
    return ms;
}

void report(const char *name, const std::vector<qint64> &values, const char *unit)
{
    std::printf("%-8s", name);
    for (qint64 v : values)
        std::printf(" %6lld", static_cast<long long>(v));
    std::printf("   max %lld %s\n", static_cast<long long>(*std::max_element(values.begin(), values.end())), unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    for (bool pulled : {false, true}) {
        std::vector<qint64> stalls;
        std::vector<qint64> detects;
        for (int i = 0; i < runs; ++i) {
            const Figure f = failingLink(pulled);
            stalls.push_back(f.stallMs);
            detects.push_back(f.detectMs);
        }
        report(pulled ? "pulled" : "silent", stalls, "ms longest stall");
        report("", detects, "ms until sampling stopped (-1: never)");
    }
    std::vector<qint64> stops;
    std::vector<qint64> restarts;
    for (int i = 0; i < runs; ++i)
        stops.push_back(clickDuringTimeout("pushButton"));
    report("stop", stops, "ms the click took");
    for (int i = 0; i < runs; ++i)
        restarts.push_back(clickDuringTimeout("readbackBtn"));
    report("restart", restarts, "ms the click took");
    return 0;
}
