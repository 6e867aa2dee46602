/*
 * Computes a crosspower editor's per-segment values and the workbench's final masked result for
 * one frequency at a time, over an MTProcessOutput loaded from a plot cache or given directly.
 * updateCurrentCpOutput fills the public parallel vectors of times, magnitudes and phases for the
 * current output mode. Only when the frequency is the selected one does it also widen the default
 * magnitude and phase ranges. maskResults applies the VTMask keep flags, stores the averaged
 * matrix in the output, and refreshes the centroids for the selected frequency. calculateCentroids
 * reads them back from the output by frequency, so it depends on maskResults having stored that
 * frequency. savePlotcache writes the output to the path given at construction.
 */
#include "sites/CPFinalResults.h"

#include "sites/CrosspowerEditorUtils.h"
#include "sites/VTMask.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTShared.h"

#include <QDebug>

#include <cmath>

namespace {
constexpr double radToDeg = 57.29577951308232;

// The starting range of a curve: a very wide magnitude span and the full phase circle in radians,
// marked empty. resetDefaultRanges replaces it before the ranges are grown.
MPMaskRange initialRange(quint16 curve) {
    MPMaskRange r;
    r.curve = curve;
    r.magMin = 1e-9;
    r.magMax = 1e11;
    r.phaseStart = -M_PI;
    r.phaseEnd = M_PI;
    r.empty = true;
    return r;
}
} // namespace

CPFinalResults::CPFinalResults(const QString& resultFilePath, VTMask* mask, const CPFinalResultsParams& params,
                               QObject* parent)
    : QObject(parent), xyDefaultRange(initialRange(0)), yxDefaultRange(initialRange(1)), m_mask(mask),
      m_resultFilePath(resultFilePath) {
    // An exception thrown while loading counts the same as a failed load, so every failure
    // surfaces as the VtException below.
    bool loaded = false;
    try {
        loaded = m_output.load(resultFilePath);
    } catch (const VtException&) {
        loaded = false;
    }
    if (!loaded)
        throw VtException(tr("Result file not found for the site").toStdString(), "CrosspowerEditor/CPFinalResults:16",
                          VtExceptionType(21));
    setupParams(params);
}

CPFinalResults::CPFinalResults(const MTProcessOutput& output, VTMask* mask, const CPFinalResultsParams& params,
                               QObject* parent)
    : QObject(parent), xyDefaultRange(initialRange(0)), yxDefaultRange(initialRange(1)), m_mask(mask),
      m_output(output) {
    setupParams(params);
}

void CPFinalResults::setupParams(const CPFinalResultsParams& params) {
    m_params = params;
}

// A time below 1e9 is taken as relative and gets the start time plus the time-zone offset. Larger
// times get only the offset. With t = 30, start S and offset -3600 the result is S - 3570; a time
// already above 1e9 moves by -3600.
double CPFinalResults::segmentTime(double t) const {
    const double offset = double(m_params.timeOffset);
    return t < 1e9 ? t + (double(m_params.startTime) + offset) : t + offset;
}

// Magnitudes of -1 and phases of 181 mean not yet set, and calculateDefaultMpRanges replaces them
// with the first selected segment it sees.
void CPFinalResults::resetDefaultRanges() {
    for (MPMaskRange* r : {&xyDefaultRange, &yxDefaultRange}) {
        r->magMin = -1;
        r->magMax = -1;
        r->phaseStart = 181;
        r->phaseEnd = 181;
        r->empty = false;
    }
    xyDefaultRange.curve = 0;
    yxDefaultRange.curve = 1;
}

