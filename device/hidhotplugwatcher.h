#pragma once
// Learns when a HID device node appears or goes, and reports it on the thread that owns
// the watcher (the window thread). Every HID node is reported, with the ids of the USB
// device it belongs to: which of them is the instrument is the receiver's decision.
//
// hidhotplugwatcher_linux.cpp: libudev's hidraw events, through a socket notifier on
// the udev monitor. hidhotplugwatcher_windows.cpp: the window's device notifications
// for the HID device-interface class (RegisterDeviceNotificationW with
// GUID_DEVINTERFACE_HID on the window's native handle), whose WM_DEVICECHANGE
// messages the window hands over from its nativeEvent.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// One HID node as the system describes it.
struct HidNode {
    QString path;               // hidapi's path of the node, e.g. "/dev/hidraw3"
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

    // Starts watching for the window whose native handle `window` gives (its winId(),
    // asked for only on Windows, where that handle receives the notifications). False
    // when the system's notifications cannot be set up (on Linux no udev or no netlink
    // access); then nothing is ever reported, and the reason goes to qWarning. On Windows a watcher without a window (the logger's) reports nothing
    // and says nothing: the caller's own checks find the instrument.
    bool start(const std::function<quintptr()> &window = {});

    // A native message of the window (its nativeEvent): arrivals and removals are
    // reported from it on Windows; elsewhere it is ignored. The message is never
    // consumed.
    void nativeEvent(const QByteArray &eventType, void *message);

signals:
    void nodeAdded(const HidNode &node);
    void nodeRemoved(const HidNode &node);

private:
    struct Native;
    std::unique_ptr<Native> native;
};
