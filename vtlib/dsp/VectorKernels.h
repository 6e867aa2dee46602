#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The two inner loops of the decimation trees, written once with vector types and run with
// 256-bit registers where the processor has them. Every output is still one sum taken term
// by term in the order given, with a separate multiply and add (never a fused one), so the
// results are the same to the bit on every processor and as those of a plain scalar loop.
namespace VectorKernels {

// Appends count outputs: out[k] = sum over t of c[t] * base[offset[t] + k], t = 0, 1, ...
void appendFirOutputs(const double* c, const uint32_t* offset, size_t taps, const double* base, size_t count,
                      std::vector<double>& out);

// Window sums of the estimator: window w starts at x + w * hop; sums[w * lanes + l] is the
// sum over i < n of x[w * hop + i] * kernel[i * lanes + l]. lanes is 2, 4 or 8.
void windowSums(const double* x, uint32_t hop, size_t windows, uint32_t n, const double* kernel,
                unsigned lanes, double* sums);

} // namespace VectorKernels
