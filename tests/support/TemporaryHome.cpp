/*
 * Restarts the test program with HOME set to a fresh temporary folder, then deletes that folder
 * afterwards.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orvtest {

namespace {
const char* const kPrefix = "orv-test-home-";
}

bool runWithTemporaryHome(const char* marker, char** argv) {
    // A non-empty marker means this process is already the restarted one, which stops further
    // restarts.
    if (const char* home = std::getenv(marker); home && *home)
        return true;
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(kPrefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return false;
    setenv(marker, pattern.c_str(), 1);
    setenv("HOME", pattern.c_str(), 1);
    // On success execv never returns.
    execv("/proc/self/exe", argv);
    return false;
}

void removeTemporaryHome(const char* marker) {
    const char* home = std::getenv(marker);
    // Only paths containing the prefix are deleted.
    if (!home || std::string(home).find(kPrefix) == std::string::npos || std::getenv("ORV_KEEP_TEMP"))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

} // namespace orvtest
