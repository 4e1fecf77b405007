#pragma once
// The link to the instrument: the one place that calls hidapi. The window owns one
// link (the command-line logger owns its own); the real-time worker is handed it.
//
// Device lock. Every hidapi call of a link, from the window thread or the worker,
// happens under the link's device lock, and an exchange holds it from its write to its
// last read: the instrument answers strictly request by request, and hidapi's error
// state is not thread-safe.
//
// Sessions. Every successful open starts a numbered session; closing ends it. Closing
// never waits for the device lock: the session is marked closed at once and the handle
// is handed to hid_close by whoever holds the lock next (right away when nobody does,
// else the worker when its exchange in flight ends). A live sample checks its session
// before each of its two exchanges, so a closed session costs at most the one read
// already under way, and that read is never followed by another.
//
// Live requests travel from the window to the worker through a queue. Each one takes
// a ticket holding its session when it is issued; the worker performs it only while
// that session is still open, so a request for a closed handle is dropped even when a
// new handle happens to get the old one's address.
//
// Nodes. The instrument is a USB HID device 1a86:e429, but so is a common HID bridge
// chip that other meters' cables use: a link may find several such nodes (hidraw paths
// such as "/dev/hidraw3"). It takes the first one that answers the status request with
// a valid status reply.
//
// One program per node. Before a node is opened, its lock (see programlock.h, named
// after the node) is taken; the lock goes with the handle and is given up once the
// handle has been closed. A node whose lock another program of ours holds is not
// opened at all: discovery goes on with the next node.
//
// Frames are written padded with zeros to the node's output report length, read from
// its report descriptor (see reportdescriptor.h); 7 bytes when the descriptor gives none.
//
// Failed opens, writes and reads are logged with qWarning and hidapi's hid_error text.
// Nothing here shows anything to the user.

#include "device/programlock.h"
#include "device/protocol.h"

