/*
 * First-order low-pass response with fixed gain and corner, plus the RC corner that
 * ExternalFilter's TEVRO legs use.
 */
#include "vtlib/dsp/FilterSingleOrderLPF.h"

#include "vtlib/base/VtException.h"

FilterSingleOrderLPF::FilterSingleOrderLPF(double gain_, double fc_) : gain(gain_), fc(fc_) {}

std::complex<double> FilterSingleOrderLPF::getResponseAtFrequency(double f) const {
    // At f = fc the response is gain / (1 + j): magnitude gain / sqrt(2), phase -45 degrees.
    return gain / (one + j * (f / fc));
}

double FilterSingleOrderLPF::RC_cutoff(double R, double C) {
    // The negated test also rejects NaN.
    if (!(R > 0))
        throw VtException("Invalid resistance passed to LPF calculation", "sharedtools/Filter:286",
                          VT_INVALID_ARGUMENT);
    if (!(C > 0))
        throw VtException("Invalid capacitance passed to LPF calculation", "sharedtools/Filter:289",
                          VT_INVALID_ARGUMENT);
    return 1.0 / (2.0 * 3.141592653589793 * R * C);
}
