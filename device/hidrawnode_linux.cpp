/*
 * Tells whether a path is a hidraw node, without opening the node, and whether a failed open was a
 * refusal. checkNode() compares the node's device number with the one sysfs lists under its real
 * name, and returns the first reason it finds against the path. openRefused() goes by errno first
 * and by the error text after that.
 */
#include "device/hidrawnode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace hidraw {

std::string checkNode(const std::string &path)
{
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0)
        return std::strerror(errno);
    if (!S_ISCHR(node.st_mode))
        return "not a character device";

    // The class entry is named after the device itself: follow a udev alias first.
    char resolved[4096];
    if (!::realpath(path.c_str(), resolved))
        return std::strerror(errno);
    const std::string real(resolved);
    const std::string name = real.substr(real.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..")
        return "no entry in /sys/class/hidraw";

    const std::string classEntry = "/sys/class/hidraw/" + name + "/dev";
    std::FILE *file = std::fopen(classEntry.c_str(), "re");
    if (!file)
        return "no entry in /sys/class/hidraw";
    unsigned major = 0;
    unsigned minor = 0;
    const int fields = std::fscanf(file, "%u:%u", &major, &minor);
    std::fclose(file);
    // A character device that merely bears the name hidraw3 fails here, as its numbers differ from
    // those in sysfs.
    if (fields != 2 || major != ::major(node.st_rdev) || minor != ::minor(node.st_rdev))
        return "not the device of " + classEntry;
    return std::string();
}

bool openRefused(int openErrno, const std::string &error)
{
    if (openErrno == EACCES || openErrno == EPERM)
        return true;
    // The text alone, when errno was overwritten on the way out of hidapi.
    std::string lower(error);
    // tolower needs a value in unsigned char's range, which a plain char of UTF-8 text may be
    // outside of.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("permission denied") != std::string::npos;
}

} // namespace hidraw
