#include "device/reportdescriptor.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace reportdescriptor {

namespace {

// "hidraw3" of "/dev/hidraw3"; empty for anything that is not a plain hidraw name.
std::string hidrawName(const std::string &nodePath)
{
    const std::size_t slash = nodePath.find_last_of('/');
    const std::string name = slash == std::string::npos ? nodePath : nodePath.substr(slash + 1);
    if (name.rfind("hidraw", 0) != 0 || name.find("..") != std::string::npos)
        return {};
    return name;
}

} // namespace

double readNodeUsbSpeed(const std::string &nodePath)
{
    const std::string name = hidrawName(nodePath);
    if (name.empty())
        return 0;
    // The hidraw device's parent chain in sysfs runs HID device, USB interface, USB
    // device; the USB device is the first one with a `speed` file.
    char *resolved = ::realpath(("/sys/class/hidraw/" + name + "/device").c_str(), nullptr);
    if (!resolved)
        return 0;
    std::string dir(resolved);
    std::free(resolved);
    for (int depth = 0; depth < 4 && dir.size() > 1; ++depth) {
        std::ifstream in(dir + "/speed");
        double speed = 0;
        if (in && (in >> speed) && speed > 0)
            return speed;
        dir = dir.substr(0, dir.find_last_of('/'));
    }
    return 0;
}

std::string readNodeDescriptor(const std::string &nodePath)
{
    const std::string name = hidrawName(nodePath);
    if (name.empty())
        return {};
    std::ifstream in("/sys/class/hidraw/" + name + "/device/report_descriptor", std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace reportdescriptor
