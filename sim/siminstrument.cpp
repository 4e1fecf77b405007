#include "sim/siminstrument.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// The opaque handle of hidapi. Only its address matters: the simulator never reads
// through a pointer it is given, it looks the address up among the slots it made.
struct hid_device_ {
    int reserved = 0;
};

namespace sim {

namespace {

// A long run (a simulated logger serving for days) must not grow the log without end:
// beyond MaxLogEntries the older half goes.
template<typename T>
void keepBounded(std::vector<T> &log)
{
    if (log.size() > MaxLogEntries)
        log.erase(log.begin(), log.begin() + std::ptrdiff_t(log.size() - MaxLogEntries / 2));
}

} // namespace

namespace {

constexpr unsigned char SyncAB = 0xAB;
constexpr unsigned char SyncCD = 0xCD;
constexpr unsigned char TagMeasurement = 'R';
constexpr unsigned char TagStatus = 'T';
constexpr unsigned char TagStored = 'S';

// Reply offsets, counted in the report data as hid_read_timeout stores it.
constexpr std::size_t OffSyncAB = 1;
constexpr std::size_t OffSyncCD = 2;
constexpr std::size_t OffTag = 5;
constexpr std::size_t OffSubCode = 6;

// Stream bytes carried by one report of the stored block (byte 0 is not part of it).
constexpr std::size_t StreamBytesPerReport = ReportSize - 1;

wchar_t Manufacturer[] = L"Simulated instruments";
wchar_t Product[] = L"USB micro-ohmmeter (simulated)";

const wchar_t *const ClosedHandleText = L"the handle is not open";
// What hidapi's hidraw backend says when the device of an open node has gone.
const wchar_t *const DisconnectedReadText = L"hid_read_timeout: unexpected poll error (device disconnected)";
const wchar_t *const DisconnectedWriteText = L"hid_write: No such device (device disconnected)";

std::wstring widen(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

bool isCommand(unsigned char code)
{
    switch (static_cast<Command>(code)) {
    case Command::ReadMeasurement:
    case Command::ReadStoredRecords:
    case Command::ReadStatus:
    case Command::ReadModeRange:
        return true;
    }
    return false;
}

// A request is 00 05 AB CD 05 00 <code> with a code the instrument knows, padded with
// zeros to any length (a whole output report).
std::optional<Command> parseRequest(const unsigned char *data, std::size_t length)
{
    if (!data || length < 7)
        return std::nullopt;
    const unsigned char head[6] = {0x00, 0x05, SyncAB, SyncCD, 0x05, 0x00};
    if (std::memcmp(data, head, sizeof head) != 0 || !isCommand(data[6]))
        return std::nullopt;
    if (std::any_of(data + 7, data + length, [](unsigned char b) { return b != 0; }))
        return std::nullopt;
    return static_cast<Command>(data[6]);
}

std::vector<Report> splitIntoReports(const std::vector<unsigned char> &bytes)
{
    std::vector<Report> reports((bytes.size() + ReportSize - 1) / ReportSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        reports[i / ReportSize][i % ReportSize] = bytes[i];
    return reports;
}

// info.path is left null: the caller points it at storage of its own.
hid_device_info makeInfo()
{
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

} // namespace

struct SimInstrument::Slot {
    hid_device_ handle;
    std::string path; // the node it is open on
    SimNode::Kind kind = SimNode::Kind::Instrument;
    bool open = false;
    bool dead = false; // the device went away while this handle was open
    bool nonblocking = false;
    std::uint64_t generation = 0; // bumped by every open and close of the slot
    std::wstring lastError;
    hid_device_info info = makeInfo();
};

// A fresh instrument is the one reset() leaves: one instrument node, plugged in.
SimInstrument::SimInstrument()
    : nodes_{SimNode{DefaultInstrumentPath, SimNode::Kind::Instrument}}
{
}

SimInstrument::~SimInstrument() = default;

SimInstrument &SimInstrument::instance()
{
    // Never destroyed: worker threads may still be inside a hid_* call while static
    // objects are torn down, and stale handles must stay detectable to the end.
    static SimInstrument *const theInstrument = new SimInstrument;
    return *theInstrument;
}

ReadingCode SimInstrument::encodeReading(std::uint32_t raw, int divisorCode, int decimalsCode, int unitCode)
{
    const unsigned extend = raw > 0xFFFF ? 1 : 0;
    return {static_cast<unsigned char>(raw & 0xFF), static_cast<unsigned char>((raw >> 8) & 0xFF),
            static_cast<unsigned char>(((decimalsCode & 0x0F) << 4) | (unitCode & 0x0F)),
            static_cast<unsigned char>((extend << 4) | (divisorCode & 0x0F))};
}

std::array<unsigned char, 7> SimInstrument::requestFrame(Command command)
{
    return {0x00, 0x05, SyncAB, SyncCD, 0x05, 0x00, static_cast<unsigned char>(command)};
}

// --- Scripting ---------------------------------------------------------------------

void SimInstrument::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_ = {SimNode{DefaultInstrumentPath, SimNode::Kind::Instrument}};
    plugged_ = true;
    openFails_ = false;
    serial_ = L"SIM-0001";
    timeScale_ = 1.0;
    reading_ = {};
    generator_ = nullptr;
    modeFlag_ = 0;
    rangeCode_ = 0;
    records_.clear();
    countOverride_.reset();
    queuedFaults_.clear();
    persistentFaults_.clear();
    pending_.clear();
    globalError_.clear();
    for (auto &slot : slots_) {
        if (slot->open)
            slot->dead = true;
    }
    clearLogLocked();
    wake();
}

void SimInstrument::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    clearLogLocked();
}

void SimInstrument::clearLogLocked()
{
    // Calls in progress (active_) belong to running threads and leave by themselves.
    writes_.clear();
    reads_.clear();
    closedUses_.clear();
    overlaps_.clear();
    interleavings_ = 0;
    initCalls_ = 0;
    exitCalls_ = 0;
    openCalls_ = 0;
    closeCalls_ = 0;
}

void SimInstrument::setReading(const ReadingCode &code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = code;
    generator_ = nullptr;
}

void SimInstrument::setReadingGenerator(std::function<ReadingCode()> generator)
{
    std::lock_guard<std::mutex> lock(mutex_);
    generator_ = std::move(generator);
}

void SimInstrument::setModeFlag(unsigned char flag)
{
    std::lock_guard<std::mutex> lock(mutex_);
    modeFlag_ = flag;
}

void SimInstrument::setRangeCode(unsigned char code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rangeCode_ = code;
}

void SimInstrument::setStoredRecords(std::vector<ReadingCode> records)
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_ = std::move(records);
}

void SimInstrument::setRecordCountOverride(std::optional<std::uint16_t> count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    countOverride_ = count;
}

void SimInstrument::queueFault(Command command, Fault fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queuedFaults_[static_cast<unsigned char>(command)].push_back(std::move(fault));
}

void SimInstrument::setPersistentFault(Command command, Fault fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    persistentFaults_[static_cast<unsigned char>(command)] = std::move(fault);
}

void SimInstrument::clearPersistentFault(Command command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    persistentFaults_.erase(static_cast<unsigned char>(command));
}

void SimInstrument::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    queuedFaults_.clear();
    persistentFaults_.clear();
}

