/*
 * Evaluates the ladder's output over input voltage at one frequency.
 */
#include "vtlib/dsp/FLQ02_Filter.h"

FLQ02_Filter::FLQ02_Filter(double Rs_, double R1_, double C1_, double L1_, double R2_, double C2_, double L2_)
    : Rs(Rs_), R1(R1_), C1(C1_), L1(L1_), R2(R2_), C2(C2_), L2(L2_) {}

std::complex<double> FLQ02_Filter::getResponseAtFrequency(double f) const {
    const std::complex<double> s = j * (2.0 * 3.141592653589793 * f);
    const std::complex<double> Z1 = R1 * L1 * s / (R1 + L1 * s);
    const std::complex<double> ZC1 = one / (C1 * s);
    const std::complex<double> Z2 = R2 * L2 * s / (R2 + L2 * s);
    const std::complex<double> ZC2 = one / (C2 * s);
    // Per unit output voltage, Y is the middle-node voltage (the output plus the drop across R2 ||
    // L2 from the current in C2), and F is the input voltage, which adds the drop across Rs + Z1
    // from the currents into C2 and C1.
    const std::complex<double> Y = one + Z2 / ZC2;
    const std::complex<double> F = (Rs + Z1) * (one / ZC2 + Y / ZC1 + Y / (Rs + Z1));
    return one / F;
}
