#pragma once

#include "common/MPMaskRange.h"
#include "plots/MTProcessOutput.h"
#include "plots/OutputMode.h"
#include "sites/CPFinalResultsParams.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/MTOutParams.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

class VTMask;

// Turns the cross-power segments of one frequency into the editor's per-segment values (times,
// magnitudes, phases, the range enclosing them) and into the workbench's final masked result,
// which it writes into its MTProcessOutput.
class CPFinalResults : public QObject {
    Q_OBJECT
public:
    // Loads the output from a plot cache; throws VtException (type 21) when that fails.
    CPFinalResults(const QString& resultFilePath, VTMask* mask, const CPFinalResultsParams& params,
                   QObject* parent = nullptr);
    CPFinalResults(const MTProcessOutput& output, VTMask* mask, const CPFinalResultsParams& params,
                   QObject* parent = nullptr);

    void setupParams(const CPFinalResultsParams& params);
    void setProcOutput(MTProcessOutput output) { m_output = std::move(output); }
    const MTProcessOutput& output() const { return m_output; }
    MTProcessOutput& output() { return m_output; }
    // The per-segment results of the last updateCurrentCpOutput.
    const std::vector<MTOutParams>& segmentResults() const { return m_segmentResults; }

    void updateCurrentCpOutput(double frequency, const std::vector<CrossPowerOut_t>& segments, OutputMode mode);
    void calculateCentroids(double frequency);
    void calculateDefaultMpRanges(double phaseXY, double phaseYX, double magXY, double magYX);
    void resetDefaultRanges();
    bool savePlotcache();
    // Absolute time of a segment: relative times (below 1e9) count from the start.
    double segmentTime(double t) const;

    static constexpr double polarPower = 3.0;

    MPMaskRange xyDefaultRange, yxDefaultRange;
    QVector<double> segmentTimes;
    QVector<double> xyMagnitudes, yxMagnitudes, xyPhases, yxPhases;
    QVector<double> xyCentroidMag, yxCentroidMag, xyCentroidPhase, yxCentroidPhase;
    QVector<double> xyScaledMagnitudes, yxScaledMagnitudes;
    QVector<double> xyScaledCentroid, yxScaledCentroid;

public slots:
    // Final result of a frequency after the mask's keep flags. A frequency without segments has
    // no result and is left out.
    void maskResults(double frequency, const std::vector<CrossPowerOut_t>& segments);
    void setSelectedFrequency(double frequency) { m_selectedFrequency = frequency; }

private:
    VTMask* m_mask = nullptr;
    MTProcessOutput m_output;
    QString m_resultFilePath;
    std::vector<MTOutParams> m_segmentResults;
    double m_selectedFrequency = 0.0;
    CPFinalResultsParams m_params;
    OutputMode m_outputMode = OutputResistivity;
};
