/*
 * Turns stored cross-power records into 7×7 matrices and runs the shared jackknife over them.
 * doJackKnife checks sizes, unpacks every record and combines the caller's mask with the records'
 * enabled bytes; getRobustBoolMask uses it for rejection flags, and GetMaskedFinalMatrix uses it
 * with threshold 0 for a plain weighted average. countRobustTrimming then lowers the window count
 * of such an average after a robust filter. getCrosspowersResults gives per-record MT results with
 * window counts made independent by the overlap inflation.
 */
#include "vtlib/engine/MTEditing.h"

#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/engine/Robust.h"

#include <algorithm>
#include <cmath>

namespace {
// Packed layout: the diagonal holds auto-powers, values[i][j] and values[j][i] (i < j) hold the
// real and imaginary parts of S(i,j), and the lower half is rebuilt as its conjugate. Example:
// values[0][1] = 2 and values[1][0] = −1 give S(0,1) = 2−i and S(1,0) = 2+i.
MatrixMT unpackMatrix(const CrossPowerCompact_t& c) {
    MatrixMT S;
    for (int i = 0; i < 7; ++i) {
        S(i, i) = std::complex<double>(c.values[i][i], 0.0);
        for (int j = i + 1; j < 7; ++j) {
            S(i, j) = std::complex<double>(c.values[i][j], c.values[j][i]);
            S(j, i) = std::conj(S(i, j));
        }
    }
    return S;
}
} // namespace

void MTEditing::unpackCrosspower(const CrossPowerOut_t& record, std::vector<MatrixMT>* matrices,
                                 std::vector<double>* weights, std::vector<unsigned char>* enabled) {
    matrices->push_back(unpackMatrix(record.crossPower));
    // Copied first: push_back takes a reference, and the packed field may be misaligned.
    const double weight = record.weight;
    const unsigned char on = record.enabled;
    weights->push_back(weight);
    enabled->push_back(on);
}

JackknifeResult MTEditing::doJackKnife(const std::vector<CrossPowerOut_t>& records,
                                       const std::vector<bool>& mask, bool useRecordFlags, double threshold,
                                       double maxRatio, RobustAlgorithm algorithm, double frequency) {
    // Checked before any unpacking, so a mismatch costs no work.
    if (mask.size() != records.size())
        throw VtException(
            "The number of masks passed to the robust algorithm does not correspond to the number of "
            "matrices passed.",
            "sharedtools/Robust:207", VT_INVALID_LENGTH);
    std::vector<MatrixMT> matrices;
    std::vector<double> weights;
    std::vector<unsigned char> enabled;
    matrices.reserve(records.size());
    weights.reserve(records.size());
    enabled.reserve(records.size());
    for (const CrossPowerOut_t& r : records)
        unpackCrosspower(r, &matrices, &weights, &enabled);
    // The combined selection is a copy; the caller's mask is left unchanged.
    std::vector<bool> used = mask;
    if (useRecordFlags) {
        for (size_t i = 0; i < used.size(); ++i)
            used[i] = used[i] && enabled[i] != 0;
    }
    return jackknife(matrices, weights, used, MIN_CPOW_FOR_JACKKNIFE, threshold, maxRatio, algorithm,
                     frequency);
}

std::vector<bool> MTEditing::getRobustBoolMask(const std::vector<CrossPowerOut_t>& records, double threshold,
                                               double maxRatio, RobustAlgorithm algorithm, double frequency) {
    // An all-true mask without record flags makes every record a candidate.
    return doJackKnife(records, std::vector<bool>(records.size(), true), false, threshold, maxRatio,
                       algorithm, frequency)
        .mask;
}

