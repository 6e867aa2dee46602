/*
 * Implements the FIR and window-sum kernels with GCC vector types in two builds: a generic one of
 * 2-lane vectors and, on x86, an AVX2 one of 4-lane vectors picked at run time by a cached
 * processor check. Each kernel runs wide unrolled passes, then one-vector passes, and the FIR also
 * a scalar tail, all advancing one shared index so each stage starts where the last one stopped.
 * Every lane accumulates one output's terms in the given tap or sample order.
 */
#include "vtlib/dsp/VectorKernels.h"

#include <cstring>

// GCC and Clang vector extensions: lane-wise IEEE arithmetic, the same operations as the
// scalar loops they replace. Wider passes keep enough independent sums in flight to hide the
// latency of the adds.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ORV_VECTOR_KERNELS_AVX2 1
// The target attribute enables AVX2 only in the marked functions, so the rest of the file still
// runs on processors without it, and haveAvx2 must gate every call into them.
#define ORV_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#define ORV_ALWAYS_INLINE inline __attribute__((always_inline))

namespace {

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));

template <class V> constexpr unsigned kWidth = sizeof(V) / sizeof(double);

// Loads, stores and broadcasts as macros: a function taking or returning V4 would change
// the calling convention between the two builds of the kernels.
#define ORV_LOAD(V, v, p) std::memcpy(&(v), (p), sizeof(V))
// memcpy lets vectors be loaded from and stored to addresses aligned only as doubles, such as base
// + k + offset.
#define ORV_STORE(p, v) std::memcpy((p), &(v), sizeof(v))

// Splat broadcasts one scalar into every lane.
template <class V> struct Splat;
template <> struct Splat<V2> {
    V2 v;
    explicit Splat(double a) : v{a, a} {}
};
template <> struct Splat<V4> {
    V4 v;
    explicit Splat(double a) : v{a, a, a, a} {}
};

// Passes of U vectors of outputs; k is advanced past the outputs done.
template <class V, int U>
ORV_ALWAYS_INLINE void firPasses(const double* c, const uint32_t* offset, size_t taps, const double* base,
                                 size_t count, std::vector<double>& out, size_t& k) {
    // With V2 and U = 8 a pass makes 16 outputs: for count 37 the wide passes stop at k = 32,
    // one-vector passes add 32 to 35, and firTail does 36.
    constexpr size_t step = U * kWidth<V>;
    for (; k + step <= count; k += step) {
        V acc[U];
#pragma GCC unroll 16
        for (int u = 0; u < U; ++u)
            acc[u] = V{};
        const double* b = base + k;
        // Taps run in the outer loop, so each coefficient is broadcast once per pass; lane l of
        // acc[u] accumulates output k + u * width + l.
        for (size_t t = 0; t < taps; ++t) {
            const V ct = Splat<V>(c[t]).v;
            const double* p = b + offset[t];
#pragma GCC unroll 16
            for (int u = 0; u < U; ++u) {
                V x;
                ORV_LOAD(V, x, p + u * kWidth<V>);
                acc[u] += ct * x;
            }
        }
        // Staging on the stack appends the pass's outputs with one insert, in output order.
        double y[step];
#pragma GCC unroll 16
        for (int u = 0; u < U; ++u)
            ORV_STORE(y + u * kWidth<V>, acc[u]);
        out.insert(out.end(), y, y + step);
    }
}

ORV_ALWAYS_INLINE void firTail(const double* c, const uint32_t* offset, size_t taps, const double* base,
                               size_t count, std::vector<double>& out, size_t k) {
    for (; k < count; ++k) {
        double s = 0;
        const double* b = base + k;
        for (size_t t = 0; t < taps; ++t)
            s += c[t] * b[offset[t]];
        out.push_back(s);
    }
}

void firGeneric(const double* c, const uint32_t* offset, size_t taps, const double* base, size_t count,
                std::vector<double>& out) {
    size_t k = 0;
    firPasses<V2, 8>(c, offset, taps, base, count, out, k);
    firPasses<V2, 1>(c, offset, taps, base, count, out, k);
    firTail(c, offset, taps, base, count, out, k);
}

