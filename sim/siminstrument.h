#pragma once
// A scriptable stand-in for the USB micro-ohmmeter (HID 1a86:e429).
//
// The hid_* functions of simhidapi.cpp are implemented on top of the one
// SimInstrument of the process, so the program talks to it exactly as it talks to
// the real instrument through hidapi. Tests and the simulated build script the
// instrument's state and faults here and inspect the log of every call afterwards.
//
// Behaviour of the simulated device:
// - Writing a 7-byte request 00 05 AB CD 05 00 <code> queues the reply of <code> in
//   the device's FIFO of input reports; anything else written queues nothing.
// - Every input report is 64 bytes. A read takes the oldest pending report, so
//   replies are matched to requests only by order, as on the real instrument.
// - The FIFO is shared by all open handles; it is flushed when the last handle is
//   closed and when the device is unplugged (nobody is left to receive reports).
// - Unplugging kills the handles that are open: they answer -1 until closed, even
//   after a replug, and a new handle has to be opened. Their reads fail the way
//   hidapi's hidraw backend fails them, with hid_error saying the device was
//   disconnected, and the node is no longer enumerated.
// - The instrument may share its ids with other HID nodes (other meters' cables use
//   the same bridge chip): setNodes() presents several 1a86:e429 nodes, each with a
//   hidraw path; hid_enumerate lists them in order, hid_open opens the first one,
//   hid_open_path the one named. Only the instrument's node answers.

#include <hidapi.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;

// One resistance reading as the instrument encodes it: valueWord low, valueWord
// high, displayByte (decimals code << 4 | unit code), scaleByte (extend code << 4 |
// divisor code).
using ReadingCode = std::array<unsigned char, 4>;

// One 64-byte input report as the program receives it (no report-ID byte).
constexpr std::size_t ReportSize = 64;
using Report = std::array<unsigned char, ReportSize>;

constexpr unsigned short VendorId = 0x1A86;
constexpr unsigned short ProductId = 0xE429;

// The four requests the instrument answers (byte 6 of the request frame).
enum class Command : unsigned char {
    ReadMeasurement = 0x05,   // reply tag 'R', the live ReadingCode at bytes 6-9
    ReadStoredRecords = 0x07, // the stored-record stream over several reports
    ReadStatus = 0x08,        // reply tag 'T', 0x08, record count at bytes 7-8
    ReadModeRange = 0x0A,     // reply tag 'T', 0x0A, mode flag, range code
};

// How one request is answered wrongly (or not at all).
struct Fault {
    enum class Kind {
        Silent,        // no reply: the read waits out its timeout and returns 0
        Error,         // the next read returns -1
        WrongSync,     // reply byte 1 is 0xAA instead of 0xAB
        WrongCd,       // reply byte 2 is 0xCC instead of 0xCD
        WrongTag,      // reply byte 5 is another tag ('T' for 'R' and 'S', 'R' for 'T')
        WrongSubCode,  // reply byte 6 is 0x08 (meant for the mode/range reply)
        Delay,         // the reply becomes readable only after delayMs
        RawReply,      // these exact bytes, split into 64-byte reports (last one zero-padded)
        BadLength,     // stored block: blockLength is one more than 4N + 5
        BadRecordUnit, // stored block: record `record` carries unit code 3 (no unit)
        ShortBlock,    // stored block: the last report of the stream is not sent
        CutShort,      // report `record` of the reply delivers only its first `length` bytes
        Unplug,        // the cable is pulled as the request arrives: no reply, and from then
                       // on everything behaves as after unplug()
    };
    Kind kind = Kind::Silent;
    int delayMs = 0;
    int record = 0;
    std::size_t length = 0; // CutShort: bytes delivered of the cut report
    std::vector<unsigned char> bytes;

    static Fault silent() { return make(Kind::Silent); }
    static Fault error() { return make(Kind::Error); }
    static Fault wrongSync() { return make(Kind::WrongSync); }
    static Fault wrongCd() { return make(Kind::WrongCd); }
    static Fault wrongTag() { return make(Kind::WrongTag); }
    static Fault wrongSubCode() { return make(Kind::WrongSubCode); }
    static Fault delay(int ms) { return make(Kind::Delay, ms); }
    static Fault rawReply(std::vector<unsigned char> reply) { return make(Kind::RawReply, 0, 0, std::move(reply)); }
    static Fault badLength() { return make(Kind::BadLength); }
    static Fault badRecordUnit(int k) { return make(Kind::BadRecordUnit, 0, k); }
    static Fault shortBlock() { return make(Kind::ShortBlock); }
    static Fault unplug() { return make(Kind::Unplug); }
    // The read of report `report` of the reply (0: the only report of a single-report
    // reply) returns `length` bytes instead of 64: a reply cut short on the way.
    static Fault cutShort(std::size_t length, int report = 0)
    {
        Fault fault = make(Kind::CutShort, 0, report);
        fault.length = length;
        return fault;
    }

private:
    static Fault make(Kind kind, int delayMs = 0, int record = 0, std::vector<unsigned char> bytes = {})
    {
        Fault fault;
        fault.kind = kind;
        fault.delayMs = delayMs;
        fault.record = record;
        fault.bytes = std::move(bytes);
        return fault;
    }
};