CrossPowerAvgOut MTEditing::GetMaskedFinalMatrix(double frequency,
                                                 const std::vector<CrossPowerOut_t>& records,
                                                 const std::vector<bool>& mask, double angleDegrees,
                                                 MtRotation rotation, bool useRecordFlags) {
    // Checked before the mask test, so an empty list throws instead of giving an empty average.
    if (records.empty())
        throw VtException("Invalid number of crosspowers to be masked.", "fdlib/MTEditing:75",
                          VT_INDEX_OUT_OF_RANGE);
    if (mask.size() != records.size())
        throw VtException("Editing received invalid Xpower mask sizes", "fdlib/MTEditing:80",
                          VT_INVALID_DATA);

    CrossPowerAvgOut out;
    out.frequency = frequency;
    out.numTotal = static_cast<uint32_t>(records.size());
    // With nothing selected, the result carries only frequency and numTotal; matrix and counts
    // keep their defaults.
    if (std::find(mask.begin(), mask.end(), true) == mask.end())
        return out;

    // Threshold 0: nothing is rejected, the call only forms the weighted average.
    const JackknifeResult r = doJackKnife(records, mask, useRecordFlags, 0.0, DEFAULT_MAX_RATIO_FOR_JACKKNIFE,
                                          ROBUST_MULTIPLE_COHERENCE, 0.0);
    out.matrix = r.finalAverage;
    // A zero weight sum leaves no average (and no mask) behind.
    out.numUsed = r.mask.empty() ? 0 : static_cast<uint32_t>(records.size() - r.numExcluded);
    // The windows of the records that entered the average: what its errors are formed from.
    for (size_t i = 0; i < records.size(); ++i) {
        if (mask[i] && (!useRecordFlags || records[i].enabled != 0))
            out.numEstimates += records[i].numEstimates;
    }
    MTOutParams p;
    // The impedance is solved only to learn the rotation angle; out.matrix itself is not rotated.
    ComputeImpedance(out.matrix, rotation, angleDegrees, p);
    out.rotationAngle = p.rotationAngle;
    return out;
}

void MTEditing::countRobustTrimming(CrossPowerAvgOut& average, const std::vector<CrossPowerOut_t>& records,
                                    const std::vector<bool>& robustKeep, double overlapInflation) {
    if (records.empty() || robustKeep.size() != records.size() || average.numEstimates == 0)
        return;
    const size_t kept = size_t(std::count(robustKeep.begin(), robustKeep.end(), true));
    // With nothing kept or everything kept, there is no trimming to account for.
    if (kept == 0 || kept == records.size())
        return;
    // Windows are summed over all records, kept or not: the mean per record sets the count from
    // which independent estimates are formed. Example: 100, 200 and 300 windows give a mean of
    // 200.
    double windows = 0.0;
    for (const CrossPowerOut_t& r : records)
        windows += r.numEstimates;
    const double perRecord = independentEstimates(windows / double(records.size()), overlapInflation);
    // The kept share sets the inflation; for example, 3 of 4 records gives 0.75.
    const double inflation = trimmedResidualInflation(double(kept) / double(records.size()), perRecord);
    // The number averaged stays known for files that give it (an EDI file's AVGT).
    average.windowsAveraged = average.numEstimates;
    // At least one window stays: a count of 0 reads as an average without estimates.
    average.numEstimates =
        std::max<uint64_t>(1, uint64_t(std::llround(double(average.numEstimates) / inflation)));
}

std::vector<MTOutParams> MTEditing::getCrosspowersResults(double frequency,
                                                          const std::vector<CrossPowerOut_t>& records,
                                                          double angleDegrees, MtRotation rotation,
                                                          double overlapInflation) {
    std::vector<MTOutParams> results;
    results.reserve(records.size());
    for (const CrossPowerOut_t& record : records) {
        MTOutParams out;
        // Each record's variances use its own window count divided down by the overlap inflation.
        ComputeMtParamsFromXpower(frequency, PROC_CHAN_LOCAL, unpackMatrix(record.crossPower),
                                  independentEstimates(record.numEstimates, overlapInflation), rotation,
                                  angleDegrees, out);
        out.enabled = record.enabled != 0;
        results.push_back(out);
    }
    return results;
}
