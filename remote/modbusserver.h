#pragma once
// The instrument for a PLC: a Modbus TCP server (libmodbus encodes the replies). While
// a client is connected the server samples the instrument every interval and the
// input registers hold the newest sample; the holding registers hold a limit test that
// the PLC sets. 16-bit registers; a 32-bit value is two registers, high word first;
// floats are IEEE-754 single precision.
//
//   input registers (function 04)
//     0-1  the newest reading in ohms (float32): NaN before the first and when the last
//          sample failed, 9.9E37 for OL
//     2    its state: 0 none yet, 1 a reading, 2 OL, 3 the last sample failed; a server
//          that samples itself is at 0 again once its last client has gone, until the
//          next client's first sample
//     3-4  the sample counter (uint32): every sample taken, failed ones too
//     5    the newest inspection result: 0 none, 1 PASS, 2 FAIL-LO, 3 FAIL-HI,
//          4 UNSTABLE, 5 NONE, 6 CONDITIONAL-PASS, 7 CONDITIONAL-FAIL-LO,
//          8 CONDITIONAL-FAIL-HI (always 0 where no inspection runs)
//     6-7  the result counter (uint32)
//     8    the limit test on the newest reading: 0 off (or no reading), 1 PASS,
//          2 FAIL-LO, 3 FAIL-HI (OL fails high); inclusive limits, by the program's
//          one limits rule (judgement::Limits) on the float32 values
//     9    the newest part's verdict under a test plan: 0 none, 1 PASS, 2 FAIL,
//          3 INCOMPLETE (always 0 where no inspection runs)
//     10-11 the part counter (uint32): advances when a part's row is written
//     12   the control-chart alarms not yet acknowledged (uint16, at most 65535; always
//          0 where no inspection runs)
//     13   the rule of the newest alarm: 0 none, 1-4 WE1-WE4, 11-18 N1-N8, 20 MR
//          (spc::ruleNumber)
//   holding registers (functions 03, 06, 16)
//     100-101 the low limit, 102-103 the high limit, in ohms (float32; at first 0 and
//          9.9E37), 104 the limit test on (1) or off (0). A write that would leave a
//          limit negative or not a number, the low limit above the high one, or 104 at
//          anything but 0 or 1 is refused with exception 03 and changes nothing.
//     105-106 the result counter the PLC has read (uint32), written by the PLC to
//          acknowledge it; the window can hold the next part until it equals 6-7.
//   any other address: exception 02; any other function below 0x80: exception 01; a
//   function code of 0x80 or above (an exception reply's, never a request's) closes
//   the client. Read-only (setReadOnly): every write is refused with exception 01.
//
// At most maxClients are connected. A newcomer beyond takes the place of the client
// idle longest, if one has sent no request for idleSeconds (a PLC that rebooted or lost
// its cable leaves such a socket behind); otherwise it is closed at once. Every client
// socket has TCP keep-alive. A client that sends what is not a Modbus TCP request, or
// leaves a request incomplete for IncompleteSeconds, is closed; never the server. One
// poll() loop thread serves the connections; the sampler has its own thread.

#include "judgement/verdict.h"
#include "remote/meter.h"
#include "remote/tcplisten.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace remote {

class Wakeup;

class ModbusServer
{
public:
    static constexpr int DefaultMaxClients = 16;
    static constexpr int MaxMaxClients = 1000;
    static constexpr int IncompleteSeconds = 10;
    static constexpr int DefaultIdleSeconds = 10; // as the SCPI server

    // The register addresses.
    enum : int {
        ReadingRegister = 0,
        StateRegister = 2,
        SampleCounterRegister = 3,
        ResultRegister = 5,
        ResultCounterRegister = 6,
        LimitTestRegister = 8,
        PartVerdictRegister = 9,
        PartCounterRegister = 10,
        AlarmCountRegister = 12,
        AlarmRuleRegister = 13,
        InputRegisterCount = 14,
        LowLimitRegister = 100,
        HighLimitRegister = 102,
        LimitStateRegister = 104,
        AcknowledgedRegister = 105,
        FirstHoldingRegister = 100,
        HoldingRegisterCount = 7,
    };
    enum State : int { NoneYet = 0, Reading = 1, Overload = 2, SampleFailed = 3 };
    enum LimitTest : int { LimitOff = 0, LimitPass = 1, LimitFailLow = 2, LimitFailHigh = 3 };
    enum PartCode : int { PartNone = 0, PartPass = 1, PartFail = 2, PartIncomplete = 3 };

