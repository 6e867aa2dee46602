#pragma once

#include "plots/PhaseUnit.h"
#include "plots/SiteGraphData.h"

#include <QList>

// A processed result laid out for plotting: the series of SiteGraphData and the unit of its
// phase series. The MT and CSAMT outputs derive from it and fill the series; plots take it as
// its SiteGraphData.
struct ProcessOutput : SiteGraphData {
    PhaseUnit phaseUnit = PhaseUnit(0);

    // Every series empty, storage released; the blank flag and the phase unit stay.
    void clearAll();
    // Clears, then sizes every series to n (n >= 0): frequencies 0.0, the others NaN.
    void resetAllPlotData(int n);
    // Converts every stored phase series (all eleven) to the unit; an invalid unit is stored
    // and converts nothing.
    void setPhaseUnit(PhaseUnit unit);
    // A reproducible random rhoXY and phaseXY curve over the frequencies (C library rand()).
    void setSimulatedData(QList<double> frequencies, int seed);

    // The 33 series in member order.
    QList<QVector<double>*> allSeries();
};