#include <hidapi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class InstrumentLink
{
public:
    // Numbers the sessions of one link, from 1; 0 means "no session".
    using Session = std::uint64_t;

    InstrumentLink();
    // Closes the open handle and every handle still waiting to be closed. The worker
    // that was handed this link must be gone (its thread joined) first.
    ~InstrumentLink();
    InstrumentLink(const InstrumentLink &) = delete;
    InstrumentLink &operator=(const InstrumentLink &) = delete;

    // hid_init(). Its result is returned; callers may ignore it (repeating it is
    // harmless: hidapi initialises once).
    static int initLibrary();

    // --- Discovery ---------------------------------------------------------------------

    enum class NodeState {
        Answers,    // opened, and its status reply was valid: storedCount holds its count
        NoAnswer,   // opened, but the status read got nothing, failed, or a wrong reply
        CannotOpen, // hid_open_path failed: see permissionDenied and error
        InUse,      // the node of this link's open session; not touched
        HeldElsewhere, // another program of ours holds the node's lock; not opened
    };
    struct NodeProbe {
        std::string path;              // hidapi's path of the node, e.g. "/dev/hidraw3"
        NodeState state = NodeState::NoAnswer;
        int storedCount = 0;           // Answers only: recordCount of its status reply
        bool permissionDenied = false; // CannotOpen only: the node refused us (no udev rule)
        std::string error;             // CannotOpen only: hid_error text (UTF-8), may be empty
    };

    // Paths of every 1a86:e429 node hidapi enumerates, in its order. Empty when there
    // is none. Opens nothing.
    std::vector<std::string> instrumentNodes();

    // Every 1a86:e429 node, each opened, asked for its status once (one write, one read
    // of up to 1000 ms) and closed again, in enumeration order. Never touches the node
    // of this link's open session (reported InUse), never starts or ends a session.
    // Takes up to a second per node that does not answer.
    std::vector<NodeProbe> probeNodes();

    // Why no node could be used.
    enum class OpenFailure {
        None,             // a node was opened
        NoDevice,         // no 1a86:e429 node is plugged in
        PermissionDenied, // a node refused us (failedPath); see the udev rule in the README
        OpenFailed,       // a node could not be opened for another reason (failedPath, error)
        HeldElsewhere,    // a node is held by another program of ours (failedPath)
    };

    // The outcome of connect(). `handle` is null when no node could be opened.
    struct Connection {
        hid_device *handle = nullptr;
        Session session = 0;     // the session started for handle; 0 when null
        std::string path;        // the node of handle
        int writeResult = 0;     // of the status exchange on handle (0 when none was made)
        int readResult = 0;      // ditto: bytes read, 0 on timeout, -1 on error
        std::array<unsigned char, protocol::StatusReplyLength> reply{}; // zero-filled first
        bool answered = false;   // the read delivered a reply that passed the status reply's checks
        int storedCount = 0;     // answered only: the reply's recordCount
        // Set when handle is null, and also when handle did not answer while another node
        // refused us or was held by another program (that node may be the instrument).
        OpenFailure failure = OpenFailure::None;
        std::string failedPath;
        std::string error;       // hid_error text of the failed open (UTF-8)
    };

    // Ends the open session (see close()), then opens the instrument and asks its
    // status: each 1a86:e429 node in turn is opened (non-blocking), sent the status
    // request and read once (1000 ms); the first node with a valid status reply is kept
    // and every other node opened here is closed again. When none answers validly, the
    // first node that could be opened is kept, with its status exchange's results, so
    // that with a single node this is exactly "open, then ask the status". Waits for a
    // worker exchange in flight to end (it cannot start another: its session is closed).
    Connection connect();

    // As connect(), but only the node at `path` is tried (a node the user named),
    // whether or not it is enumerated: failure is PermissionDenied or OpenFailed when
    // it cannot be opened, never NoDevice.
    Connection connectNode(const std::string &path);

    // Ends the open session, then opens the instrument's node again without asking
    // anything: the node that connect() or reopen() kept last, or, when there was none
    // yet, the first node that opens. Returns the handle (non-blocking mode set), or
    // null when it cannot be opened. Waits for a worker exchange in flight to end.
    hid_device *reopen();

    // Ends the session of `handle` if it is the open one: from now on nothing is done
    // on it, and requests issued for it are dropped. Never waits: hid_close happens now
    // when the device is idle, else as soon as the exchange in flight ends. Anything
    // else (null, a handle closed before) is ignored, so a stale pointer is never handed
    // to hid_close.
    void close(hid_device *handle);

    // The session open now; 0 when none.
    Session currentSession() const;
    // True while `handle` is the open handle of the current session.
    bool isOpen(hid_device *handle) const;
    // The node of the open session, or else the one opened last (kept after a close so
    // that a later removal of it is still recognised); "" before any open.
    std::string instrumentNode() const;
    // True for a USB HID device with the instrument's ids (also the bridge chip's).
    static bool hasInstrumentIds(unsigned short vendorId, unsigned short productId);

    // --- Exchanges on the open handle (window thread) -------------------------------

    struct ExchangeResult {
        int writeResult = 0; // hid_write: bytes written, -1 on error (never acted upon)
        int readResult = 0;  // hid_read_timeout: bytes read, 0 on timeout, -1 on error
    };

    // One exchange: writes the frame for `code`, then reads `length` bytes into
    // `reply`, zero-filled first. A handle that is not the open one is not touched: the
    // result is then {-1, -1} and the reply stays zero. Waits for a worker exchange in
    // flight to end.
    ExchangeResult exchange(hid_device *handle, protocol::CommandCode code, unsigned char *reply,
                            std::size_t length);

    struct StoredUpload {
        int writeResult = 0; // hid_write: bytes written, -1 on error (never acted upon)
        int readResult = 0;  // the last read's result; earlier ones are not kept
        bool cutShort = false; // a report delivered 1-63 bytes, or came after one that never came
        // The upload failed as a whole: the last read failed (-1) or a report came cut
        // short. Nothing of the block is to be decoded then.
        bool failed = false;
    };

    // The stored-record upload: writes CmdReadStoredRecords, then reads `reports` input
    // reports of 64 bytes, report r at offset 64 * r of `block`. On return `block` holds
    // exactly what was delivered: the reports that came whole, up to the first that
    // never came (a timeout; the reports read are N/15 + 1, which can be one more than
    // the stream needs). A handle that is not the open one is not touched ({-1, -1},
    // failed, empty block).
    StoredUpload readStoredBlock(hid_device *handle, int reports, std::vector<unsigned char> &block);

    // --- Live samples ------------------------------------------------------------------

    // Window thread, right before it emits a request for `handle`: records the ticket
    // that the worker's matching run will take. Returns the ticket's session (0 when
    // `handle` is not open: the run will be dropped). Never waits for the device lock.
    Session issueLiveRequest(hid_device *handle);

    struct LiveSample {
        bool performed = false;    // false: the request was stale and dropped untouched
        bool interrupted = false;  // its session closed after the first exchange: the
                                   // second was not made and there is nothing to report
        Session session = 0;       // the session it ran for
        int measurementResult = 0; // read result of the measurement exchange
        int modeRangeResult = 0;   // read result of the mode/range exchange
        // A read failed (-1) and the node is gone: hidapi says the device was
        // disconnected, or the node is no longer enumerated.
        bool nodeGone = false;
        std::array<unsigned char, 64> measurement{}; // zero-filled before its read
        std::array<unsigned char, 64> modeRange{};   // zero-filled before its read
        // Both replies decoded from the bytes their reads delivered, and what the sample
        // is: the one statement of the live-sample rules for the window and the logger.
        // Meaningful when performed and not interrupted.
        protocol::LiveDecoding decoded;
        protocol::LiveKind kind = protocol::LiveKind::FailedRead;
    };

    // Worker thread: takes the oldest ticket and, when its session is still open for
    // `handle`, makes the measurement exchange and then, if the session is still open,
    // the mode/range exchange, under one hold of the device lock (hid_init first, as
    // every run does).
    LiveSample takeLiveSample(hid_device *handle);

private:
    class IoLock; // holds the device lock for a scope
    struct Ticket {
        hid_device *handle;
        Session session;
    };
    // A closed session's handle, waiting for hid_close, and its node's lock, given up
    // right after.
    struct Retired {
        hid_device *handle;
        ProgramLock lock;
    };

    // Device-lock helpers. unlockIo() closes retired handles before it lets go, and
    // takes the lock again when a close came in meanwhile.
    void lockIo();
    void unlockIo();
    void closeRetiredLocked();
    // Ends the open session (state only); its handle joins the retired ones.
    void retireOpenSession();
    bool isCurrent(hid_device *handle, Session session) const;
    std::size_t frameLength(hid_device *handle) const;

    // Caller holds the device lock.
    std::vector<std::string> enumerateLocked();
    hid_device *openPathLocked(const std::string &path, NodeProbe &probe);
    // connect() over these nodes, in this order.
    Connection connectLocked(const std::vector<std::string> &paths);
    ExchangeResult exchangeLocked(hid_device *handle, std::size_t writeLength,
                                  protocol::CommandCode code, unsigned char *reply,
                                  std::size_t length);
    void startSession(hid_device *handle, const std::string &path, std::size_t writeLength,
                      ProgramLock lock);
    bool nodeGoneLocked(const std::string &path, const std::string &readError);

    std::mutex ioMutex;

    // Guarded by stateMutex, a short lock never held across a hidapi call, so that the
    // window can close sessions and issue tickets while an exchange runs.
    mutable std::mutex stateMutex;
    hid_device *openHandle = nullptr;
    std::string openPath;
    std::size_t openWriteLength = 0;
    ProgramLock openLock; // of openPath
    std::string lastNode;
    Session session = 0;
    Session lastSession = 0;
    std::deque<Ticket> tickets;
    std::vector<Retired> retired; // sessions closed, hid_close not yet made
};
