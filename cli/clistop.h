#pragma once
// SIGINT and SIGTERM (on Windows the console's control events). Both are blocked in
// every thread and taken by one thread (platform/stopsignals.h), so no exchange with the
// instrument is ever interrupted (hidraw's poll would fail with EINTR and the read would
// look like a lost link). While a command runs
// "gracefully" (a log, a server, the drain of publishing) they end it cleanly; at any
// other time they end the program as they always do.

#include <chrono>
#include <functional>

namespace cli {

using Clock = std::chrono::steady_clock;

// Blocks both in the calling thread: call before any other thread exists, so that every
// thread inherits the mask.
void blockStopSignals();
// Starts the thread that takes them.
void startSignalThread();

// While graceful, a signal is a stop request instead of the end of the program.
void setGraceful(bool graceful);
// Waits until `until` or a stop request; true when a stop was requested.
bool waitUntil(Clock::time_point until);
// A signal has asked the program to end (while graceful); does not wait.
bool stopRequested();
// Ends the program by the signal that asked it to end (while graceful), as it would have
// ended had the signal not been taken; returns when no signal asked.
void dieOfStopSignal();
// Waits until a signal asks the program to end (while graceful).
void waitForStop();
// Runs `work` gracefully, forgetting a stop request made before; the first signal
// meanwhile calls `interrupt` (from another thread), which makes `work` return soon.
void runInterruptible(const std::function<void()> &work, const std::function<void()> &interrupt);

} // namespace cli
