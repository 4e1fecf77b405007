#include "remote/modbusserver.h"

#include "judgement/limits.h"

#include "remote/tcplisten.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace remote {

namespace {

using Clock = std::chrono::steady_clock;

// What the display's OL is answered with, as on the SCPI side.
constexpr float OverloadValue = 9.9e37f;

// A Modbus TCP request: the MBAP header (transaction, protocol 0, length, unit), then
// the function code and its data. The length counts the unit and what follows.
constexpr int HeaderLength = 7;
constexpr int MinLength = 2;   // unit and function
constexpr int MaxLength = 254; // unit and the longest PDU (253)

// Both limits keep a PDU within 253 bytes: a reply with 125 registers takes 2 + 250 = 252, and a
// write of 123 takes 6 + 246 = 252.
constexpr int MaxReadRegisters = 125;
constexpr int MaxWriteRegisters = 123;

enum Function : std::uint8_t {
    ReadHolding = 0x03,
    ReadInput = 0x04,
    WriteSingle = 0x06,
    WriteMultiple = 0x10,
};

// Modbus sends the high byte first: the bytes 0x01 0x2C give 256 + 44 = 300.
int be16(const std::uint8_t *p)
{
    return (p[0] << 8) | p[1];
}

// The bits are copied with memcpy because reading a float through an integer pointer is undefined.
// For example 100.0f is 0x42C80000, stored as 0x42C8 and then 0x0000.
void putFloat(std::uint16_t *registers, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    registers[0] = std::uint16_t(bits >> 16);
    registers[1] = std::uint16_t(bits & 0xFFFF);
}

float takeFloat(const std::uint16_t *registers)
{
    const std::uint32_t bits = (std::uint32_t(registers[0]) << 16) | registers[1];
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// High word first, like the floats: 65537 is stored as 1, 1. The count wraps to 0 after
// 4294967295.
void putCounter(std::uint16_t *registers, std::uint32_t value)
{
    registers[0] = std::uint16_t(value >> 16);
    registers[1] = std::uint16_t(value & 0xFFFF);
}

} // namespace

struct ModbusServer::Registers {
    std::mutex mutex;
    modbus_t *context = nullptr;        // the TCP backend, for encoding replies
    modbus_mapping_t *mapping = nullptr; // input 0..13, holding 100..104
    Sample newest;
    bool hasSample = false;
    std::uint32_t samples = 0;
    std::uint16_t *input() { return mapping->tab_input_registers; }
    // Index 0 is address 100, so users subtract FirstHoldingRegister from an address first: the
    // high limit at 102 is index 2.
    std::uint16_t *holding() { return mapping->tab_registers; }
};

struct ModbusServer::Client {
    int fd = -1;
    QByteArray in;
    Clock::time_point partialSince;
    bool hasPartial = false;
    Clock::time_point lastRequest; // its last complete request, or its connection
};

ModbusServer::ModbusServer(SerialMeter *meter, int intervalMs, int maxClients, int idleSeconds)
    : serial(meter)
    , intervalMs(std::max(1, intervalMs))
    , maxClients(std::clamp(maxClients, 1, MaxMaxClients))
    , idleSeconds(std::max(1, idleSeconds))
    , registers(std::make_unique<Registers>())
    , wakeup(std::make_unique<Wakeup>())
{
    registers->context = modbus_new_tcp("127.0.0.1", 502); // never connected: it only encodes
    registers->mapping = modbus_mapping_new_start_address(0, 0, 0, 0, FirstHoldingRegister, HoldingRegisterCount,
                                                          0, InputRegisterCount);
    std::uint16_t *input = registers->input();
    putFloat(input + ReadingRegister, std::nanf(""));
    std::uint16_t *holding = registers->holding();
    putFloat(holding + (LowLimitRegister - FirstHoldingRegister), 0.0f);
    putFloat(holding + (HighLimitRegister - FirstHoldingRegister), OverloadValue);
}

ModbusServer::~ModbusServer()
{
    // Joins both threads first, as they use the mapping and the context until they end.
    close();
    modbus_mapping_free(registers->mapping);
    modbus_free(registers->context);
}

bool ModbusServer::listen(const QHostAddress &address, quint16 port)
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier run must
    // be joined before new threads are started.
    close();
    if (!listening.listen(address, port))
        return false;
    // Must be cleared before the threads start, or they would see the old stop flag and return at
    // once.
    stopping = false;
    loopThread = std::thread(&ModbusServer::loop, this);
    if (serial) {
        sampling = std::make_unique<StoppableMeter>(*serial); // a fresh one: close() stopped the last
        samplerThread = std::thread(&ModbusServer::sampler, this);
    }
    return true;
}

