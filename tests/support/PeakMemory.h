#pragma once

// The growth of the process's peak resident memory over a scope. The kernel's high-water mark
// is reset on construction (Linux: "5" into /proc/self/clear_refs), so a larger peak of an
// earlier test cannot hide this scope's.
#include <fstream>
#include <string>

namespace orvtest {

class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = field("VmRSS:");
    }
    // Peak resident memory above the resident memory at construction, in KiB.
    long grownKiB() const { return field("VmHWM:") - m_start; }

private:
    static long field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == name) {
                long kib = 0;
                status >> kib;
                return kib;
            }
            status.ignore(1 << 12, '\n');
        }
        return 0;
    }
    long m_start = 0;
};

} // namespace orvtest
