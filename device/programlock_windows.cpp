#include "device/lockfile.h"

#include <QDir>

#include <windows.h>

namespace lockfile {

namespace {

QString systemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return message;
}

} // namespace

// Windows has no advisory locks that end with the process the way flock does, but a
// file opened without sharing cannot be opened again by anyone until its handle is
// closed, which the system does when the process ends, however it ends.
Attempt lock(const QString &path, qintptr &handle, QString &error)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link is opened itself, not followed.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        handle = -1;
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            return Attempt::Busy;
        error = systemMessage(code);
        return Attempt::NoRoom;
    }
    handle = reinterpret_cast<qintptr>(file);
    // For whoever looks at the file: the process that holds it.
    const QByteArray pid = QByteArray::number(qint64(GetCurrentProcessId())) + "\r\n";
    DWORD written = 0;
    if (!SetEndOfFile(file) || !WriteFile(file, pid.constData(), DWORD(pid.size()), &written, nullptr))
        qWarning("lock: cannot write to %s", qPrintable(path));
    return Attempt::Held;
}

void unlock(qintptr handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

QString userSuffix()
{
    return QString();
}

} // namespace lockfile
