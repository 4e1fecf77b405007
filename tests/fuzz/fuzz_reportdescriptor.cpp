// libFuzzer target for the report-descriptor parser: any bytes a hidraw node's
// report_descriptor file may hold. The first byte chooses the USB speed. Besides memory
// errors it aborts when the frame length leaves what a HID device can carry.

#include "device/reportdescriptor.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const double speeds[] = {0.0, 1.5, 12.0, 480.0, 5000.0};
    const double speed = speeds[data[0] % 5];
    // An exactly sized copy, so that AddressSanitizer sees any read past its end.
    const std::vector<unsigned char> descriptor(data + 1, data + size);

    const std::size_t declared = reportdescriptor::outputWriteLength(descriptor.data(), descriptor.size());
    bool capped = false;
    const std::size_t length =
        reportdescriptor::frameWriteLength(descriptor.data(), descriptor.size(), speed, 7, &capped);
    require(length >= 7 && length <= reportdescriptor::largestReport(speed) + 1);
    require(capped == (declared > 0 && declared - 1 > reportdescriptor::largestReport(speed)));
    if (!capped && declared >= 7)
        require(length == declared);
    if (capped)
        require(length == 7);
    return 0;
}
