#include "device/instrumentlink.h"

#include "device/reportdescriptor.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

// hidapi's error text of `handle` (null: of the last open or enumeration), as UTF-8.
std::string errorText(hid_device *handle)
{
    const wchar_t *text = hid_error(handle);
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

// The lock of the node at `path`; logs when another program holds it.
ProgramLock lockNode(const std::string &path)
{
    ProgramLock lock = ProgramLock::forNode(path);
    if (lock.isBusy())
        qWarning("instrument: %s is in use by another program (lock %s)", path.c_str(), qPrintable(lock.path()));
    return lock;
}

bool saysPermissionDenied(const std::string &error)
{
    return QString::fromStdString(error).contains(QLatin1String("Permission denied"), Qt::CaseInsensitive);
}

// hidapi's hidraw backend reports a read on a node whose device has gone as
// "... unexpected poll error (device disconnected)" or, from read(2), with ENODEV's
// text.
bool saysDeviceGone(const std::string &error)
{
    const QString text = QString::fromStdString(error);
    return text.contains(QLatin1String("disconnected"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("No such device"), Qt::CaseInsensitive);
}

// The length hid_write is given for a frame on the node at `path`: the node's output
// report (report-ID byte included) when its descriptor declares one at least as long
// as the frame, else the frame itself.
std::size_t writeLengthOf(const std::string &path)
{
    const std::string descriptor = reportdescriptor::readNodeDescriptor(path);
    const std::size_t report = reportdescriptor::outputWriteLength(
        reinterpret_cast<const unsigned char *>(descriptor.data()), descriptor.size());
    return std::max(report, std::tuple_size<protocol::CommandFrame>::value);
}

} // namespace

InstrumentLink::InstrumentLink() = default;

InstrumentLink::~InstrumentLink()
{
    lockIo();
    retireOpenSession();
    unlockIo();
}

int InstrumentLink::initLibrary()
{
    // hidapi initialises once; later calls only return 0. It is not device access and
    // needs no device lock.
    return hid_init();
}

// --- Device lock -------------------------------------------------------------------------

void InstrumentLink::lockIo()
{
    ioMutex.lock();
    closeRetiredLocked();
}

void InstrumentLink::unlockIo()
{
    // A close that found the lock taken left its handle here for us. One may arrive
    // between the last look and the unlock: then its try_lock below fails while ours
    // succeeds, and the loop closes it.
    for (;;) {
        closeRetiredLocked();
        ioMutex.unlock();
        {
            std::lock_guard<std::mutex> state(stateMutex);
            if (retired.empty())
                return;
        }
        if (!ioMutex.try_lock())
            return; // whoever holds it closes them
    }
}

void InstrumentLink::closeRetiredLocked()
{
    std::vector<Retired> closing;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        closing.swap(retired);
    }
    for (Retired &r : closing) {
        hid_close(r.handle);
        r.lock = ProgramLock(); // the node is closed: another program may have it now
    }
}

void InstrumentLink::retireOpenSession()
{
    std::lock_guard<std::mutex> state(stateMutex);
    if (openHandle)
        retired.push_back({openHandle, std::move(openLock)});
    openLock = ProgramLock();
    openHandle = nullptr;
    openPath.clear();
    openWriteLength = 0;
    session = 0;
}

bool InstrumentLink::isCurrent(hid_device *handle, Session ticketSession) const
{
    std::lock_guard<std::mutex> state(stateMutex);
    return handle != nullptr && handle == openHandle && ticketSession != 0 && ticketSession == session;
}

std::size_t InstrumentLink::frameLength(hid_device *handle) const
{
    std::lock_guard<std::mutex> state(stateMutex);
    return handle == openHandle && openWriteLength ? openWriteLength
                                                   : std::tuple_size<protocol::CommandFrame>::value;
}

void InstrumentLink::startSession(hid_device *handle, const std::string &path, std::size_t writeLength,
                                  ProgramLock lock)
{
    std::lock_guard<std::mutex> state(stateMutex);
    openHandle = handle;
    openLock = std::move(lock);
    openPath = path;
    openWriteLength = writeLength;
    lastNode = path;
    session = ++lastSession;
}

// --- Nodes -----------------------------------------------------------------------------------