void CPFinalResults::updateCurrentCpOutput(double frequency, const std::vector<CrossPowerOut_t>& segments,
                                           OutputMode mode) {
    m_outputMode = mode;
    // Per-segment results of the frequency, with the site's rotation and the output's overlap
    // inflation at that frequency. segmentResults() exposes them afterwards.
    m_segmentResults = MTEditing::getCrosspowersResults(
        frequency, segments, m_params.rotationAngle, m_params.rotation,
        overlapInflationAt(m_output.resultHandler.overlapInflations, frequency));
    const int n = int(m_segmentResults.size());
    for (QVector<double>* v : {&segmentTimes, &xyMagnitudes, &yxMagnitudes, &xyPhases, &yxPhases,
                               &xyScaledMagnitudes, &yxScaledMagnitudes}) {
        v->clear();
        v->reserve(n);
    }
    resetDefaultRanges();
    // The engine's phases are converted here only when the unit is Degrees; 0.5 rad becomes about
    // 28.65 degrees.
    const bool degrees = m_params.phaseUnit == Degrees;
    // Exact match with zero tolerance. Only the selected frequency widens the default ranges.
    const bool selected = isEqual(frequency, m_selectedFrequency, 0.0);
    for (int k = 0; k < n; ++k) {
        const MTOutParams& r = m_segmentResults[size_t(k)];
        double magXY, magYX;
        switch (mode) {
        case OutputResistivity:
            magXY = r.tensor.rhoXY;
            magYX = r.tensor.rhoYX;
            break;
        case OutputImpedance:
            // Impedance and tipper magnitudes are the moduli of the complex values; a Zxy of 3+4i
            // gives 5.
            magXY = std::hypot(r.tensor.zxy.real(), r.tensor.zxy.imag());
            magYX = std::hypot(r.tensor.zyx.real(), r.tensor.zyx.imag());
            break;
        case OutputTipper:
            magXY = std::hypot(r.tipper.tzx.real(), r.tipper.tzx.imag());
            magYX = std::hypot(r.tipper.tzy.real(), r.tipper.tzy.imag());
            break;
        default:
            // No magnitudes of its own: shown as resistivity.
            qWarning() << "ERROR: unsupported mode";
            magXY = r.tensor.rhoXY;
            magYX = r.tensor.rhoYX;
        }
        const double phXY = degrees ? r.tensor.phsXY * radToDeg : r.tensor.phsXY;
        const double phYX = degrees ? r.tensor.phsYX * radToDeg : r.tensor.phsYX;
        // A segment with any NaN is left out of all seven vectors, so they stay the same length
        // but can be shorter than segmentResults(). Each kept time still comes from the segment at
        // the same index k.
        if (std::isnan(magXY) || std::isnan(magYX) || std::isnan(phXY) || std::isnan(phYX)) {
            qWarning() << "NaN value found at" << k << "in frequency" << frequency << " skipping";
            continue;
        }
        xyMagnitudes.append(magXY);
        yxMagnitudes.append(magYX);
        xyPhases.append(phXY);
        yxPhases.append(phYX);
        // Scaled magnitudes are cube roots (polarPower is 3): a magnitude of 1000 becomes 10.
        xyScaledMagnitudes.append(std::pow(magXY, 1.0 / polarPower));
        yxScaledMagnitudes.append(std::pow(magYX, 1.0 / polarPower));
        segmentTimes.append(segmentTime(segments[size_t(k)].time));
        if (selected)
            calculateDefaultMpRanges(phXY, phYX, magXY, magYX);
    }
    // Gives back the capacity reserved for segments that were skipped.
    for (QVector<double>* v : {&segmentTimes, &xyMagnitudes, &yxMagnitudes, &xyPhases, &yxPhases,
                               &xyScaledMagnitudes, &yxScaledMagnitudes})
        v->squeeze();
}

