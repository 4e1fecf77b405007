#include "results/resultslock.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <io.h>
#include <thread>
#include <windows.h>

namespace results {

namespace {

// The byte every writer locks: beyond any file's end, so the data stay writable.
constexpr DWORD LockOffsetHigh = 0x7fffffff;
constexpr DWORD LockOffsetLow = 0xfffffff0;

} // namespace

bool ResultsFileLock::acquire(const QString &path, int patienceMs)
{
    release();
    busy = false;
    error.clear();
    // Opened for writing (as on Linux), never created; others may go on reading,
    // writing and renaming it.
    const HANDLE file = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = qt_error_string(int(GetLastError()));
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        OVERLAPPED at {};
        at.Offset = LockOffsetLow;
        at.OffsetHigh = LockOffsetHigh;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            // A descriptor owns the handle from here: closing it gives the lock up.
            fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
            if (fd < 0) {
                CloseHandle(file);
                error = qt_error_string(ERROR_TOO_MANY_OPEN_FILES);
                return false;
            }
            return true;
        }
        const DWORD why = GetLastError();
        const bool held = why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING;
        if (!held || std::chrono::steady_clock::now() >= until) {
            busy = held;
            error = busy ? QCoreApplication::translate("ResultsFileLock", "另一个程序正在写这个结果文件")
                         : qt_error_string(int(why));
            CloseHandle(file);
            return false;
        }
        // The other writer holds it for one row: a short wait is enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ResultsFileLock::release()
{
    if (fd >= 0)
        ::_close(fd);
    fd = -1;
}

} // namespace results
