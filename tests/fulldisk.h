#pragma once
// A full disk for the tests of the writers (Linux: a file-size limit).

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

// A full disk, for root as well: caps the size a file of this process may grow to
// (RLIMIT_FSIZE), with SIGXFSZ ignored so that a write past it fails instead of
// killing the process. The old limit and handler come back with restore() or at the end
// of the scope.
class FullDisk
{
public:
    FullDisk()
    {
        valid = getrlimit(RLIMIT_FSIZE, &saved) == 0;
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FullDisk() { restore(); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // From now on no file grows beyond `bytes`.
    bool limitTo(rlim_t bytes)
    {
        rlimit small = saved;
        small.rlim_cur = bytes;
        return valid && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    bool restore()
    {
        if (restored)
            return true;
        restored = true;
        std::signal(SIGXFSZ, savedHandler);
        return valid && setrlimit(RLIMIT_FSIZE, &saved) == 0;
    }

private:
    rlimit saved{};
    void (*savedHandler)(int) = SIG_DFL;
    bool valid = false;
    bool restored = false;
};

} // namespace testsupport
