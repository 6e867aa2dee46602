/*
 * Turns one computation's per-frequency estimates into the parallel series the double plot reads,
 * and hands out pointers to them. setVuzuriZuduvResults resizes and fills every series in the
 * map's ascending frequency order. getGraph only wires those series into the top and bottom
 * sources, so the sources read this output's own arrays.
 */
#include "csamt/CSAMTProcessOutput.h"

#include "vtlib/results/VuzuriZuduvResult.h"

#include <QtDebug>

#include <cmath>
#include <limits>
#include <numeric>

namespace {
constexpr double kRadToDeg = 57.29577951308232;

// NaN rather than zero for an empty list, so a frequency without power estimates shows as missing
// instead of as a zero power.
double mean(const std::vector<double>& values) {
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}
} // namespace

void CSAMTProcessOutput::setVuzuriZuduvResults(const std::map<double, VuzuriZuduvEstResult>& results) {
    if (results.empty()) {
        clearAll();
        return;
    }
    resetAllPlotData(int(results.size()));
    // Phases are scaled once here by the unit set at fill time; in degrees a phase of 0.5 rad
    // becomes about 28.65.
    const double phaseFactor = phaseUnit == Radians ? 1.0 : kRadToDeg;
    int i = 0;
    for (const auto& [f, estimates] : results) {
        frequencies[i] = f;
        const VuzuriZuduvResult r = calcVuzuriZUDUVResultFromEstimates(f, estimates, ErrBarStdDev);
        rhoXY[i] = r.rho;
        rhoErrXY[i] = r.rhoError;
        impXY[i] = r.ratio;
        impErrXY[i] = r.ratioError;
        phaseXY[i] = r.phase * phaseFactor;
        phaseErrXY[i] = r.phaseError * phaseFactor;
        meanEPower[i] = mean(estimates.ePower);
        meanHPower[i] = mean(estimates.hPower);
        ++i;
    }
}

DblGraphDataSources CSAMTProcessOutput::getGraph(OutputMode mode, PhaseUnit unit) {
    setPhaseUnit(unit);
    DblGraphDataSources sources;
    if (mode != OutputResistivity && mode != OutputImpedance) {
        qWarning().noquote() << "unsupported mode at CSAMTProcessOutput::getGraph: " + QString::number(int(mode));
        return sources;
    }
    sources.topSources.keys = &frequencies;
    sources.topSources.values = mode == OutputResistivity ? &rhoXY : &impXY;
    sources.topSources.errors = mode == OutputResistivity ? &rhoErrXY : &impErrXY;
    sources.bottomSources.keys = &frequencies;
    sources.bottomSources.values = &phaseXY;
    sources.bottomSources.errors = &phaseErrXY;
    return sources;
}
