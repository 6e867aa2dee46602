// The cross-power editor's cache over a long MT run: construction (header, index, digest) of a
// 213 MB "xp.bin" of 100 frequencies x 5000 records beside a plain SHA-1 of the same bytes in
// 1 MB blocks, the first fetch of one 5000-record frequency from the page cache, and a full
// robust pass over 40 frequencies x 2000 records beside the engine's calls alone.
// Floors: construction at least 0.5x the plain hash; resident memory during construction grows
// by less than 32 MB; one frequency in under 20 ms; the robust pass within 1.2x the engine alone.
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"
#include "xpeditor/CrosspowerDataInterface.h"
#include "xpeditor/RobustThread.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {
double statusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0.0;
}
// Writing 5 to clear_refs resets VmHWM, so a VmHWM read taken afterwards covers only what follows.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
// Returns the milliseconds elapsed since t0 on the steady clock, as a double.
double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Streams an "xp.bin" from the layout: records of each frequency made by `make`, the digest
// formed while writing and patched into the header at the end.
template <typename Make> void writeStreamed(const std::string& path, int frequencies, Make make) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> header(63, 0);
    // Byte 6 holds the frequency count in a single char, so the count must stay below 256.
    header[0] = 4;
    header[1] = 5;
    header[6] = char(frequencies);
    out.write(header.data(), 63);
    // Data begins after the 63-byte header and the 15-byte index entries. With 100 frequencies
    // that is at byte 1563.
    uint32_t offset = uint32_t(63 + 15 * frequencies);
    std::vector<char> index;
    // All records are built before anything is written, because the index, which needs every count
    // and offset, precedes the data.
    std::vector<std::vector<CrossPowerOut_t>> perFrequency(static_cast<size_t>(frequencies));
    for (int f = 0; f < frequencies; ++f) {
        perFrequency[size_t(f)] = make(f);
        char entry[15] = {};
        // front() requires make to return at least one record.
        const double frequency = perFrequency[size_t(f)].front().frequency;
        const uint16_t count = uint16_t(perFrequency[size_t(f)].size());
        // Each index entry holds the 8-byte frequency at 0, a zero byte at 8, the 4-byte offset at
        // 9 and the 2-byte record count at 13. The count is a uint16_t, so it allows at most 65535
        // records per frequency.
        std::memcpy(entry, &frequency, 8);
        std::memcpy(entry + 9, &offset, 4);
        std::memcpy(entry + 13, &count, 2);
        index.insert(index.end(), entry, entry + 15);
        // Each record takes 426 bytes in this layout. The first frequency of 5000 records starts
        // at 1563, so the second starts at 1563 + 2,130,000 = 2,131,563. The uint32_t offset
        // limits the file to 4 GiB.
        offset += uint32_t(count) * 426u;
    }
    out.write(index.data(), std::streamsize(index.size()));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    for (auto& records : perFrequency) {
        out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size() * 426));
        // The digest covers the record bytes only, not the header or the index.
        EVP_DigestUpdate(context, records.data(), records.size() * 426);
        // Swapping with an empty vector releases each frequency's memory once it is written.
        std::vector<CrossPowerOut_t>().swap(records);
    }
    unsigned char digest[20];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    for (int i = 0; i < 20; ++i)
        if (digest[i] == 0) {
            std::memset(digest + i, 0, size_t(20 - i));
            break;
        }
    // The digest is known only after all data is written, so it is patched into header bytes 7 to
    // 26 last.
    out.seekp(7);
    out.write(reinterpret_cast<const char*>(digest), 20);
}

std::vector<CrossPowerOut_t> plainRecords(double frequency, int count) {
    std::vector<CrossPowerOut_t> records(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        records[size_t(r)].frequency = frequency;
        records[size_t(r)].time = r;
        for (int i = 0; i < 7; ++i)
            records[size_t(r)].crossPower.values[i][i] = 1.0 + r + i;
    }
    return records;
}

