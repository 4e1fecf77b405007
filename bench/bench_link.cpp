// How long the window's event loop stands still while the link to the instrument
// fails, measured on the real window against the simulated instrument in real time
// (every read that gets nothing waits its full 1000 ms), beside a peer in the same run:
// the plainest Qt program that samples the instrument, a 100 ms QTimer whose slot calls
// hidapi on the window thread (bench/plainhid.h), meeting the same faults.
//
//   bench_link [runs]   (default 3 runs of each scenario, ours and the peer's taking turns)
//
// For both, a 10 ms timer runs on the window thread; a scenario's figure is the largest
// gap between two of its ticks, i.e. the longest time the window did not react.
//
//   silent   sampling at 100 ms, then the instrument stops answering: from the
//            moment it goes quiet until 1 s after sampling has stopped (the peer: until
//            its timer stops on the first sample that got nothing)
//   pulled   sampling at 100 ms, then the cable is pulled (every read fails): from the
//            pull until 1 s after sampling stopped, or 6 s when it never stops (the
//            peer: until the first failed sample)
//   stop     the stop button while a measurement read is waiting for its timeout:
//            how long the click takes (the peer: from the click until it is handled,
//            which waits for the read to come back)
//   restart  the start button while a measurement read is waiting for its timeout:
//            how long the click takes (the window's own 800 ms pause and status read
//            included; the peer: until, back from the read, it has closed, opened,
//            had the status reply and started its timer again)
//
// min/median/max of the runs for both, and the ratio of the medians (ours / peer).
// Run with QT_QPA_PLATFORM=offscreen from a Release or RelWithDebInfo build.

#include "app/application.h"
#include "app/mainwindow.h"
#include "bench/benchstats.h"
#include "bench/plainhid.h"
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
#include <array>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using sim::Command;
using sim::Fault;
using sim::SimInstrument;
using SteadyClock = std::chrono::steady_clock;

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

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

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

// The instrument healthy again, answering 12.50 mΩ in automatic ranging.
void healthyInstrument()
{
    SimInstrument &sim = SimInstrument::instance();
    sim.reset();
    sim.setReading(SimInstrument::encodeReading(1250, 2, 2, 2));
    sim.setModeFlag(1);
    sim.setRangeCode(4);
}

// A fresh window sampling a healthy instrument at 100 ms, first row already shown.
MainWindow *sampling()
{
    healthyInstrument();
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
    // A read in flight ends within its timeout; the window goes once none is.
    waitFor([] { return SimInstrument::instance().callsInProgress() == 0; }, 3000);
    QTest::qWait(50);
    delete window;
}

void injectFault(bool pulled)
{
    SimInstrument &sim = SimInstrument::instance();
    if (pulled) {
        sim.unplug();
    } else {
        sim.setPersistentFault(Command::ReadMeasurement, Fault::silent());
        sim.setPersistentFault(Command::ReadModeRange, Fault::silent());
    }
}

struct Figure {
    double stallMs = 0;
    double detectMs = -1; // until sampling stopped; -1: it never did
};

Figure failingLink(bool pulled)
{
    MainWindow *window = sampling();
    StallMeter meter;
    QElapsedTimer since;
    meter.start();
    since.start();
    injectFault(pulled);
    Figure figure;
    if (waitFor([&] { return !window->isSampling(); }, 6000)) {
        figure.detectMs = double(since.elapsed());
        QTest::qWait(1000);
    }
    figure.stallMs = double(meter.stop());
    finish(window);
    return figure;
}

// The peer: the plainest Qt program that samples, a 100 ms QTimer on this thread whose
// slot calls hidapi (bench/plainhid.h) and stops the timer on the first sample that is
// not answered.
class BareSampler
{
public:
    BareSampler()
    {
        healthyInstrument();
        device = hid_open(0x1A86, 0xE429, nullptr);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (beforeSample)
                beforeSample();
            const plainhid::Sample s = plainhid::sample(device);
            if (!s.answered()) {
                timer.stop();
                stoppedAt = SteadyClock::now();
                return;
            }
            ++answered;
            if (afterSample)
                afterSample();
        });
    }
    ~BareSampler()
    {
        if (device != nullptr)
            hid_close(device);
    }
    bool start()
    {
        if (device == nullptr)
            return false;
        timer.start(100);
        return waitFor([this] { return answered >= 2; }, 5000);
    }
    bool isSampling() const { return timer.isActive(); }
    // A start after a stop: close, open, one status exchange, the timer again.
    void restart()
    {
        timer.stop();
        hid_close(device);
        device = hid_open(0x1A86, 0xE429, nullptr);
        std::array<unsigned char, 11> status{};
        if (device != nullptr)
            plainhid::exchange(device, plainhid::ReadStatus, status.data(), status.size());
        timer.start(100);
    }
    void stop() { timer.stop(); }

    QTimer timer;
    hid_device *device = nullptr;
    int answered = 0;
    SteadyClock::time_point stoppedAt{};
    std::function<void()> beforeSample;
    std::function<void()> afterSample;
};

