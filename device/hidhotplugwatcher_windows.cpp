/*
 * Registers a window for the arrival and removal of HID device interfaces and turns the messages
 * into nodeAdded and nodeRemoved signals. start() only registers; a signal comes when a native
 * message is handed to nativeEvent(), which ignores messages while there is no registration. The
 * destructor gives the registration back.
 */
#include "device/hidhotplugwatcher.h"

#include <windows.h>
// After windows.h:
#include <dbt.h>

namespace {

// The HID device-interface class, GUID_DEVINTERFACE_HID (hidclass.h).
const GUID hidClassGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The 4 hexadecimal digits after `key` ("VID_") in an interface path such as
// \\?\HID#VID_1A86&PID_E429#7&2f1b2c3&0&0000#{4d1e55b2-...}; 0 when there are none.
unsigned short idAfter(const QString &path, const QString &key)
{
    const int at = path.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    bool ok = false;
    // In \\?\hid#vid_1a86&pid_e429#... the key "vid_" is at 8, so the digits are read from 12:
    // 1a86, which is 6790. A character that is no hexadecimal digit clears ok and the id becomes
    // 0.
    const unsigned value = path.mid(at + key.size(), 4).toUInt(&ok, 16);
    return ok ? static_cast<unsigned short>(value) : 0;
}

} // namespace

struct HidHotplugWatcher::Native {
    HDEVNOTIFY registration = nullptr;
    HWND window = nullptr;
};

HidHotplugWatcher::HidHotplugWatcher(QObject *parent)
    : QObject(parent)
    , native(new Native)
{
}

HidHotplugWatcher::~HidHotplugWatcher()
{
    if (native->registration)
        UnregisterDeviceNotification(native->registration);
}

bool HidHotplugWatcher::start(const std::function<quintptr()> &window)
{
    if (native->registration)
        return true;
    if (!window)
        return false;
    native->window = reinterpret_cast<HWND>(window());
    DEV_BROADCAST_DEVICEINTERFACE_W filter {};
    filter.dbcc_size = sizeof filter; // 32 bytes: an empty device name
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = hidClassGuid;
    native->registration = RegisterDeviceNotificationW(native->window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    // The registration stays null on failure, so a later start() asks for the window and tries
    // again.
    if (!native->registration) {
        qWarning("hot-plug: cannot watch for the instrument being plugged in or pulled out: "
                 "RegisterDeviceNotificationW failed (error %lu)",
                 GetLastError());
        return false;
    }
    return true;
}

void HidHotplugWatcher::nativeEvent(const QByteArray &eventType, void *message)
{
    if (!native->registration || eventType != "windows_generic_MSG")
        return;
    const MSG *msg = static_cast<const MSG *>(message);
    // Checked before lParam is read: other device-change events need not carry a structure there
    // (DBT_DEVNODES_CHANGED has 0).
    if (msg->message != WM_DEVICECHANGE || (msg->wParam != DBT_DEVICEARRIVAL && msg->wParam != DBT_DEVICEREMOVECOMPLETE))
        return;
    const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(msg->lParam);
    // Several structures begin with this header; only this device type allows the cast below.
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return;
    const auto *device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W *>(header);
    if (!IsEqualGUID(device->dbcc_classguid, hidClassGuid))
        return;
    HidNode node;
    // hidapi names a node by the same interface path; Windows compares such paths
    // without regard to case, and hidapi gives them in lower case.
    node.path = QString::fromWCharArray(device->dbcc_name).toLower();
    node.vendorId = idAfter(node.path, QStringLiteral("vid_"));
    node.productId = idAfter(node.path, QStringLiteral("pid_"));
    // Only the two events let through above can get here, so anything but an arrival is a removal.
    if (msg->wParam == DBT_DEVICEARRIVAL)
        emit nodeAdded(node);
    else
        emit nodeRemoved(node);
}
