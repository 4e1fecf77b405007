#pragma once
// What the two halves of InstrumentLink share (instrumentlink.cpp: the sessions, the
// exchanges and the live samples; instrumentdiscovery.cpp: finding, probing and
// opening the instrument's nodes): the device lock's guard and the helpers over
// hidapi's answers. For those two files only.

#include "device/instrumentlink.h"

#include <string>
#include <vector>

namespace linkparts {

// hidapi's error text of `handle` (null: of the last open or enumeration), as UTF-8.
std::string errorText(hid_device *handle);
// The lock of the node at `path`; logs when another program holds it.
ProgramLock lockNode(const std::string &path);
// hidapi's hidraw backend reports a read on a node whose device has gone as
// "... unexpected poll error (device disconnected)" or, from read(2), with ENODEV's
// text.
bool saysDeviceGone(const std::string &error);
// The length hid_write is given for a frame on the node at `path`.
std::size_t writeLengthOf(const std::string &path);
// The frame of `code`, then zeros up to writeLength (the node's output report).
std::vector<unsigned char> paddedFrame(protocol::CommandCode code, std::size_t writeLength);
// The stored count of a status reply whose read delivered `delivered` bytes, when it
// passes the status reply's checks.
bool answeredStatus(const unsigned char *reply, int readResult, std::size_t bufferSize, int &storedCount);

} // namespace linkparts

// Holds the device lock for its scope: every return path lets go of it (and closes the
// handles retired meanwhile).
class InstrumentLink::IoLock
{
public:
    explicit IoLock(InstrumentLink &link)
        : link(link)
    {
        link.lockIo();
    }
    ~IoLock() { link.unlockIo(); }
    IoLock(const IoLock &) = delete;
    IoLock &operator=(const IoLock &) = delete;

private:
    InstrumentLink &link;
};
