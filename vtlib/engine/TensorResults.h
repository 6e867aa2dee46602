#pragma once

#include <complex>
#include <limits>

// Impedance (E over H, (mV/km)/nT) and admittance of one frequency with the derived
// resistivities (ohm m), phases (radians) and variances. Every value starts as NaN so that
// whatever a computation skips stays recognisable.
struct TensorResults {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    std::complex<double> zxx{nan, 0}, zxy{nan, 0}, zyx{nan, 0}, zyy{nan, 0};
    std::complex<double> yxx{nan, 0}, yxy{nan, 0}, yyx{nan, 0}, yyy{nan, 0};
    double rhoXY = nan, phsXY = nan, rhoYX = nan, phsYX = nan;
    double rhoXX = nan, phsXX = nan, rhoYY = nan, phsYY = nan;
    double varZxx = nan, varZxy = nan, varZyx = nan, varZyy = nan;
    double varRhoXY = nan, varPhsXY = nan, varRhoYX = nan, varPhsYX = nan;

    // Within tolerance: 1.5 % on amplitudes and variances, 2.5 degrees on phases.
    bool operator==(const TensorResults& other) const;
};
