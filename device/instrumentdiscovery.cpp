// InstrumentLink's discovery: which nodes are the instrument's, probing them with the
// status request, and opening the first that answers (the sessions, the exchanges and
// the live samples are in instrumentlink.cpp).
#include "device/instrumentlink.h"

#include "device/hidrawnode.h"
#include "device/instrumentlinkparts.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <mutex>

using namespace linkparts;

// --- Nodes -----------------------------------------------------------------------------------

bool InstrumentLink::hasInstrumentIds(unsigned short vendorId, unsigned short productId)
{
    return vendorId == protocol::InstrumentVendorId && productId == protocol::InstrumentProductId;
}

// The caller holds the device lock. The result is empty both when nothing matches and when the
// enumeration fails.
std::vector<std::string> InstrumentLink::enumerateLocked()
{
    std::vector<std::string> paths;
    hid_device_info *devices = hid_enumerate(protocol::InstrumentVendorId, protocol::InstrumentProductId);
    for (const hid_device_info *d = devices; d; d = d->next) {
        // The ids are compared again because hid_enumerate takes an id of 0 as "any". The path is
        // copied, since the list that owns it is freed below.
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
    // Saved at once: fetching the error text and logging may change errno before openRefused()
    // looks at it.
    const int openErrno = errno;
    if (!handle) {
        probe.state = NodeState::CannotOpen;
        probe.error = errorText(nullptr);
        probe.permissionDenied = hidraw::openRefused(openErrno, probe.error);
        qWarning("instrument: cannot open %s: %s", path.c_str(),
                 probe.error.empty() ? "(hidapi gives no reason)" : probe.error.c_str());
        return nullptr;
    }
    // This affects plain hid_read only; the exchanges use hid_read_timeout, which waits for the
    // time it is given.
    hid_set_nonblocking(handle, 1);
    return handle;
}

// The error text settles it when it names a lost device; otherwise the node counts as gone when a
// fresh enumeration no longer lists it. An empty path cannot be looked up and is not reported as
// gone.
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
    IoLock io(*this);
    return enumerateLocked();
}

std::vector<InstrumentLink::NodeProbe> InstrumentLink::probeNodes()
{
    std::vector<NodeProbe> probes;
    IoLock io(*this);
    std::string inUse;
    {
        // stateMutex is taken inside the device lock and held just for the copy, so callers that
        // only ask for the state do not wait for the probing.
        std::lock_guard<std::mutex> state(stateMutex);
        inUse = openPath;
    }
    for (const std::string &path : enumerateLocked()) {
        NodeProbe probe;
        probe.path = path;
        // The node of the open session is reported without a second open or a status request of
        // its own.
        if (!inUse.empty() && path == inUse) {
            probe.state = NodeState::InUse;
            probes.push_back(probe);
            continue;
        }
        // The lock lives for one turn of the loop, so it is given up only after hid_close below.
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
            // A timeout, a failed read or a reply that does not pass the checks all count as no
            // answer; storedCount is set only when the reply passes.
            if (answeredStatus(reply.data(), status.readResult, reply.size(), probe.storedCount)) {
                probe.state = NodeState::Answers;
            } else {
                probe.state = NodeState::NoAnswer;
            }
            hid_close(handle);
        }
        probes.push_back(probe);
    }
    return probes;
}

InstrumentLink::Connection InstrumentLink::connect()
{
    // The old session is retired before the device lock is taken: lockIo() closes retired handles
    // and releases their program locks, so the old node is free again when it is probed. The old
    // session is over even if no node is found.
    retireOpenSession();
    IoLock io(*this);
    const std::vector<std::string> paths = enumerateLocked();
    if (paths.empty()) {
        Connection result;
        result.failure = OpenFailure::NoDevice;
        qWarning("instrument: no USB HID device %04x:%04x is plugged in (%s)",
                 protocol::InstrumentVendorId, protocol::InstrumentProductId,
                 errorText(nullptr).c_str());
        return result;
    }
    return connectLocked(paths);
}

// Tries the one path as given, with no enumeration and no comparison of ids.
InstrumentLink::Connection InstrumentLink::connectNode(const std::string &path)
{
    retireOpenSession();
    IoLock io(*this);
    return connectLocked({path});
}

// The first node that answers wins; failing that, the first one that opened is kept although
// silent. With A held by another program, B silent and C answering, B is kept, then closed in
// favour of C, and no failure is set. If C is silent too, C is closed, the session starts on B,
// and the failure is HeldElsewhere with A as its path.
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
            // Only the first node of each kind is remembered; an empty path means that none has
            // been seen yet.
            NodeProbe &first = probe.permissionDenied ? refused : openFailed;
            if (first.path.empty())
                first = probe;
            continue;
        }
        const std::size_t writeLength = writeLengthOf(path);
        std::array<unsigned char, protocol::StatusReplyLength> reply{};
        const ExchangeResult status = exchangeLocked(handle, writeLength, protocol::CommandCode::CmdReadStatus,
                                                     reply.data(), reply.size());
        int storedCount = 0;
        const bool answered = answeredStatus(reply.data(), status.readResult, reply.size(), storedCount);
        if (answered || !result.handle) {
            // The silent node is closed before the next line replaces its lock, so no other
            // program can take the node while it is still open here.
            if (result.handle)
                hid_close(result.handle); // the silent node kept so far
            keptLock = std::move(lock);   // (and its lock given up)
            result.handle = handle;
            result.path = path;
            result.writeResult = status.writeResult;
            result.readResult = status.readResult;
            result.reply = reply;
            result.answered = answered;
            result.storedCount = answered ? storedCount : 0;
            keptWriteLength = writeLength;
        } else {
            hid_close(handle);
        }
        if (answered)
            break;
    }

    // The lock moves into the session with the handle, so the node stays reserved until the
    // session is retired and closed.
    if (result.handle)
        startSession(result.handle, result.path, keptWriteLength, std::move(keptLock));
    // This is 0 when no node opened, as retiring the old session cleared it.
    result.session = currentSession();
    // A held node is reported before a refused one, and both are reported even when a silent node
    // was kept, since the instrument may be the node that could not be tried. OpenFailed is left
    // for the case where nothing opened at all.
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
