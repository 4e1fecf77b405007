// Linked into every test program: before main runs, the process gets folders of its own
// for everything the program keeps in the user's folders (settings and plans under
// $XDG_CONFIG_HOME, sessions and results under $XDG_DATA_HOME, caches, state, the node
// locks under $XDG_RUNTIME_DIR), whatever the environment it was started in says.
// A desktop that exports XDG_CONFIG_HOME must not see a test replace its plans or
// settings. Programs a test starts inherit these folders. The D-Bus session address is
// dropped as well, so that no test reaches the user's keyring; the password store then
// answers that no keyring is there.
//
// A test program that starts itself again (a helper child of a case) keeps the folders
// its parent chose for it: the parent leaves its root in OHM_TEST_FOLDERS, which the
// child finds standing. The folders are removed when the process that made them ends
// normally. Plain POSIX and the C++
// library: this runs before any Qt object exists.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace {

class TestFolders
{
public:
    TestFolders()
    {
        const char *parent = std::getenv(Marker);
        struct stat standing {};
        if (parent && *parent && stat(parent, &standing) == 0 && S_ISDIR(standing.st_mode))
            return;
        const char *temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/ohm-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("tests: no temporary folder for the test's own XDG folders");
            std::abort(); // never run against the user's folders
        }
        root = pattern;
        for (const auto &[variable, name] : {std::pair<const char *, const char *>{"XDG_CONFIG_HOME", "config"},
                                             {"XDG_DATA_HOME", "data"},
                                             {"XDG_CACHE_HOME", "cache"},
                                             {"XDG_STATE_HOME", "state"},
                                             {"XDG_RUNTIME_DIR", "runtime"}}) {
            const std::string folder = root + "/" + name;
            // The runtime folder is the user's alone (0700), as a session's is.
            if (mkdir(folder.c_str(), 0700) != 0 || setenv(variable, folder.c_str(), 1) != 0) {
                std::perror("tests: the test's own XDG folders");
                std::abort();
            }
        }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv(Marker, root.c_str(), 1);
        owner = true;
    }
    ~TestFolders()
    {
        std::error_code ignored;
        if (owner)
            std::filesystem::remove_all(root, ignored);
    }
    TestFolders(const TestFolders &) = delete;
    TestFolders &operator=(const TestFolders &) = delete;

private:
    static constexpr const char *Marker = "OHM_TEST_FOLDERS";
    std::string root;
    bool owner = false;
};

const TestFolders folders;

} // namespace
