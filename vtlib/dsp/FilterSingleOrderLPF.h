#pragma once

#include "vtlib/dsp/Filter.h"

// First-order low-pass: gain / (1 + j f/fc).
class FilterSingleOrderLPF : public Filter {
public:
    FilterSingleOrderLPF(double gain, double fc);

    std::complex<double> getResponseAtFrequency(double f) const override;

    // 1 / (2 pi R C); VtException type 2 for R <= 0 or C <= 0.
    static double RC_cutoff(double R, double C);

private:
    double gain;
    double fc;
};
