#pragma once

#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/JackknifeResult.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/engine/MtRotation.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <vector>

// Robust masks, masked averages and per-record results over stored cross-power records.
class MTEditing {
public:
    // Appends the record's matrix, weight and enabled byte to the three lists.
    static void unpackCrosspower(const CrossPowerOut_t& record, std::vector<MatrixMT>* matrices,
                                 std::vector<double>* weights, std::vector<unsigned char>* enabled);
    // Jackknife over the records selected by mask (and, with useRecordFlags, by their
    // enabled bytes), keeping at least MIN_CPOW_FOR_JACKKNIFE.
    static JackknifeResult doJackKnife(const std::vector<CrossPowerOut_t>& records,
                                       const std::vector<bool>& mask, bool useRecordFlags, double threshold,
                                       double maxRatio, RobustAlgorithm algorithm, double frequency);
    // Keep/reject flag per record.
    static std::vector<bool> getRobustBoolMask(const std::vector<CrossPowerOut_t>& records, double threshold,
                                               double maxRatio, RobustAlgorithm algorithm, double frequency);
    // Weighted average of the selected records; the matrix stays unrotated, rotationAngle
    // tells the rotation the impedance would take, numEstimates counts the windows of the
    // records in the average. Throws VtException for no records or a
    // mask of the wrong size.
    static CrossPowerAvgOut GetMaskedFinalMatrix(double frequency,
                                                 const std::vector<CrossPowerOut_t>& records,
                                                 const std::vector<bool>& mask, double angleDegrees,
                                                 MtRotation rotation, bool useRecordFlags);
    // Makes the count of a masked average of the records count what a robust filter's trimming
    // leaves honestly: robustKeep holds the filter's flags over all the records, and the windows
    // are divided by the factor by which the residual of the records it kept understates their
    // noise (trimmedResidualInflation). Nothing changes without a filter or when it kept all.
    static void countRobustTrimming(CrossPowerAvgOut& average, const std::vector<CrossPowerOut_t>& records,
                                    const std::vector<bool>& robustKeep, double overlapInflation);
    // MT result of every record, its variances formed from the record's own windows made
    // independent by the estimator's overlap inflation.
    static std::vector<MTOutParams> getCrosspowersResults(double frequency,
                                                          const std::vector<CrossPowerOut_t>& records,
                                                          double angleDegrees, MtRotation rotation,
                                                          double overlapInflation);
};
