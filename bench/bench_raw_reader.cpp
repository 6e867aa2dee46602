// Speed of the raw stretch reader against a plain sequential read of the same bytes.
// Writes one hour of one 24 kHz channel (60 raw files) into a temporary folder, then
// reads it in 60-s stretches with the reader and with a bare fread loop that only sums
// the bytes, and prints samples per second of both and their ratio (best of a few runs,
// files already in the page cache).
#include "support/SyntheticRecording.h"

#include "vtlib/recording/RDK712RawTSReader.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned SECONDS = 3600;
constexpr unsigned RATE = 24000;
constexpr unsigned STRETCH = 60;
constexpr int RUNS = 5;

struct Result {
    double seconds;
    uint64_t samples;
    double checksum;
};

Result readWithReader(const std::string& prefix) {
    const auto t0 = Clock::now();
    uint64_t samples = 0;
    double checksum = 0;
    for (unsigned s = 0; s < SECONDS; s += STRETCH) {
        const std::vector<double> block =
            RDK712RawTSReader::readTSSamples(prefix, s, STRETCH, INPUT_VOLTS, false);
        samples += block.size();
        checksum += block.size() > 12345 ? block[12345] : 0.0;
    }
    return {std::chrono::duration<double>(Clock::now() - t0).count(), samples, checksum};
}

Result readPlain(const std::string& prefix) {
    std::vector<unsigned char> buffer(1 << 20);
    const auto t0 = Clock::now();
    uint64_t bytes = 0, sum = 0;
    for (unsigned sequence = 1; sequence <= SECONDS / 60; ++sequence) {
        std::FILE* f = std::fopen(RDK712RawTSReader::getTSFileName(prefix, sequence).c_str(), "rb");
        if (!f)
            break;
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
            for (size_t i = 0; i < got; ++i)
                sum += buffer[i];
            bytes += got;
        }
        std::fclose(f);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Samples the same bytes hold: 20 per 64-byte frame after each 128-byte header.
    const uint64_t frames = (bytes - 128 * (SECONDS / 60)) / 64;
    return {seconds, frames * 20, double(sum)};
}

} // namespace

int main() {
    orvtest::TempDir tmp("orv-bench");
    orvtest::SyntheticRecording rec(tmp.path());
    rec.durationSeconds = SECONDS;
    orvtest::SyntheticChannel& ch = rec.addChannel(0, "E1");
    ch.sampleRate = RATE;
    ch.signal = [](double t) { return 2e-3 * std::sin(6.283185307179586 * 7.0 * t); };
    std::printf("writing %u s of one %u Hz channel...\n", SECONDS, RATE);
    rec.write();
    const std::string prefix = rec.filePrefix(ch);

    readPlain(prefix); // into the page cache
    Result bestReader{1e30, 0, 0}, bestPlain{1e30, 0, 0};
    for (int run = 0; run < RUNS; ++run) {
        const Result reader = readWithReader(prefix);
        const Result plain = readPlain(prefix);
        if (reader.seconds < bestReader.seconds)
            bestReader = reader;
        if (plain.seconds < bestPlain.seconds)
            bestPlain = plain;
    }
    const double readerRate = bestReader.samples / bestReader.seconds;
    const double plainRate = bestPlain.samples / bestPlain.seconds;
    std::printf("stretch reader: %llu samples in %.3f s = %.1f M samples/s (checksum %g)\n",
                (unsigned long long)bestReader.samples, bestReader.seconds, readerRate / 1e6,
                bestReader.checksum);
    std::printf("plain fread:    %llu samples in %.3f s = %.1f M samples/s (checksum %g)\n",
                (unsigned long long)bestPlain.samples, bestPlain.seconds, plainRate / 1e6,
                bestPlain.checksum);
    std::printf("ratio reader/plain: %.2f\n", readerRate / plainRate);
    return bestReader.samples == bestPlain.samples ? 0 : 1;
}
