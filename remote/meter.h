#pragma once
// The instrument as every remote server sees it: one live sample, the identity, the
// stored records. The servers (SCPI, Modbus) know only this interface, so they are the
// same whether the meter is the logger's instrument, the window's live readings or a
// test's fake.
//
// The instrument is not thread-safe and a sample is two exchanges that must not be
// interleaved with another caller's. A process makes one SerialMeter per instrument and
// hands it to every server it runs; each caller (a SCPI client, the Modbus sampler)
// uses it through its own StoppableMeter, so that a caller that goes away gives up its
// place in the queue at once and never holds the others up.

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace remote {

// One live sample: the reading and the mode and range the instrument reported with it.
struct Sample {
    enum class Kind {
        Value,    // a reading: `ohms`
        Overload, // the display shows OL
        Invalid,  // the instrument answered, but not with a valid sample
        Failed,   // an exchange failed: no reply, a read error, the node gone
    };
    Kind kind = Kind::Failed;
    double ohms = 0.0;        // Value only
    bool hasRange = false;    // the mode/range reply was valid
    bool automatic = false;   // hasRange: automatic ranging
    double rangeOhms = 0.0;   // hasRange: the upper value of the range in ohms
};

// The stored records, or why there are none.
struct StoredRecords {
    enum class Outcome {
        Ok,
        Invalid, // a reply or the block failed its checks
        Failed,  // an exchange failed
    };
    Outcome outcome = Outcome::Failed;
    std::vector<Sample> records; // Ok: each Value or Overload, in stored order
};

// The number of stored records, or why it is not known.
struct RecordCount {
    StoredRecords::Outcome outcome = StoredRecords::Outcome::Failed;
    int count = 0; // Ok only
};

// Who answers: the USB strings of the node and the program's version, UTF-8. Empty
// strings are answered with a stand-in.
struct Identity {
    QByteArray maker;
    QByteArray model;
    QByteArray serial;
    QByteArray version;
};

// The instrument. Each call is one complete use of it (a sample is two exchanges).
// Implementations need not be thread-safe, SerialMeter makes them so; except identity(),
// which answers from what is known without using the instrument, on any thread.
class Meter
{
public:
    virtual ~Meter() = default;
    virtual Identity identity() = 0;
    virtual Sample sample() = 0;               // one fresh live sample
    virtual RecordCount recordCount() = 0;     // one status exchange
    virtual StoredRecords storedRecords() = 0; // status, then the upload
};

// A Meter used by one caller at a time, the callers served in the order they came. The
// identity is answered without waiting: it never needs the instrument.
class SerialMeter
{
public:
    explicit SerialMeter(Meter &meter);
    SerialMeter(const SerialMeter &) = delete;
    SerialMeter &operator=(const SerialMeter &) = delete;

    Identity identity() { return meter.identity(); }

    // A caller's flags: `stop` gives up its place (the call returns a Failed result
    // without using the instrument); `background` lets every caller without it go first.
    struct Flags {
        std::atomic<bool> stop{false};
        std::atomic<bool> background{false};
    };

    // Each waits its turn: after the callers that came before, except those in the
    // background while it is not.
    Sample sample(const Flags &flags);
    RecordCount recordCount(const Flags &flags);
    StoredRecords storedRecords(const Flags &flags);

    // Wakes every waiting caller to look at its flags again.
    void wake();

private:
    class Turn;
    Meter &meter;
    std::mutex mutex;
    std::condition_variable changed;
    struct Waiter {
        const void *turn;
        const Flags *flags;
    };
    std::deque<Waiter> waiting; // callers in the order they came
    bool inUse = false;
};

// One caller's Meter over a SerialMeter. stop() makes the call that waits give up and
// every later call fail at once; the exchange under way, if any, is finished.
// setBackground(true) lets every other caller's call go first (a client that may have
// gone).
class StoppableMeter : public Meter
{
public:
    explicit StoppableMeter(SerialMeter &serial);
    Identity identity() override;
    Sample sample() override;
    RecordCount recordCount() override;
    StoredRecords storedRecords() override;

    void stop(); // any thread
    bool stopped() const { return flags.stop.load(); }
    void setBackground(bool background); // any thread

private:
    SerialMeter &serial;
    SerialMeter::Flags flags;
};

} // namespace remote
