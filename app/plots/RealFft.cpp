/*
 * Wraps Eigen's FFT behind the private Engine, so the header needs no Eigen include. doFft
 * transforms into the reusable bins buffer and repacks it into the L-double layout; rescale
 * divides that layout by L; realPart and imagPart read it back.
 */
#include "plots/RealFft.h"

#include <unsupported/Eigen/FFT>

struct RealFft::Engine {
    Eigen::FFT<double> fft;
};

std::size_t RealFft::largestPowerOfTwo(std::size_t count) {
    if (count == 0)
        return 0;
    std::size_t p = 1;
    // For a count of 1000, p doubles up to 512 and stops once it would exceed 500, so the result
    // is 512.
    while (p <= count / 2)
        p *= 2;
    return p;
}

// A length of 0 is treated as 1. n is declared before bins, so it is ready when bins is sized.
RealFft::RealFft(std::size_t length)
    : n(largestPowerOfTwo(length == 0 ? 1 : length)), engine(std::make_unique<Engine>()), bins(n / 2 + 1) {
    // Only the non-redundant half of the spectrum of real input is needed.
    engine->fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
}

RealFft::~RealFft() = default;

void RealFft::doFft(double* out, const double* in) {
    // A single sample is its own only bin, so Eigen is not called.
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    engine->fft.fwd(bins.data(), in, static_cast<Eigen::Index>(n));
    const std::size_t half = n / 2;
    for (std::size_t k = 0; k <= half; ++k)
        out[k] = bins[k].real();
    for (std::size_t k = 1; k < half; ++k)
        out[half + k] = bins[k].imag();
}

void RealFft::rescale(double* packed) const {
    const double scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
        packed[i] *= scale;
}

double RealFft::realPart(const double* packed, std::size_t, std::size_t k) {
    return packed[k];
}

double RealFft::imagPart(const double* packed, std::size_t length, std::size_t k) {
    const std::size_t half = length / 2;
    if (k == 0 || k >= half)
        return 0.0;
    return packed[half + k];
}
