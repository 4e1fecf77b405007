#pragma once
// What the program tells its user about reaching the instrument on this system: how a
// HID node is named, where a refused node's remedy is described, how a lost instrument
// is noticed again. On Linux the instrument is a hidraw node that a udev rule opens to
// the user at the seat, and udev reports plugging; on Windows it is a HID device
// interface path that Windows's own HID class driver opens to every user, and the logger
// looks for it once a second. platformtexts_linux.cpp and platformtexts_windows.cpp hold
// the texts; the build picks one. Every function returns the text translated.

#include <QCoreApplication>
#include <QString>

class PlatformTexts
{
    Q_DECLARE_TR_FUNCTIONS(PlatformTexts)

public:
    // The window's status bar when `node` refused to open.
    static QString windowOpenRefused(const QString &node);
    // A line of the logger's `list`: `node` refused to open.
    static QString listOpenRefused(const QString &node);
    // The logger's error when the node it samples refuses to open.
    static QString samplingOpenRefused(const QString &node);
    // The logger's error when --device names something that is not a node: `device`, and
    // why not.
    static QString notANode(const QString &device, const QString &why);
    // The kind of path --device takes, inside a sentence: "hidraw 设备节点" ("a hidraw
    // node") on Linux.
    static QString nodeKind();
    // The help of the logger's --device.
    static QString deviceOptionHelp();
    // The help of the logger's log --reconnect.
    static QString reconnectOptionHelp();
};
