#include "device/reportdescriptor.h"

namespace reportdescriptor {

// Windows gives a program no report descriptor to read beside the node, and needs none
// here: its HID class driver takes writes of exactly the output report's length, which
// hidapi's Windows backend pads a shorter frame to.

double readNodeUsbSpeed(const std::string &)
{
    return 0;
}

std::string readNodeDescriptor(const std::string &)
{
    return {};
}

} // namespace reportdescriptor
