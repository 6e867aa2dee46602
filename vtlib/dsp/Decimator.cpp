#include "vtlib/dsp/Decimator.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/FilterFIRGeneric.h"
#include "vtlib/dsp/VectorKernels.h"

#include <cstddef>
#include <cstring>
#include <limits>

Decimator::Decimator(const double* h_, unsigned short N, double inputRate_, unsigned short D_,
                     unsigned short A_, unsigned int B_)
    : D(D_), outputRate(0), maxOutputLength(0), nMinusD(0), A(A_ == 0 ? D_ : A_), inputRate(inputRate_),
      B(B_) {
    // The kept count (held - N) mod D + N - D must not go negative.
    if (h_ == nullptr || N == 0 || D == 0 || N < D)
        throw VtException("Decimator needs a decimation factor from 1 to its number of taps",
                          VT_LOCATION("fdlib/Decimator"), VT_INVALID_ARGUMENT);
    // A pass sees at most the N - 1 carried-over samples plus one block, which complete at
    // most ceil(B / D) outputs; A passes are handed out together. Sizing by this rather than
    // by N + B keeps every stage below a long block proportional to what reaches it.
    const uint64_t maxOut = (static_cast<uint64_t>(B) + D - 1) / D * A;
    if (maxOut > std::numeric_limits<uint32_t>::max() ||
        static_cast<uint64_t>(N) + B > std::numeric_limits<uint32_t>::max())
        throw VtException("Decimator block length too large", VT_LOCATION("fdlib/Decimator"),
                          VT_INVALID_ARGUMENT);

    h.assign(h_, h_ + N);
    outputRate = inputRate / D;
    nMinusD = static_cast<uint16_t>(N - D);
    // At most N - 1 samples are carried over, so at most N - 1 + B are held.
    stride = static_cast<uint32_t>((static_cast<uint64_t>(N) - 1 + B) / D + 1);
    poly.assign(static_cast<size_t>(stride) * D, 0.0);
    tapOffset.resize(N);
    for (uint32_t i = 0; i < N; ++i) {
        const uint32_t j = N - 1 - i; // the sample tap i meets for output 0
        tapOffset[i] = (j % D) * stride + j / D;
    }
    maxOutputLength = static_cast<uint32_t>(maxOut);
    output.reserve(maxOutputLength);
}

std::vector<double>& Decimator::process_buffer(const double* x, unsigned int n) {
    if (n > B)
        throw VtException("Max size agreement violation, too much data passed to process_buffer()",
                          VT_LOCATION("fdlib/Decimator"), VT_INDEX_OUT_OF_RANGE);
    emptyVector.clear();
    // Scatter the block into its phases: one pass per phase, contiguous writes.
    for (uint32_t p = 0; p < D; ++p) {
        const uint32_t first = (p + D - heldCount % D) % D; // first t with (heldCount + t) % D == p
        if (first >= n)
            continue;
        const uint32_t j0 = heldCount + first;
        double* dst = poly.data() + static_cast<size_t>(j0 % D) * stride + j0 / D;
        for (uint32_t t = first; t < n; t += D)
            *dst++ = x[t];
    }
    heldCount += n;
    const uint32_t N = static_cast<uint32_t>(h.size());
    if (heldCount < N)
        return emptyVector;
    if (passCount == 0)
        output.clear();
    const uint32_t K = (heldCount - N) / D + 1; // outputs at N - 1, N - 1 + D, ...
    convolvePhases(0, K);

    // Drop K * D samples, a whole number of slots in every phase, so the phases stay put and
    // the decimation phase carries over; keep exactly what the next output needs.
    const uint32_t kept = heldCount - K * D;
    const uint32_t keptSlots = (kept + D - 1) / D;
    if (keptSlots > 0)
        for (uint32_t p = 0; p < D; ++p) {
            double* row = poly.data() + static_cast<size_t>(p) * stride;
            std::memmove(row, row + K, keptSlots * sizeof(double));
        }
    heldCount = kept;
    if (++passCount == A) {
        passCount = 0;
        return output;
    }
    return emptyVector;
}

void Decimator::convolvePhases(uint32_t k0, uint32_t count) {
    // Each output adds its products in tap order (i = 0, 1, ...), the order of the plain form,
    // so the results are the same to the bit.
    VectorKernels::appendFirOutputs(h.data(), tapOffset.data(), h.size(), poly.data() + k0, count, output);
}

void Decimator::convolve_and_decimate(const double* x, unsigned int n, std::vector<double>& out) const {
    const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(h.size());
    const std::ptrdiff_t step = D;
    const double* c = h.data();
    std::ptrdiff_t a = N - 1;
    const std::ptrdiff_t end = n;
    // Four outputs at a time: independent sums, each accumulated in tap order.
    for (; a + 3 * step < end; a += 4 * step) {
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const double* p0 = x + a;
        const double* p1 = p0 + step;
        const double* p2 = p1 + step;
        const double* p3 = p2 + step;
        for (std::ptrdiff_t i = 0; i < N; ++i) {
            const double ci = c[i];
            s0 += ci * p0[-i];
            s1 += ci * p1[-i];
            s2 += ci * p2[-i];
            s3 += ci * p3[-i];
        }
        out.push_back(s0);
        out.push_back(s1);
        out.push_back(s2);
        out.push_back(s3);
    }
    for (; a < end; a += step) {
        double s = 0;
        const double* p = x + a;
        for (std::ptrdiff_t i = 0; i < N; ++i)
            s += c[i] * p[-i];
        out.push_back(s);
    }
}

std::complex<double> Decimator::getResponseAtFrequency(double f) const {
    return FilterFIRGeneric::getResponse(h, f, inputRate);
}

void Decimator::reset() {
    heldCount = 0;
    passCount = 0;
}
