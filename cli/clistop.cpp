#include "cli/clistop.h"

#include "platform/stopsignals.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace cli {
namespace {

struct StopRequest {
    std::mutex mutex;
    std::condition_variable changed;
    bool graceful = false;  // a log is running and ends cleanly on a signal
    bool requested = false; // a signal asked it to end
    int signalNumber = 0;   // the signal that asked
};

StopRequest &stopRequest()
{
    // Never destroyed: the signal thread may still use it while the program exits.
    static StopRequest *const request = new StopRequest;
    return *request;
}

using stopsignals::dieOf;

void takeSignal(int signalNumber)
{
    StopRequest &stop = stopRequest();
    {
        std::lock_guard<std::mutex> lock(stop.mutex);
        if (stop.graceful) {
            stop.requested = true;
            stop.signalNumber = signalNumber;
            stop.changed.notify_all();
            return;
        }
    }
    // Not logging: die of the signal, as a program that does not handle it would.
    dieOf(signalNumber);
}

} // namespace

void blockStopSignals()
{
    stopsignals::block();
}

void startSignalThread()
{
    stopsignals::startTaking(takeSignal);
}

void setGraceful(bool graceful)
{
    StopRequest &stop = stopRequest();
    std::lock_guard<std::mutex> lock(stop.mutex);
    stop.graceful = graceful;
}

bool waitUntil(Clock::time_point until)
{
    StopRequest &stop = stopRequest();
    std::unique_lock<std::mutex> lock(stop.mutex);
    return stop.changed.wait_until(lock, until, [&] { return stop.requested; });
}

bool stopRequested()
{
    StopRequest &stop = stopRequest();
    std::lock_guard<std::mutex> lock(stop.mutex);
    return stop.requested;
}

void dieOfStopSignal()
{
    int signalNumber = 0;
    {
        StopRequest &stop = stopRequest();
        std::lock_guard<std::mutex> lock(stop.mutex);
        signalNumber = stop.signalNumber;
    }
    if (signalNumber == 0)
        return;
    dieOf(signalNumber);
}

void waitForStop()
{
    StopRequest &stop = stopRequest();
    std::unique_lock<std::mutex> lock(stop.mutex);
    stop.changed.wait(lock, [&] { return stop.requested; });
}

void runInterruptible(const std::function<void()> &work, const std::function<void()> &interrupt)
{
    StopRequest &stop = stopRequest();
    bool done = false; // under stop.mutex
    {
        std::lock_guard<std::mutex> lock(stop.mutex);
        stop.requested = false; // a signal that ended what came before is not one for this
        stop.graceful = true;
    }
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(stop.mutex);
        stop.changed.wait(lock, [&] { return stop.requested || done; });
        if (!done)
            interrupt();
    });
    work();
    {
        std::lock_guard<std::mutex> lock(stop.mutex);
        done = true;
        stop.changed.notify_all();
    }
    watcher.join();
    setGraceful(false);
}

} // namespace cli
