#include "device/reportdescriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace reportdescriptor {

namespace {

// Short items: a prefix byte (tag in bits 7-4, type in bits 3-2, data size code in
// bits 1-0 meaning 0, 1, 2 or 4 bytes), then the data, little-endian. The long-item
// prefix 0xFE is followed by its data size and tag bytes.
constexpr unsigned char LongItemPrefix = 0xFE;
constexpr int TypeMain = 0;
constexpr int TypeGlobal = 1;
constexpr int TagOutput = 0x9;      // main
constexpr int TagReportSize = 0x7;  // global
constexpr int TagReportId = 0x8;    // global
constexpr int TagReportCount = 0x9; // global
constexpr int TagPush = 0xA;        // global
constexpr int TagPop = 0xB;         // global

struct Globals {
    std::uint32_t reportSize = 0;  // bits per field
    std::uint32_t reportCount = 0; // fields per item
    std::uint32_t reportId = 0;
};

} // namespace

std::size_t outputWriteLength(const unsigned char *descriptor, std::size_t length)
{
    if (!descriptor)
        return 0;
    Globals globals;
    std::vector<Globals> stack;
    std::map<std::uint32_t, std::uint64_t> outputBits; // by report ID

    std::size_t i = 0;
    while (i < length) {
        const unsigned char prefix = descriptor[i];
        if (prefix == LongItemPrefix) {
            if (i + 1 >= length)
                return 0;
            const std::size_t dataSize = descriptor[i + 1];
            if (i + 3 + dataSize > length)
                return 0;
            i += 3 + dataSize;
            continue;
        }
        const std::size_t sizeCode = prefix & 0x3;
        const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
        if (i + 1 + dataSize > length)
            return 0;
        std::uint32_t data = 0;
        for (std::size_t b = 0; b < dataSize; ++b)
            data |= std::uint32_t(descriptor[i + 1 + b]) << (8 * b);
        const int type = (prefix >> 2) & 0x3;
        const int tag = prefix >> 4;
        i += 1 + dataSize;

        if (type == TypeGlobal) {
            switch (tag) {
            case TagReportSize: globals.reportSize = data; break;
            case TagReportCount: globals.reportCount = data; break;
            case TagReportId: globals.reportId = data; break;
            case TagPush: stack.push_back(globals); break;
            case TagPop:
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == TypeMain && tag == TagOutput) {
            // Each product fits 64 bits (two 32-bit factors); the sum saturates instead
            // of wrapping round to a small, believable length.
            const std::uint64_t bits = std::uint64_t(globals.reportSize) * globals.reportCount;
            std::uint64_t &sum = outputBits[globals.reportId];
            sum = sum > UINT64_MAX - bits ? UINT64_MAX : sum + bits;
        }
    }

    std::size_t longest = 0;
    for (const auto &report : outputBits) {
        const std::uint64_t bytes = report.second / 8 + (report.second % 8 != 0);
        if (bytes == 0)
            continue;
        // Without numbered reports hidapi still takes a report-ID byte (0) first.
        const std::uint64_t write = bytes + 1; // bytes <= 2^61: no overflow
        const std::uint64_t fits = std::min<std::uint64_t>(write, SIZE_MAX);
        if (fits > longest)
            longest = static_cast<std::size_t>(fits);
    }
    return longest;
}

std::size_t largestReport(double usbSpeedMbps)
{
    // Low (1.5) and full (12) speed: one interrupt packet of at most 64 bytes per frame.
    return usbSpeedMbps > 0 && usbSpeedMbps <= 12.0 ? 64 : 1024;
}

std::size_t frameWriteLength(const unsigned char *descriptor, std::size_t length, double usbSpeedMbps,
                             std::size_t frameLength, bool *capped)
{
    const std::size_t declared = outputWriteLength(descriptor, length);
    // The declared length counts the report-ID byte before the report's data.
    const bool tooLong = declared > 0 && declared - 1 > largestReport(usbSpeedMbps);
    if (capped)
        *capped = tooLong;
    if (tooLong || declared < frameLength)
        return frameLength;
    return declared;
}

} // namespace reportdescriptor