// One 1a86:e429 node the simulated machine presents.
struct SimNode {
    enum class Kind {
        Instrument, // the micro-ohmmeter: answers the four requests
        Silent,     // opens and takes writes, never sends a report (reads time out)
        Refuses,    // hid_open_path fails with EACCES, "Permission denied" (no udev rule)
        Denied,     // hid_open_path fails as hidapi's Windows backend does when Windows
                    // refuses the node: errno untouched (0), "open_device: (0x00000005)
                    // Access is denied."
    };
    std::string path; // e.g. "/dev/hidraw60"
    Kind kind = Kind::Instrument;
};

// The path of the instrument's node when setNodes() was not called.
constexpr const char *DefaultInstrumentPath = "/dev/hidraw60";

// --- The log -------------------------------------------------------------------

constexpr std::size_t MaxLogEntries = 100000;

struct WriteRecord {
    std::vector<unsigned char> bytes; // as passed: its size is the write's length
    std::string path;                 // node of the handle ("" for a handle not open)
    std::thread::id thread;
    const hid_device *handle = nullptr;
    bool handleOpen = false; // the handle was open when the write was made
    Clock::time_point time;
};

struct ReadRecord {
    const hid_device *handle = nullptr;
    std::string path; // node of the handle ("" for a handle not open)
    std::thread::id thread;
    std::size_t requested = 0; // length asked for
    int timeoutMs = 0;         // as passed (-1: blocking), before time scaling
    int result = 0;
    std::vector<unsigned char> bytes; // what was delivered (result bytes)
    Clock::time_point time;           // when the read returned
};

// A call on a handle that is not open: closed, never handed out, or null.
struct ClosedHandleUse {
    std::string function;
    const hid_device *handle = nullptr;
    std::thread::id thread;
};

// A hid_* call that started while another thread was inside one.
struct OverlapRecord {
    std::string function;      // the call that started
    std::string otherFunction; // the call it overlapped
    std::thread::id thread;
    std::thread::id otherThread;
};

class SimInstrument
{
public:
    // The instrument of this process (the hid_* functions are global).
    static SimInstrument &instance();

    SimInstrument(const SimInstrument &) = delete;
    SimInstrument &operator=(const SimInstrument &) = delete;

    // raw 0..131071 (values above 65535 set the extend code), divisorCode 8 = /10000,
    // 4 = /1000, 2 = /100, else /10; decimalsCode 1, 2, else 3 decimals; unitCode
    // 0 μΩ, 1 mΩ, 2 Ω, 4 kΩ, others invalid.
    static ReadingCode encodeReading(std::uint32_t raw, int divisorCode, int decimalsCode, int unitCode);
    // The 7-byte request for a command: 00 05 AB CD 05 00 <code>.
    static std::array<unsigned char, 7> requestFrame(Command command);

    // One instrument node at DefaultInstrumentPath, plugged in, opens succeed, no faults, time scale 1.0, reading 00 00 00 00,
    // manual mode, range 0, no records, empty log. Handles still open from an earlier
    // scenario are dead afterwards (as after an unplug) until they are closed.
    void reset();

    // --- Live reading ---
    void setReading(const ReadingCode &code); // also drops a generator
    // Called once per measurement request, without the simulator's lock held.
    void setReadingGenerator(std::function<ReadingCode()> generator);
    void setModeFlag(unsigned char flag);   // 0 manual ranging, anything else automatic
    void setRangeCode(unsigned char code);  // 1 = 100kΩ ... 10 = 100μΩ

    // --- Stored records ---
    void setStoredRecords(std::vector<ReadingCode> records);
    // The status reply's record count; std::nullopt makes it follow the records again.
    void setRecordCountOverride(std::optional<std::uint16_t> count);

    // --- Faults ---
    // Queued faults of a command are used one per request of that command, oldest
    // first; when none is queued the persistent fault (if any) applies.
    void queueFault(Command command, Fault fault);
    void setPersistentFault(Command command, Fault fault);
    void clearPersistentFault(Command command);
    void clearFaults(); // queued and persistent, all commands

    // --- The device ---
    void setOpenFails(bool fails); // hid_open and hid_open_path return null while set
    // The USB serial number string (hid_get_serial_number_string); "SIM-0001" after
    // reset(), empty for an instrument that reports none.
    void setSerialNumber(const std::wstring &serial);
    // The 1a86:e429 nodes, in enumeration order (at most one Instrument). Handles open
    // on nodes that are no longer listed die.
    void setNodes(std::vector<SimNode> nodes);
    std::vector<SimNode> nodes() const;
    void unplug();
    void replug();
    bool isPlugged() const;
    // Multiplies every wait: read timeouts and scripted delays.
    void setTimeScale(double scale);
    double timeScale() const;

