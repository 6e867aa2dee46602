#pragma once

// Lowers the process's file-size limit for its lifetime (SIGXFSZ ignored), so that writes beyond
// it fail with EFBIG; works for root too.
#include <csignal>
#include <sys/resource.h>

namespace orvtest {

struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    rlimit old{};
    void (*previousHandler)(int) = SIG_DFL;
};

} // namespace orvtest