void SimInstrument::setOpenFails(bool fails)
{
    std::lock_guard<std::mutex> lock(mutex_);
    openFails_ = fails;
}

void SimInstrument::setSerialNumber(const std::wstring &serial)
{
    std::lock_guard<std::mutex> lock(mutex_);
    serial_ = serial;
}

void SimInstrument::unplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    plugged_ = false;
    pending_.clear();
    for (auto &slot : slots_) {
        if (slot->open && slot->kind == SimNode::Kind::Instrument)
            slot->dead = true;
    }
    wake();
}

void SimInstrument::setNodes(std::vector<SimNode> nodes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_ = std::move(nodes);
    for (auto &slot : slots_) {
        const bool listed = std::any_of(nodes_.begin(), nodes_.end(),
                                        [&](const SimNode &n) { return n.path == slot->path; });
        if (slot->open && !listed)
            slot->dead = true;
    }
    wake();
}

std::vector<SimNode> SimInstrument::nodes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_;
}

void SimInstrument::replug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    plugged_ = true;
    wake();
}

bool SimInstrument::isPlugged() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}

void SimInstrument::setTimeScale(double scale)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timeScale_ = scale < 0.0 ? 0.0 : scale;
    wake();
}

double SimInstrument::timeScale() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return timeScale_;
}

// --- Log ---------------------------------------------------------------------------

std::vector<WriteRecord> SimInstrument::writes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

