#pragma once

// Corner frequency (Hz) and quality factor of the second-order low-pass that stands for one
// response of a receiver channel.
struct EquivalentFilterParams_S {
    double f0 = 0.0;
    double Q = 0.0;
};
