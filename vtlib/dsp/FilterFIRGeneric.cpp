#include "vtlib/dsp/FilterFIRGeneric.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/EstimationMath.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {
constexpr double kPi = 3.141592653589793;
}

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
    history.assign(coefficients.size() + maxBlockLength, 0.0);
    output.reserve(maxBlockLength);
}

void FilterFIRGeneric::reset() {
    held = 0;
    output.clear();
}

std::vector<double>& FilterFIRGeneric::process_buffer(const double* x, unsigned int n) {
    if (n > maxBlockLength)
        throw VtException("Max size agreement violation, too much data passed to process_buffer()",
                          "sharedtools/Filter:102", VT_INDEX_OUT_OF_RANGE);
    if (n > 0)
        std::memcpy(history.data() + held, x, n * sizeof(double));
    held += n;
    output.clear();
    const uint32_t N = static_cast<uint32_t>(coefficients.size());
    if (N > held)
        return output;
    convolve(history.data(), held, output);
    std::memmove(history.data(), history.data() + (held - historyLength), historyLength * sizeof(double));
    held = historyLength;
    return output;
}

std::vector<double>& FilterFIRGeneric::process_buffer(const std::vector<double>& x) {
    return process_buffer(x.data(), static_cast<unsigned int>(x.size()));
}

void FilterFIRGeneric::convolve(const double* x, unsigned int n, std::vector<double>& out) const {
    const size_t N = coefficients.size();
    if (n < N)
        return;
    const double* h = coefficients.data();
    size_t i = N - 1;
    // Eight outputs at a time: eight sums in locals, each still accumulated in tap order, that
    // stay in registers and pair up into vector operations (neighbouring outputs read
    // neighbouring samples).
    for (; i + 7 < n; i += 8) {
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
        const double* q = x + i;
        for (size_t k = 0; k < N; ++k, --q) {
            const double hk = h[k];
            s0 += hk * q[0];
            s1 += hk * q[1];
            s2 += hk * q[2];
            s3 += hk * q[3];
            s4 += hk * q[4];
            s5 += hk * q[5];
            s6 += hk * q[6];
            s7 += hk * q[7];
        }
        const double y[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
        out.insert(out.end(), y, y + 8);
    }
    for (; i < n; ++i) {
        double s = 0;
        for (size_t k = 0; k < N; ++k)
            s += h[k] * x[i - k];
        out.push_back(s);
    }
}

std::complex<double> FilterFIRGeneric::getResponseAtFrequency(double f) const {
    return getResponse(coefficients, f, samplingRate);
}

std::complex<double> FilterFIRGeneric::getResponse(const std::vector<double>& h, double f, double fs) {
    double re = 0;
    double im = 0;
    for (size_t k = 0; k < h.size(); ++k) {
        const double a = 2.0 * kPi * f * static_cast<double>(k) / fs;
        re += h[k] * std::cos(a);
        im -= h[k] * std::sin(a);
    }
    return {re, im};
}

std::complex<double> FilterFIRGeneric::getOnePoleHighPassResponse(double f, double fc) {
    if (f == 0)
        return 0.0;
    return 1.0 / (1.0 - std::complex<double>(0.0, 1.0) * (fc / f));
}

std::complex<double> FilterFIRGeneric::getOnePoleLowPassResponse(double f, double fc) {
    if (fc == 0)
        return 0.0;
    return 1.0 / (1.0 + std::complex<double>(0.0, 1.0) * (f / fc));
}

double FilterFIRGeneric::findCornerFrequency(double lo, double hi, double f, double phase) {
    for (;;) {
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