    // Empties the log and its counters; the instrument and its handles stay as they are.
    void clearLog();

    // --- The log (copies, safe to take from any thread) ---
    // writes() and reads() keep at most the newest MaxLogEntries records: beyond that the
    // older half is dropped, so a long simulated run does not grow without end.
    std::vector<WriteRecord> writes() const;
    std::vector<ReadRecord> reads() const;
    std::vector<ClosedHandleUse> closedHandleUses() const;
    std::vector<OverlapRecord> overlaps() const;
    int closedHandleUseCount() const;
    // hid_* calls (other than hid_init/hid_exit) running at once on different threads.
    int overlapCount() const;
    // hid_write calls made while a reply to another thread's request was still pending.
    int interleavingCount() const;
    int initCalls() const;
    int exitCalls() const;
    int openCalls() const;  // every hid_open/hid_open_path call, failed ones included
    int closeCalls() const; // every hid_close call
    int openHandleCount() const;
    bool isOpen(const hid_device *dev) const; // opened and not yet closed (dead or not)
    int callsInProgress() const; // hid_* calls currently running, on any thread
    std::size_t pendingReportCount() const;

private:
    struct Slot;
    struct Pending {
        Report report{};
        std::size_t size = ReportSize; // bytes of the report a read delivers
        bool error = false;        // delivers -1 instead of the report
        Clock::time_point readyAt;
        std::thread::id writer;    // thread whose request produced it
    };
    struct ActiveCall {
        std::thread::id thread;
        const char *function;
    };

    SimInstrument();
    ~SimInstrument();

    // Entry points of the hid_* functions (simhidapi.cpp).
    friend struct HidApi;
    void enterCall(const char *function);
    void leaveCall();
    int hidInit();
    int hidExit();
    hid_device *hidOpen(unsigned short vendorId, unsigned short productId, const wchar_t *serial, const char *path);
    void hidClose(hid_device *dev);
    int hidSetNonblocking(hid_device *dev, int nonblock);
    int hidWrite(hid_device *dev, const unsigned char *data, std::size_t length);
    int hidRead(const char *function, hid_device *dev, unsigned char *data, std::size_t length,
                std::optional<int> milliseconds);
    int hidUnsupported(const char *function, hid_device *dev);
    // field: one of the string members of hid_device_info, or null for a string the
    // instrument does not have.
    int hidString(const char *function, hid_device *dev, wchar_t *hid_device_info::*field, wchar_t *out,
                  std::size_t maxlen);
    hid_device_info *hidDeviceInfo(hid_device *dev);
    hid_device_info *hidEnumerate(unsigned short vendorId, unsigned short productId);
    const wchar_t *hidError(hid_device *dev);

    // Helpers; all expect mutex_ to be held.
    void clearLogLocked();
    void unplugLocked();
    Slot *openSlot(const hid_device *dev) const; // null unless dev is an open handle
    void noteClosedUse(const char *function, const hid_device *dev);
    bool takeFault(Command command, Fault &fault);
    std::vector<Report> buildReply(Command command, const ReadingCode &reading, const Fault *fault) const;
    Clock::duration scaled(int milliseconds) const;
    void wake(); // bumps wakeVersion_ and notifies every waiting read

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t wakeVersion_ = 0;

    // Instrument state
    std::vector<SimNode> nodes_;
    bool plugged_ = true;
    bool openFails_ = false;
    std::wstring serial_ = L"SIM-0001";
    double timeScale_ = 1.0;
    ReadingCode reading_{};
    std::function<ReadingCode()> generator_;
    unsigned char modeFlag_ = 0;
    unsigned char rangeCode_ = 0;
    std::vector<ReadingCode> records_;
    std::optional<std::uint16_t> countOverride_;
    std::unordered_map<unsigned char, std::deque<Fault>> queuedFaults_;
    std::unordered_map<unsigned char, Fault> persistentFaults_;
    std::deque<Pending> pending_;
    std::wstring globalError_;

    // Handles: slots are never freed; closed ones are handed out again, most
    // recently freed first.
    std::vector<std::unique_ptr<Slot>> slots_;
    std::unordered_map<const hid_device *, Slot *> slotByHandle_;
    std::vector<Slot *> freeSlots_;

    // Log
    std::vector<ActiveCall> active_;
    std::vector<WriteRecord> writes_;
    std::vector<ReadRecord> reads_;
    std::vector<ClosedHandleUse> closedUses_;
    std::vector<OverlapRecord> overlaps_;
    int interleavings_ = 0;
    int initCalls_ = 0;
    int exitCalls_ = 0;
    int openCalls_ = 0;
    int closeCalls_ = 0;
};

} // namespace sim
