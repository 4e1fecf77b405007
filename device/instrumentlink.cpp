#include "device/instrumentlink.h"

#include "device/instrumentlinkparts.h"
#include "device/reportdescriptor.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace linkparts {

// hidapi's error text of `handle` (null: of the last open or enumeration), as UTF-8.
std::string errorText(hid_device *handle)
{
    const wchar_t *text = hid_error(handle);
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

// The lock of the node at `path`; logs when another program holds it.
ProgramLock lockNode(const std::string &path)
{
    // The lock is returned in either case: callers test isBusy() and skip the node when it is set.
    ProgramLock lock = ProgramLock::forNode(path);
    if (lock.isBusy())
        qWarning("instrument: %s is in use by another program (lock %s)", path.c_str(), qPrintable(lock.path()));
    return lock;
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
    const double speed = reportdescriptor::readNodeUsbSpeed(path);
    bool capped = false;
    const std::size_t length = reportdescriptor::frameWriteLength(
        reinterpret_cast<const unsigned char *>(descriptor.data()), descriptor.size(), speed,
        std::tuple_size<protocol::CommandFrame>::value, &capped);
    if (capped)
        qWarning("instrument: the report descriptor of %s claims an output report of %zu bytes, more than a "
                 "USB HID device can have at %g Mbit/s (%zu); frames are written unpadded (7 bytes)",
                 path.c_str(),
                 reportdescriptor::outputWriteLength(reinterpret_cast<const unsigned char *>(descriptor.data()),
                                                     descriptor.size()) - 1,
                 speed, reportdescriptor::largestReport(speed));
    return length;
}

// The frame of `code`, then zeros up to writeLength (the node's output report).
std::vector<unsigned char> paddedFrame(protocol::CommandCode code, std::size_t writeLength)
{
    const protocol::CommandFrame frame = protocol::commandFrame(code);
    // The larger of the two lengths keeps the copy below within bounds. With a 7-byte frame, a
    // writeLength of 65 gives 58 zeros after it, and a writeLength of 0 gives the bare frame.
    std::vector<unsigned char> padded(std::max(writeLength, frame.size()), 0);
    std::copy(frame.begin(), frame.end(), padded.begin());
    return padded;
}

// The stored count of a status reply whose read delivered `delivered` bytes, when it
// passes the status reply's checks.
bool answeredStatus(const unsigned char *reply, int readResult, std::size_t bufferSize, int &storedCount)
{
    // Only delivered bytes are checked, so the zeros that fill the rest of the buffer are not
    // taken for an answer. storedCount is left untouched when the checks fail.
    const std::size_t delivered = protocol::deliveredBytes(readResult, bufferSize);
    if (!protocol::isStatusReply(reply, delivered))
        return false;
    storedCount = protocol::statusRecordCount(reply, delivered);
    return true;
}

} // namespace linkparts

using namespace linkparts;

InstrumentLink::InstrumentLink() = default;

InstrumentLink::~InstrumentLink()
{
    // The handle is retired while io is held, and is closed when io leaves scope and unlockIo()
    // empties the list.
    IoLock io(*this);
    retireOpenSession();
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
    // connect(), connectNode() and reopen() rely on this step: they retire the old session first,
    // and here its node is closed and its program lock given up before they lock and open a node
    // again.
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
            // The list is looked at after the unlock because a close() that comes later finds
            // ioMutex free and closes its handle itself.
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
        // The list is swapped out under stateMutex and closed outside it, so a slow hid_close does
        // not hold up isOpen() or close().
        closing.swap(retired);
    }
    for (Retired &r : closing) {
        hid_close(r.handle);
        r.lock = ProgramLock(); // the node is closed: another program may have it now
    }
}

