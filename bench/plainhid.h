#pragma once
// The plainest program that talks to the instrument: hidapi's calls in a row on the
// calling thread, no link object, no session, no lock, no worker. The benches run it
// beside our code against the same simulated instrument, as the peer that does the same
// exchanges with nothing around them.

#include <hidapi.h>

#include <array>
#include <cstddef>

namespace plainhid {

// The instrument's request: report ID 0, then 05 AB CD 05 00 and the command byte.
constexpr unsigned char ReadMeasurement = 0x05;
constexpr unsigned char ReadStatus = 0x08;
constexpr unsigned char ReadModeRange = 0x0A;
constexpr int TimeoutMs = 1000;

inline std::array<unsigned char, 7> frame(unsigned char command)
{
    return {0x00, 0x05, 0xAB, 0xCD, 0x05, 0x00, command};
}

// One request and its reply: hid_write, then one hid_read_timeout of `length` bytes.
// The read's result (bytes, 0 on timeout, -1 on failure); -1 when the write failed.
inline int exchange(hid_device *device, unsigned char command, unsigned char *reply, std::size_t length)
{
    const std::array<unsigned char, 7> request = frame(command);
    if (hid_write(device, request.data(), request.size()) < 0)
        return -1;
    return hid_read_timeout(device, reply, length, TimeoutMs);
}

// One live sample as the instrument gives it: the measurement (12 bytes), then mode
// and range (11 bytes).
struct Sample {
    int measurementResult = -1;
    int modeRangeResult = -1;
    std::array<unsigned char, 12> measurement{};
    std::array<unsigned char, 11> modeRange{};

    // Both replies came whole, with their sync byte and tag (R; T 0x0A).
    bool answered() const
    {
        return measurementResult >= 10 && modeRangeResult >= 9 && measurement[1] == 0xAB && measurement[5] == 'R'
               && modeRange[1] == 0xAB && modeRange[5] == 'T' && modeRange[6] == 0x0A;
    }
};

inline Sample sample(hid_device *device)
{
    Sample s;
    s.measurementResult = exchange(device, ReadMeasurement, s.measurement.data(), s.measurement.size());
    if (s.measurementResult > 0)
        s.modeRangeResult = exchange(device, ReadModeRange, s.modeRange.data(), s.modeRange.size());
    return s;
}

} // namespace plainhid
