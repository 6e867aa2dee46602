/*
 * Keeps the plot series of a run still in progress. setAvgMatrices clears every series and resizes
 * it to the number of frequencies. It stores each averaged matrix in the result handler, asks the
 * handler for the derived MT parameters and writes them into one index of each series. Phases are
 * stored in the unit held in phaseUnit, and setPhaseUnit rescales the stored values when that unit
 * changes.
 */
#include "plots/LiveMTOutput.h"

#include <QDebug>
#include <cmath>
#include <limits>

namespace {
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

// The 33 series are reset together, frequencies included; a series added to SiteGraphData is
// cleared and sized only if it is listed here.
QList<QVector<double>*> allSeries(SiteGraphData& d) {
    return {&d.frequencies, &d.rhoXX,      &d.rhoXY,      &d.rhoYX,      &d.rhoYY,      &d.rhoErrXX,
            &d.rhoErrXY,    &d.rhoErrYX,   &d.rhoErrYY,   &d.phaseXX,    &d.phaseXY,    &d.phaseYX,
            &d.phaseYY,     &d.phaseErrXX, &d.phaseErrXY, &d.phaseErrYX, &d.phaseErrYY, &d.impXX,
            &d.impXY,       &d.impYX,      &d.impYY,      &d.impErrXX,   &d.impErrXY,   &d.impErrYX,
            &d.impErrYY,    &d.tzxMag,     &d.tzxPhase,   &d.tzyMag,     &d.tzyPhase,   &d.tipperMag,
            &d.tipperPhase, &d.meanEPower, &d.meanHPower};
}
} // namespace

void LiveMTOutput::clearAll() {
    for (QVector<double>* series : allSeries(data))
        *series = QVector<double>();
}

void LiveMTOutput::resetAllPlotData(int n) {
    clearAll();
    // A negative count leaves every series empty. For n = 3, each series gets three NaNs, so an
    // index update() never writes stays a gap, and frequencies gets three zeros.
    if (n < 0)
        return;
    for (QVector<double>* series : allSeries(data))
        series->fill(std::numeric_limits<double>::quiet_NaN(), n);
    data.frequencies.fill(0.0, n);
}

void LiveMTOutput::setAvgMatrices(const std::map<double, CrossPowerAvgOut>& matrices) {
    resetAllPlotData(static_cast<int>(matrices.size()));
    int i = 0;
    // std::map iterates in ascending key order, so index i holds the i-th lowest frequency.
    for (const auto& entry : matrices) {
        data.frequencies[i] = entry.first;
        // The record is stored before getMTResult reads it back; frequencies absent from this call
        // stay in the handler.
        handler.results[entry.first] = entry.second;
        update(i, handler.getMTResult(entry.first));
        ++i;
    }
}

void LiveMTOutput::update(int index, const MTOutParams& p) {
    const bool radians = phaseUnit == 1;
    // Engine phases arrive in radians; with degrees selected, 0.5 rad is stored as about 28.65.
    auto phase = [radians](double value) { return radians ? value : value * kRadToDeg; };
    const TensorResults& t = p.tensor;
    data.rhoXX[index] = t.rhoXX;
    data.rhoXY[index] = t.rhoXY;
    data.rhoYX[index] = t.rhoYX;
    data.rhoYY[index] = t.rhoYY;
    data.rhoErrXX[index] = std::sqrt(p.varRhoXX);
    data.rhoErrXY[index] = std::sqrt(t.varRhoXY);
    data.rhoErrYX[index] = std::sqrt(t.varRhoYX);
    data.rhoErrYY[index] = std::sqrt(p.varRhoYY);
    data.phaseXX[index] = phase(t.phsXX);
    data.phaseXY[index] = phase(t.phsXY);
    data.phaseYX[index] = phase(t.phsYX);
    data.phaseYY[index] = phase(t.phsYY);
    data.phaseErrXX[index] = phase(p.varPhsXX);
    data.phaseErrXY[index] = phase(t.varPhsXY);
    data.phaseErrYX[index] = phase(t.varPhsYX);
    data.phaseErrYY[index] = phase(p.varPhsYY);
    data.impXX[index] = std::abs(t.zxx);
    data.impXY[index] = std::abs(t.zxy);
    data.impYX[index] = std::abs(t.zyx);
    data.impYY[index] = std::abs(t.zyy);
    data.impErrXX[index] = t.varZxx;
    data.impErrXY[index] = t.varZxy;
    data.impErrYX[index] = t.varZyx;
    data.impErrYY[index] = t.varZyy;
    data.tzxMag[index] = std::abs(p.tipper.tzx);
    // Tipper phases come from atan2, so they lie in (-pi, pi] before conversion.
    data.tzxPhase[index] = phase(std::atan2(p.tipper.tzx.imag(), p.tipper.tzx.real()));
    data.tzyMag[index] = std::abs(p.tipper.tzy);
    data.tzyPhase[index] = phase(std::atan2(p.tipper.tzy.imag(), p.tipper.tzy.real()));
    data.tipperMag[index] = std::abs(p.tipper.magnitude);
    data.tipperPhase[index] = phase(p.tipper.phase);
}

void LiveMTOutput::setPhaseUnit(PhaseUnit unit) {
    if (unit == phaseUnit)
        return;
    phaseUnit = unit;
    double factor;
    if (unit == 0)
        factor = kRadToDeg;
    else if (unit == 1)
        factor = kDegToRad;
    else {
        qDebug() << "Invalid phase unit";
        return;
    }
    const int n = data.phaseXY.size();
    // Each loop stops at the shorter of phaseXY's length and the series' own length; switching to
    // radians turns 90 degrees into about 1.5708.
    for (QVector<double>* series : {&data.phaseXY, &data.phaseYX, &data.phaseErrXY, &data.phaseErrYX,
                                    &data.tzxPhase, &data.tzyPhase, &data.tipperPhase})
        for (int i = 0; i < n && i < series->size(); ++i)
            (*series)[i] *= factor;
}
