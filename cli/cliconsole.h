#pragma once
// The logger's voice on standard error: its own messages, each prefixed with the
// program's name, and the libraries' qWarning messages, which reach standard error only
// with --verbose and are counted instead of repeated.

#include <QCoreApplication>
#include <QString>

#include <string>

// The translation context of the logger's texts.
class CommandLineTool
{
    Q_DECLARE_TR_FUNCTIONS(CommandLineTool)
};

namespace cli {

extern const char ProgramName[];

// One message line on standard error, prefixed with the program's name.
void say(const QString &message);
// Says the message and where the usage is; returns UsageError.
int usageError(const QString &message);

// The message handler of the libraries' messages (qInstallMessageHandler).
void handleLibraryMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
// --verbose: the libraries' messages reach standard error.
void setVerbose(bool verbose);
// Says how often the last library message came again, when it did.
void flushRepeats();

QString fromUtf8(const std::string &text);

} // namespace cli
