#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// Per-stack scalar CSAMT estimates of one transmitter frequency; four lists of equal
// length, one entry per E estimate, in the order they were made.
struct VuzuriZuduvEstResult {
    std::vector<uint32_t> stackTimes;             // start of the H stack, s since 1970
    std::vector<double> ePower;                   // |E|^2, (mV/km)^2
    std::vector<double> hPower;                   // |H|^2, nT^2
    std::vector<std::complex<double>> crossPower; // E conj(H)
};
