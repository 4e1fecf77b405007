#include "device/hidrawnode.h"

#include <algorithm>
#include <cctype>

namespace hidraw {

// Windows names a HID node by its device-interface path (\\?\hid#vid_1a86&pid_e429#...),
// which hidapi's Windows backend opens safely whatever it is given; the check only
// keeps paths of another kind from reaching it.
std::string checkNode(const std::string &path)
{
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.rfind("\\\\?\\hid#", 0) != 0)
        return "not a HID device interface path (\\\\?\\hid#...)";
    return std::string();
}

// hidapi's Windows backend words a failed CreateFile as "open_device: (0x%08X) " and
// FormatMessage's text, which is in the language of the system: the code is matched.
bool openRefused(int, const std::string &error)
{
    return error.find("(0x00000005)") != std::string::npos     // ERROR_ACCESS_DENIED
        || error.find("(0x00000020)") != std::string::npos;    // ERROR_SHARING_VIOLATION
}

} // namespace hidraw