void ModbusServer::close()
{
    stopping = true;
    if (sampling)
        sampling->stop(); // a sample waiting for the instrument gives up
    {
        // Taken and released for its timing alone. The sampler tests the stop flag under this
        // mutex; once it has been obtained here, the sampler either sees the flag or is already
        // waiting and gets the notification below. Without it the wakeup could fall between the
        // test and the wait and be lost.
        std::lock_guard<std::mutex> lock(samplerMutex);
    }
    samplerWake.notify_all();
    wakeup->notify();
    // The joinable() tests let close() run again, or before any listen(), without harm.
    if (loopThread.joinable())
        loopThread.join();
    if (samplerThread.joinable())
        samplerThread.join();
}

void ModbusServer::publish(const Sample &sample)
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    publishLocked(sample);
}

void ModbusServer::publishSampled(const Sample &sample)
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    if (connected > 0) {
        publishLocked(sample);
        return;
    }
    // Taken while the last client left: counted, as every sample is, but not kept as the
    // newest reading, which nobody would see until it had grown old.
    ++registers->samples;
    putCounter(registers->input() + SampleCounterRegister, registers->samples);
}

void ModbusServer::forgetReading()
{
    // Without a client the server does not sample, so the reading it holds only grows
    // old; the next client reads "none yet" until its first sample is in, never a
    // reading from before as the newest. The counter keeps counting every sample.
    if (!sampling)
        return; // the samples come from outside, whether a client is there or not
    std::lock_guard<std::mutex> lock(registers->mutex);
    std::uint16_t *input = registers->input();
    putFloat(input + ReadingRegister, std::nanf(""));
    input[StateRegister] = NoneYet;
    registers->hasSample = false;
    refreshLimitTest();
}

void ModbusServer::publishLocked(const Sample &sample)
{
    std::uint16_t *input = registers->input();
    registers->newest = sample;
    registers->hasSample = true;
    ++registers->samples;
    switch (sample.kind) {
    case Sample::Kind::Value:
        putFloat(input + ReadingRegister, float(sample.ohms));
        input[StateRegister] = Reading;
        break;
    case Sample::Kind::Overload:
        putFloat(input + ReadingRegister, OverloadValue);
        input[StateRegister] = Overload;
        break;
    case Sample::Kind::Invalid:
    case Sample::Kind::Failed:
        putFloat(input + ReadingRegister, std::nanf(""));
        input[StateRegister] = SampleFailed;
        break;
    }
    putCounter(input + SampleCounterRegister, registers->samples);
    refreshLimitTest();
}

int ModbusServer::resultCode(judgement::Verdict verdict)
{
    switch (verdict) {
    case judgement::Verdict::Pass:
        return 1;
    case judgement::Verdict::FailLow:
        return 2;
    case judgement::Verdict::FailHigh:
        return 3;
    case judgement::Verdict::Unstable:
        return 4;
    case judgement::Verdict::NotJudged:
        return 5;
    case judgement::Verdict::ConditionalPass:
        return 6;
    case judgement::Verdict::ConditionalFailLow:
        return 7;
    case judgement::Verdict::ConditionalFailHigh:
        return 8;
    case judgement::Verdict::Fail:       // a part's verdicts have no code: the register
    case judgement::Verdict::Incomplete: // holds point results
        break;
    }
    return 0;
}

