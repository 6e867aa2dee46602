#pragma once

#include "vtlib/results/ErrBarType.h"
#include "vtlib/results/VuzuriZuduvEstResult.h"

#include <complex>
#include <limits>

// Scalar CSAMT result of one frequency. NaN marks a value not computed.
struct VuzuriZuduvResult {
    double ratio = std::numeric_limits<double>::quiet_NaN(); // |E|^2 / |H|^2 from the sums
    double rho = std::numeric_limits<double>::quiet_NaN();   // ohm m
    double phase = std::numeric_limits<double>::quiet_NaN(); // rad, of E relative to H
    double rhoError = std::numeric_limits<double>::quiet_NaN();
    double ratioError = std::numeric_limits<double>::quiet_NaN();
    double phaseError = std::numeric_limits<double>::quiet_NaN(); // rad
    ErrBarType errBarType = ErrBarNone;
};

// Apparent resistivity rho = 0.2 / f |E/H|^2 (E in mV/km, H in nT, f in Hz) and phase from
// the summed estimates, with error bars of the chosen kind from the per-stack spread about
// those values (divisor N). With fewer than two stacks the error bars are the customary
// 35 % of rho and ratio and 30 degrees of phase. Throws VtException for a frequency that is
// not positive.
VuzuriZuduvResult calcVuzuriZUDUVResultFromEstimates(double frequency, VuzuriZuduvEstResult estimates,
                                                     ErrBarType type);

// The same from one set of powers, without error bars.
VuzuriZuduvResult calcVuzuriZUDUVImpRhoFromEstimates(double frequency, double ePower, double hPower,
                                                     std::complex<double> crossPower);