std::vector<ReadRecord> SimInstrument::reads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

std::vector<ClosedHandleUse> SimInstrument::closedHandleUses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closedUses_;
}

std::vector<OverlapRecord> SimInstrument::overlaps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return overlaps_;
}

int SimInstrument::closedHandleUseCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(closedUses_.size());
}

int SimInstrument::overlapCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(overlaps_.size());
}

int SimInstrument::interleavingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return interleavings_;
}

int SimInstrument::initCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initCalls_;
}

int SimInstrument::exitCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCalls_;
}

int SimInstrument::openCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openCalls_;
}

int SimInstrument::closeCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closeCalls_;
}

int SimInstrument::openHandleCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                          [](const std::unique_ptr<Slot> &s) { return s->open; }));
}

bool SimInstrument::isOpen(const hid_device *dev) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openSlot(dev) != nullptr;
}

int SimInstrument::callsInProgress() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(active_.size());
}

std::size_t SimInstrument::pendingReportCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

// --- Helpers (mutex_ held) ------------------------------------------------------------

SimInstrument::Slot *SimInstrument::openSlot(const hid_device *dev) const
{
    const auto it = slotByHandle_.find(dev);
    if (it == slotByHandle_.end() || !it->second->open)
        return nullptr;
    return it->second;
}

void SimInstrument::noteClosedUse(const char *function, const hid_device *dev)
{
    closedUses_.push_back({function, dev, std::this_thread::get_id()});
}

bool SimInstrument::takeFault(Command command, Fault &fault)
{
    const auto code = static_cast<unsigned char>(command);
    const auto queued = queuedFaults_.find(code);
    if (queued != queuedFaults_.end() && !queued->second.empty()) {
        fault = std::move(queued->second.front());
        queued->second.pop_front();
        return true;
    }
    const auto persistent = persistentFaults_.find(code);
    if (persistent != persistentFaults_.end()) {
        fault = persistent->second;
        return true;
    }
    return false;
}

Clock::duration SimInstrument::scaled(int milliseconds) const
{
    const std::chrono::duration<double, std::milli> wait(milliseconds * timeScale_);
    return std::chrono::duration_cast<Clock::duration>(wait);
}

void SimInstrument::wake()
{
    ++wakeVersion_;
    changed_.notify_all();
}

// The reports that answer one request. Faults that concern the header act on the
// first report, which holds the header of every reply and of the stored stream.
std::vector<Report> SimInstrument::buildReply(Command command, const ReadingCode &reading, const Fault *fault) const
{
    using Kind = Fault::Kind;
    if (fault && fault->kind == Kind::RawReply)
        return splitIntoReports(fault->bytes);

    std::vector<Report> reports;
    switch (command) {
    case Command::ReadMeasurement: {
        Report r{};
        r[OffSyncAB] = SyncAB;
        r[OffSyncCD] = SyncCD;
        r[OffTag] = TagMeasurement;
        std::copy(reading.begin(), reading.end(), r.begin() + 6);
        reports.push_back(r);
        break;
    }
    case Command::ReadStatus: {
        const std::uint16_t count = countOverride_
                ? *countOverride_
                : static_cast<std::uint16_t>(std::min<std::size_t>(records_.size(), 0xFFFF));
        Report r{};
        r[OffSyncAB] = SyncAB;
        r[OffSyncCD] = SyncCD;
        r[OffTag] = TagStatus;
        r[OffSubCode] = static_cast<unsigned char>(Command::ReadStatus);
        r[7] = static_cast<unsigned char>(count & 0xFF);
        r[8] = static_cast<unsigned char>(count >> 8);
        reports.push_back(r);
        break;
    }
    case Command::ReadModeRange: {
        Report r{};
        r[OffSyncAB] = SyncAB;
        r[OffSyncCD] = SyncCD;
        r[OffTag] = TagStatus;
        r[OffSubCode] = static_cast<unsigned char>(Command::ReadModeRange);
        r[7] = modeFlag_;
        r[8] = rangeCode_;
        reports.push_back(r);
        break;
    }
    case Command::ReadStoredRecords: {
        // Stream: AB CD 00 00 'S' 00 00, N records of 4 bytes, blockLength = 4N + 5
        // little-endian; 4N + 9 bytes, 63 of them per report after the unused byte 0.
        const std::size_t n = records_.size();
        std::vector<unsigned char> stream = {SyncAB, SyncCD, 0x00, 0x00, TagStored, 0x00, 0x00};
        stream.reserve(4 * n + 9);
        for (std::size_t k = 0; k < n; ++k) {
            ReadingCode code = records_[k];
            if (fault && fault->kind == Kind::BadRecordUnit && fault->record >= 0
                && static_cast<std::size_t>(fault->record) == k)
                code[2] = static_cast<unsigned char>((code[2] & 0xF0) | 0x03);
            stream.insert(stream.end(), code.begin(), code.end());
        }
        std::uint16_t blockLength = static_cast<std::uint16_t>(4 * n + 5);
        if (fault && fault->kind == Kind::BadLength)
            ++blockLength;
        stream.push_back(static_cast<unsigned char>(blockLength & 0xFF));
        stream.push_back(static_cast<unsigned char>(blockLength >> 8));

        const std::size_t count = (stream.size() + StreamBytesPerReport - 1) / StreamBytesPerReport;
        reports.assign(count, Report{});
        for (std::size_t p = 0; p < stream.size(); ++p)
            reports[p / StreamBytesPerReport][1 + p % StreamBytesPerReport] = stream[p];
        if (fault && fault->kind == Kind::ShortBlock)
            reports.pop_back();
        break;
    }
    }

    if (fault && !reports.empty()) {
        Report &first = reports.front();
        switch (fault->kind) {
        case Kind::WrongSync:
            first[OffSyncAB] = 0xAA;
            break;
        case Kind::WrongCd:
            first[OffSyncCD] = 0xCC;
            break;
        case Kind::WrongTag:
            first[OffTag] = first[OffTag] == TagStatus ? TagMeasurement : TagStatus;
            break;
        case Kind::WrongSubCode:
            first[OffSubCode] = static_cast<unsigned char>(Command::ReadStatus);
            break;
        default:
            break;
        }
    }
    return reports;
}