int ModbusServer::partCode(judgement::Verdict verdict)
{
    switch (verdict) {
    case judgement::Verdict::Pass:
        return PartPass;
    case judgement::Verdict::Fail:
        return PartFail;
    case judgement::Verdict::Incomplete:
        return PartIncomplete;
    case judgement::Verdict::ConditionalPass: // a point's verdicts: never a part's
    case judgement::Verdict::ConditionalFailLow:
    case judgement::Verdict::ConditionalFailHigh:
    case judgement::Verdict::FailLow:
    case judgement::Verdict::FailHigh:
    case judgement::Verdict::Unstable:
    case judgement::Verdict::NotJudged:
        break;
    }
    return PartNone;
}

void ModbusServer::publishResult(int result, std::uint32_t counter)
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    registers->input()[ResultRegister] = std::uint16_t(result);
    putCounter(registers->input() + ResultCounterRegister, counter);
}

void ModbusServer::publishAlarms(int unacknowledged, int lastRule)
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    registers->input()[AlarmCountRegister] = std::uint16_t(std::clamp(unacknowledged, 0, 65535));
    registers->input()[AlarmRuleRegister] = std::uint16_t(std::clamp(lastRule, 0, 65535));
}

void ModbusServer::publishPart(int verdict, std::uint32_t counter)
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    registers->input()[PartVerdictRegister] = std::uint16_t(verdict);
    putCounter(registers->input() + PartCounterRegister, counter);
}

void ModbusServer::setAcknowledged(std::uint32_t counter)
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    putCounter(registers->holding() + (AcknowledgedRegister - FirstHoldingRegister), counter);
}

std::uint32_t ModbusServer::acknowledged() const
{
    std::lock_guard<std::mutex> lock(registers->mutex);
    const std::uint16_t *ack = registers->holding() + (AcknowledgedRegister - FirstHoldingRegister);
    return (std::uint32_t(ack[0]) << 16) | ack[1];
}

void ModbusServer::refreshLimitTest()
{
    const std::uint16_t *holding = registers->holding();
    const double low = takeFloat(holding + (LowLimitRegister - FirstHoldingRegister));
    const double high = takeFloat(holding + (HighLimitRegister - FirstHoldingRegister));
    const bool on = holding[LimitStateRegister - FirstHoldingRegister] == 1;
    const Sample &s = registers->newest;
    int test = LimitOff;
    if (on && registers->hasSample) {
        if (s.kind == Sample::Kind::Overload) {
            test = LimitFailHigh;
        } else if (s.kind == Sample::Kind::Value) {
            // The program's limits rule, on the values as the PLC sees them: the reading as
            // the float it reads, against the floats it wrote.
            const judgement::Verdict v = judgement::Limits::between(low, high).verdict(double(float(s.ohms)));
            test = v == judgement::Verdict::Pass ? LimitPass : v == judgement::Verdict::FailLow ? LimitFailLow : LimitFailHigh;
        }
    }
    registers->input()[LimitTestRegister] = std::uint16_t(test);
}

// Samples on a fixed grid while a client is connected; the registers hold the newest.
void ModbusServer::sampler()
{
    const auto interval = std::chrono::milliseconds(intervalMs);
    Clock::time_point next = Clock::now();
    while (!stopping) {
        {
            std::unique_lock<std::mutex> lock(samplerMutex);
            samplerWake.wait(lock, [this] { return stopping || connected > 0; });
            if (stopping)
                return;
            if (Clock::now() > next)
                next = Clock::now(); // after an idle spell, or a sample longer than the interval
            samplerWake.wait_until(lock, next, [this] { return stopping.load(); });
            if (stopping)
                return;
        }
        const Sample sample = sampling->sample();
        if (stopping)
            return;
        publishSampled(sample);
        next += interval;
    }
}

