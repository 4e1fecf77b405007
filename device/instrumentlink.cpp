#include "device/instrumentlink.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>

namespace InstrumentLink {
namespace {

// Held around every hidapi call; an exchange holds it from its write to its last read.
std::mutex ioMutex;

// Session bookkeeping. Guarded by stateMutex, a short lock that is never held across a
// hidapi call, so the window can issue tickets while an exchange runs. Written only
// while ioMutex is held too (lock order: ioMutex, then stateMutex).
std::mutex stateMutex;
hid_device *openHandle = nullptr;
std::uint64_t session = 0; // numbers the sessions; 0 while nothing is open
std::uint64_t lastSession = 0;

struct Ticket {
    hid_device *handle;
    std::uint64_t session;
};
std::deque<Ticket> tickets;

bool isCurrent(hid_device *handle, std::uint64_t ticketSession)
{
    std::lock_guard<std::mutex> state(stateMutex);
    return handle != nullptr && handle == openHandle && ticketSession != 0
        && ticketSession == session;
}

bool isOpenLocked(hid_device *handle)
{
    std::lock_guard<std::mutex> state(stateMutex);
    return handle != nullptr && handle == openHandle;
}

// Caller holds ioMutex.
void closeLocked()
{
    hid_device *handle = nullptr;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        handle = openHandle;
        openHandle = nullptr;
        session = 0;
    }
    if (handle)
        hid_close(handle);
}

// Caller holds ioMutex and has checked the handle.
ExchangeResult exchangeLocked(hid_device *handle, protocol::CommandCode code,
                              unsigned char *reply, std::size_t length)
{
    const protocol::CommandFrame frame = protocol::commandFrame(code);
    std::fill(reply, reply + length, 0);
    ExchangeResult result;
    result.writeResult = hid_write(handle, frame.data(), frame.size());
    result.readResult = hid_read_timeout(handle, reply, length, protocol::ReplyTimeoutMs);
    return result;
}

} // namespace

int initLibrary()
{
    std::lock_guard<std::mutex> io(ioMutex);
    return hid_init();
}

hid_device *open()
{
    std::lock_guard<std::mutex> io(ioMutex);
    closeLocked();
    hid_device *handle =
        hid_open(protocol::InstrumentVendorId, protocol::InstrumentProductId, nullptr);
    if (!handle)
        return nullptr;
    hid_set_nonblocking(handle, 1);
    std::lock_guard<std::mutex> state(stateMutex);
    openHandle = handle;
    session = ++lastSession;
    return handle;
}

void close(hid_device *handle)
{
    std::lock_guard<std::mutex> io(ioMutex);
    if (isOpenLocked(handle))
        closeLocked();
}

bool isOpen(hid_device *handle)
{
    return isOpenLocked(handle);
}

ExchangeResult exchange(hid_device *handle, protocol::CommandCode code, unsigned char *reply,
                        std::size_t length)
{
    std::lock_guard<std::mutex> io(ioMutex);
    if (!isOpenLocked(handle)) {
        std::fill(reply, reply + length, 0);
        return {-1, -1};
    }
    return exchangeLocked(handle, code, reply, length);
}

ExchangeResult readStoredBlock(hid_device *handle, int reports, std::vector<unsigned char> &block)
{
    const std::size_t count = static_cast<std::size_t>(std::max(reports, 1));
    block.assign(count * protocol::ReportSize, 0);
    std::lock_guard<std::mutex> io(ioMutex);
    if (!isOpenLocked(handle))
        return {-1, -1};
    const protocol::CommandFrame frame = protocol::commandFrame(protocol::CommandCode::CmdReadStoredRecords);
    ExchangeResult result;
    result.writeResult = hid_write(handle, frame.data(), frame.size());
    for (std::size_t r = 0; r < count; ++r) {
        result.readResult = hid_read_timeout(handle, block.data() + r * protocol::ReportSize,
                                             protocol::ReportSize, protocol::ReplyTimeoutMs);
    }
    return result;
}

void issueLiveRequest(hid_device *handle)
{
    std::lock_guard<std::mutex> state(stateMutex);
    tickets.push_back({handle, handle != nullptr && handle == openHandle ? session : 0});
}

void discardLiveRequests()
{
    std::lock_guard<std::mutex> state(stateMutex);
    tickets.clear();
}

LiveSample takeLiveSample(hid_device *handle)
{
    LiveSample sample;
    std::lock_guard<std::mutex> io(ioMutex);
    Ticket ticket{nullptr, 0};
    {
        std::lock_guard<std::mutex> state(stateMutex);
        if (!tickets.empty()) {
            ticket = tickets.front();
            tickets.pop_front();
        }
    }
    if (ticket.handle != handle || !isCurrent(handle, ticket.session))
        return sample;

    hid_init();
    sample.performed = true;
    const ExchangeResult measurement =
        exchangeLocked(handle, protocol::CommandCode::CmdReadMeasurement, sample.measurement.data(),
                       protocol::MeasurementReplyLength);
    const ExchangeResult modeRange =
        exchangeLocked(handle, protocol::CommandCode::CmdReadModeRange, sample.modeRange.data(),
                       protocol::ModeRangeReplyLength);
    sample.measurementResult = measurement.readResult;
    sample.modeRangeResult = modeRange.readResult;
    return sample;
}

} // namespace InstrumentLink
