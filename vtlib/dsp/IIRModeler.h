#pragma once

#include "vtlib/dsp/Filter.h"

#include <vector>

// Second-order rational model H(s) = (b0 + b1 s + b2 s^2) / (1 + a1 s + a2 s^2) fitted to a
// measured response by Levy's linearised least squares (complex-curve fitting). The fit
// weights high frequencies heavily, so it suits smooth low-order responses only.
class IIRModeler : public Filter {
public:
    // w: the points (any angular unit; the response is then asked in the same unit);
    // magnitude and phase (radians) at each point. VtException type 2 when the three
    // vectors differ in length.
    IIRModeler(const std::vector<double>& w, const std::vector<double>& magnitude,
               const std::vector<double>& phase);

    // H(s) at s = j x, x in the unit of the constructor's w (no 2 pi applied).
    std::complex<double> getResponseAtFrequency(double x) const override;

    const std::vector<double>& getNumerator() const { return b; }
    const std::vector<double>& getDenominator() const { return a; }

private:
    std::vector<double> b{0, 0, 0};
    std::vector<double> a{1, 0, 0};
};
