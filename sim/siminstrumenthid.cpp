// The simulated instrument behind each hid_* function (simhidapi.cpp calls these): opening
// and closing handles, writes that queue replies, reads that wait for them, the device's
// strings and the enumeration of its nodes.

#include "sim/siminstrumentparts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace sim {

namespace {

// Not const, because the string members of hid_device_info are plain wchar_t pointers.
wchar_t Manufacturer[] = L"Simulated instruments";
wchar_t Product[] = L"USB micro-ohmmeter (simulated)";

const wchar_t *const ClosedHandleText = L"the handle is not open";
// What hidapi's hidraw backend says when the device of an open node has gone.
const wchar_t *const DisconnectedReadText = L"hid_read_timeout: unexpected poll error (device disconnected)";
const wchar_t *const DisconnectedWriteText = L"hid_write: No such device (device disconnected)";

std::wstring widen(const std::string &text)
{
    // Each char becomes one wchar_t; nothing is decoded.
    return std::wstring(text.begin(), text.end());
}

} // namespace

hid_device_info makeInfo()
{
    // Path and serial number stay null here; hidEnumerate fills them in for each node it lists.
    hid_device_info info{};
    info.path = nullptr;
    info.vendor_id = VendorId;
    info.product_id = ProductId;
    info.serial_number = nullptr; // the instrument's own, set where it is handed out
    info.release_number = 0x0100;
    info.manufacturer_string = Manufacturer;
    info.product_string = Product;
    info.usage_page = 0xFF00;
    info.usage = 0x01;
    info.interface_number = 0;
    info.next = nullptr;
    info.bus_type = HID_API_BUS_USB;
    return info;
}

int SimInstrument::hidInit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only counted: hidOpen does not ask whether hid_init was called.
    ++initCalls_;
    return 0;
}

int SimInstrument::hidExit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++exitCalls_;
    return 0;
}

hid_device *SimInstrument::hidOpen(unsigned short vendorId, unsigned short productId, const wchar_t *serial,
                                   const char *path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before any check, so that failed opens are included.
    ++openCalls_;
    int error = ENOENT;
    // Captures error by reference: a branch below sets it first, and fail() then hands it on as
    // errno. Without that, errno becomes ENOENT.
    const auto fail = [&](std::wstring text) -> hid_device * {
        globalError_ = std::move(text);
        errno = error;
        return nullptr;
    };
    // The nodes hid_enumerate would list now: the instrument's only while plugged in.
    const auto present = [&](const SimNode &n) { return n.kind != SimNode::Kind::Instrument || plugged_; };
    // Points into nodes_, so it holds only while the mutex is held.
    const SimNode *node = nullptr;
    // A path decides alone; the ids and the serial number are not looked at then.
    if (path) {
        for (const SimNode &n : nodes_) {
            if (n.path == path && present(n))
                node = &n;
        }
        if (!node)
            return fail(L"Failed to open a device with path '" + widen(path) + L"': No such file or directory");
    } else {
        // hidapi opens the first enumerated node with these ids (and serial number).
        if (vendorId != VendorId || productId != ProductId || (serial && std::wcscmp(serial, serial_.c_str()) != 0))
            return fail(L"no device with this vendor id, product id and serial number");
        // The first present node is final, whatever its kind. With a Silent node listed ahead of
        // the instrument, hid_open returns the silent one; with a Refuses node there, it fails and
        // does not try the next.
        for (const SimNode &n : nodes_) {
            if (!node && present(n))
                node = &n;
        }
        if (!node)
            return fail(plugged_ ? L"No HID devices with requested VID/PID found in the system."
                                 : L"the instrument is not plugged in");
    }
    if (node->kind == SimNode::Kind::Refuses) {
        error = EACCES;
        return fail(L"Failed to open a device with path '" + widen(node->path) + L"': Permission denied");
    }
    if (node->kind == SimNode::Kind::Denied) {
        error = 0;
        return fail(L"open_device: (0x00000005) Access is denied.");
    }
    if (openFails_) {
        error = EIO;
        return fail(L"the instrument cannot be opened (scripted failure)");
    }

    Slot *slot = nullptr;
    // Taking the most recently freed slot makes a new handle reuse the address of the last one
    // closed, so a stale pointer can equal a live handle. The generation number tells such uses
    // apart.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slots_.push_back(std::make_unique<Slot>());
        slot = slots_.back().get();
        // Entered once per slot and kept after closing, since the slot and its address live on.
        slotByHandle_[&slot->handle] = slot;
    }
    slot->path = node->path;
    slot->kind = node->kind;
    // Must follow the assignment of slot->path, which may move the string's buffer.
    slot->info.path = const_cast<char *>(slot->path.c_str());
    slot->open = true;
    slot->dead = false;
    slot->nonblocking = false;
    slot->lastError.clear();
    // Both open and close count up. A call that began at generation g finds g + 1 after a close
    // and g + 2 after a reopen, so it notices the change even though the slot is open again.
    ++slot->generation;
    globalError_.clear();
    return &slot->handle;
}

