#pragma once
// Is a path the user typed a hidraw node (on Windows: a HID interface path)? hidapi's hidraw backend (0.13.1 in Debian 12)
// frees memory twice when hid_open_path is given anything else (/dev/null, a regular
// file, a missing path), so a path from the user is checked before any hidapi call.
//
// A hidraw node is a character device whose device number is the one the kernel gives
// /sys/class/hidraw/<name>/dev, <name> being the node's file name (hidraw3 for
// /dev/hidraw3). A symbolic link to such a node (a udev alias) is accepted.

#include <functional>
#include <string>

namespace hidraw {

// Empty when `path` is a hidraw node; otherwise why it is not, in English, e.g.
// "not a character device" or "No such file or directory".
std::string checkNode(const std::string &path);

// Did hid_open_path fail because the system refused us the node (as opposed to a node
// that is gone or broken)? `openErrno` is errno after the call, `error` hid_error(NULL)'s
// text as UTF-8. Linux's hidraw backend fails with EACCES or EPERM ("Permission denied":
// no udev rule opens the node to us). Windows's backend sets no errno and says
// "open_device: (0x00000005) Access is denied." in the system's language: its error code
// is the sure part (5, access denied; 32, another program opened the instrument without
// sharing it).
bool openRefused(int openErrno, const std::string &error);

// The check a program makes of a path before handing it to hidapi: checkNode for the
// real hidapi; a program built over another implementation passes its own.
using NodeCheck = std::function<std::string(const std::string &path)>;

} // namespace hidraw
