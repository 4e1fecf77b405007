#pragma once
// The logger's commands as one table: each command's name, its line in --help, the
// options it takes and the function that runs it. The help's list of commands, the
// command argument's text, the check of which options a command takes and the dispatch
// all come from commands() (clicommands.cpp); each command lives in a cli/cmd_*.cpp
// file of its own.

#include "cli/cli.h"
#include "cli/clioutput.h"
#include "cli/clipublish.h"
#include "device/protocol.h"

#include <QCoreApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The translation context of the heatrun command's texts.
class HeatRunTool
{
    Q_DECLARE_TR_FUNCTIONS(HeatRunTool)
};

namespace cli {

// The options that several commands share, read once for all of them.
struct CommonOptions {
    QString device; // empty: find the instrument
    int intervalMs = protocol::DefaultSampleIntervalMs;
    OutputOptions output;   // --output (empty: standard output), --append
    PublishOptions publish; // --publish, --cafile, --publish-drain
    bool simulated = false; // this is the simulated build: its rows and messages say so
};

// What a command is started with.
struct Invocation {
    const QCommandLineParser &parser;
    QStringList arguments; // the positional arguments after the command's name
    CommonOptions common;
    int argc = 0;
    char **argv = nullptr; // as main() got them, for a hand-over
};

// What runs a command once every option has been read and checked.
using Work = std::function<int()>;

struct Command {
    enum class Kind {
        HandOver,   // another program beside this one checks the arguments and runs it
        Files,      // reads files, not the instrument; takes arguments after its name
        Instrument, // reads the instrument; nothing after its name
    };
    QString name;
    Kind kind = Kind::Instrument;
    // Its entry in --help: under "Commands" by its name, or with `synopsis` (such as
    // "plan check FILE") under "Test plans". Lines after the first are indented under it.
    QString summary;
    QString synopsis;
    bool testPlans = false;
    // The options only this command takes, shown in --help, and the shared ones it takes
    // (by name: "device", "interval", "output", "append", "publish", ...).
    QList<QCommandLineOption> options;
    QStringList shared;
    // Options whose value may be left out ("--reconnect" alone, or "--reconnect 60").
    QStringList optionalNumber;
    // Reads and checks the command's own options: a usage error's status, or Success with
    // `work` set. HandOver and Files commands do everything here and leave `work` empty.
    std::function<int(const Invocation &, Work &work)> prepare;
};

// The shared options, in the order --help shows them.
QList<QCommandLineOption> sharedOptions();
// Every command, in the order --help lists them.
const std::vector<Command> &commands();

// The commands, one cmd_*.cpp file each (report and verify, both handed to the report
// program, share cmd_report.cpp).
Command listCommand();
Command readCommand();
Command logCommand();
Command downloadCommand();
Command serveCommand();
Command reportCommand();
Command captureCommand();
Command verifyCommand();
Command planCommand();
Command spcCommand();
Command heatRunCommand();

// Hands the run over to `program` beside this executable, with the arguments `argv`.
// Never looked up on PATH. Returns only when it could not be started (said why).
int handOver(const char *program, const QString &missingMessage, char *argv[]);

} // namespace cli