void SimInstrument::hidClose(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++closeCalls_;
    Slot *slot = openSlot(dev);
    // A second close ends here, which keeps the slot from entering freeSlots_ twice and being
    // handed to two callers.
    if (!slot) {
        noteClosedUse("hid_close", dev);
        return;
    }
    slot->open = false;
    slot->dead = false;
    ++slot->generation;
    freeSlots_.push_back(slot);
    // Input reports go only to open handles of the instrument's node: with none left,
    // pending replies are lost.
    const bool anyOpen = std::any_of(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot> &s) {
        return s->open && s->kind == SimNode::Kind::Instrument;
    });
    if (!anyOpen)
        pending_.clear();
    // A read blocked on this handle in another thread wakes, sees the slot closed and returns -1.
    wake();
}

int SimInstrument::hidSetNonblocking(hid_device *dev, int nonblock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = openSlot(dev);
    if (!slot) {
        noteClosedUse("hid_set_nonblocking", dev);
        return -1;
    }
    // Only a flag of the handle (it decides hid_read's wait); it works on a dead handle too.
    slot->nonblocking = nonblock != 0;
    return 0;
}

int SimInstrument::hidWrite(hid_device *dev, const unsigned char *data, std::size_t length)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto self = std::this_thread::get_id();
    Slot *slot = openSlot(dev);
    // Logged before any check, so refused writes appear too. Null data is recorded as an empty
    // write.
    writes_.push_back({data ? std::vector<unsigned char>(data, data + length) : std::vector<unsigned char>{},
                       slot ? slot->path : std::string(), self, dev, slot != nullptr, Clock::now()});
    keepBounded(writes_);
    if (!slot) {
        noteClosedUse("hid_write", dev);
        return -1;
    }
    if (slot->dead || (slot->kind == SimNode::Kind::Instrument && !plugged_)) {
        slot->lastError = DisconnectedWriteText;
        return -1;
    }
    if (!data) {
        slot->lastError = L"no data to write";
        return -1;
    }
    if (slot->kind != SimNode::Kind::Instrument)
        return static_cast<int>(length); // another meter's cable: takes it and stays quiet
    // Tested before the request is parsed, so a write that the device ignores counts as well.
    // Replies still pending for the calling thread itself do not.
    const bool interleaved = std::any_of(pending_.begin(), pending_.end(),
                                         [&](const Pending &p) { return p.writer != self; });
    if (interleaved)
        ++interleavings_;

    const std::optional<Command> command = parseRequest(data, length);
    if (!command)
        return static_cast<int>(length); // accepted by the device and ignored

    // Copied under the lock; setReading may change reading_ while a generator runs.
    ReadingCode reading = reading_;
    if (*command == Command::ReadMeasurement && generator_) {
        // Run the generator without the lock so that it may use the scripting API.
        const std::function<ReadingCode()> generator = generator_;
        // The slot pointer stays valid without the lock because slots are never freed, but its
        // handle may be closed meanwhile; the generation shows that.
        const std::uint64_t generation = slot->generation;
        lock.unlock();
        reading = generator();
        lock.lock();
        if (!slot->open || slot->generation != generation)
            return -1; // closed (perhaps reopened) by another thread meanwhile
        // The dead mark matters besides plugged_: after an unplug and a replug during the
        // generator, the instrument is plugged in but this handle is still lost.
        if (!plugged_ || slot->dead) {
            slot->lastError = DisconnectedWriteText;
            return -1;
        }
    }

    Fault fault;
    // From here on the write succeeds, so a failed or ignored write uses up no queued fault. The
    // generator has already run, so a silent or faulty reply still moves a scenario on by one
    // reading.
    const bool faulty = takeFault(*command, fault);
    if (faulty && fault.kind == Fault::Kind::Silent)
        return static_cast<int>(length);
    if (faulty && fault.kind == Fault::Kind::Unplug) {
        // The request left the host; the cable went before the instrument answered.
        unplugLocked();
        // The write itself succeeds; the next read on this handle reports the loss.
        return static_cast<int>(length);
    }

    const Clock::time_point now = Clock::now();
    // The error takes its place in the FIFO like a reply, so reports queued earlier are delivered
    // before it.
    if (faulty && fault.kind == Fault::Kind::Error) {
        Pending p;
        p.error = true;
        p.readyAt = now;
        p.writer = self;
        pending_.push_back(p);
    } else {
        // One release time for the whole reply: the reports of a delayed stream become readable
        // together.
        const Clock::time_point readyAt =
                faulty && fault.kind == Fault::Kind::Delay ? now + scaled(fault.delayMs) : now;
        int index = 0;
        // The index counts reports for CutShort: with record 1 and length 10, the second report
        // delivers 10 bytes and the others 64. A length above 64 is cut to 64, and a record beyond
        // the reply changes nothing.
        for (const Report &report : buildReply(*command, reading, faulty ? &fault : nullptr)) {
            Pending p;
            p.report = report;
            if (faulty && fault.kind == Fault::Kind::CutShort && fault.record == index)
                p.size = std::min(fault.length, ReportSize);
            ++index;
            p.readyAt = readyAt;
            p.writer = self;
            pending_.push_back(p);
        }
    }
    wake();
    return static_cast<int>(length);
}

