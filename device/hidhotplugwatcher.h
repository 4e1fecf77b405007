#pragma once
// Learns from libudev when a HID device (hidraw subsystem) is plugged in or removed
// and reports it on the thread that owns the watcher (the window thread), through a
// socket notifier on the udev monitor. Like the instrument's own handling, it does not
// ask which HID device it was: every hidraw arrival and removal is reported.

#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class HidHotplugWatcher : public QObject
{
    Q_OBJECT
public:
    explicit HidHotplugWatcher(QObject *parent = nullptr);
    ~HidHotplugWatcher() override;

    // Starts watching. False when udev's monitor cannot be set up (no udev, no netlink
    // access); then nothing is ever reported.
    bool start();

signals:
    void deviceArrived();
    void deviceRemoved();

private:
    void readEvents();

    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
};