void ModbusServer::loop()
{
    std::vector<pollfd> fds;
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        fds.clear();
        fds.push_back({wakeup->fd(), POLLIN, 0});
        // Not watched while it rests (out of descriptors): it would stay readable.
        fds.push_back({listening.fd(), short(gate.watch(now, timeout) ? POLLIN : 0), 0});
        for (const auto &client : clients) {
            fds.push_back({client->fd, POLLIN, 0});
            if (client->hasPartial) {
                timeout = timeoutUntil(timeout, client->partialSince + std::chrono::seconds(IncompleteSeconds), now);
            }
        }
        if (sockets::poll(fds.data(), fds.size(), timeout) < 0 && !sockets::interrupted())
            break;
        if (stopping)
            break;
        if (fds[0].revents)
            wakeup->drain();
        for (std::size_t i = std::min(fds.size() - 2, clients.size()); i-- > 0;) {
            Client &client = *clients[i];
            bool keep = true;
            if (fds[i + 2].revents & (POLLERR | POLLNVAL))
                keep = false;
            else if (fds[i + 2].revents & (POLLIN | POLLHUP))
                keep = readFrom(client) && serveFrames(client);
            if (keep && client.hasPartial
                && Clock::now() - client.partialSince >= std::chrono::seconds(IncompleteSeconds))
                keep = false;
            if (!keep) {
                sockets::close(client.fd);
                clients.erase(clients.begin() + std::ptrdiff_t(i));
                if (--connected == 0)
                    forgetReading();
            }
        }
        if (fds[1].revents & POLLIN)
            accept();
    }
    for (const auto &client : clients)
        sockets::close(client->fd);
    clients.clear();
    connected = 0;
    listening.close();
}

void ModbusServer::accept()
{
    for (;;) {
        int failure = 0;
        const int fd = acceptClient(listening.fd(), &failure);
        if (fd < 0) {
            if (failure && gate.failed(failure, Clock::now()) && gate.takeFirstRest() && outOfDescriptors)
                outOfDescriptors();
            return;
        }
        if (clients.size() >= std::size_t(maxClients)) {
            // The place of the client idle longest, if it has sent no request for the
            // limit: a PLC that rebooted leaves its old socket behind.
            const Clock::time_point now = Clock::now();
            std::size_t oldest = clients.size();
            for (std::size_t i = 0; i < clients.size(); ++i) {
                const Client &c = *clients[i];
                const bool idle = !c.hasPartial && now - c.lastRequest >= std::chrono::seconds(idleSeconds);
                if (idle && (oldest == clients.size() || c.lastRequest < clients[oldest]->lastRequest))
                    oldest = i;
            }
            if (oldest == clients.size()) {
                sockets::close(fd); // no room
                continue;
            }
            sockets::close(clients[oldest]->fd);
            clients.erase(clients.begin() + std::ptrdiff_t(oldest));
            --connected;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->lastRequest = Clock::now();
        clients.push_back(std::move(client));
        {
            std::lock_guard<std::mutex> lock(samplerMutex);
            ++connected;
        }
        samplerWake.notify_all(); // the first client starts the sampling
    }
}

// False when the client has gone (or its side is closed: a Modbus client that sends
// nothing more needs no answer).
bool ModbusServer::readFrom(Client &client)
{
    char buffer[512];
    const long n = sockets::receive(client.fd, buffer, sizeof buffer);
    if (n < 0)
        return sockets::wouldBlock();
    if (n == 0)
        return false;
    client.in.append(buffer, int(n));
    return true;
}

// Answers every complete request received. False when the client sent something that
// is not a Modbus TCP request, or an answer could not be sent.
bool ModbusServer::serveFrames(Client &client)
{
    for (;;) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(client.in.constData());
        const int available = client.in.size();
        if (available >= 6) {
            const int length = be16(bytes + 4);
            if (be16(bytes + 2) != 0 || length < MinLength || length > MaxLength)
                return false; // not Modbus TCP
        }
        if (available < HeaderLength || available < 6 + be16(bytes + 4)) {
            if (available > 0 && !client.hasPartial) {
                client.hasPartial = true;
                client.partialSince = Clock::now();
            } else if (available == 0) {
                client.hasPartial = false;
            }
            return true;
        }
        const int total = 6 + be16(bytes + 4);
        bool acknowledged = false;
        const bool sent = answer(client, bytes, total, acknowledged);
        if (acknowledged && onAcknowledged)
            onAcknowledged(this->acknowledged()); // written, even if the reply was lost
        if (!sent)
            return false;
        client.in.remove(0, total);
        client.hasPartial = false;
        client.lastRequest = Clock::now();
    }
}

