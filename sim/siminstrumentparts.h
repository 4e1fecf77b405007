#pragma once
// What the source files of the simulated instrument share and nobody else sees: the
// handle behind hidapi's opaque pointer, the request format, and the bound on the log.

#include "sim/siminstrument.h"

#include <optional>

// The opaque handle of hidapi. Only its address matters: the simulator never reads
// through a pointer it is given, it looks the address up among the slots it made.
struct hid_device_ {
    int reserved = 0;
};

namespace sim {

// The device information of every node (vendor, product, strings); info.path is left
// null: the caller points it at storage of its own.
hid_device_info makeInfo();

// One handle: what hid_open handed out, the node it is open on and its state.
struct SimInstrument::Slot {
    hid_device_ handle;
    std::string path; // the node it is open on
    SimNode::Kind kind = SimNode::Kind::Instrument;
    bool open = false;
    bool dead = false; // the device went away while this handle was open
    bool nonblocking = false;
    std::uint64_t generation = 0; // bumped by every open and close of the slot
    std::wstring lastError;
    hid_device_info info = makeInfo();
};

// A request is 00 05 AB CD 05 00 <code> with a code the instrument knows, padded with
// zeros to any length (a whole output report); std::nullopt for anything else.
std::optional<Command> parseRequest(const unsigned char *data, std::size_t length);

// A long run (a simulated logger serving for days) must not grow the log without end:
// beyond MaxLogEntries the older half goes.
template<typename T>
void keepBounded(std::vector<T> &log)
{
    if (log.size() > MaxLogEntries)
        log.erase(log.begin(), log.begin() + std::ptrdiff_t(log.size() - MaxLogEntries / 2));
}

} // namespace sim