void InstrumentLink::retireOpenSession()
{
    // Closes nothing, so it can run without ioMutex, even while another thread is using the
    // handle. lastNode and lastSession are kept: reopen() needs the first, and the second keeps
    // session numbers from repeating.
    std::lock_guard<std::mutex> state(stateMutex);
    // The program lock travels with the handle, so the node stays locked until the handle has
    // really been closed.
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
    // The handle alone is not enough, since a later open may return the same address: a ticket
    // from before a reconnect is told apart by its session number. Session 0 stands for no session
    // and does not match.
    return handle != nullptr && handle == openHandle && ticketSession != 0 && ticketSession == session;
}

std::size_t InstrumentLink::frameLength(hid_device *handle) const
{
    std::lock_guard<std::mutex> state(stateMutex);
    // A handle that is not the open one, or a session without a stored length, gets the bare frame
    // length.
    return handle == openHandle && openWriteLength ? openWriteLength
                                                   : std::tuple_size<protocol::CommandFrame>::value;
}

void InstrumentLink::startSession(hid_device *handle, const std::string &path, std::size_t writeLength,
                                  ProgramLock lock)
{
    // Callers retire the earlier session first; overwriting openHandle while it was still set
    // would lose that handle without closing it.
    std::lock_guard<std::mutex> state(stateMutex);
    openHandle = handle;
    openLock = std::move(lock);
    openPath = path;
    openWriteLength = writeLength;
    lastNode = path;
    // Counted from lastSession and not from session, which retiring sets back to 0. Tickets of an
    // earlier session therefore do not match the new one.
    session = ++lastSession;
}

