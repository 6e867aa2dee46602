#pragma once

#include <complex>
#include <limits>

// Tipper of one frequency: Hz = tzx * Hx + tzy * Hy.
struct TipperResults {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    std::complex<double> tzx{nan, 0}, tzy{nan, 0};
    double magnitude = nan;
    double phase = nan; // power-weighted mean phase, radians
    double strike = nan;
    double skew = nan;
    double ellipticity = nan;

    // Within tolerance: 1.5 % on amplitudes and shape values, 2.5 degrees on the phase.
    bool operator==(const TipperResults& other) const;
};
