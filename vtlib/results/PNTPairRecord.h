#pragma once

// Parallel-noise-test result of one ordered pair of channels at one frequency, stored
// as 16 little-endian doubles in the PNT result file.
#pragma pack(push, 1)
struct PNTPairRecord {
    double frequency = 0;      // Hz
    double coherence = 0;      // 0 to 1
    double ratio = 0;          // smaller amplitude over the larger
    double noiseLevel = 0;     // sqrt(1 - coherence) x the larger amplitude
    double magnitudeChan1 = 0; // amplitude of the first channel
    double magnitudeChan2 = 0; // amplitude of the second channel
    double reserved[10] = {};
};
#pragma pack(pop)

static_assert(sizeof(PNTPairRecord) == 128, "a PNT pair record is 128 bytes");
