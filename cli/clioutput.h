#pragma once
// Where the logger's CSV goes: standard output, a new file, or (--append) the end of an
// existing file whose numbering goes on; and the progress line on a terminal.

#include "cli/clistop.h"

#include <QByteArray>
#include <QString>

class DurableCsvWriter;

namespace cli {

// The longest --count, and the highest row number a file appended to may end with:
// about 31 years of samples at the shortest interval, and far below what the clock and
// the row numbers can hold.
constexpr qint64 MaxCount = 1000000000;

// The CSV's destination as the options give it.
struct OutputOptions {
    QString file;        // empty: standard output
    bool append = false; // --append: rows go after those of the existing file
};

// "standard output" or the file name, for messages.
QString outputName(const QString &output);

// Opens where the CSV goes and writes its header (an appended file has one already).
// `next` is the number of the first row. On failure, says why and returns the exit
// status (Success when standard output's reader has already gone); -1 when open.
int openOutput(DurableCsvWriter &out, const OutputOptions &output, const QByteArray &header, qint64 &next);
// Writes lines; on failure says why. A reader that went away is not a failure.
bool writeLine(DurableCsvWriter &out, const QByteArray &line, const QString &output);
// Closes the output: `status`, or Failure (said why) when the last write fails.
int finishOutput(DurableCsvWriter &out, const QString &output, int status);

// The progress line on a terminal: rows, elapsed time, last reading, redrawn in place.
class Progress
{
public:
    explicit Progress(bool enabled)
        : enabled(enabled)
    {
    }
    void show(qint64 rows, Clock::duration elapsed, const QString &last);
    // While the log waits for the instrument to come back.
    void showWaiting(qint64 rows, Clock::duration elapsed, const QString &since);
    void end();

private:
    void draw(const QString &text);

    bool enabled;
    bool shown = false;
};

} // namespace cli
