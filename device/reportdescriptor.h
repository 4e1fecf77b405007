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

// The largest report, in data bytes, a HID device can have at its USB speed: 64 at
// low and full speed (one interrupt packet), 1024 at high speed and above. usbSpeedMbps
// is the speed as sysfs gives it (1.5, 12, 480, ...); 0 when unknown, taken as high.
std::size_t largestReport(double usbSpeedMbps);

// The length hid_write is given for a frame of frameLength bytes on a node with this
// descriptor and speed: the declared output write length when it is at least the frame
// and its report fits largestReport; the frame itself otherwise (a descriptor that
// claims more than a device can have is not believed: `capped` says so).
std::size_t frameWriteLength(const unsigned char *descriptor, std::size_t length, double usbSpeedMbps,
                             std::size_t frameLength, bool *capped = nullptr);

// The USB speed in Mbit/s of the device behind the hidraw node at `nodePath`, from the
// `speed` file of its USB parent in sysfs; 0 when it cannot be found.
double readNodeUsbSpeed(const std::string &nodePath);

// The report descriptor of the hidraw node at `nodePath` ("/dev/hidraw3"), read from
// /sys/class/hidraw/hidraw3/device/report_descriptor; empty when there is none (not a
// hidraw node, no sysfs, no such node). Never opens the node itself.
std::string readNodeDescriptor(const std::string &nodePath);

} // namespace reportdescriptor
