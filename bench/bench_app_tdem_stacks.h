#pragma once

// The stacks of the TDEM benchmarks: 1000 stacks of 4800 samples (5 Hz at 24 kHz), one a second
// from firstTime, each the signal times a small gain of its own.

#include "support/SyntheticRecording.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tdembench {

constexpr unsigned kStacks = 1000;
constexpr unsigned kSamples = 4800;
constexpr float kRate = 24000.0f;
constexpr float kFreq = 5.0f;

inline std::vector<orvtest::StackRecord> stacks(uint32_t firstTime, const std::function<double(double)>& signal) {
    std::vector<orvtest::StackRecord> out;
    out.reserve(kStacks);
    for (unsigned k = 0; k < kStacks; ++k) {
        orvtest::StackRecord s;
        s.sampleRate = kRate;
        s.txFrequency = kFreq;
        s.time = firstTime + 1 + k;
        s.samples.resize(kSamples);
        for (unsigned i = 0; i < kSamples; ++i)
            s.samples[i] = float(signal(i / double(kRate)) * (1 + 1e-3 * (k % 7)));
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace tdembench
