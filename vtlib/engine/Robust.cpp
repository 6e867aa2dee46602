/*
 * Robust rejection of cross-power matrices: the jackknife repeatedly drops the one matrix whose
 * removal most raises a quality measure (a coherence or the resistivity variance) of the average,
 * until a threshold, a count floor or a rejection ratio stops it. Public entry points validate
 * with checkArguments, then run jackknifeRange. The pyramidal form cuts large sets into chunks of
 * about sqrt(n), jackknifes each, and jackknifes the chunk averages again, recursively. Averaging
 * helpers and trimmedResidualInflation, a gamma-based correction for residuals trimmed to a kept
 * share, sit alongside.
 */
#include "vtlib/engine/Robust.h"

#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTCoherence.h"
#include "vtlib/engine/MTShared.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Largest set the jackknife takes in one piece; beyond it the set is cut into chunks.
constexpr size_t kMaxDirectJackknife = 624;

// Quality of an averaged matrix; count is the number of matrices in it, frequency (Hz)
// is used by the resistivity-variance measure only.
double robustQuality(const MatrixMT& S, RobustAlgorithm algorithm, double count, double frequency) {
    // The three coherence measures are geometric means over the Ex and Ey predictions; any other
    // algorithm value takes the resistivity-variance path.
    switch (algorithm) {
    case ROBUST_MULTIPLE_COHERENCE:
        return std::sqrt(MTCoherence::multipleCoherence(S, Hy, Hx, Ex) *
                         MTCoherence::multipleCoherence(S, Hx, Hy, Ey));
    case ROBUST_PARTIAL_COHERENCE:
        return std::sqrt(MTCoherence::partialCoherence(S, Hy, Hx, Ex) *
                         MTCoherence::partialCoherence(S, Hx, Hy, Ey));
    case ROBUST_ORDINARY_COHERENCE:
        return std::sqrt(MTCoherence::coherenceFromXPow(S, Hy, Ex) *
                         MTCoherence::coherenceFromXPow(S, Hx, Ey));
    default: {
        // The relative variance of the resistivities on the scale the thresholds of stored
        // templates were chosen for: the complex impedance variance of the averaged form,
        // without the corrections the reported errors carry.
        MTOutParams out;
        ComputeImpedance(S, MT_ROTATION_NONE, 0.0, out);
        TensorResults& t = out.tensor;
        ComputeImpedanceVariances(S, count, t);
        const double f = frequency;
        auto relativeVariance = [f](std::complex<double> z, double varZ) {
            // With z nonzero this reduces to 0.8 / f * varZ: f = 1 Hz and varZ = 0.5 give 0.4. A
            // zero z gives 0 / 0, hence NaN.
            return std::abs(0.16 / (f * f) * std::norm(z) * varZ / (0.2 / f * std::norm(z)));
        };
        const double relative = 0.5 * (relativeVariance(t.zxy, t.varZxy) + relativeVariance(t.zyx, t.varZyx));
        // A singular matrix has no variance ratio: its quality stays NaN, so it is never
        // preferred and a NaN start leaves the set as it is.
        return 1.0 - (relative > 1.0 ? 1.0 : relative);
    }
    }
}