    // With a meter, the server samples it itself every `intervalMs` while a client is
    // connected. Without one (nullptr), samples come through publish(). `meter` must
    // outlive the server.
    ModbusServer(SerialMeter *meter, int intervalMs = 500, int maxClients = DefaultMaxClients,
                 int idleSeconds = DefaultIdleSeconds);
    ~ModbusServer(); // close()
    ModbusServer(const ModbusServer &) = delete;
    ModbusServer &operator=(const ModbusServer &) = delete;

    // Before listen(): refuse every write (exception 01).
    void setReadOnly(bool readOnly) { writesRefused = readOnly; }
    bool readOnly() const { return writesRefused.load(); }
    // Before listen(): called on the server's thread with the acknowledged counter
    // (105-106) after every write to it.
    void setAcknowledgedHandler(std::function<void(std::uint32_t)> handler) { onAcknowledged = std::move(handler); }
    // Before listen(): called once, on the server's thread, the first time it cannot take
    // a connection for want of descriptors (it then retries every
    // AcceptGate::RestMilliseconds).
    void setOutOfDescriptorsHandler(std::function<void()> handler) { outOfDescriptors = std::move(handler); }

    // Starts serving on its own threads. False with errorString() when it cannot.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return listening.errorString(); }
    bool needsPrivileges() const { return listening.needsPrivileges(); } // refused: the port is below 1024
    QHostAddress address() const { return listening.address(); }
    quint16 port() const { return listening.port(); }
    void close(); // within one exchange
    int clientCount() const { return connected.load(); }

    // Any thread: a new sample into the input registers.
    void publish(const Sample &sample);
    // The code of register 5 for a point's verdict; 0 for a part's (FAIL, INCOMPLETE).
    static int resultCode(judgement::Verdict verdict);
    // The code of register 9 (PartCode) for a part's verdict; PartNone for a point's.
    static int partCode(judgement::Verdict verdict);
    // Any thread: a new inspection result (the codes of register 5) and its counter.
    void publishResult(int result, std::uint32_t counter);
    // Any thread: a new part verdict (PartCode) and the part counter.
    void publishPart(int verdict, std::uint32_t counter);
    // Any thread: the acknowledged counter (105-106), as a PLC would write it.
    void setAcknowledged(std::uint32_t counter);
    std::uint32_t acknowledged() const;
    // Any thread: the control-chart alarms (registers 12 and 13).
    void publishAlarms(int unacknowledged, int lastRule);

private:
    struct Client;
    void loop();
    void sampler();
    void accept();
    bool readFrom(Client &client);
    bool serveFrames(Client &client);
    // False when the client is to be closed; `acknowledged` is set by a write to 105-106.
    bool answer(Client &client, const std::uint8_t *frame, int length, bool &acknowledged);
    void refreshLimitTest(); // registers locked
    void publishLocked(const Sample &sample); // registers locked
    // The sampler's sample, kept only while a client is connected.
    void publishSampled(const Sample &sample);
    // The last client has gone: the reading is "none yet" again (when the server samples).
    void forgetReading();

    SerialMeter *const serial;
    std::unique_ptr<StoppableMeter> sampling;
    const int intervalMs;
    const int maxClients;
    const int idleSeconds;
    std::atomic<bool> writesRefused{false};
    std::function<void(std::uint32_t)> onAcknowledged;
    std::function<void()> outOfDescriptors;
    Listener listening;
    AcceptGate gate; // loop thread only
    std::atomic<bool> stopping{false};
    std::atomic<int> connected{0};
    std::vector<std::unique_ptr<Client>> clients; // loop thread only
    std::thread loopThread;
    std::thread samplerThread;
    std::mutex samplerMutex;
    std::condition_variable samplerWake;

    struct Registers;
    std::unique_ptr<Registers> registers;
    std::unique_ptr<Wakeup> wakeup;
};

} // namespace remote