// Hashes the file in 1 MB blocks and returns MB/s computed from the caller's byte count. The final
// partial block is hashed with its gcount length. The loop ends when a read reaches end of file.
double plainSha1MBps(const std::string& path, double bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        EVP_DigestUpdate(context, block.data(), size_t(in.gcount()));
    }
    unsigned char digest[20];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return bytes / 1e6 / (msSince(t0) / 1000.0);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orvtest::TempDir dir("orv-bench-xpeditor");

    // --- construction and one frequency
    constexpr int kFrequencies = 100, kRecords = 5000;
    const std::string big = dir.file("xp.bin");
    writeStreamed(big, kFrequencies, [](int f) { return plainRecords(0.001 * std::pow(1.1, f), kRecords); });
    // 63 + 1500 + 426 × 500,000 gives 213,001,563 bytes.
    const double bytes = 63.0 + 15.0 * kFrequencies + 426.0 * kFrequencies * kRecords;
    double plain = 0.0, built = 0.0, growth = 0.0, fetchMs = 1e9;
    // Three rounds are run, keeping the best throughputs, the largest growth and the fastest
    // fetch.
    for (int round = 0; round < 3; ++round) {
        // The plain hash reads the file just before construction, so both read it from the page
        // cache.
        plain = std::max(plain, plainSha1MBps(big, bytes));
        const double before = statusMB("VmRSS:");
        resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        CrosspowerDataInterface cache(QString::fromStdString(big));
        built = std::max(built, bytes / 1e6 / (msSince(t0) / 1000.0));
        // Growth is the peak after the reset minus the resident size just before construction.
        // That includes everything the constructor allocated, even if it was freed.
        growth = std::max(growth, statusMB("VmHWM:") - before);
        // Each round fetches a different frequency (index 50, 51 or 52) from a freshly constructed
        // cache.
        const double frequency = cache.frequencies().at(50 + round);
        const auto t1 = std::chrono::steady_clock::now();
        const auto records = cache.getCrosspowersByFreq(frequency);
        fetchMs = std::min(fetchMs, msSince(t1));
        benchmark::DoNotOptimize(records.data());
    }
    std::printf("xp.bin of %d frequencies x %d records, %.0f MB\n", kFrequencies, kRecords, bytes / 1e6);
    std::printf("plain SHA-1 in 1 MB blocks   %8.0f MB/s\n", plain);
    std::printf("cache construction           %8.0f MB/s (%.2fx plain), resident growth %.1f MB\n", built,
                built / plain, growth);
    std::printf("first fetch of 5000 records  %8.2f ms\n", fetchMs);

    // --- robust pass
    constexpr int kRobustFrequencies = 40, kRobustRecords = 2000;
    const std::string robustPath = dir.file("robust.bin");
    writeStreamed(robustPath, kRobustFrequencies, [](int f) {
        // Frequencies follow 0.01 × 1.25^f, so f = 4 gives about 0.0244.
        return orvtest::halfSpaceSegments(0.01 * std::pow(1.25, f), 100.0, kRobustRecords, uint32_t(f + 1), 0, 10);
    });
    // Both sides three times, alternately, the best of each: a shared machine's load spikes
    // would otherwise decide the ratio.
    double engineMs = 1e300, passMs = 1e300;
    for (int round = 0; round < 3; ++round) {
        double engine = 0.0;
        {
            CrosspowerDataInterface cache(QString::fromStdString(robustPath));
            for (double f : cache.frequencies()) {
                const auto records = cache.readCrosspowersByFreq(f);
                const auto t0 = std::chrono::steady_clock::now();
                const auto keep = MTEditing::getRobustBoolMask(records, 0.9, 0.3, ROBUST_MULTIPLE_COHERENCE, f);
                engine += msSince(t0);
                benchmark::DoNotOptimize(keep.size());
            }
        }
        engineMs = std::min(engineMs, engine);
        CrosspowerDataInterface cache(QString::fromStdString(robustPath));
        // The pass side times start to wait. That includes thread startup and the thread's own
        // record reads, which the 1.2x floor allows for.
        RobustThread thread("bench", &cache, ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
        const auto t0 = std::chrono::steady_clock::now();
        thread.start();
        thread.wait();
        passMs = std::min(passMs, msSince(t0));
    }
    std::printf("robust pass %d x %d           %8.0f ms, engine alone %.0f ms (%.2fx)\n", kRobustFrequencies,
                kRobustRecords, passMs, engineMs, passMs / engineMs);
    std::printf("peak resident memory of the run: %.0f MB\n", statusMB("VmHWM:"));
    // These floors are the ones the header lists. The return code stays 0 either way; only the
    // printout reports a miss.
    const bool met = built >= 0.5 * plain && growth < 32.0 && fetchMs < 20.0 && passMs <= 1.2 * engineMs;
    std::printf("floors: %s\n", met ? "met" : "NOT MET");
    return 0;
}