// The jackknife over matrices [first, first + n). weights == nullptr means all 1,
// mask == nullptr means all selected. The argument checks are the caller's.
JackknifeResult jackknifeRange(const MatrixMT* M, size_t n, const double* weights,
                               const std::vector<bool>* mask, unsigned int minCount, double threshold,
                               double maxRatio, RobustAlgorithm algorithm, double frequency) {
    JackknifeResult r;
    r.algorithm = algorithm;

    // Only masked-in matrices enter the weighted mean; excluded counts the ones masked out
    // beforehand.
    MatrixMT sum = MatrixMT::Zero();
    double W = 0.0;
    uint64_t excluded = 0;
    for (size_t i = 0; i < n; ++i) {
        if (mask && !(*mask)[i]) {
            ++excluded;
            continue;
        }
        const double w = weights ? weights[i] : 1.0;
        W += w;
        sum += w * M[i];
    }
    if (W != 0.0)
        sum /= W;
    r.initialAverage = sum;
    r.numExcluded = excluded;

    // On zero total weight the mask, qualities and finalAverage are not set here; only the zero
    // initialAverage and numExcluded are.
    if (W == 0.0) {
        std::cout
            << "Warning: every element of the matrix of weights for jackknife robust rejection is zero. "
            << "Robust rejection will not continue." << std::endl;
        return r;
    }

    // k, the number of matrices still in the average, is handed to the quality as the estimate
    // count.
    double k = static_cast<double>(n - excluded);
    r.initialQuality = r.finalQuality = robustQuality(sum, algorithm, k, frequency);
    if (mask)
        r.mask = *mask;
    else
        r.mask.assign(n, true);
    r.finalAverage = sum;
    r.numAveraged = n - excluded;

    // No rejection unless maxRatio is positive, more than minCount matrices remain and the quality
    // is below threshold; a NaN quality or threshold also ends here.
    if (!(maxRatio > 0.0 && k > minCount && threshold > r.initialQuality))
        return r;

    const double total = static_cast<double>(n);
    // The ratio counts matrices masked out beforehand too: n = 100 and maxRatio = 0.1 allow at
    // most 10 exclusions in all.
    for (;;) {
        if (!(maxRatio > static_cast<double>(r.numExcluded) / total))
            break;
        double best = r.finalQuality;
        size_t bestIndex = n;
        MatrixMT bestAverage;
        // Each candidate average comes from the current one in one pass, never from a new sum.
        const MatrixMT scaled = r.finalAverage * W;
        for (size_t i = 0; i < n; ++i) {
            if (!r.mask[i])
                continue;
            const double w = weights ? weights[i] : 1.0;
            const double rest = W - w;
            // Removing the only remaining weight would divide by zero, so that candidate is
            // skipped.
            if (rest == 0.0)
                continue;
            const MatrixMT candidate = (scaled - w * M[i]) / rest;
            const double q = robustQuality(candidate, algorithm, k, frequency);
            if (q > best) {
                best = q;
                bestIndex = i;
                bestAverage = candidate;
            }
        }
        // Strict > keeps the lowest index among equal candidates and stops once no removal
        // improves the quality.
        if (bestIndex == n || r.finalQuality >= best)
            break;
        r.mask[bestIndex] = false;
        r.finalQuality = best;
        r.finalAverage = bestAverage;
        r.numExcluded += 1;
        r.numAveraged -= 1;
        // W and k must follow the removal so the next pass rebuilds its sum from the reduced set.
        W -= weights ? weights[bestIndex] : 1.0;
        k -= 1.0;
        if (k <= minCount || !(threshold > r.finalQuality))
            break;
    }
    return r;
}

void checkArguments(size_t n, size_t numWeights, size_t numMask, unsigned int minCount, double maxRatio,
                    RobustAlgorithm algorithm, double frequency) {
    if (algorithm == ROBUST_RESISTIVITY_VARIANCE && frequency <= 0.0)
        throw VtException("Error: resistivity calculations need a positive frequency.",
                          "sharedtools/Robust:186", VT_INVALID_PARAMETER);
    if (maxRatio < 0.0 || maxRatio > 1.0)
        throw VtException(
            "Error: the maximum ratio of crosspowers to reject must be between 0 and 1 inclusive.",
            "sharedtools/Robust:191", VT_INVALID_PARAMETER);
    if (n == 0)
        throw VtException("Error: Trying to do jackknife with empty input", "sharedtools/Robust:196",
                          VT_INVALID_PARAMETER);
    if (numWeights != n)
        throw VtException(
            "The number of weights passed to the robust algorithm does not correspond to the number "
            "of matrices passed.",
            "sharedtools/Robust:201", VT_INVALID_LENGTH);
    if (numMask != n)
        throw VtException(
            "The number of masks passed to the robust algorithm does not correspond to the number of "
            "matrices passed.",
            "sharedtools/Robust:207", VT_INVALID_LENGTH);
    if (minCount == 0)
        throw VtException("Error: the minimum number of crosspowers to reserve must be 1 or more.",
                          "sharedtools/Robust:214", VT_INVALID_PARAMETER);
}

