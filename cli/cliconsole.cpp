#include "cli/cliconsole.h"

#include "cli/cli.h"

#include <cstdio>
#include <mutex>

namespace cli {

const char ProgramName[] = "micro-ohm-meter-cli";

namespace {

void writeError(const QString &message)
{
    const QByteArray line = QByteArray(ProgramName) + ": " + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// --- Messages of the libraries (qWarning) ------------------------------------------------
// The device layer logs every failed open, write and read with qWarning: useful when
// looking into a fault, noise in a log run (a failing read gives two lines a sample).
// They reach standard error only with --verbose, and a message repeated right away is
// counted instead of printed again.

struct LibraryMessages {
    std::mutex mutex;
    bool verbose = false;
    QString last;
    qint64 repeats = 0;
};

LibraryMessages &libraryMessages()
{
    static LibraryMessages *const messages = new LibraryMessages; // used until exit
    return *messages;
}

// Says how often the last message came again; the caller holds the mutex.
void flushRepeatsLocked(LibraryMessages &messages)
{
    if (messages.repeats > 0)
        writeError(CommandLineTool::tr("（上一条消息又重复了 %1 次）").arg(messages.repeats));
    messages.repeats = 0;
    messages.last.clear();
}

} // namespace

void handleLibraryMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    LibraryMessages &messages = libraryMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    if (!messages.verbose && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (message == messages.last) {
        ++messages.repeats;
        return;
    }
    flushRepeatsLocked(messages);
    messages.last = message;
    writeError(message);
}

void setVerbose(bool verbose)
{
    LibraryMessages &messages = libraryMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    messages.verbose = verbose;
}

void flushRepeats()
{
    LibraryMessages &messages = libraryMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    flushRepeatsLocked(messages);
}

void say(const QString &message)
{
    LibraryMessages &messages = libraryMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    flushRepeatsLocked(messages);
    writeError(message);
}

int usageError(const QString &message)
{
    say(message);
    say(CommandLineTool::tr("用 “%1 --help” 查看用法。").arg(QLatin1String(ProgramName)));
    return UsageError;
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace cli
