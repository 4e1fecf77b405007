// The simulated instrument's record of every hid_* call: what was written and read, on
// which handle and thread, calls on handles that were not open, and calls that ran at
// the same time on different threads.

#include "sim/siminstrumentparts.h"

#include <algorithm>

namespace sim {

void SimInstrument::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    clearLogLocked();
}

// For callers that already hold mutex_: it is not recursive, so calling clearLog from them would
// deadlock.
void SimInstrument::clearLogLocked()
{
    // Calls in progress (active_) belong to running threads and leave by themselves.
    writes_.clear();
    reads_.clear();
    closedUses_.clear();
    overlaps_.clear();
    interleavings_ = 0;
    initCalls_ = 0;
    exitCalls_ = 0;
    openCalls_ = 0;
    closeCalls_ = 0;
}
// --- Log ---------------------------------------------------------------------------

std::vector<WriteRecord> SimInstrument::writes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

// Returns a copy made under the lock, as the other list getters do, so a test can walk it while
// threads go on reading. A read that is still waiting is missing, because hidRead adds its record
// at the end.
std::vector<ReadRecord> SimInstrument::reads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

std::vector<ClosedHandleUse> SimInstrument::closedHandleUses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closedUses_;
}

std::vector<OverlapRecord> SimInstrument::overlaps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return overlaps_;
}

int SimInstrument::closedHandleUseCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(closedUses_.size());
}

int SimInstrument::overlapCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(overlaps_.size());
}

int SimInstrument::interleavingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return interleavings_;
}

int SimInstrument::initCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initCalls_;
}

int SimInstrument::exitCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCalls_;
}

// Failed opens are included; openHandleCount tells how many handles are open now.
int SimInstrument::openCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openCalls_;
}

int SimInstrument::closeCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closeCalls_;
}

// Includes handles whose device has gone, until they are closed.
int SimInstrument::openHandleCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                          [](const std::unique_ptr<Slot> &s) { return s->open; }));
}

bool SimInstrument::isOpen(const hid_device *dev) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openSlot(dev) != nullptr;
}

int SimInstrument::callsInProgress() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(active_.size());
}

// Counts queue entries, so delayed reports and scripted read errors are included.
std::size_t SimInstrument::pendingReportCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}
// The caller must hold mutex_. The handle is kept as an address and not read through.
void SimInstrument::noteClosedUse(const char *function, const hid_device *dev)
{
    closedUses_.push_back({function, dev, std::this_thread::get_id()});
}
// --- Calls in progress: who overlaps whom ---------------------------------------------

void SimInstrument::enterCall(const char *function)
{
    // Held for the bookkeeping alone. The hid function locks the same mutex itself, so the two
    // must not be nested.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto self = std::this_thread::get_id();
    // Finds one call of another thread, the earliest still running: a third simultaneous thread
    // adds one overlap, not two.
    const auto other = std::find_if(active_.begin(), active_.end(),
                                    [&](const ActiveCall &call) { return call.thread != self; });
    if (other != active_.end())
        overlaps_.push_back({function, other->function, self, other->thread});
    active_.push_back({self, function});
}

void SimInstrument::leaveCall()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto self = std::this_thread::get_id();
    // Searched from the back so that, if a thread has several entries, its latest call leaves
    // first.
    const auto mine = std::find_if(active_.rbegin(), active_.rend(),
                                   [&](const ActiveCall &call) { return call.thread == self; });
    // A reverse iterator's base() lies one past its element, hence std::next: if mine is entry 2,
    // mine.base() is 3 and std::next(mine).base() is 2, the one to erase.
    if (mine != active_.rend())
        active_.erase(std::next(mine).base());
}
} // namespace sim