// Regularised lower incomplete gamma function P(a, x): its series below a + 1, its continued
// fraction (modified Lentz) above, both to double precision.
double lowerGammaRatio(double a, double x) {
    // x of zero or less, or NaN, gives 0.
    if (!(x > 0.0))
        return 0.0;
    // x^a e^-x / Gamma(a), formed in logarithms so large a or x do not overflow.
    const double scale = std::exp(-x + a * std::log(x) - std::lgamma(a));
    if (x < a + 1.0) {
        // Series of x^n / (a (a + 1) ... (a + n)), stopped at a relative term of 1e-16 or 1000
        // terms.
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 1000 && term > sum * 1e-16; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return std::min(1.0, sum * scale);
    }
    // The continued fraction yields Q = 1 - P; tiny replaces near-zero denominators so the Lentz
    // steps never divide by zero.
    constexpr double tiny = 1e-300;
    double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        d = std::abs(d) < tiny ? tiny : d;
        c = b + an / c;
        c = std::abs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::abs(step - 1.0) < 1e-16)
            break;
    }
    return std::max(0.0, 1.0 - scale * h);
}

} // namespace

double trimmedResidualInflation(double keptShare, double independentWindows) {
    // A kept share of 0, 1 or outside them means nothing was trimmed: factor 1.
    if (!(keptShare > 0.0 && keptShare < 1.0))
        return 1.0;
    // X ~ Gamma(a) in units of its scale, mean a: the quantile q with P(a, q) = keptShare by
    // bisection, then E[X; X < q] = a P(a + 1, q).
    const double a = std::max(1.0, independentWindows);
    // The upper bound lies about 40 standard deviations into the tail; bisection stops at a
    // relative width of 1e-12 or after 200 steps.
    double low = 0.0, high = a + 40.0 * std::sqrt(a) + 40.0;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double mid = 0.5 * (low + high);
        (lowerGammaRatio(a, mid) < keptShare ? low : high) = mid;
    }
    const double keptMean = lowerGammaRatio(a + 1.0, 0.5 * (low + high)) / keptShare;
    // keptMean is the kept mean over the full mean a. For a = 1 and keptShare 0.5: q = ln 2, P(2,
    // q) = 0.153, keptMean = 0.307, factor 3.26.
    return keptMean > 0.0 ? 1.0 / keptMean : 1.0;
}

// Adds to the caller's excluded and weightSum without resetting them; weights and mask must be at
// least as long as matrices. A zero total weight returns the zero matrix.
MatrixMT weightedAvgMatrix(const std::vector<MatrixMT>& matrices, const std::vector<double>& weights,
                           const std::vector<bool>& mask, unsigned long& excluded, double& weightSum) {
    MatrixMT sum = MatrixMT::Zero();
    double W = 0.0;
    for (size_t i = 0; i < matrices.size(); ++i) {
        if (mask[i]) {
            W += weights[i];
            sum += weights[i] * matrices[i];
        } else {
            ++excluded;
        }
    }
    weightSum += W;
    if (W != 0.0)
        sum /= W;
    return sum;
}

MatrixMT averageMatrix(const std::vector<MatrixMT>& matrices) {
    MatrixMT sum = MatrixMT::Zero();
    for (const MatrixMT& m : matrices)
        sum += m;
    // An empty vector gives the zero matrix.
    if (!matrices.empty())
        sum /= static_cast<double>(matrices.size());
    return sum;
}

JackknifeResult jackknife(const std::vector<MatrixMT>& matrices, const std::vector<double>& weights,
                          const std::vector<bool>& mask, unsigned int minCount, double threshold,
                          double maxRatio, RobustAlgorithm algorithm, double frequency) {
    // Throws on an empty set, mismatched weight or mask lengths, minCount 0, maxRatio outside [0,
    // 1], or a nonpositive frequency for the resistivity measure.
    checkArguments(matrices.size(), weights.size(), mask.size(), minCount, maxRatio, algorithm, frequency);
    return jackknifeRange(matrices.data(), matrices.size(), weights.data(), &mask, minCount, threshold,
                          maxRatio, algorithm, frequency);
}

