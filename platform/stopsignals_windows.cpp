#include "platform/stopsignals.h"

#include <QDir>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace stopsignals {

namespace {

std::atomic<void (*)(int)> stopHandler {nullptr};

BOOL WINAPI onControl(DWORD event)
{
    void (*const handler)(int) = stopHandler.load();
    if (!handler)
        return FALSE; // the default: the process ends
    handler(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    // For the console closed, log-off and shutdown, Windows ends the process when the
    // handler returns; the handler gives the program the few seconds it has to end
    // cleanly first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(4000);
    return TRUE;
}

// One argument of a command line as the C runtime of the started program splits it.
QString quoted(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(QRegExp(QStringLiteral("[\\s\"]"))))
        return argument;
    QString text = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            text += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            text += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        text += c;
    }
    text += QString(backslashes * 2, QLatin1Char('\\'));
    return text + QLatin1Char('"');
}

} // namespace

void block()
{
    // Console control events come on a thread of their own: nothing to block. Windows
    // has no SIGPIPE: a closed pipe fails the write.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void startTaking(void (*onStop)(int))
{
    stopHandler = onStop;
    SetConsoleCtrlHandler(onControl, TRUE);
}

void dieOf(int signalNumber)
{
    // The status a console program ended by Ctrl+C has (STATUS_CONTROL_C_EXIT).
    (void)signalNumber;
    ExitProcess(0xC000013A);
}

QString programFileName(const char *name)
{
    return QString::fromLocal8Bit(name) + QStringLiteral(".exe");
}

int handOver(const QString &path, char *argv[])
{
    // Windows cannot replace a process: the other program runs in this console with
    // this one's standard handles, and this one ends with its status. Control events
    // reach both; this one leaves them to it.
    QString commandLine = quoted(QDir::toNativeSeparators(path));
    // The arguments as the C runtime received them (wide, so that no character is lost).
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    int given = 0;
    while (argv[given])
        ++given;
    for (int i = 1; i < given; ++i) {
        const QString argument = wide && count == given ? QString::fromWCharArray(wide[i]) : QString::fromLocal8Bit(argv[i]);
        commandLine += QLatin1Char(' ') + quoted(argument);
    }
    LocalFree(wide);
    std::wstring line = commandLine.toStdWString();
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    SetConsoleCtrlHandler(nullptr, TRUE); // Ctrl+C goes to the other program alone
    if (!CreateProcessW(QDir::toNativeSeparators(path).toStdWString().c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &process)) {
        SetConsoleCtrlHandler(nullptr, FALSE);
        return ENOENT;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    ExitProcess(status);
}

} // namespace stopsignals