bool InstrumentLink::hasInstrumentIds(unsigned short vendorId, unsigned short productId)
{
    return vendorId == protocol::InstrumentVendorId && productId == protocol::InstrumentProductId;
}

std::vector<std::string> InstrumentLink::enumerateLocked()
{
    std::vector<std::string> paths;
    hid_device_info *devices = hid_enumerate(protocol::InstrumentVendorId, protocol::InstrumentProductId);
    for (const hid_device_info *d = devices; d; d = d->next) {
        if (d->path && hasInstrumentIds(d->vendor_id, d->product_id))
            paths.emplace_back(d->path);
    }
    hid_free_enumeration(devices);
    return paths;
}

hid_device *InstrumentLink::openPathLocked(const std::string &path, NodeProbe &probe)
{
    probe.path = path;
    errno = 0;
    hid_device *handle = hid_open_path(path.c_str());
    const int openErrno = errno;
    if (!handle) {
        probe.state = NodeState::CannotOpen;
        probe.error = errorText(nullptr);
        probe.permissionDenied = openErrno == EACCES || openErrno == EPERM || saysPermissionDenied(probe.error);
        qWarning("instrument: cannot open %s: %s", path.c_str(),
                 probe.error.empty() ? "(hidapi gives no reason)" : probe.error.c_str());
        return nullptr;
    }
    hid_set_nonblocking(handle, 1);
    return handle;
}

bool InstrumentLink::nodeGoneLocked(const std::string &path, const std::string &readError)
{
    if (saysDeviceGone(readError))
        return true;
    if (path.empty())
        return false;
    const std::vector<std::string> present = enumerateLocked();
    return std::find(present.begin(), present.end(), path) == present.end();
}

std::vector<std::string> InstrumentLink::instrumentNodes()
{
    lockIo();
    std::vector<std::string> paths = enumerateLocked();
    unlockIo();
    return paths;
}

std::vector<InstrumentLink::NodeProbe> InstrumentLink::probeNodes()
{
    std::vector<NodeProbe> probes;
    lockIo();
    std::string inUse;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        inUse = openPath;
    }
    for (const std::string &path : enumerateLocked()) {
        NodeProbe probe;
        probe.path = path;
        if (!inUse.empty() && path == inUse) {
            probe.state = NodeState::InUse;
            probes.push_back(probe);
            continue;
        }
        const ProgramLock lock = lockNode(path);
        if (lock.isBusy()) {
            probe.state = NodeState::HeldElsewhere;
            probes.push_back(probe);
            continue;
        }
        hid_device *handle = openPathLocked(path, probe);
        if (handle) {
            std::array<unsigned char, protocol::StatusReplyLength> reply{};
            const ExchangeResult status = exchangeLocked(handle, writeLengthOf(path),
                                                         protocol::CommandCode::CmdReadStatus,
                                                         reply.data(), reply.size());
            if (status.readResult > 0 && protocol::isStatusReply(reply.data(), reply.size())) {
                probe.state = NodeState::Answers;
                probe.storedCount = protocol::statusRecordCount(reply.data(), reply.size());
            } else {
                probe.state = NodeState::NoAnswer;
            }
            hid_close(handle);
        }
        probes.push_back(probe);
    }
    unlockIo();
    return probes;
}

InstrumentLink::Connection InstrumentLink::connect()
{
    retireOpenSession();
    lockIo();
    const std::vector<std::string> paths = enumerateLocked();
    if (paths.empty()) {
        Connection result;
        result.failure = OpenFailure::NoDevice;
        qWarning("instrument: no USB HID device %04x:%04x is plugged in (%s)",
                 protocol::InstrumentVendorId, protocol::InstrumentProductId,
                 errorText(nullptr).c_str());
        unlockIo();
        return result;
    }
    Connection result = connectLocked(paths);
    unlockIo();
    return result;
}

InstrumentLink::Connection InstrumentLink::connectNode(const std::string &path)
{
    retireOpenSession();
    lockIo();
    Connection result = connectLocked({path});
    unlockIo();
    return result;
}

