#include "remote/meter.h"

namespace remote {

// Holds the meter from construction to destruction, after every earlier caller; or
// nothing, when the caller's stop flag was set before its turn came.
class SerialMeter::Turn
{
public:
    Turn(SerialMeter &owner, const std::atomic<bool> &stop)
        : owner(owner)
    {
        std::unique_lock<std::mutex> lock(owner.mutex);
        owner.waiting.push_back(this);
        owner.changed.wait(lock, [&] {
            return stop.load() || (!owner.inUse && owner.waiting.front() == this);
        });
        if (!owner.inUse && owner.waiting.front() == this && !stop.load()) {
            owner.inUse = true;
            held = true;
        }
        for (auto it = owner.waiting.begin(); it != owner.waiting.end(); ++it) {
            if (*it == this) {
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
    SerialMeter &owner;
};

SerialMeter::SerialMeter(Meter &meter)
    : meter(meter)
    , id(meter.identity())
{
}

Sample SerialMeter::sample(const std::atomic<bool> &stop)
{
    Turn turn(*this, stop);
    return turn.held ? meter.sample() : Sample();
}

RecordCount SerialMeter::recordCount(const std::atomic<bool> &stop)
{
    Turn turn(*this, stop);
    return turn.held ? meter.recordCount() : RecordCount();
}

StoredRecords SerialMeter::storedRecords(const std::atomic<bool> &stop)
{
    Turn turn(*this, stop);
    return turn.held ? meter.storedRecords() : StoredRecords();
}

void SerialMeter::wake()
{
    { std::lock_guard<std::mutex> lock(mutex); }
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
    return serial.sample(stopFlag);
}

RecordCount StoppableMeter::recordCount()
{
    return serial.recordCount(stopFlag);
}

StoredRecords StoppableMeter::storedRecords()
{
    return serial.storedRecords(stopFlag);
}

void StoppableMeter::stop()
{
    stopFlag = true;
    serial.wake();
}

} // namespace remote
