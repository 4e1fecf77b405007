#pragma once
// The logger's hold on the instrument: one InstrumentLink (the window's device layer)
// and the session it opened. The link finds the node that answers, makes the exchanges
// and knows a pulled cable; this only keeps the handle and closes it at the end. Used
// from one thread: a live sample's request is issued and taken right away.

#include "device/instrumentlink.h"

#include <string>
#include <vector>

namespace cli {

class Instrument
{
public:
    Instrument();  // hid_init
    ~Instrument(); // ends the session
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    // Every 1a86:e429 node, each opened, asked for its status and closed again; with
    // `path`, that node only (whether or not it is enumerated).
    std::vector<InstrumentLink::NodeProbe> probe(const std::string &path);

    // Opens the first node that answers the status request, or only `path` when it is
    // not empty. The session stays open when a node answered (connection().answered).
    const InstrumentLink::Connection &open(const std::string &path);
    const InstrumentLink::Connection &connection() const { return opened; }
    // The status reply's record count of the node opened.
    int recordCount() const;

    // One live sample: the measurement exchange, then the mode/range exchange, as the
    // window's worker makes them.
    InstrumentLink::LiveSample takeSample();
    // The stored-record upload for `records` records.
    InstrumentLink::StoredUpload readStoredBlock(int records, std::vector<unsigned char> &block);
    // The node opened last is still enumerated.
    bool nodePresent();
    // The 1a86:e429 nodes enumerated now.
    std::size_t nodeCount();

private:
    InstrumentLink link;
    InstrumentLink::Connection opened;
};

} // namespace cli