Figure failingLinkBare(bool pulled)
{
    BareSampler bare;
    Figure figure;
    if (!bare.start())
        return figure;
    StallMeter meter;
    SteadyClock::time_point faultAt{};
    // Right after a sample, as the window's fault comes right after a row.
    bare.afterSample = [&] {
        if (faultAt != SteadyClock::time_point{})
            return;
        injectFault(pulled);
        faultAt = SteadyClock::now();
        meter.start();
    };
    if (waitFor([&] { return faultAt != SteadyClock::time_point{} && !bare.isSampling(); }, 6000))
        figure.detectMs = msBetween(faultAt, bare.stoppedAt);
    figure.stallMs = double(meter.stop());
    return figure;
}

// The time one click takes while a measurement read waits for its timeout.
double clickDuringTimeout(const char *buttonName)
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
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    finish(window);
    return ms;
}

// The peer's click, 100 ms into a measurement read that gets nothing: the timer's slot
// is inside the read, so the click is handled when the read is back; the figure is from
// the moment it was made until it was handled (stop: the timer stopped; restart: closed,
// opened, the status reply in and the timer running).
double clickDuringTimeoutBare(bool restart)
{
    BareSampler bare;
    if (!bare.start())
        return -1;
    SimInstrument &sim = SimInstrument::instance();
    SteadyClock::time_point clickedAt{};
    double ms = -1;
    std::thread clicker;
    bare.beforeSample = [&] {
        if (clickedAt != SteadyClock::time_point{})
            return;
        sim.queueFault(Command::ReadMeasurement, Fault::silent());
        // A thread of its own makes the click while this one waits in the read; Qt
        // delivers it to this thread's event loop.
        clickedAt = SteadyClock::now() + std::chrono::milliseconds(100);
        clicker = std::thread([&bare, restart, &ms, when = clickedAt] {
            std::this_thread::sleep_until(when);
            QMetaObject::invokeMethod(&bare.timer, [&bare, restart, &ms, when] {
                if (restart)
                    bare.restart();
                else
                    bare.stop();
                ms = msBetween(when, SteadyClock::now());
            });
        });
    };
    waitFor([&] { return ms >= 0; }, 5000);
    if (clicker.joinable())
        clicker.join();
    QCoreApplication::processEvents();
    bare.stop();
    return ms;
}

void report(const char *name, const std::vector<double> &ours, const std::vector<double> &peer, const char *what)
{
    char label[128];
    std::snprintf(label, sizeof label, "%-8s ours, %s", name, what);
    benchstats::printSpread(label, ours, "ms", "%.1f");
    std::snprintf(label, sizeof label, "%-8s peer, %s", name, what);
    benchstats::printSpread(label, peer, "ms", "%.1f");
    const double peerMedian = benchstats::spreadOf(peer).median;
    if (peerMedian > 0)
        std::printf("%-8s ours / peer (medians): %.3f\n", name, benchstats::spreadOf(ours).median / peerMedian);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("%d runs of each scenario, ours and the peer (a QTimer calling hidapi on the window thread) taking turns\n", runs);

    for (bool pulled : {false, true}) {
        std::vector<double> stalls, detects, bareStalls, bareDetects;
        for (int i = 0; i < runs; ++i) {
            const Figure ours = failingLink(pulled);
            const Figure bare = failingLinkBare(pulled);
            stalls.push_back(ours.stallMs);
            detects.push_back(ours.detectMs);
            bareStalls.push_back(bare.stallMs);
            bareDetects.push_back(bare.detectMs);
        }
        const char *name = pulled ? "pulled" : "silent";
        report(name, stalls, bareStalls, "longest stall");
        report(name, detects, bareDetects, "until sampling stopped (-1: never)");
    }
    for (bool restart : {false, true}) {
        std::vector<double> ours, bare;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(clickDuringTimeout(restart ? "readbackBtn" : "pushButton"));
            bare.push_back(clickDuringTimeoutBare(restart));
        }
        report(restart ? "restart" : "stop", ours, bare, restart ? "until restarted" : "until stopped");
    }
    return 0;
}