int SimInstrument::hidRead(const char *function, hid_device *dev, unsigned char *data, std::size_t length,
                           std::optional<int> milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto self = std::this_thread::get_id();
    Slot *slot = openSlot(dev);
    ReadRecord record;
    record.handle = dev;
    if (slot)
        record.path = slot->path;
    record.thread = self;
    record.requested = length;
    // The returns below go through finish(), so failures and timeouts are logged as well as data,
    // with the time at which the read ended.
    auto finish = [&](int result) {
        record.result = result;
        record.time = Clock::now();
        reads_.push_back(record);
        keepBounded(reads_);
        return result;
    };

    if (!slot) {
        noteClosedUse(function, dev);
        // Without a slot there is no blocking mode to consult, so a plain hid_read is logged as
        // blocking.
        record.timeoutMs = milliseconds.value_or(-1);
        return finish(-1);
    }
    // hid_read waits according to the handle's blocking mode.
    const int timeoutMs = milliseconds ? *milliseconds : (slot->nonblocking ? 0 : -1);
    record.timeoutMs = timeoutMs;
    if (!data && length > 0) {
        slot->lastError = L"no buffer to read into";
        return finish(-1);
    }

    const std::uint64_t generation = slot->generation;
    const bool forever = timeoutMs < 0;
    // Fixed once, so wakeups do not prolong the wait: 500 ms at scale 0.1 ends after 50 ms however
    // often the loop runs. For a blocking read the value is a filler that is not consulted.
    const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration::zero() : scaled(timeoutMs));
    for (;;) {
        if (!slot->open || slot->generation != generation)
            return finish(-1); // closed (perhaps reopened) by another thread meanwhile
        const bool instrument = slot->kind == SimNode::Kind::Instrument;
        // Checked before the FIFO, so a handle that died in an unplug cannot take a reply meant
        // for a handle opened after the replug.
        if (slot->dead || (instrument && !plugged_)) {
            slot->lastError = DisconnectedReadText;
            return finish(-1);
        }
        const Clock::time_point now = Clock::now();
        // Only the head is considered: a delayed reply holds back those queued behind it, which
        // keeps the order of the requests.
        if (instrument && !pending_.empty() && pending_.front().readyAt <= now) {
            const Pending next = pending_.front();
            pending_.pop_front();
            if (next.error) {
                slot->lastError = L"read error (scripted fault)";
                return finish(-1);
            }
            // The report is already off the queue, so a short buffer loses the rest: with length
            // 10, bytes 10 to 63 cannot be read later.
            const std::size_t n = std::min(length, next.size);
            if (n > 0)
                std::memcpy(data, next.report.data(), n);
            record.bytes.assign(next.report.begin(), next.report.begin() + static_cast<std::ptrdiff_t>(n));
            return finish(static_cast<int>(n));
        }
        // Comes after the look at the FIFO, so a timeout of 0 still takes a report that is ready,
        // and one that is ready at the deadline wins over the timeout.
        if (timeoutMs == 0 || (!forever && now >= deadline))
            return finish(0);

        // Sleep until the deadline, the head report's release time or any change of
        // state (a new report, a close, an unplug), without holding the mutex.
        const std::uint64_t seen = wakeVersion_;
        // Any change ends the sleep, even one that concerns another handle; the loop then checks
        // everything again from the top.
        const auto changed = [&] { return wakeVersion_ != seen; };
        std::optional<Clock::time_point> wakeAt;
        if (!forever)
            wakeAt = deadline;
        // With the deadline 100 ms away and the head due in 30 ms, the read wakes after 30 ms. If
        // the head is due later than the deadline, the deadline stands.
        if (instrument && !pending_.empty())
            wakeAt = wakeAt ? std::min(*wakeAt, pending_.front().readyAt) : pending_.front().readyAt;
        // A blocking read with nothing queued has no time to wake at and sleeps until wake() is
        // called.
        if (wakeAt)
            changed_.wait_until(lock, *wakeAt, changed);
        else
            changed_.wait(lock, changed);
    }
}