InstrumentLink::Connection InstrumentLink::connectLocked(const std::vector<std::string> &paths)
{
    Connection result;
    NodeProbe refused;    // the first node that refused us
    NodeProbe openFailed; // the first node that could not be opened otherwise
    std::string held;     // the first node another program holds
    std::size_t keptWriteLength = 0;
    ProgramLock keptLock;
    for (const std::string &path : paths) {
        ProgramLock lock = lockNode(path);
        if (lock.isBusy()) {
            if (held.empty())
                held = path;
            continue;
        }
        NodeProbe probe;
        hid_device *handle = openPathLocked(path, probe);
        if (!handle) {
            NodeProbe &first = probe.permissionDenied ? refused : openFailed;
            if (first.path.empty())
                first = probe;
            continue;
        }
        const std::size_t writeLength = writeLengthOf(path);
        std::array<unsigned char, protocol::StatusReplyLength> reply{};
        const ExchangeResult status = exchangeLocked(handle, writeLength, protocol::CommandCode::CmdReadStatus,
                                                     reply.data(), reply.size());
        const bool answered = status.readResult > 0 && protocol::isStatusReply(reply.data(), reply.size());
        if (answered || !result.handle) {
            if (result.handle)
                hid_close(result.handle); // the silent node kept so far
            keptLock = std::move(lock);   // (and its lock given up)
            result.handle = handle;
            result.path = path;
            result.writeResult = status.writeResult;
            result.readResult = status.readResult;
            result.reply = reply;
            result.answered = answered;
            keptWriteLength = writeLength;
        } else {
            hid_close(handle);
        }
        if (answered)
            break;
    }

    if (result.handle)
        startSession(result.handle, result.path, keptWriteLength, std::move(keptLock));
    result.session = currentSession();
    if (!result.answered && !held.empty()) {
        result.failure = OpenFailure::HeldElsewhere;
        result.failedPath = held;
    } else if (!result.answered && !refused.path.empty()) {
        result.failure = OpenFailure::PermissionDenied;
        result.failedPath = refused.path;
        result.error = refused.error;
    } else if (!result.handle) {
        result.failure = OpenFailure::OpenFailed;
        result.failedPath = openFailed.path;
        result.error = openFailed.error;
    }
    return result;
}

hid_device *InstrumentLink::reopen()
{
    retireOpenSession();
    std::string node;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        node = lastNode;
    }
    lockIo();
    hid_device *handle = nullptr;
    NodeProbe probe;
    ProgramLock lock;
    if (!node.empty()) {
        lock = lockNode(node);
        if (!lock.isBusy())
            handle = openPathLocked(node, probe);
    } else {
        for (const std::string &path : enumerateLocked()) {
            lock = lockNode(path);
            if (lock.isBusy())
                continue;
            handle = openPathLocked(path, probe);
            if (handle) {
                node = path;
                break;
            }
        }
    }
    if (handle)
        startSession(handle, node, writeLengthOf(node), std::move(lock));
    unlockIo();
    return handle;
}

void InstrumentLink::close(hid_device *handle)
{
    {
        std::lock_guard<std::mutex> state(stateMutex);
        if (!handle || handle != openHandle)
            return;
    }
    retireOpenSession();
    if (ioMutex.try_lock())
        unlockIo(); // idle: closes it now
}

InstrumentLink::Session InstrumentLink::currentSession() const
{
    std::lock_guard<std::mutex> state(stateMutex);
    return session;
}

bool InstrumentLink::isOpen(hid_device *handle) const
{
    std::lock_guard<std::mutex> state(stateMutex);
    return handle != nullptr && handle == openHandle;
}

std::string InstrumentLink::instrumentNode() const
{
    std::lock_guard<std::mutex> state(stateMutex);
    return lastNode;
}

// --- Exchanges ---------------------------------------------------------------------------------

InstrumentLink::ExchangeResult InstrumentLink::exchangeLocked(hid_device *handle, std::size_t writeLength,
                                                              protocol::CommandCode code,
                                                              unsigned char *reply, std::size_t length)
{
    const protocol::CommandFrame frame = protocol::commandFrame(code);
    // The frame, then zeros up to the node's output report length.
    std::vector<unsigned char> padded(std::max(writeLength, frame.size()), 0);
    std::copy(frame.begin(), frame.end(), padded.begin());
    std::fill(reply, reply + length, 0);
    ExchangeResult result;
    result.writeResult = hid_write(handle, padded.data(), padded.size());
    if (result.writeResult < 0)
        qWarning("instrument: write of command 0x%02x failed: %s", unsigned(code), errorText(handle).c_str());
    result.readResult = hid_read_timeout(handle, reply, length, protocol::ReplyTimeoutMs);
    if (result.readResult < 0)
        qWarning("instrument: read after command 0x%02x failed: %s", unsigned(code), errorText(handle).c_str());
    return result;
}

