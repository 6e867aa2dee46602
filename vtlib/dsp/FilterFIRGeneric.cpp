/*
 * Runs a direct-form FIR filter across consecutive blocks and gives its frequency response, with
 * one-pole helpers and a corner search. The constructor keeps the non-zero taps with their
 * offsets. process_buffer first forms the outputs whose windows straddle the last block, using
 * history, then those inside the new block, both through appendOutputs and VectorKernels, and then
 * saves the stream's tail. reset starts a new stream.
 */
#include "vtlib/dsp/FilterFIRGeneric.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/EstimationMath.h"
#include "vtlib/dsp/VectorKernels.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {
constexpr double kPi = 3.141592653589793;
}

// A null h becomes an empty vector, so the delegated constructor throws instead of reading from
// it.
FilterFIRGeneric::FilterFIRGeneric(const double* h, unsigned short N, double samplingRate_,
                                   uint32_t maxBlockLength_, std::string name_)
    : FilterFIRGeneric(h ? std::vector<double>(h, h + N) : std::vector<double>(), samplingRate_,
                       maxBlockLength_, std::move(name_)) {}

FilterFIRGeneric::FilterFIRGeneric(const std::vector<double>& h, double samplingRate_,
                                   uint32_t maxBlockLength_, std::string name_)
    : coefficients(h), maxBlockLength(maxBlockLength_), historyLength(0), name(std::move(name_)),
      samplingRate(samplingRate_) {
    if (coefficients.empty() || coefficients.size() > 65535)
        throw VtException("FIR filter needs 1 to 65535 coefficients", VT_LOCATION("sharedtools/Filter"),
                          VT_INVALID_ARGUMENT);
    historyLength = static_cast<uint16_t>(coefficients.size() - 1);
    for (size_t k = 0; k < coefficients.size(); ++k) {
        if (coefficients[k] != 0.0) {
            usedTaps.push_back(coefficients[k]);
            // With N = 3, tap 0 gets offset 2 (the window's newest sample) and tap 2 gets offset
            // 0, so each output is sum h[k] x[end - k].
            usedOffsets.push_back(static_cast<uint32_t>(historyLength - k));
        }
    }
    history.assign(2 * static_cast<size_t>(historyLength) + 1, 0.0);
    output.reserve(maxBlockLength);
}

void FilterFIRGeneric::reset() {
    // Stale history is never read: the next block copies its samples to the start and only staged
    // of them are read.
    held = 0;
    output.clear();
}

std::vector<double>& FilterFIRGeneric::process_buffer(const double* x, unsigned int n) {
    if (n > maxBlockLength)
        throw VtException("Max size agreement violation, too much data passed to process_buffer()",
                          "sharedtools/Filter:102", VT_INDEX_OUT_OF_RANGE);
    output.clear();
    const uint32_t H = historyLength;
    // Outputs whose window starts among the held samples reach at most N - 1 into the block.
    const uint32_t m = n < H ? n : H;
    // With N = 3 and held [a, b], block [c, d, e] stages [a, b, c, d] for the outputs of windows
    // abc and bcd, then cde comes from the block itself: three outputs for three samples.
    if (m > 0)
        std::memcpy(history.data() + held, x, m * sizeof(double));
    const uint32_t staged = held + m;
    appendOutputs(history.data(), staged, output);
    appendOutputs(x, n, output);
    // Hold the last N - 1 samples of the stream (all of it while it is shorter).
    if (n >= H) {
        std::memcpy(history.data(), x + (n - H), H * sizeof(double));
        held = H;
    } else {
        const uint32_t keep = staged < H ? staged : H;
        // Short block: with held [a, b] and block [c], staged [a, b, c] gives one output and [b,
        // c] is kept; source and destination can overlap, so memmove is used.
        std::memmove(history.data(), history.data() + (staged - keep), keep * sizeof(double));
        held = keep;
    }
    return output;
}

std::vector<double>& FilterFIRGeneric::process_buffer(const std::vector<double>& x) {
    return process_buffer(x.data(), static_cast<unsigned int>(x.size()));
}

void FilterFIRGeneric::convolve(const double* x, unsigned int n, std::vector<double>& out) const {
    appendOutputs(x, n, out);
}

void FilterFIRGeneric::appendOutputs(const double* x, size_t n, std::vector<double>& out) const {
    const size_t N = coefficients.size();
    // Fewer than N samples give no output, as on a stream's first short blocks.
    if (n < N)
        return;
    // Each output is summed in tap order, so the results match the plain form to the bit.
    VectorKernels::appendFirOutputs(usedTaps.data(), usedOffsets.data(), usedTaps.size(), x, n - (N - 1), out);
}

std::complex<double> FilterFIRGeneric::getResponseAtFrequency(double f) const {
    return getResponse(coefficients, f, samplingRate);
}

std::complex<double> FilterFIRGeneric::getResponse(const std::vector<double>& h, double f, double fs) {
    double re = 0;
    double im = 0;
    for (size_t k = 0; k < h.size(); ++k) {
        // Sums h[k] e^(-j 2 pi f k / fs); at f = 0 this is the sum of the taps, the DC gain.
        const double a = 2.0 * kPi * f * static_cast<double>(k) / fs;
        re += h[k] * std::cos(a);
        im -= h[k] * std::sin(a);
    }
    return {re, im};
}

std::complex<double> FilterFIRGeneric::getOnePoleHighPassResponse(double f, double fc) {
    // DC is blocked completely, which also avoids dividing by f.
    if (f == 0)
        return 0.0;
    return 1.0 / (1.0 - std::complex<double>(0.0, 1.0) * (fc / f));
}

std::complex<double> FilterFIRGeneric::getOnePoleLowPassResponse(double f, double fc) {
    // A zero corner passes nothing, which also avoids dividing by fc.
    if (fc == 0)
        return 0.0;
    return 1.0 / (1.0 + std::complex<double>(0.0, 1.0) * (f / fc));
}

double FilterFIRGeneric::findCornerFrequency(double lo, double hi, double f, double phase) {
    for (;;) {
        // Each pass with a non-zero error halves [lo, hi]; a phase beyond what the bracket can
        // give ends at its edge.
        const double c = (lo + hi) * 0.5;
        const std::complex<double> H = getOnePoleHighPassResponse(f, c);
        const double e = EstimationMath::angleUnwarp_rad(std::arg(H) - phase, -kPi);
        // The high-pass phase atan(c / f) grows with the corner c: too little phase means
        // the corner lies higher.
        if (e < 0)
            lo = c;
        else if (e > 0)
            hi = c;
        if (!(std::fabs(e) > 5e-6 && std::fabs(lo - hi) > 5e-6))
            return c;
    }
}