int SimInstrument::hidUnsupported(const char *function, hid_device *dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = openSlot(dev);
    if (!slot) {
        noteClosedUse(function, dev);
        return -1;
    }
    // The call fails on a live handle too; only the text for hid_error differs from that of a
    // closed one.
    slot->lastError = L"the instrument has no feature reports and answers input reports only by interrupt";
    return -1;
}

int SimInstrument::hidString(const char *function, hid_device *dev, wchar_t *hid_device_info::*field,
                             wchar_t *out, std::size_t maxlen)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = openSlot(dev);
    if (!slot) {
        noteClosedUse(function, dev);
        return -1;
    }
    if (slot->dead || (slot->kind == SimNode::Kind::Instrument && !plugged_)) {
        slot->lastError = L"the instrument has been unplugged";
        return -1;
    }
    if (!out || maxlen == 0) {
        slot->lastError = L"no buffer for the string";
        return -1;
    }
    if (!field) {
        slot->lastError = L"the instrument has no such string";
        return -1;
    }
    // The serial number is taken from serial_ at each call, so setSerialNumber also takes effect
    // on handles that are already open.
    const wchar_t *text = field == &hid_device_info::serial_number ? serial_.c_str() : slot->info.*field;
    std::wcsncpy(out, text, maxlen);
    // wcsncpy writes no terminator when the text fills the buffer. With maxlen 5, "SIM-0001"
    // arrives as "SIM-"; the cut is not reported, the result is still 0.
    out[maxlen - 1] = L'\0';
    return 0;
}

hid_device_info *SimInstrument::hidDeviceInfo(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = openSlot(dev);
    if (!slot) {
        noteClosedUse("hid_get_device_info", dev);
        return nullptr;
    }
    // Set again on each call, because setSerialNumber may have replaced the string's buffer. The
    // struct belongs to the slot and must not be freed by the caller.
    slot->info.serial_number = const_cast<wchar_t *>(serial_.c_str());
    return &slot->info;
}

hid_device_info *SimInstrument::hidEnumerate(unsigned short vendorId, unsigned short productId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An id of 0 matches anything, as in hidapi.
    if ((vendorId != 0 && vendorId != VendorId) || (productId != 0 && productId != ProductId)) {
        globalError_ = L"No HID devices with requested VID/PID found in the system.";
        return nullptr;
    }
    // The strings point at static storage, except the path: hid_free_enumeration frees
    // each node and its path.
    hid_device_info *first = nullptr;
    // Points at the link to fill next, so nodes are appended in the order of nodes_ and the first
    // needs no special case.
    hid_device_info **next = &first;
    for (const SimNode &n : nodes_) {
        // Refuses and Denied nodes are listed although opening them fails.
        if (n.kind == SimNode::Kind::Instrument && !plugged_)
            continue;
        auto *info = new hid_device_info(makeInfo());
        // The copy comes from malloc and has to be released with free, not delete.
        info->path = strdup(n.path.c_str());
        info->serial_number = const_cast<wchar_t *>(serial_.c_str());
        *next = info;
        next = &info->next;
    }
    // An empty list returns null and leaves an error text; a list with entries clears the text of
    // an earlier failure.
    globalError_ = first ? L"" : L"No HID devices with requested VID/PID found in the system.";
    return first;
}

const wchar_t *SimInstrument::hidError(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Without a handle the text is that of the last open or enumeration; null means there was no
    // error.
    if (!dev)
        return globalError_.empty() ? nullptr : globalError_.c_str();
    Slot *slot = openSlot(dev);
    if (!slot) {
        noteClosedUse("hid_error", dev);
        return ClosedHandleText;
    }
    // Only hidOpen clears lastError, so after a successful call the text of an earlier failure is
    // still returned.
    return slot->lastError.empty() ? nullptr : slot->lastError.c_str();
}

} // namespace sim
