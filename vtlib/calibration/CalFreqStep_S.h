#pragma once

#include <cstdint>

// One step of a calibration schedule: a calibration signal held at one frequency.
struct CalFreqStep_S {
    double frequency;      // Hz
    int64_t start;         // seconds from the start of the calibration run
    int64_t duration;      // seconds
    double sampleRate;     // Hz
    int32_t numSamples;    // samples to analyse
    double numCycles;      // signal periods in the step
    int32_t harmonics[16]; // odd harmonics analysed besides the fundamental, ended by 0
};