// B windows per pass, P vectors of lanes per window; w is advanced past the windows done.
template <class V, int P, int B>
ORV_ALWAYS_INLINE void windowPasses(const double* x, uint32_t hop, size_t windows, uint32_t n,
                                    const double* kernel, double* sums, size_t& w) {
    // acc[b][p] holds lanes p * width onward of window w + b; each kernel row i supplies all lanes
    // for sample i.
    constexpr unsigned lanes = P * kWidth<V>;
    for (; w + B <= windows; w += B) {
        V acc[B][P];
#pragma GCC unroll 16
        for (int b = 0; b < B; ++b)
#pragma GCC unroll 16
            for (int p = 0; p < P; ++p)
                acc[b][p] = V{};
        const double* xw = x + w * hop;
        for (uint32_t i = 0; i < n; ++i) {
            const double* ki = kernel + static_cast<size_t>(i) * lanes;
            V kv[P];
#pragma GCC unroll 16
            for (int p = 0; p < P; ++p)
                ORV_LOAD(V, kv[p], ki + p * kWidth<V>);
#pragma GCC unroll 16
            for (int b = 0; b < B; ++b) {
                // One input sample is broadcast against every lane of kernel row i.
                const V xb = Splat<V>(xw[static_cast<size_t>(b) * hop + i]).v;
#pragma GCC unroll 16
                for (int p = 0; p < P; ++p)
                    acc[b][p] += xb * kv[p];
            }
        }
#pragma GCC unroll 16
        for (int b = 0; b < B; ++b)
#pragma GCC unroll 16
            for (int p = 0; p < P; ++p)
                ORV_STORE(sums + (w + b) * lanes + p * kWidth<V>, acc[b][p]);
    }
}

template <class V, int P, int B>
ORV_ALWAYS_INLINE void windowsAll(const double* x, uint32_t hop, size_t windows, uint32_t n,
                                  const double* kernel, double* sums) {
    size_t w = 0;
    windowPasses<V, P, B>(x, hop, windows, n, kernel, sums, w);
    // Leftover windows go one at a time; no scalar tail is needed because each window is a whole
    // number of vectors.
    windowPasses<V, P, 1>(x, hop, windows, n, kernel, sums, w);
}

void windowsGeneric(const double* x, uint32_t hop, size_t windows, uint32_t n, const double* kernel,
                    unsigned lanes, double* sums) {
    // Lanes other than 2 or 4 are taken as 8: one, two or four 2-lane vectors per window, with
    // fewer windows per pass as vectors per window grow.
    if (lanes == 2)
        windowsAll<V2, 1, 8>(x, hop, windows, n, kernel, sums);
    else if (lanes == 4)
        windowsAll<V2, 2, 4>(x, hop, windows, n, kernel, sums);
    else
        windowsAll<V2, 4, 2>(x, hop, windows, n, kernel, sums);
}

#ifdef ORV_VECTOR_KERNELS_AVX2
ORV_TARGET_AVX2 void firAvx2(const double* c, const uint32_t* offset, size_t taps, const double* base,
                             size_t count, std::vector<double>& out) {
    size_t k = 0;
    firPasses<V4, 8>(c, offset, taps, base, count, out, k);
    firPasses<V4, 1>(c, offset, taps, base, count, out, k);
    firTail(c, offset, taps, base, count, out, k);
}

ORV_TARGET_AVX2 void windowsAvx2(const double* x, uint32_t hop, size_t windows, uint32_t n,
                                 const double* kernel, unsigned lanes, double* sums) {
    // Two lanes stay in 2-lane vectors, since a 4-lane load would run past the window's kernel
    // row.
    if (lanes == 2)
        windowsAll<V2, 1, 8>(x, hop, windows, n, kernel, sums);
    else if (lanes == 4)
        windowsAll<V4, 1, 8>(x, hop, windows, n, kernel, sums);
    else
        windowsAll<V4, 2, 4>(x, hop, windows, n, kernel, sums);
}

bool haveAvx2() {
    // The static local is initialised once, so the processor is queried only on the first call.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

} // namespace

namespace VectorKernels {

// Builds without the AVX2 macro always take the generic path.
void appendFirOutputs(const double* c, const uint32_t* offset, size_t taps, const double* base, size_t count,
                      std::vector<double>& out) {
#ifdef ORV_VECTOR_KERNELS_AVX2
    if (haveAvx2())
        return firAvx2(c, offset, taps, base, count, out);
#endif
    firGeneric(c, offset, taps, base, count, out);
}

void windowSums(const double* x, uint32_t hop, size_t windows, uint32_t n, const double* kernel,
                unsigned lanes, double* sums) {
#ifdef ORV_VECTOR_KERNELS_AVX2
    if (haveAvx2())
        return windowsAvx2(x, hop, windows, n, kernel, lanes, sums);
#endif
    windowsGeneric(x, hop, windows, n, kernel, lanes, sums);
}

} // namespace VectorKernels