hid_device *InstrumentLink::reopen()
{
    retireOpenSession();
    std::string node;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        // lastNode outlives the session, so the node can still be found after retireOpenSession()
        // has cleared openPath.
        node = lastNode;
    }
    IoLock io(*this);
    hid_device *handle = nullptr;
    NodeProbe probe;
    ProgramLock lock;
    // When a last node is known, only that one is tried, and null is returned if it is busy or
    // cannot be opened. Without one, the first enumerated node that can be locked and opened is
    // taken. No status request is sent, so a handle returned here has not been shown to answer.
    if (!node.empty()) {
        lock = lockNode(node);
        if (!lock.isBusy())
            handle = openPathLocked(node, probe);
    } else {
        for (const std::string &path : enumerateLocked()) {
            // Assigning a new lock gives up that of the previous path, which could not be opened.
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
    return handle;
}

void InstrumentLink::close(hid_device *handle)
{
    {
        std::lock_guard<std::mutex> state(stateMutex);
        // Null or a handle that is no longer the open one is ignored, so a repeated close does
        // nothing.
        if (!handle || handle != openHandle)
            return;
    }
    retireOpenSession();
    // During an exchange try_lock fails and close() returns without waiting; the unlockIo() that
    // ends the exchange then closes the handle.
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
    // This is a snapshot: another thread may retire the handle right afterwards. A caller that
    // holds ioMutex can still go on using it, because a retired handle is closed only under that
    // mutex.
    return handle != nullptr && handle == openHandle;
}

std::string InstrumentLink::instrumentNode() const
{
    std::lock_guard<std::mutex> state(stateMutex);
    // Still names the node after its session has ended; only a new session changes it.
    return lastNode;
}

// --- Exchanges ---------------------------------------------------------------------------------

InstrumentLink::ExchangeResult InstrumentLink::exchangeLocked(hid_device *handle, std::size_t writeLength,
                                                              protocol::CommandCode code,
                                                              unsigned char *reply, std::size_t length)
{
    const std::vector<unsigned char> padded = paddedFrame(code, writeLength);
    // Bytes beyond a short reply then read as 0 and not as data of an earlier exchange.
    std::fill(reply, reply + length, 0);
    ExchangeResult result;
    result.writeResult = hid_write(handle, padded.data(), padded.size());
    if (result.writeResult < 0)
        qWarning("instrument: write of command 0x%02x failed: %s", unsigned(code), errorText(handle).c_str());
    // The read is made even after a failed write, so both results are set. A readResult of 0 means
    // that nothing came within the timeout.
    result.readResult = hid_read_timeout(handle, reply, length, protocol::ReplyTimeoutMs);
    if (result.readResult < 0)
        qWarning("instrument: read after command 0x%02x failed: %s", unsigned(code), errorText(handle).c_str());
    return result;
}

InstrumentLink::ExchangeResult InstrumentLink::exchange(hid_device *handle, protocol::CommandCode code,
                                                        unsigned char *reply, std::size_t length)
{
    // Cleared here as well, because exchangeLocked() does not run when the handle is no longer
    // open.
    std::fill(reply, reply + length, 0);
    IoLock io(*this);
    ExchangeResult result{-1, -1};
    // Checked after the lock is taken, since the session may have ended while this call waited for
    // it. The caller then gets -1 for both results, as for a failed write and read.
    if (isOpen(handle))
        result = exchangeLocked(handle, frameLength(handle), code, reply, length);
    return result;
}

InstrumentLink::StoredUpload InstrumentLink::readStoredBlock(hid_device *handle, int reports,
                                                              std::vector<unsigned char> &block)
{
    // At least one report is read, even when reports is 0 or negative. The block starts at full
    // size, 192 bytes for 3 reports of 64, and is cut down to what arrived whole.
    const std::size_t count = static_cast<std::size_t>(std::max(reports, 1));
    block.assign(count * protocol::ReportSize, 0);
    IoLock io(*this);
    StoredUpload result;
    if (!isOpen(handle)) {
        block.clear();
        result.writeResult = result.readResult = -1;
        result.failed = true;
        return result;
    }
    const std::vector<unsigned char> padded =
        paddedFrame(protocol::CommandCode::CmdReadStoredRecords, frameLength(handle));
    result.writeResult = hid_write(handle, padded.data(), padded.size());
    if (result.writeResult < 0)
        qWarning("instrument: write of the stored-record request failed: %s", errorText(handle).c_str());
    std::size_t failed = 0;
    std::size_t whole = 0;     // leading reports delivered whole
    bool gap = false;          // a report never came (a timeout or a failed read)
    std::string firstError;
    // The loop does not stop at a gap, so a late report is still read and noticed. If nothing
    // arrives at all, it can take count times the reply timeout.
    for (std::size_t r = 0; r < count; ++r) {
        result.readResult = hid_read_timeout(handle, block.data() + r * protocol::ReportSize,
                                             protocol::ReportSize, protocol::ReplyTimeoutMs);
        // The text is fetched at the first failure only, before later reads can replace it.
        if (result.readResult < 0 && failed++ == 0)
            firstError = errorText(handle);
        // Reads of 64, 64, 0, 0 bytes give whole = 2 and a block of 128 bytes that is not marked
        // failed. With 64, 64, 0, 64 the last report follows a gap and sets cutShort. With 64, 20,
        // 64 the second one sets it, and whole stays at 1.
        if (result.readResult <= 0)
            gap = true; // nothing delivered: the block ends before this report
        else if (result.readResult < int(protocol::ReportSize) || gap)
            result.cutShort = true; // 1-63 bytes, or a report after one that never came
        else if (!result.cutShort)
            ++whole;
    }
    if (failed > 0)
        qWarning("instrument: %zu of %zu stored-record report reads failed, the first with: %s", failed, count,
                 firstError.c_str());
    if (result.cutShort && result.readResult >= 0)
        qWarning("instrument: a stored-record report came cut short or out of order; the upload is refused");
    // Reports after the first that never came are not part of what was delivered; the
    // block checks find the length field missing when the stream needed them.
    block.resize(whole * protocol::ReportSize);
    // readResult is that of the last read, so a timeout at the end does not count as a failure
    // here; it shows in the shorter block.
    result.failed = result.readResult < 0 || result.cutShort;
    return result;
}

// --- Live samples -------------------------------------------------------------------------------

InstrumentLink::Session InstrumentLink::issueLiveRequest(hid_device *handle)
{
    std::lock_guard<std::mutex> state(stateMutex);
    const Session ticketSession = handle != nullptr && handle == openHandle ? session : 0;
    // A ticket is queued even when the handle is not open, with session 0. takeLiveSample() takes
    // one ticket per call, so leaving one out would pair later calls with the wrong requests.
    tickets.push_back({handle, ticketSession});
    return ticketSession;
}

InstrumentLink::LiveSample InstrumentLink::takeLiveSample(hid_device *handle)
{
    LiveSample sample;
    IoLock io(*this);
    Ticket ticket{nullptr, 0};
    std::string path;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        // Tickets are taken in the order of issue, and one is used up even if it proves stale. An
        // empty queue leaves the null ticket, which the check below turns away.
        if (!tickets.empty()) {
            ticket = tickets.front();
            tickets.pop_front();
        }
        // Copied now because ending the session clears openPath, while nodeGoneLocked() may need
        // the path after the reads.
        path = openPath;
    }
    if (ticket.handle != handle || !isCurrent(handle, ticket.session))
        return sample;

    hid_init();
    sample.performed = true;
    sample.session = ticket.session;
    const std::size_t writeLength = frameLength(handle);
    std::string readError;
    const ExchangeResult measurement =
        exchangeLocked(handle, writeLength, protocol::CommandCode::CmdReadMeasurement, sample.measurement.data(),
                       protocol::MeasurementReplyLength);
    // Fetched before the next exchange, which can replace hidapi's error text for this handle.
    if (measurement.readResult < 0)
        readError = errorText(handle);
    // The window may have closed the session while the first reply was awaited.
    if (!isCurrent(handle, ticket.session)) {
        sample.interrupted = true;
        return sample;
    }
    const ExchangeResult modeRange =
        exchangeLocked(handle, writeLength, protocol::CommandCode::CmdReadModeRange, sample.modeRange.data(),
                       protocol::ModeRangeReplyLength);
    // The first error is kept when both reads fail.
    if (modeRange.readResult < 0 && readError.empty())
        readError = errorText(handle);
    sample.measurementResult = measurement.readResult;
    sample.modeRangeResult = modeRange.readResult;
    // Timeouts return 0 and do not lead here, so a slow instrument does not cause an enumeration
    // with each sample.
    if (sample.measurementResult < 0 || sample.modeRangeResult < 0)
        sample.nodeGone = nodeGoneLocked(path, readError);
    // Only the bytes each read delivered are decoded.
    sample.decoded = protocol::decodeLiveSample(
        sample.measurement.data(), protocol::deliveredBytes(sample.measurementResult, sample.measurement.size()),
        sample.modeRange.data(), protocol::deliveredBytes(sample.modeRangeResult, sample.modeRange.size()));
    sample.kind = protocol::classifyLiveSample(sample.measurementResult, sample.modeRangeResult, sample.decoded);
    return sample;
}

InstrumentLink::NodeStrings InstrumentLink::nodeStrings(hid_device *handle)
{
    // USB string descriptors hold at most 126 UTF-16 units.
    constexpr std::size_t MaxLength = 128;
    const auto read = [handle](int (*get)(hid_device *, wchar_t *, std::size_t)) {
        wchar_t text[MaxLength] = {};
        if (get(handle, text, MaxLength) != 0)
            return std::string();
        text[MaxLength - 1] = 0;
        return QString::fromWCharArray(text).toStdString();
    };
    NodeStrings strings;
    IoLock io(*this);
    if (isOpen(handle)) {
        strings.manufacturer = read(hid_get_manufacturer_string);
        strings.product = read(hid_get_product_string);
        strings.serialNumber = read(hid_get_serial_number_string);
    }
    return strings;
}
