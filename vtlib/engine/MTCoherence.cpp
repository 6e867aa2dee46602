/*
 * Coherences from one Hermitian cross-power matrix S, whose auto-powers are read from the real
 * diagonal. The ordinary coherence |S(a,b)|²/(S(a,a)·S(b,b)) is the building block of the partial
 * coherence and of the fallback of the multiple coherence. The predicted-field coherences first
 * solve the impedance (and, for magnetic fields, the admittance) from S, then set the predicted
 * field against real magnitudes of the other fields. Degenerate input gives 0 instead of NaN or
 * infinity.
 */
#include "vtlib/engine/MTCoherence.h"

#include "vtlib/engine/MTShared.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {
// Limits to [0, 1]; NaN passes unchanged.
double clamp01(double v) {
    if (v > 1.0)
        return 1.0;
    if (v < 0.0)
        return 0.0;
    return v;
}

double power(const MatrixMT& S, unsigned int a) {
    return S(a, a).real();
}
} // namespace

double MTCoherence::coherenceFromXPow(const MatrixMT& S, unsigned int a, unsigned int b) {
    if (a == b)
        return 1.0;
    const double pa = power(S, a), pb = power(S, b);
    if (pa <= 0.0 || pb <= 0.0)
        return 0.0;
    // Example: pa = 4, pb = 9, S(a,b) = 3+3i gives norm 18 over 36, a coherence of 0.5.
    return clamp01(std::norm(S(a, b)) / (pa * pb));
}

double MTCoherence::partialCoherence(const MatrixMT& S, unsigned int a, unsigned int b, unsigned int c) {
    const double c1 = coherenceFromXPow(S, a, c);
    const double c2 = coherenceFromXPow(S, a, b);
    const double c3 = coherenceFromXPow(S, c, b);
    // Example: c1 = 0.81, c2 = 0.25, c3 = 0.36 give d = 0.9 − 0.5·0.6 = 0.6 and e = 0.75·0.64 =
    // 0.48, so the result is 0.36/0.48 = 0.75.
    const double d = std::sqrt(c1) - std::sqrt(c2) * std::sqrt(c3);
    if (d == 0.0)
        return 0.0;
    // e is zero when either pair through b is fully coherent; 0 is returned instead of dividing by
    // it.
    const double e = (1.0 - c2) * (1.0 - c3);
    if (e == 0.0)
        return 0.0;
    return clamp01(d * d / e);
}

double MTCoherence::multipleCoherence(const MatrixMT& S, unsigned int a, unsigned int b, unsigned int c) {
    const double pa = power(S, a), pb = power(S, b), pc = power(S, c);
    // The negated form also rejects NaN auto-powers.
    if (!(pa > 0.0) || !(pb > 0.0) || !(pc > 0.0))
        return 0.0;
    if (a != b) {
        const double h = std::norm(S(a, b)) / (pa * pb);
        // Inputs that are as good as fully coherent make the full formula singular.
        if (h < 0.9999999999 || std::isnan(h)) {
            // den is pc times the determinant of the 2×2 block of the two inputs; rounding can
            // make it non-positive, which gives 0.
            const double den = pc * ((S(a, a) * S(b, b)).real() - std::norm(S(a, b)));
            if (!(den > 0.0))
                return 0.0;
            const double v = (pb * std::norm(S(c, a)) + pa * std::norm(S(c, b)) -
                              2.0 * (S(c, a) * std::conj(S(c, b)) * S(a, b)).real()) /
                             den;
            return clamp01(v);
        }
    }
    // Reached for a == b or near fully coherent inputs: the mean of the two ordinary coherences,
    // which for a == b is just the coherence of a with c.
    return 0.5 * (coherenceFromXPow(S, a, c) + coherenceFromXPow(S, b, c));
}

double MTCoherence::coherenceFromSignal(std::complex<double> x, std::complex<double> y) {
    const double m = std::abs(x) * std::abs(y);
    // A zero or NaN magnitude product gives 0.
    if (!(m > 0.0))
        return 0.0;
    const std::complex<double> p = x * std::conj(y);
    return std::abs(p * p) / m;
}

double MTCoherence::predictedElectricCoh(const MatrixMT& S, ProcessingComponents c) {
    if (c != Ex && c != Ey) {
        std::cout << "Warning: Invalid crosspower index passed in predictedEelectricCoh, returning 0..."
                  << std::endl;
        return 0.0;
    }
    MTOutParams out;
    ComputeImpedance(S, MT_ROTATION_NONE, 0.0, out);
    // Only magnitudes are available from the auto-powers, so both magnetic fields enter with zero
    // phase.
    const std::complex<double> hx(std::sqrt(power(S, Hx)), 0.0), hy(std::sqrt(power(S, Hy)), 0.0);
    const TensorResults& t = out.tensor;
    if (c == Ex)
        return coherenceFromSignal(t.zxx * hx + t.zxy * hy, hy);
    return coherenceFromSignal(t.zyx * hx + t.zyy * hy, hx);
}

double MTCoherence::predictedMagneticCoh(const MatrixMT& S, ProcessingComponents c) {
    if (c != Hx && c != Hy) {
        std::cout << "Warning: Invalid crosspower index passed in predictedMagneticCoh, returning 0..."
                  << std::endl;
        return 0.0;
    }
    MTOutParams out;
    ComputeImpedance(S, MT_ROTATION_NONE, 0.0, out);
    ComputeAdmittance(S, out);
    const std::complex<double> ex(std::sqrt(power(S, Ex)), 0.0), ey(std::sqrt(power(S, Ey)), 0.0);
    const TensorResults& t = out.tensor;
    if (c == Hx)
        return coherenceFromSignal(t.yxx * ex + t.yxy * ey, ey);
    return coherenceFromSignal(t.yyx * ex + t.yyy * ey, ex);
}
