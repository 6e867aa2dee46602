#pragma once

#include "vtlib/engine/JackknifeResult.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The fewest matrices the jackknife keeps, in every call of the engine and the editor.
constexpr uint32_t MIN_CPOW_FOR_JACKKNIFE = 20;
// The single-precision 0.1, widened: the largest rejected share of a plain masked average.
constexpr double DEFAULT_MAX_RATIO_FOR_JACKKNIFE = static_cast<double>(0.1f);

// Weighted mean of the selected matrices. excluded and weightSum are added to; with a
// zero weight sum the unscaled sum comes back.
MatrixMT weightedAvgMatrix(const std::vector<MatrixMT>& matrices, const std::vector<double>& weights,
                           const std::vector<bool>& mask, unsigned long& excluded, double& weightSum);
MatrixMT averageMatrix(const std::vector<MatrixMT>& matrices);

// Greedy robust average: removes, one at a time, the matrix whose removal raises the
// quality most, until the quality reaches threshold, the rejected share reaches maxRatio
// (matrices masked out on input count), or only minCount remain. Throws VtException on
// invalid arguments.
JackknifeResult jackknife(const std::vector<MatrixMT>& matrices, const std::vector<double>& weights,
                          const std::vector<bool>& mask, unsigned int minCount, double threshold,
                          double maxRatio, RobustAlgorithm algorithm, double frequency);
JackknifeResult jackknife(const std::vector<MatrixMT>& matrices, unsigned int minCount, double threshold,
                          double maxRatio, RobustAlgorithm algorithm, double frequency);

// How far the residual of the records a robust filter keeps understates the noise of all of
// them. The filter keeps the keptShare of the records of smallest residual; a record's residual
// over independentWindows complex windows scatters as a gamma variable of that shape (a
// chi-square of two degrees per window). The ratio of its mean to its mean below the keptShare
// quantile: 1 when nothing is rejected, about 1.1 for 30 % rejected from 20 windows, 2.1 from
// one. Records of fewer than one independent window count as one.
double trimmedResidualInflation(double keptShare, double independentWindows);

// The jackknife in stages for sets of more than 624 matrices: chunks of about sqrt(n)
// are reduced to their robust averages, which then form the next set.
JackknifeResult pyramidalJackknife(std::vector<MatrixMT>& matrices, unsigned int minCount, double threshold,
                                   double maxRatio, RobustAlgorithm algorithm, double frequency);
// Hands out matrices [first, first + count) of a set, valid until the next call: lets a
// caller keep a large set in a smaller form and form each chunk only when it is reduced.
using MatrixChunkSource = std::function<const MatrixMT*(size_t first, size_t count)>;
JackknifeResult pyramidalJackknife(size_t n, const MatrixChunkSource& matrices, unsigned int minCount,
                                   double threshold, double maxRatio, RobustAlgorithm algorithm,
                                   double frequency);
