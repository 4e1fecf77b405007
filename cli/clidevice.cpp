#include "cli/clidevice.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

namespace cli {
namespace {

QString errorText(hid_device *handle)
{
    const wchar_t *text = hid_error(handle);
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

Instrument::Instrument()
{
    hid_init();
}

Instrument::~Instrument()
{
    if (device)
        hid_close(device);
    hid_exit();
}

int Instrument::exchange(protocol::CommandCode code, unsigned char *reply, std::size_t length)
{
    const protocol::CommandFrame frame = protocol::commandFrame(code);
    std::fill(reply, reply + length, 0);
    hid_write(device, frame.data(), frame.size()); // the result is not examined, as in the window
    return hid_read_timeout(device, reply, length, protocol::ReplyTimeoutMs);
}

// Opens the node and asks its status. On Answers the handle stays open in `handle`;
// otherwise it is closed and null.
NodeState Instrument::tryNode(const char *path, hid_device *&handle)
{
    NodeState state;
    state.path = QString::fromLocal8Bit(path);
    errno = 0;
    handle = hid_open_path(path);
    if (!handle) {
        const int openErrno = errno;
        state.kind = NodeState::Kind::CannotOpen;
        state.reason = errorText(nullptr);
        state.permissionDenied = openErrno == EACCES || openErrno == EPERM
                || state.reason.contains(QLatin1String("ermission denied"));
        return state;
    }
    hid_set_nonblocking(handle, 1);

    hid_device *previous = device;
    device = handle;
    std::array<unsigned char, protocol::StatusReplyLength> reply{};
    const int result = exchange(protocol::CommandCode::CmdReadStatus, reply.data(), reply.size());
    device = previous;
    if (result > 0 && protocol::isStatusReply(reply.data(), reply.size())) {
        state.kind = NodeState::Kind::Answers;
        state.records = protocol::statusRecordCount(reply.data(), reply.size());
        return state;
    }
    state.kind = NodeState::Kind::Silent;
    hid_close(handle);
    handle = nullptr;
    return state;
}

std::vector<NodeState> Instrument::survey()
{
    std::vector<NodeState> nodes;
    hid_device_info *list = hid_enumerate(protocol::InstrumentVendorId, protocol::InstrumentProductId);
    for (hid_device_info *info = list; info; info = info->next) {
        if (!info->path)
            continue;
        hid_device *handle = nullptr;
        nodes.push_back(tryNode(info->path, handle));
        if (handle)
            hid_close(handle);
    }
    hid_free_enumeration(list);
    return nodes;
}

Instrument::OpenResult Instrument::open(const QString &path, std::vector<NodeState> &nodes)
{
    nodes.clear();
    if (device) {
        hid_close(device);
        device = nullptr;
    }
    hid_device *handle = nullptr;
    if (!path.isEmpty()) {
        const QByteArray encoded = path.toLocal8Bit();
        nodes.push_back(tryNode(encoded.constData(), handle));
    } else {
        hid_device_info *list = hid_enumerate(protocol::InstrumentVendorId, protocol::InstrumentProductId);
        for (hid_device_info *info = list; info && !handle; info = info->next) {
            if (info->path)
                nodes.push_back(tryNode(info->path, handle));
        }
        hid_free_enumeration(list);
    }

    if (handle) {
        device = handle;
        openPath = nodes.back().path;
        records = nodes.back().records;
        return OpenResult::Opened;
    }
    const auto refused = [](const NodeState &n) { return n.permissionDenied; };
    const auto opened = [](const NodeState &n) { return n.kind == NodeState::Kind::Silent; };
    if (std::any_of(nodes.begin(), nodes.end(), refused))
        return OpenResult::PermissionDenied;
    if (std::any_of(nodes.begin(), nodes.end(), opened))
        return OpenResult::NoAnswer;
    return OpenResult::NoDevice;
}

LiveExchange Instrument::takeSample()
{
    LiveExchange sample;
    if (!device) {
        sample.measurementResult = sample.modeRangeResult = -1;
        return sample;
    }
    // The mode/range request goes out right after the measurement reply has been read,
    // before that reply is looked at, as the window's worker does.
    sample.measurementResult = exchange(protocol::CommandCode::CmdReadMeasurement,
                                        sample.measurement.data(), protocol::MeasurementReplyLength);
    sample.modeRangeResult = exchange(protocol::CommandCode::CmdReadModeRange, sample.modeRange.data(),
                                      protocol::ModeRangeReplyLength);
    return sample;
}

int Instrument::readStoredBlock(int recordCount, std::vector<unsigned char> &block)
{
    const int reports = protocol::storedReportCount(recordCount);
    block.assign(std::size_t(reports) * protocol::ReportSize, 0);
    if (!device)
        return -1;
    const protocol::CommandFrame frame = protocol::commandFrame(protocol::CommandCode::CmdReadStoredRecords);
    hid_write(device, frame.data(), frame.size());
    // The window looks at the last read only; a failed read anywhere means the link is
    // gone, and the reads after it would only wait out their timeouts.
    int result = 0;
    for (int r = 0; r < reports && result >= 0; ++r)
        result = hid_read_timeout(device, block.data() + std::size_t(r) * protocol::ReportSize,
                                  protocol::ReportSize, protocol::ReplyTimeoutMs);
    return result;
}

} // namespace cli
