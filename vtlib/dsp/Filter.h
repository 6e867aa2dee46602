#pragma once

#include <complex>

// A frequency-response model: the complex response at a frequency in Hz.
class Filter {
public:
    virtual ~Filter() = default;
    virtual std::complex<double> getResponseAtFrequency(double f) const = 0;

protected:
    const std::complex<double> j{0.0, 1.0};
    const double one = 1.0;
};
