/*
 * Keeps one link and the connection that open() stored last. Sampling and the stored upload use
 * that connection's handle, and the presence test its path, so they come after an open() that got
 * an answer. probe() closes each handle it gets and leaves the stored connection as it is.
 */
#include "cli/clidevice.h"

#include "device/protocol.h"

#include <algorithm>

namespace cli {

Instrument::Instrument()
{
    InstrumentLink::initLibrary();
}

Instrument::~Instrument()
{
    link.close(opened.handle);
}

std::vector<InstrumentLink::NodeProbe> Instrument::probe(const std::string &path)
{
    if (path.empty())
        return link.probeNodes();
    // One named node: opened, asked its status and closed, like a probe.
    const InstrumentLink::Connection connection = link.connectNode(path);
    // The session is no longer needed: the state below is worked out from the fields of
    // `connection`, which outlive the handle.
    link.close(connection.handle);
    InstrumentLink::NodeProbe node;
    node.path = path;
    // Tested before the handle, so that a node held elsewhere gets its own state and is not listed
    // as one that cannot be opened.
    if (connection.failure == InstrumentLink::OpenFailure::HeldElsewhere) {
        node.state = InstrumentLink::NodeState::HeldElsewhere;
    } else if (!connection.handle) {
        node.state = InstrumentLink::NodeState::CannotOpen;
        node.permissionDenied = connection.failure == InstrumentLink::OpenFailure::PermissionDenied;
        node.error = connection.error;
    } else if (connection.answered) {
        node.state = InstrumentLink::NodeState::Answers;
        node.storedCount = connection.storedCount;
    } else {
        node.state = InstrumentLink::NodeState::NoAnswer;
    }
    return {node};
}

const InstrumentLink::Connection &Instrument::open(const std::string &path)
{
    opened = path.empty() ? link.connect() : link.connectNode(path);
    if (!opened.answered) {
        // A node that does not answer is of no use here (the window keeps it to retry).
        link.close(opened.handle);
        // Cleared so that the destructor does not close the same handle again; the other fields
        // stay for the caller's message.
        opened.handle = nullptr;
    }
    return opened;
}

int Instrument::recordCount() const
{
    return opened.storedCount;
}

InstrumentLink::LiveSample Instrument::takeSample()
{
    link.issueLiveRequest(opened.handle);
    return link.takeLiveSample(opened.handle);
}

InstrumentLink::StoredUpload Instrument::readStoredBlock(int records, std::vector<unsigned char> &block)
{
    return link.readStoredBlock(opened.handle, protocol::storedReportCount(records), block);
}

bool Instrument::nodePresent()
{
    // Enumerated anew on each call; a node in the list is present, which does not mean that it
    // answers.
    const std::vector<std::string> nodes = link.instrumentNodes();
    return std::find(nodes.begin(), nodes.end(), opened.path) != nodes.end();
}

std::size_t Instrument::nodeCount()
{
    return link.instrumentNodes().size();
}

} // namespace cli
