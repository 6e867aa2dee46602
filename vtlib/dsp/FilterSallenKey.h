#pragma once

#include "vtlib/dsp/Filter.h"

#include <utility>

// Unity-gain second-order Sallen-Key low-pass: H = 1 / (1 - (f/f0)^2 + j f/(f0 Q)).
class FilterSallenKey : public Filter {
public:
    FilterSallenKey(double R1, double R2, double C1, double C2);

    std::complex<double> getResponseAtFrequency(double f) const override;
    static std::complex<double> getResponseAtFrequency(double f0, double Q, double f);
    static std::complex<double> getResponseAtFrequency(double R1, double R2, double C1, double C2, double f);

    // (f0, Q) of the components; (0, 0) when any of them is not positive.
    static std::pair<double, double> getCuttofAndQ_fromElectronicComponents(double R1, double R2, double C1,
                                                                            double C2);
    // Bisection for the Q that gives `phase` (radians) at f for corner f0; converges when f > f0.
    static double findQ(double qLow, double qHigh, double f, double phase, double f0);

    double getF0() const { return f0; }
    double getQ() const { return Q; }

private:
    double R1, R2, C1, C2;
    double f0, Q;
};
