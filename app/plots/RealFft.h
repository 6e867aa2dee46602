#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

// Forward transform of real samples whose count is a power of two, X[k] = sum x[n] e^(-2 pi i k n / L).
// The result is packed into L doubles: out[0..L/2] hold the real parts of bins 0..L/2 and
// out[L/2 + k], k = 1..L/2 - 1, the imaginary parts of bins 1..L/2 - 1 (bins 0 and L/2 of real input
// have none). The object keeps its work buffers, so repeated transforms of one length do not allocate.
// Not for lengths that are not powers of two: use the largest power of two not above the count.
class RealFft {
public:
    // length must be a power of two (1, 2, 4, ...); anything else is rounded down to one.
    explicit RealFft(std::size_t length);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t length() const { return n; }
    // in: length() samples; out: length() doubles in the packing above.
    void doFft(double* out, const double* in);
    // Divides length() packed values by the length, so that |X[k]| becomes the amplitude of bin k
    // relative to the samples (a sine of amplitude a gives a/2 at its bin).
    void rescale(double* packed) const;

    // Real and imaginary part of bin k (0 <= k <= L/2) read from packed output.
    static double realPart(const double* packed, std::size_t length, std::size_t k);
    static double imagPart(const double* packed, std::size_t length, std::size_t k);

    // The largest power of two not above count; 0 for a count of 0.
    static std::size_t largestPowerOfTwo(std::size_t count);

private:
    struct Engine;
    std::size_t n;
    std::unique_ptr<Engine> engine;
    std::vector<std::complex<double>> bins; // L/2 + 1 bins
};
