#pragma once
// The length of the output reports a HID node expects, read from its report
// descriptor. hidraw hands a write to the device as it is (byte 0 is the report ID,
// dropped on the wire when it is 0), where the platform the instrument was made for
// always sends whole output reports; the link pads its frames to this length.

#include <cstddef>
#include <cstdint>
#include <string>

namespace reportdescriptor {

// The buffer length hid_write needs for the largest output report the descriptor
// declares: one byte for the report ID (0 for a device without numbered reports) plus
// the report's data bytes (the Report Size x Report Count bits of its Output items,
// rounded up to whole bytes). 0 when the descriptor declares no output report or
// cannot be parsed (an item runs past the end). Pure: reads only the given bytes.
std::size_t outputWriteLength(const unsigned char *descriptor, std::size_t length);

// The report descriptor of the hidraw node at `nodePath` ("/dev/hidraw3"), read from
// /sys/class/hidraw/hidraw3/device/report_descriptor; empty when there is none (not a
// hidraw node, no sysfs, no such node). Never opens the node itself.
std::string readNodeDescriptor(const std::string &nodePath);

} // namespace reportdescriptor