void CPFinalResults::maskResults(double frequency, const std::vector<CrossPowerOut_t>& segments) {
    if (segments.empty())
        return;
    // Without a mask, or when the mask has no flags for this frequency, every segment is kept.
    std::vector<bool> keep = m_mask ? m_mask->keepFlags(frequency) : std::vector<bool>();
    if (keep.empty())
        keep.assign(segments.size(), true);
    CrossPowerAvgOut final = MTEditing::GetMaskedFinalMatrix(
        frequency, segments, keep, m_params.rotationAngle, m_params.rotation, false);
    // Robust-trimming counts are added only when a mask exists, using its robust keep flags.
    if (m_mask)
        MTEditing::countRobustTrimming(
            final, segments, m_mask->robustKeepFlags(frequency),
            overlapInflationAt(m_output.resultHandler.overlapInflations, frequency));
    m_output.setAvgMatrix(frequency, final);
    // Centroids follow only the selected frequency, and they are read from the matrix just stored.
    if (isEqual(frequency, m_selectedFrequency, 0.0))
        calculateCentroids(frequency);
}

// Leaves each of the six centroid vectors with one value, or none at all.
void CPFinalResults::calculateCentroids(double frequency) {
    for (QVector<double>* v : {&xyCentroidMag, &yxCentroidMag, &xyCentroidPhase, &yxCentroidPhase, &xyScaledCentroid,
                               &yxScaledCentroid})
        v->clear();
    // The frequency is looked up by exact value in the output's frequency list.
    const int i = m_output.frequencies.indexOf(frequency);
    // A frequency the output does not hold has no centroid.
    if (i < 0)
        return;
    const MTProcessOutput& o = m_output;
    double magXY, magYX, phXY, phYX;
    switch (m_outputMode) {
    case OutputImpedance:
        magXY = o.impXY.value(i), magYX = o.impYX.value(i);
        phXY = o.phaseXY.value(i), phYX = o.phaseYX.value(i);
        break;
    case OutputTipper:
        magXY = o.tzxMag.value(i), magYX = o.tzyMag.value(i);
        phXY = o.tzxPhase.value(i), phYX = o.tzyPhase.value(i);
        break;
    // Resistivity, and any mode other than impedance or tipper, reads rho with the impedance
    // phases.
    default:
        magXY = o.rhoXY.value(i), magYX = o.rhoYX.value(i);
        phXY = o.phaseXY.value(i), phYX = o.phaseYX.value(i);
    }
    xyCentroidMag.append(magXY);
    yxCentroidMag.append(magYX);
    xyCentroidPhase.append(phXY);
    yxCentroidPhase.append(phYX);
    xyScaledCentroid.append(std::pow(magXY, 1.0 / polarPower));
    yxScaledCentroid.append(std::pow(magYX, 1.0 / polarPower));
}

// Grows the XY and YX ranges to take in one selected segment.
void CPFinalResults::calculateDefaultMpRanges(double phaseXY, double phaseYX, double magXY, double magYX) {
    auto grow = [](MPMaskRange& r, double mag) {
        // A negative bound means unset and is replaced by the first magnitude seen. After that the
        // range only grows: 5 and then 2 give a range of 2 to 5.
        if (r.magMax < 0 || r.magMax < mag)
            r.magMax = mag;
        if (r.magMin < 0 || r.magMin > mag)
            r.magMin = mag;
    };
    grow(xyDefaultRange, magXY);
    grow(yxDefaultRange, magYX);
    // A phase above 180 is the sentinel from resetDefaultRanges. The first segment then sets both
    // ends of both curves, and later segments are folded in by calculatePolarAngle.
    if (xyDefaultRange.phaseStart > 180 || xyDefaultRange.phaseEnd > 180 || yxDefaultRange.phaseStart > 180 ||
        yxDefaultRange.phaseEnd > 180) {
        xyDefaultRange.phaseStart = xyDefaultRange.phaseEnd = phaseXY;
        yxDefaultRange.phaseStart = yxDefaultRange.phaseEnd = phaseYX;
        return;
    }
    CrosspowerEditorUtils::calculatePolarAngle(xyDefaultRange, phaseXY, m_params.phaseUnit);
    CrosspowerEditorUtils::calculatePolarAngle(yxDefaultRange, phaseYX, m_params.phaseUnit);
}

bool CPFinalResults::savePlotcache() {
    return m_output.save(m_resultFilePath);
}
