// The Windows build's tests/testenvironment.cpp: before main runs, the process gets a
// runtime folder of its own for the node locks (XDG_RUNTIME_DIR, which the lock code
// honours on Windows too) and XDG folders of its own, whatever the environment said.
// Windows keeps settings, plans and results in the known folders of the user
// (AppData), which no variable moves: scripts/test-windows.sh runs the tests in a Wine
// prefix of their own, made anew on every run, so no user's folders are reached.
// A child started by a test keeps its parent's folders (OHM_TEST_FOLDERS).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace {

class TestFolders
{
public:
    TestFolders()
    {
        const char *parent = std::getenv(Marker);
        std::error_code error;
        if (parent && *parent && std::filesystem::is_directory(parent, error))
            return;
        std::random_device seed;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("ohm-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate, error))
                root = candidate.string();
        }
        if (root.empty()) {
            std::perror("tests: no temporary folder for the test's own folders");
            std::abort();
        }
        for (const auto &[variable, name] : {std::pair<const char *, const char *>{"XDG_CONFIG_HOME", "config"},
                                             {"XDG_DATA_HOME", "data"},
                                             {"XDG_CACHE_HOME", "cache"},
                                             {"XDG_STATE_HOME", "state"},
                                             {"XDG_RUNTIME_DIR", "runtime"}}) {
            const std::string folder = root + "\\" + name;
            if (!std::filesystem::create_directory(folder, error) || _putenv_s(variable, folder.c_str()) != 0) {
                std::perror("tests: the test's own folders");
                std::abort();
            }
        }
        _putenv_s(Marker, root.c_str());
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
