#pragma once
// Opening the instrument and judging its live samples, as every command that reads it
// does: which exit status a failed open has, what became of a sample, and the messages
// of a lost link.

#include "device/instrumentlink.h"

#include <QByteArray>
#include <QString>

namespace cli {

class Instrument;

// A log or a capture ends when this many samples in a row gave no row (read errors,
// invalid replies).
constexpr int FailuresToGiveUp = 10;

// Opens the instrument (the first node that answers, or the node given with --device):
// Success, or the exit status after saying why not.
int openInstrument(Instrument &instrument, const QString &device);
// The open instrument as records name it (see device/instrumentidentity.h).
QString instrumentText(Instrument &instrument, bool simulated);

// What became of one live sample.
enum class SampleOutcome {
    Row,       // decoded into a row
    Invalid,   // a reply that is not a row (wrong header, no unit): the window drops
               // such a sample and goes on
    ReadError, // a read failed (-1) on a node still there, and neither timed out: dropped as well
    NoAnswer,  // a read got nothing within its timeout: the instrument stopped answering
    NodeGone,  // a read failed and the node is gone: the cable was pulled
};
SampleOutcome outcome(const InstrumentLink::LiveSample &sample, protocol::LiveDecoding &decoded);

// One CSV line of a sample that is a row.
QByteArray liveLine(int number, const protocol::LiveDecoding &decoded);

// The message of a link lost during a live sample; `rows` < 0 when no row count is due.
void sayLinkLost(SampleOutcome lost, const Instrument &instrument, qint64 rows);
// Samples that failed one after another, each a read error or an invalid reply: a log
// or a capture gives up after FailuresToGiveUp of them.
struct FailuresInRow {
    int failed = 0;
    int readErrors = 0;

    // Counts a sample's outcome (a row starts the count again); true when it is time to
    // give up. A lost link is not counted: it ends the run by itself.
    bool count(SampleOutcome taken);
    bool givenUp() const { return failed >= FailuresToGiveUp; }
    void reset() { failed = readErrors = 0; }
    // Says that the run gives up, with the rows written.
    void say(qint64 rows) const;
};

} // namespace cli
