/*
 * Turns udev's add and remove events for hidraw nodes into nodeAdded and nodeRemoved signals.
 * start() opens a netlink monitor limited to hidraw and puts a socket notifier on its descriptor;
 * when that becomes readable, readEvents() empties the queue and emits the signals. Native holds
 * the udev context, the monitor and the notifier, and a notifier that is set marks the watcher as
 * started.
 */
#include "device/hidhotplugwatcher.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A USB id attribute ("1a86") of the node's USB device; 0 when it has none.
unsigned short usbId(udev_device *usbDevice, const char *attribute)
{
    const char *text = usbDevice ? udev_device_get_sysattr_value(usbDevice, attribute) : nullptr;
    // Text that is not hexadecimal also gives 0, as strtoul converts nothing; "1a86" gives 0x1a86,
    // which is 6790.
    return text ? static_cast<unsigned short>(std::strtoul(text, nullptr, 16)) : 0;
}

} // namespace

struct HidHotplugWatcher::Native {
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;

    ~Native()
    {
        // The notifier goes first, as it watches a descriptor that the monitor owns. Deleting it
        // also removes it from its QObject parent, which then does not delete it a second time.
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
    void readEvents(HidHotplugWatcher *watcher);
};

HidHotplugWatcher::HidHotplugWatcher(QObject *parent)
    : QObject(parent)
    , native(new Native)
{
}

HidHotplugWatcher::~HidHotplugWatcher() = default;

void HidHotplugWatcher::nativeEvent(const QByteArray &, void *)
{
    // udev reports through its own socket.
}

bool HidHotplugWatcher::start(const std::function<quintptr()> &)
{
    udev *&context = native->context;
    udev_monitor *&monitor = native->monitor;
    QSocketNotifier *&notifier = native->notifier;
    if (notifier)
        return true;
    errno = 0;
    context = udev_new();
    if (!context) {
        qWarning("hot-plug: cannot watch for the instrument being plugged in or pulled out: udev_new failed (%s)",
                 std::strerror(errno));
        return false;
    }
    monitor = udev_monitor_new_from_netlink(context, "udev");
    const int monitorErrno = errno;
    // The filter is set before receiving starts, so that events of other subsystems are not
    // queued. A null device type matches every type.
    if (!monitor
        || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        qWarning("hot-plug: cannot watch for the instrument being plugged in or pulled out: "
                 "udev's monitor cannot be set up (%s)",
                 std::strerror(monitor ? errno : monitorErrno));
        // Everything is undone, so that a later start() can try again from nothing.
        if (monitor)
            udev_monitor_unref(monitor);
        monitor = nullptr;
        udev_unref(context);
        context = nullptr;
        return false;
    }
    notifier = new QSocketNotifier(udev_monitor_get_fd(monitor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { native->readEvents(this); });
    return true;
}

void HidHotplugWatcher::Native::readEvents(HidHotplugWatcher *watcher)
{
    // The monitor socket is non-blocking: drain every queued event.
    while (udev_device *device = udev_monitor_receive_device(monitor)) {
        const char *action = udev_device_get_action(device);
        const bool added = action && std::strcmp(action, "add") == 0;
        const bool removed = action && std::strcmp(action, "remove") == 0;
        HidNode node;
        if (const char *devnode = udev_device_get_devnode(device))
            node.path = QString::fromLocal8Bit(devnode);
        // The parent is owned by the child: no unref of its own.
        udev_device *usbDevice = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
        node.vendorId = usbId(usbDevice, "idVendor");
        node.productId = usbId(usbDevice, "idProduct");
        // The path and the ids are copied by now: udev's strings belong to the device and go with
        // it.
        udev_device_unref(device);
        // Other actions, such as "change", are taken off the queue without a signal.
        if (added)
            emit watcher->nodeAdded(node);
        else if (removed)
            emit watcher->nodeRemoved(node);
    }
}
