#pragma once
// Learns from libudev when a hidraw node appears or goes, and reports it on the thread
// that owns the watcher (the window thread), through a socket notifier on the udev
// monitor. Every hidraw node is reported, with the ids of the USB device it belongs
// to: which of them is the instrument is the receiver's decision.

#include <QMetaType>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// One hidraw node as udev describes it.
struct HidNode {
    QString path;               // device node, e.g. "/dev/hidraw3"
    unsigned short vendorId = 0;  // of its USB parent; 0 when unknown (not USB, or
    unsigned short productId = 0; // gone: at removal udev may no longer know them)
};
Q_DECLARE_METATYPE(HidNode)

class HidHotplugWatcher : public QObject
{
    Q_OBJECT
public:
    explicit HidHotplugWatcher(QObject *parent = nullptr);
    ~HidHotplugWatcher() override;

    // Starts watching. False when udev's monitor cannot be set up (no udev, no netlink
    // access); then nothing is ever reported, and the reason goes to qWarning.
    bool start();

signals:
    void nodeAdded(const HidNode &node);
    void nodeRemoved(const HidNode &node);

private:
    void readEvents();

    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
};