JackknifeResult jackknife(const std::vector<MatrixMT>& matrices, unsigned int minCount, double threshold,
                          double maxRatio, RobustAlgorithm algorithm, double frequency) {
    const size_t n = matrices.size();
    // Sizes are passed as n so only the other checks can fail.
    checkArguments(n, n, n, minCount, maxRatio, algorithm, frequency);
    return jackknifeRange(matrices.data(), n, nullptr, nullptr, minCount, threshold, maxRatio, algorithm,
                          frequency);
}

namespace {

// The matrices each stand for counts[i] matrices given (nullptr: one each).
JackknifeResult pyramidalStage(size_t n, const MatrixChunkSource& matrices,
                               const std::vector<uint64_t>* counts, unsigned int minCount, double threshold,
                               double maxRatio, RobustAlgorithm algorithm, double frequency) {
    // Sum of the counts of kept entries, offset by first into counts; each entry counts 1 when
    // counts is null.
    auto represented = [counts](const JackknifeResult& r, size_t first) {
        uint64_t sum = 0;
        for (size_t i = 0; i < r.mask.size(); ++i)
            if (r.mask[i])
                sum += counts ? (*counts)[first + i] : 1;
        return sum;
    };
    // numAveraged is replaced by the number of original matrices the kept entries stand for.
    if (n <= kMaxDirectJackknife) {
        JackknifeResult r = jackknifeRange(matrices(0, n), n, nullptr, nullptr, minCount, threshold, maxRatio,
                                           algorithm, frequency);
        r.numAveraged = represented(r, 0);
        return r;
    }
    // Chunks of about sqrt(n): try a few sizes for one that leaves a remainder small
    // enough to join the last chunk or large enough to be a chunk of its own.
    const size_t f = static_cast<size_t>(std::floor(std::sqrt(static_cast<double>(n))));
    size_t g = 0, m = 0;
    for (size_t k = 0; k <= 4; ++k) {
        g = n / (f + k);
        m = n / g;
        const size_t h = n % g;
        if (h == 0)
            break;
        const double r = static_cast<double>(h) / static_cast<double>(g);
        if (k < 4) {
            if (r < 0.1)
                break;
            if (r > 0.9) {
                ++m;
                break;
            }
        } else if (r > 0.7) {
            ++m;
        }
    }
    if (m == 0)
        throw VtException("Critical Error: Invalid robust chunk size. Memory problem?",
                          "sharedtools/Robust:80", VT_LOGIC_ERROR);

    std::vector<MatrixMT> averages;
    std::vector<uint64_t> averaged;
    averages.reserve(m);
    averaged.reserve(m);
    for (size_t c = 0; c < m; ++c) {
        const size_t first = c * g;
        // The last chunk runs to n, so a remainder not given its own chunk joins it.
        const size_t last = c + 1 == m ? n : first + g;
        const JackknifeResult r =
            jackknifeRange(matrices(first, last - first), last - first, nullptr, nullptr, minCount, threshold,
                           maxRatio, algorithm, frequency);
        averages.push_back(r.finalAverage);
        averaged.push_back(represented(r, first));
    }
    const MatrixMT* a = averages.data();
    // The chunk averages go through the same stage with equal weight; their counts only feed
    // numAveraged. The returned mask and averages refer to the entries of the last stage, not the
    // input matrices, whenever n exceeds 624.
    return pyramidalStage(
        averages.size(), [a](size_t first, size_t) { return a + first; }, &averaged, minCount, threshold,
        maxRatio, algorithm, frequency);
}

} // namespace

JackknifeResult pyramidalJackknife(std::vector<MatrixMT>& matrices, unsigned int minCount, double threshold,
                                   double maxRatio, RobustAlgorithm algorithm, double frequency) {
    // The source hands out pointers into the vector, which must stay unchanged during the run.
    const MatrixMT* m = matrices.data();
    return pyramidalJackknife(
        matrices.size(), [m](size_t first, size_t) { return m + first; }, minCount, threshold, maxRatio,
        algorithm, frequency);
}

JackknifeResult pyramidalJackknife(size_t n, const MatrixChunkSource& matrices, unsigned int minCount,
                                   double threshold, double maxRatio, RobustAlgorithm algorithm,
                                   double frequency) {
    checkArguments(n, n, n, minCount, maxRatio, algorithm, frequency);
    return pyramidalStage(n, matrices, nullptr, minCount, threshold, maxRatio, algorithm, frequency);
}