bool ModbusServer::answer(Client &client, const std::uint8_t *frame, int length, bool &acknowledged)
{
    // length: the whole frame, header included; the PDU starts at frame[7].
    const int function = frame[HeaderLength];
    // The function byte of an exception reply: no request carries it, and answering it
    // would wrap the exception's 0x80 bit into a normal function.
    if (function >= 0x80)
        return false;
    const int data = length - HeaderLength - 1; // bytes after the function code
    int exception = 0;
    std::lock_guard<std::mutex> lock(registers->mutex);
    modbus_set_socket(registers->context, client.fd);
    switch (function) {
    case ReadHolding:
    case ReadInput: {
        if (data != 4)
            return false;
        const int address = be16(frame + 8);
        const int count = be16(frame + 10);
        const int first = function == ReadInput ? 0 : FirstHoldingRegister;
        const int size = function == ReadInput ? InputRegisterCount : HoldingRegisterCount;
        if (count < 1 || count > MaxReadRegisters)
            exception = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        else if (address < first || address + count > first + size)
            exception = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
        break;
    }
    case WriteSingle:
    case WriteMultiple: {
        if (writesRefused) {
            exception = MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
            break;
        }
        int address = 0;
        int count = 0;
        const std::uint8_t *values = nullptr;
        if (function == WriteSingle) {
            if (data != 4)
                return false;
            address = be16(frame + 8);
            count = 1;
            values = frame + 10;
        } else {
            if (data < 5 || data != 5 + frame[12])
                return false;
            address = be16(frame + 8);
            count = be16(frame + 10);
            values = frame + 13;
            if (count < 1 || count > MaxWriteRegisters || frame[12] != 2 * count) {
                exception = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
                break;
            }
        }
        if (address < FirstHoldingRegister || address + count > FirstHoldingRegister + HoldingRegisterCount) {
            exception = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
            break;
        }
        // The registers as the write would leave them: refused whole when not sound.
        std::uint16_t after[HoldingRegisterCount];
        std::copy(registers->holding(), registers->holding() + HoldingRegisterCount, after);
        for (int i = 0; i < count; ++i)
            after[address - FirstHoldingRegister + i] = std::uint16_t(be16(values + 2 * i));
        const float low = takeFloat(after + (LowLimitRegister - FirstHoldingRegister));
        const float high = takeFloat(after + (HighLimitRegister - FirstHoldingRegister));
        const int state = after[LimitStateRegister - FirstHoldingRegister];
        if (!std::isfinite(low) || !std::isfinite(high) || low < 0.0f || high < 0.0f || low > high
            || (state != 0 && state != 1))
            exception = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        // The acknowledged counter takes any value.
        acknowledged = !exception && address + count > AcknowledgedRegister;
        break;
    }
    default:
        exception = MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
        break;
    }
    const int sent = exception ? modbus_reply_exception(registers->context, frame, unsigned(exception))
                               : modbus_reply(registers->context, frame, length, registers->mapping);
    if (!exception && (function == WriteSingle || function == WriteMultiple))
        refreshLimitTest();
    return sent > 0;
}

} // namespace remote