// --- hid_* entry points ------------------------------------------------------------------

void SimInstrument::enterCall(const char *function)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto self = std::this_thread::get_id();
    const auto other = std::find_if(active_.begin(), active_.end(),
                                    [&](const ActiveCall &call) { return call.thread != self; });
    if (other != active_.end())
        overlaps_.push_back({function, other->function, self, other->thread});
    active_.push_back({self, function});
}

void SimInstrument::leaveCall()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto self = std::this_thread::get_id();
    const auto mine = std::find_if(active_.rbegin(), active_.rend(),
                                   [&](const ActiveCall &call) { return call.thread == self; });
    if (mine != active_.rend())
        active_.erase(std::next(mine).base());
}

int SimInstrument::hidInit()
{
    std::lock_guard<std::mutex> lock(mutex_);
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
    ++openCalls_;
    int error = ENOENT;
    const auto fail = [&](std::wstring text) -> hid_device * {
        globalError_ = std::move(text);
        errno = error;
        return nullptr;
    };
    // The nodes hid_enumerate would list now: the instrument's only while plugged in.
    const auto present = [&](const SimNode &n) { return n.kind != SimNode::Kind::Instrument || plugged_; };
    const SimNode *node = nullptr;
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
    if (openFails_) {
        error = EIO;
        return fail(L"the instrument cannot be opened (scripted failure)");
    }

    Slot *slot = nullptr;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slots_.push_back(std::make_unique<Slot>());
        slot = slots_.back().get();
        slotByHandle_[&slot->handle] = slot;
    }
    slot->path = node->path;
    slot->kind = node->kind;
    slot->info.path = const_cast<char *>(slot->path.c_str());
    slot->open = true;
    slot->dead = false;
    slot->nonblocking = false;
    slot->lastError.clear();
    ++slot->generation;
    globalError_.clear();
    return &slot->handle;
}

