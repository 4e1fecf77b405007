#pragma once
// The one place that talks to hidapi. Every hidapi call of the program, from the
// window thread or the real-time worker, goes through these functions and happens
// under one process-wide lock: hidapi's initialisation and error state are not
// thread-safe, and the instrument answers strictly request by request, so an exchange
// holds the lock from its write to its last read. A handle is closed or replaced only
// under the lock, so never while an exchange runs on it.
//
// Live-sample requests travel from the window to the worker through a queue. Each one
// carries a ticket taken when it was issued; the worker performs it only while the
// instrument session it was issued for is still open. Sessions are numbered, so a
// request for a closed handle is dropped even when a new handle happens to get the
// old handle's address.

#include "device/protocol.h"

#include <hidapi.h>

#include <array>
#include <cstddef>
#include <vector>

namespace InstrumentLink {

// hid_init(). Its result is returned; callers may ignore it (repeating it is harmless).
int initLibrary();

// Opens the instrument (hid_open(0x1A86, 0xE429, no serial)) and puts the handle in
// non-blocking mode; every read passes its own timeout anyway. A handle of ours that
// is still open is closed first: there is one instrument and one session at a time.
// Returns nullptr when the instrument cannot be opened.
hid_device *open();

// Closes `handle` if it is the handle currently open. Anything else (null, a handle
// closed before) is ignored, so a stale pointer is never handed to hid_close.
void close(hid_device *handle);

// True while `handle` is the open handle of the current session.
bool isOpen(hid_device *handle);

// Result of one request/reply exchange.
struct ExchangeResult {
    int writeResult = 0; // hid_write: bytes written, -1 on error (never acted upon)
    int readResult = 0;  // hid_read_timeout: bytes read, 0 on timeout, -1 on error
};

// One exchange: writes the frame for `code`, then reads `length` bytes (at most the
// buffer size) into `reply`, zero-filled first. A handle that is not open is not
// touched: the result is then {-1, -1} and the reply stays zero.
ExchangeResult exchange(hid_device *handle, protocol::CommandCode code, unsigned char *reply,
                        std::size_t length);

// The stored-record upload: writes CmdReadStoredRecords, then reads `reports` input
// reports of 64 bytes into `block` (resized to 64 * reports, zero-filled), report r at
// offset 64 * r. readResult is the result of the last read; earlier ones are not kept.
ExchangeResult readStoredBlock(hid_device *handle, int reports,
                               std::vector<unsigned char> &block);

// --- Live samples -------------------------------------------------------------------
// Window thread, right before it emits a request for `handle`: records the ticket
// that the worker's matching run will take. Never blocks on a running exchange.
void issueLiveRequest(hid_device *handle);

struct LiveSample {
    bool performed = false;       // false: the request was stale and dropped untouched
    int measurementResult = 0;    // read result of the measurement exchange
    int modeRangeResult = 0;      // read result of the mode/range exchange
    std::array<unsigned char, 64> measurement{}; // zero-filled before its read
    std::array<unsigned char, 64> modeRange{};   // zero-filled before its read
};

// Forgets the tickets of requests that will never run: called once the worker that
// would have taken them is gone (its thread joined, its queued requests discarded).
void discardLiveRequests();

// Worker thread: takes the oldest ticket and, when its session is still open for
// `handle`, makes the measurement exchange and then the mode/range exchange under one
// hold of the lock (hid_init first, as every run does).
LiveSample takeLiveSample(hid_device *handle);

} // namespace InstrumentLink
