#pragma once
// Opening the instrument and judging its live samples, as every command that reads it
// does: which exit status a failed open has, what became of a sample, and the messages
// of a lost link.

#include "cli/clistop.h"
#include "device/instrumentlink.h"

#include <QByteArray>
#include <QString>

#include <chrono>

class QCommandLineParser;

namespace cli {

class Instrument;

// A log or a capture ends when this many samples in a row gave no row (read errors,
// invalid replies).
constexpr int FailuresToGiveUp = 10;

// The longest --duration (and --reconnect wait) of a run, in seconds.
constexpr double MaxDurationS = 1000000000.0;

// Reads the end of a sampling run: --count N samples or --duration SECONDS, at most one
// of them; 0 stays in the one not given. Success, or the exit status of a usage error
// after saying why.
int readCountOrDuration(const QCommandLineParser &parser, qint64 &count, double &durationS);

// The times live samples are due at, start + k · interval, so that a long run does not
// drift, and the run's end: after `count` samples or `durationS` seconds (0: no limit).
// A sample that falls due while a slow reply is awaited is taken as soon as possible;
// the grid points a reply let pass entirely are skipped.
class SampleGrid
{
public:
    SampleGrid(Clock::time_point start, std::chrono::milliseconds interval, qint64 count = 0, double durationS = 0.0);
    // When the next sample is due.
    Clock::time_point due() const { return tick; }
    // The run is over once `samples` were taken, or the next is due after its end.
    bool over(qint64 samples) const { return (count > 0 && samples >= count) || (timed && tick >= end); }
    // The run's end; Clock::time_point::max() without --duration.
    Clock::time_point endTime() const { return timed ? end : Clock::time_point::max(); }
    // On to the next sample once one was taken: the number of grid points skipped.
    qint64 advance();
    // The grid starts again at `from` (after a wait for the instrument).
    void restart(Clock::time_point from) { tick = from; }

private:
    Clock::time_point tick;
    std::chrono::milliseconds interval;
    qint64 count;
    bool timed;
    Clock::time_point end;
};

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