void SimInstrument::hidClose(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++closeCalls_;
    Slot *slot = openSlot(dev);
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
    const bool interleaved = std::any_of(pending_.begin(), pending_.end(),
                                         [&](const Pending &p) { return p.writer != self; });
    if (interleaved)
        ++interleavings_;

    const std::optional<Command> command = parseRequest(data, length);
    if (!command)
        return static_cast<int>(length); // accepted by the device and ignored

    ReadingCode reading = reading_;
    if (*command == Command::ReadMeasurement && generator_) {
        // Run the generator without the lock so that it may use the scripting API.
        const std::function<ReadingCode()> generator = generator_;
        const std::uint64_t generation = slot->generation;
        lock.unlock();
        reading = generator();
        lock.lock();
        if (!slot->open || slot->generation != generation)
            return -1; // closed (perhaps reopened) by another thread meanwhile
        if (!plugged_ || slot->dead) {
            slot->lastError = DisconnectedWriteText;
            return -1;
        }
    }

    Fault fault;
    const bool faulty = takeFault(*command, fault);
    if (faulty && fault.kind == Fault::Kind::Silent)
        return static_cast<int>(length);

    const Clock::time_point now = Clock::now();
    if (faulty && fault.kind == Fault::Kind::Error) {
        Pending p;
        p.error = true;
        p.readyAt = now;
        p.writer = self;
        pending_.push_back(p);
    } else {
        const Clock::time_point readyAt =
                faulty && fault.kind == Fault::Kind::Delay ? now + scaled(fault.delayMs) : now;
        int index = 0;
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
    auto finish = [&](int result) {
        record.result = result;
        record.time = Clock::now();
        reads_.push_back(record);
        keepBounded(reads_);
        return result;
    };

    if (!slot) {
        noteClosedUse(function, dev);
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
    const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration::zero() : scaled(timeoutMs));
    for (;;) {
        if (!slot->open || slot->generation != generation)
            return finish(-1); // closed (perhaps reopened) by another thread meanwhile
        const bool instrument = slot->kind == SimNode::Kind::Instrument;
        if (slot->dead || (instrument && !plugged_)) {
            slot->lastError = DisconnectedReadText;
            return finish(-1);
        }
        const Clock::time_point now = Clock::now();
        if (instrument && !pending_.empty() && pending_.front().readyAt <= now) {
            const Pending next = pending_.front();
            pending_.pop_front();
            if (next.error) {
                slot->lastError = L"read error (scripted fault)";
                return finish(-1);
            }
            const std::size_t n = std::min(length, next.size);
            if (n > 0)
                std::memcpy(data, next.report.data(), n);
            record.bytes.assign(next.report.begin(), next.report.begin() + static_cast<std::ptrdiff_t>(n));
            return finish(static_cast<int>(n));
        }
        if (timeoutMs == 0 || (!forever && now >= deadline))
            return finish(0);

        // Sleep until the deadline, the head report's release time or any change of
        // state (a new report, a close, an unplug), without holding the mutex.
        const std::uint64_t seen = wakeVersion_;
        const auto changed = [&] { return wakeVersion_ != seen; };
        std::optional<Clock::time_point> wakeAt;
        if (!forever)
            wakeAt = deadline;
        if (instrument && !pending_.empty())
            wakeAt = wakeAt ? std::min(*wakeAt, pending_.front().readyAt) : pending_.front().readyAt;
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
    const wchar_t *text = field == &hid_device_info::serial_number ? serial_.c_str() : slot->info.*field;
    std::wcsncpy(out, text, maxlen);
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
    slot->info.serial_number = const_cast<wchar_t *>(serial_.c_str());
    return &slot->info;
}

hid_device_info *SimInstrument::hidEnumerate(unsigned short vendorId, unsigned short productId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if ((vendorId != 0 && vendorId != VendorId) || (productId != 0 && productId != ProductId)) {
        globalError_ = L"No HID devices with requested VID/PID found in the system.";
        return nullptr;
    }
    // The strings point at static storage, except the path: hid_free_enumeration frees
    // each node and its path.
    hid_device_info *first = nullptr;
    hid_device_info **next = &first;
    for (const SimNode &n : nodes_) {
        if (n.kind == SimNode::Kind::Instrument && !plugged_)
            continue;
        auto *info = new hid_device_info(makeInfo());
        info->path = strdup(n.path.c_str());
        info->serial_number = const_cast<wchar_t *>(serial_.c_str());
        *next = info;
        next = &info->next;
    }
    globalError_ = first ? L"" : L"No HID devices with requested VID/PID found in the system.";
    return first;
}

const wchar_t *SimInstrument::hidError(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dev)
        return globalError_.empty() ? nullptr : globalError_.c_str();
    Slot *slot = openSlot(dev);
    if (!slot) {
        noteClosedUse("hid_error", dev);
        return ClosedHandleText;
    }
    return slot->lastError.empty() ? nullptr : slot->lastError.c_str();
}

} // namespace sim
