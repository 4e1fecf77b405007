/*
 * Turns udev's hidraw events into Qt signals. start() sets up a context, a monitor and a socket
 * notifier on the monitor's descriptor; from then on the event loop calls readEvents(), which
 * emits deviceArrived for an add action and deviceRemoved for a remove action. Other actions are
 * dropped.
 */
#include "device/hidhotplugwatcher.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

HidHotplugWatcher::HidHotplugWatcher(QObject *parent)
    : QObject(parent)
{
}

HidHotplugWatcher::~HidHotplugWatcher()
{
    // The notifier goes first, because it watches a descriptor that is closed when the monitor is
    // released.
    delete notifier;
    if (monitor)
        udev_monitor_unref(monitor);
    if (context)
        udev_unref(context);
}

bool HidHotplugWatcher::start()
{
    if (notifier)
        return true;
    context = udev_new();
    if (!context)
        return false;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor
        || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        monitor = nullptr;
        udev_unref(context);
        context = nullptr;
        return false;
    }
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0)
        return false;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &HidHotplugWatcher::readEvents);
    return true;
}

void HidHotplugWatcher::readEvents()
{
    // The monitor socket is non-blocking: drain every queued event.
    while (udev_device *device = udev_monitor_receive_device(monitor)) {
        const char *action = udev_device_get_action(device);
        const bool added = action && std::strcmp(action, "add") == 0;
        const bool removed = action && std::strcmp(action, "remove") == 0;
        // action points into the device's own memory, so both comparisons have to come before this
        // release.
        udev_device_unref(device);
        if (added)
            emit deviceArrived();
        else if (removed)
            emit deviceRemoved();
    }
}