InstrumentLink::ExchangeResult InstrumentLink::exchange(hid_device *handle, protocol::CommandCode code,
                                                        unsigned char *reply, std::size_t length)
{
    std::fill(reply, reply + length, 0);
    lockIo();
    ExchangeResult result{-1, -1};
    if (isOpen(handle))
        result = exchangeLocked(handle, frameLength(handle), code, reply, length);
    unlockIo();
    return result;
}

InstrumentLink::ExchangeResult InstrumentLink::readStoredBlock(hid_device *handle, int reports,
                                                               std::vector<unsigned char> &block)
{
    const std::size_t count = static_cast<std::size_t>(std::max(reports, 1));
    block.assign(count * protocol::ReportSize, 0);
    lockIo();
    if (!isOpen(handle)) {
        unlockIo();
        return {-1, -1};
    }
    const protocol::CommandFrame frame = protocol::commandFrame(protocol::CommandCode::CmdReadStoredRecords);
    std::vector<unsigned char> padded(std::max(frameLength(handle), frame.size()), 0);
    std::copy(frame.begin(), frame.end(), padded.begin());
    ExchangeResult result;
    result.writeResult = hid_write(handle, padded.data(), padded.size());
    if (result.writeResult < 0)
        qWarning("instrument: write of the stored-record request failed: %s", errorText(handle).c_str());
    std::size_t failed = 0;
    std::string firstError;
    for (std::size_t r = 0; r < count; ++r) {
        result.readResult = hid_read_timeout(handle, block.data() + r * protocol::ReportSize,
                                             protocol::ReportSize, protocol::ReplyTimeoutMs);
        if (result.readResult < 0 && failed++ == 0)
            firstError = errorText(handle);
    }
    if (failed > 0)
        qWarning("instrument: %zu of %zu stored-record report reads failed, the first with: %s", failed, count,
                 firstError.c_str());
    unlockIo();
    return result;
}

// --- Live samples -------------------------------------------------------------------------------

InstrumentLink::Session InstrumentLink::issueLiveRequest(hid_device *handle)
{
    std::lock_guard<std::mutex> state(stateMutex);
    const Session ticketSession = handle != nullptr && handle == openHandle ? session : 0;
    tickets.push_back({handle, ticketSession});
    return ticketSession;
}

InstrumentLink::LiveSample InstrumentLink::takeLiveSample(hid_device *handle)
{
    LiveSample sample;
    lockIo();
    Ticket ticket{nullptr, 0};
    std::string path;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        if (!tickets.empty()) {
            ticket = tickets.front();
            tickets.pop_front();
        }
        path = openPath;
    }
    if (ticket.handle != handle || !isCurrent(handle, ticket.session)) {
        unlockIo();
        return sample;
    }

    hid_init();
    sample.performed = true;
    sample.session = ticket.session;
    const std::size_t writeLength = frameLength(handle);
    std::string readError;
    const ExchangeResult measurement =
        exchangeLocked(handle, writeLength, protocol::CommandCode::CmdReadMeasurement, sample.measurement.data(),
                       protocol::MeasurementReplyLength);
    if (measurement.readResult < 0)
        readError = errorText(handle);
    // The window may have closed the session while the first reply was awaited.
    if (!isCurrent(handle, ticket.session)) {
        sample.interrupted = true;
        unlockIo();
        return sample;
    }
    const ExchangeResult modeRange =
        exchangeLocked(handle, writeLength, protocol::CommandCode::CmdReadModeRange, sample.modeRange.data(),
                       protocol::ModeRangeReplyLength);
    if (modeRange.readResult < 0 && readError.empty())
        readError = errorText(handle);
    sample.measurementResult = measurement.readResult;
    sample.modeRangeResult = modeRange.readResult;
    if (sample.measurementResult < 0 || sample.modeRangeResult < 0)
        sample.nodeGone = nodeGoneLocked(path, readError);
    unlockIo();
    return sample;
}
