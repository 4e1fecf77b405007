#pragma once
// What ends a program from outside, and handing a program over to another one.
//
// stopsignals_linux.cpp: SIGINT and SIGTERM, blocked in every thread and taken by one
// thread with sigwait; the hand-over is execv. stopsignals_windows.cpp: the console's
// control events (Ctrl+C, Ctrl+Break, the console closed, log-off, shutdown), taken by
// the handler thread Windows starts for them; the hand-over runs the other program
// with the same console and ends with its exit status.

#include <QByteArray>
#include <QString>

namespace stopsignals {

// Blocks the stop signals in the calling thread: call before any other thread exists,
// so that every thread inherits the mask (nothing to block on Windows). A write to a
// closed pipe fails with EPIPE instead of ending the program. On Windows the standard
// streams are also put in binary mode: the rows and messages are the same bytes on
// both systems (lines end in "\n", not "\r\n").
void block();
// Starts taking them: `onStop` runs (on a thread of its own) for every one, with the
// signal's number (SIGINT for Ctrl+C on Windows, SIGTERM for the others).
void startTaking(void (*onStop)(int signalNumber));
// Ends the program as the signal `signalNumber` would have ended it, had it not been
// taken.
[[noreturn]] void dieOf(int signalNumber);

// The file name of the program `name` beside this one ("name.exe" on Windows).
QString programFileName(const char *name);
// Replaces this program by the one at `path` with the arguments `argv` (argv[0] first,
// null-terminated). Returns only when it cannot be started, with errno's value.
int handOver(const QString &path, char *argv[]);

} // namespace stopsignals
