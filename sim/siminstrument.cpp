/*
 * Holds the scripted state of the simulated micro-ohmmeter and the calls that change it. A
 * scripting call takes the one mutex, swaps its piece of state and returns; the hid_* side looks
 * at that state under the same mutex when it opens handles and queues or delivers replies. Changes
 * that can end a running wait, such as an unplug or a new node list, also mark handles dead and
 * call wake(), so that blocked reads look again. The Locked methods and the helpers at the end
 * expect the mutex to be held already, as it is not recursive.
 */
#include "sim/siminstrumentparts.h"

#include <algorithm>

namespace sim {

// A fresh instrument is the one reset() leaves: one instrument node, plugged in.
SimInstrument::SimInstrument()
    : nodes_{SimNode{DefaultInstrumentPath, SimNode::Kind::Instrument}}
{
}

SimInstrument::~SimInstrument() = default;

SimInstrument &SimInstrument::instance()
{
    // Never destroyed: worker threads may still be inside a hid_* call while static
    // objects are torn down, and stale handles must stay detectable to the end.
    static SimInstrument *const theInstrument = new SimInstrument;
    return *theInstrument;
}

// --- Scripting ---------------------------------------------------------------------

void SimInstrument::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_ = {SimNode{DefaultInstrumentPath, SimNode::Kind::Instrument}};
    plugged_ = true;
    openFails_ = false;
    serial_ = L"SIM-0001";
    timeScale_ = 1.0;
    reading_ = {};
    generator_ = nullptr;
    modeFlag_ = 0;
    rangeCode_ = 0;
    records_.clear();
    countOverride_.reset();
    queuedFaults_.clear();
    persistentFaults_.clear();
    pending_.clear();
    globalError_.clear();
    // The owner of an open handle still holds its pointer, so the slot is only marked dead;
    // hidClose puts it back on the free list.
    for (auto &slot : slots_) {
        if (slot->open)
            slot->dead = true;
    }
    clearLogLocked();
    wake();
}
void SimInstrument::setReading(const ReadingCode &code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = code;
    // hidWrite prefers a generator to reading_, so one left in place would hide the fixed value.
    generator_ = nullptr;
}

void SimInstrument::setReadingGenerator(std::function<ReadingCode()> generator)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty function switches generation off: measurement requests are then answered from
    // reading_ again.
    generator_ = std::move(generator);
}

void SimInstrument::setModeFlag(unsigned char flag)
{
    std::lock_guard<std::mutex> lock(mutex_);
    modeFlag_ = flag;
}

void SimInstrument::setRangeCode(unsigned char code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rangeCode_ = code;
}

void SimInstrument::setStoredRecords(std::vector<ReadingCode> records)
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_ = std::move(records);
}

void SimInstrument::setRecordCountOverride(std::optional<std::uint16_t> count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    countOverride_ = count;
}

void SimInstrument::queueFault(Command command, Fault fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The command byte is the key, so a fault queued for ReadStatus is not used up by a
    // ReadMeasurement request.
    queuedFaults_[static_cast<unsigned char>(command)].push_back(std::move(fault));
}

void SimInstrument::setPersistentFault(Command command, Fault fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    persistentFaults_[static_cast<unsigned char>(command)] = std::move(fault);
}

void SimInstrument::clearPersistentFault(Command command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    persistentFaults_.erase(static_cast<unsigned char>(command));
}

void SimInstrument::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    queuedFaults_.clear();
    persistentFaults_.clear();
}

void SimInstrument::setOpenFails(bool fails)
{
    std::lock_guard<std::mutex> lock(mutex_);
    openFails_ = fails;
}

void SimInstrument::setSerialNumber(const std::wstring &serial)
{
    std::lock_guard<std::mutex> lock(mutex_);
    serial_ = serial;
}

void SimInstrument::unplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    unplugLocked();
}

void SimInstrument::unplugLocked()
{
    // hidWrite comes here for an Unplug fault with the mutex already locked, where calling
    // unplug() would deadlock.
    plugged_ = false;
    pending_.clear();
    for (auto &slot : slots_) {
        if (slot->open && slot->kind == SimNode::Kind::Instrument)
            slot->dead = true;
    }
    wake();
}

void SimInstrument::setNodes(std::vector<SimNode> nodes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_ = std::move(nodes);
    for (auto &slot : slots_) {
        // Handles are matched to the new list by path alone.
        const bool listed = std::any_of(nodes_.begin(), nodes_.end(),
                                        [&](const SimNode &n) { return n.path == slot->path; });
        if (slot->open && !listed)
            slot->dead = true;
    }
    wake();
}

std::vector<SimNode> SimInstrument::nodes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_;
}

void SimInstrument::replug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    plugged_ = true;
    wake();
}

bool SimInstrument::isPlugged() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}

void SimInstrument::setTimeScale(double scale)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A new scale counts for waits that start later: hidRead works out its deadline once, and
    // queued replies keep their readyAt.
    timeScale_ = scale < 0.0 ? 0.0 : scale;
    wake();
}

double SimInstrument::timeScale() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return timeScale_;
}

// --- Helpers (mutex_ held) ------------------------------------------------------------

SimInstrument::Slot *SimInstrument::openSlot(const hid_device *dev) const
{
    // The pointer is only looked up, not dereferenced, so null or a made-up handle is simply not
    // found. Closed slots stay in the map, hence the second test.
    const auto it = slotByHandle_.find(dev);
    if (it == slotByHandle_.end() || !it->second->open)
        return nullptr;
    return it->second;
}

Clock::duration SimInstrument::scaled(int milliseconds) const
{
    // Counting in double keeps fractions: 5 ms at scale 0.5 is 2.5 ms. Scale 0 gives a zero wait.
    const std::chrono::duration<double, std::milli> wait(milliseconds * timeScale_);
    return std::chrono::duration_cast<Clock::duration>(wait);
}

void SimInstrument::wake()
{
    // hidRead compares this number with the one it saw before sleeping, which tells a real change
    // from a spurious wakeup.
    ++wakeVersion_;
    changed_.notify_all();
}
} // namespace sim
