#pragma once
// The logger's access to the instrument: finding the node that answers, opening a
// node by path, and the exchanges the window makes (status, live sample, stored
// block). A thin layer over hidapi's C functions, used from one thread only.

#include "device/protocol.h"

#include <QString>

#include <array>
#include <vector>

struct hid_device_;

namespace cli {

// One 1a86:e429 node and what it did when it was tried.
struct NodeState {
    enum class Kind {
        Answers,    // opened, and gave a valid status reply
        Silent,     // opened, but no valid status reply
        CannotOpen, // hid_open_path failed
    };
    QString path;
    Kind kind = Kind::CannotOpen;
    int records = 0;               // Answers: the status reply's record count
    bool permissionDenied = false; // CannotOpen: the node refused us
    QString reason;                // CannotOpen: hidapi's error text
};

// The two replies of one live sample, as the window's worker gets them.
struct LiveExchange {
    int measurementResult = 0; // read result of the measurement exchange
    int modeRangeResult = 0;   // read result of the mode/range exchange
    std::array<unsigned char, 64> measurement{};
    std::array<unsigned char, 64> modeRange{};
};

class Instrument
{
public:
    enum class OpenResult {
        Opened,
        NoDevice,         // no node with the instrument's ids, or the given node cannot be opened
        NoAnswer,         // nodes were found and opened, but none answered the status request
        PermissionDenied, // no node answered, and one refused to be opened
    };

    Instrument();  // hid_init
    ~Instrument(); // closes the open node, hid_exit
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    // Every 1a86:e429 node in enumeration order, each opened, asked for its status and
    // closed again.
    std::vector<NodeState> survey();

    // Opens the first node that answers the status request, or only `path` when it is
    // not empty. `nodes` receives what each tried node did (for the messages).
    OpenResult open(const QString &path, std::vector<NodeState> &nodes);

    QString path() const { return openPath; }
    int recordCount() const { return records; }

    // The measurement exchange, then the mode/range exchange.
    LiveExchange takeSample();
    // The stored-record upload for `recordCount` records: the result of the last read,
    // or -1 as soon as a read fails.
    int readStoredBlock(int recordCount, std::vector<unsigned char> &block);

private:
    NodeState tryNode(const char *path, hid_device_ *&handle);
    int exchange(protocol::CommandCode code, unsigned char *reply, std::size_t length);

    hid_device_ *device = nullptr;
    QString openPath;
    int records = 0;
};

} // namespace cli
