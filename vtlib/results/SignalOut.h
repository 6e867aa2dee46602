#pragma once

#include <array>
#include <vector>

// Signal amplitudes and coherences of one frequency of an MT result.
struct SignalOut {
    // sqrt of the auto-power of Ex Ey Hx Hy Hz Rx Ry; empty when there is no result.
    std::vector<double> amplitudes;
    // Coherence of components i and j at i + 7 j, then the predicted coherences of Ex, Ey,
    // Hx and Hy at 49 to 52.
    std::array<double, 53> coherences{};
};
