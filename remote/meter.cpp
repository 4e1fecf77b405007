/*
 * Queues the callers of one meter so that one call at a time uses it, and lets a waiting caller
 * give up or step back. A StoppableMeter passes its flags to SerialMeter, whose calls hold a Turn
 * around the real one. Turns share the waiting list and inUse under one mutex.
 */
#include "remote/meter.h"

namespace remote {

// Holds the meter from construction to destruction, after every earlier caller; or
// nothing, when the caller's stop flag was set before its turn came.
class SerialMeter::Turn
{
public:
    Turn(SerialMeter &owner, const Flags &flags)
        : owner(owner)
    {
        std::unique_lock<std::mutex> lock(owner.mutex);
        owner.waiting.push_back({this, &flags});
        owner.changed.wait(lock, [&] { return flags.stop.load() || (!owner.inUse && next() == this); });
        if (!flags.stop.load()) {
            owner.inUse = true;
            held = true;
        }
        // The entry points at this Turn and the caller's flags, so it must go whether or not the
        // meter was won.
        for (auto it = owner.waiting.begin(); it != owner.waiting.end(); ++it) {
            if (it->turn == this) {
                owner.waiting.erase(it);
                break;
            }
        }
        if (!held)
            owner.changed.notify_all(); // the next one may be first now
    }
    ~Turn()
    {
        if (!held)
            return;
        {
            std::lock_guard<std::mutex> lock(owner.mutex);
            owner.inUse = false;
        }
        owner.changed.notify_all();
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    bool held = false;

private:
    // Whose turn it is: the first caller not in the background, else the first one.
    const void *next() const
    {
        // With A in the background and B and C behind it, the order is B, C, A. The list is never
        // empty here, since the caller asking is in it.
        for (const Waiter &w : owner.waiting) {
            if (!w.flags->background.load())
                return w.turn;
        }
        return owner.waiting.front().turn;
    }

    SerialMeter &owner;
};

SerialMeter::SerialMeter(Meter &meter)
    : meter(meter)
{
}

Sample SerialMeter::sample(const Flags &flags)
{
    Turn turn(*this, flags);
    // The result is made before turn is destroyed, so the meter stays held throughout the call. A
    // default Sample is of kind Failed.
    return turn.held ? meter.sample() : Sample();
}

RecordCount SerialMeter::recordCount(const Flags &flags)
{
    Turn turn(*this, flags);
    return turn.held ? meter.recordCount() : RecordCount();
}

StoredRecords SerialMeter::storedRecords(const Flags &flags)
{
    Turn turn(*this, flags);
    return turn.held ? meter.storedRecords() : StoredRecords();
}

void SerialMeter::wake()
{
    { std::lock_guard<std::mutex> lock(mutex); }
    // Flags change without the mutex. Taking it first means a caller that has just read the old
    // flags is already waiting, so this notification reaches it.
    changed.notify_all();
}

StoppableMeter::StoppableMeter(SerialMeter &serial)
    : serial(serial)
{
}

Identity StoppableMeter::identity()
{
    return serial.identity();
}

Sample StoppableMeter::sample()
{
    return serial.sample(flags);
}

RecordCount StoppableMeter::recordCount()
{
    return serial.recordCount(flags);
}

StoredRecords StoppableMeter::storedRecords()
{
    return serial.storedRecords(flags);
}

void StoppableMeter::stop()
{
    flags.stop = true;
    serial.wake();
}

void StoppableMeter::setBackground(bool background)
{
    flags.background = background;
    serial.wake();
}

} // namespace remote
