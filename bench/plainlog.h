#pragma once
// The plainest durable log a program can keep: each line handed to write() on the calling
// thread, fdatasync on the same thread once half a second has passed since the last one
// (the promise our logs make: at most half a second of rows lost to a power cut), and the
// timestamp formatted by hand. The benches' peer for our CSV writers.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace plainlog {

// "2027-01-03T12:00:00.123+01:00": the local time now, as our rows carry it.
inline int timestamp(char *out, std::size_t size)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    return std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%c%02ld:%02ld", local.tm_year + 1900,
                         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                         now.tv_nsec / 1000000, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

class File
{
public:
    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // A new file (never one already there).
    bool create(const char *path)
    {
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        clock_gettime(CLOCK_MONOTONIC, &lastSync);
        return fd >= 0;
    }

    bool append(const char *data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (double(now.tv_sec - lastSync.tv_sec) + double(now.tv_nsec - lastSync.tv_nsec) / 1e9 < 0.5)
            return true;
        lastSync = now;
        return ::fdatasync(fd) == 0;
    }

    // The last sync and the close.
    bool finish()
    {
        const bool synced = ::fdatasync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        return synced && closed;
    }

private:
    int fd = -1;
    timespec lastSync{};
};

} // namespace plainlog
