/*
 * Handles the plot series of a processed result as one set. allSeries lists them in a fixed order
 * so they can be emptied or resized together, and resetAllPlotData relies on frequencies being
 * first to give it 0.0 while every other series gets NaN. setPhaseUnit multiplies the phase series
 * in place by the degree/radian factor. setSimulatedData resets first, so only frequencies, rhoXY
 * and phaseXY receive values.
 */
#include "plots/ProcessOutput.h"

#include <QDebug>

#include <cstdlib>
#include <limits>

namespace {
constexpr double radToDeg = 57.29577951308232;
constexpr double degToRad = 0.017453292519943295;
} // namespace

// resetAllPlotData depends on frequencies being element 0.
QList<QVector<double>*> ProcessOutput::allSeries() {
    return {&frequencies, &rhoXX,     &rhoXY,     &rhoYX,      &rhoYY,      &rhoErrXX,   &rhoErrXY,
            &rhoErrYX,    &rhoErrYY,  &phaseXX,   &phaseXY,    &phaseYX,    &phaseYY,    &phaseErrXX,
            &phaseErrXY,  &phaseErrYX, &phaseErrYY, &impXX,    &impXY,      &impYX,      &impYY,
            &impErrXX,    &impErrXY,  &impErrYX,  &impErrYY,   &tzxMag,     &tzxPhase,   &tzyMag,
            &tzyPhase,    &tipperMag, &tipperPhase, &meanEPower, &meanHPower};
}

void ProcessOutput::clearAll() {
    for (QVector<double>* s : allSeries())
        *s = QVector<double>();
}

void ProcessOutput::resetAllPlotData(int n) {
    clearAll();
    // A negative n leaves every series empty.
    if (n < 0)
        return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<QVector<double>*> series = allSeries();
    frequencies.fill(0.0, n);
    for (int i = 1; i < series.size(); ++i)
        series[i]->fill(nan, n);
}

void ProcessOutput::setPhaseUnit(PhaseUnit unit) {
    if (unit == phaseUnit)
        return;
    phaseUnit = unit;
    double factor;
    if (unit == Degrees)
        factor = radToDeg;
    else if (unit == Radians)
        factor = degToRad;
    else {
        qDebug() << "Invalid phase unit";
        return;
    }
    // The diagonal phases are converted too: the MT output writes them in the unit as well.
    for (QVector<double>* s : {&phaseXX, &phaseXY, &phaseYX, &phaseYY, &phaseErrXX, &phaseErrXY, &phaseErrYX,
                               &phaseErrYY, &tzxPhase, &tzyPhase, &tipperPhase})
        for (double& v : *s)
            v *= factor;
}

void ProcessOutput::setSimulatedData(QList<double> freqs, int seed) {
    if (freqs.isEmpty())
        return;
    resetAllPlotData(freqs.size());
    // Seeds the global C generator, so the same seed and frequency list give the same curve.
    srand(unsigned(seed));
    double r = 0.0;
    double p = 0.0;
    for (int i = 0; i < freqs.size(); ++i) {
        frequencies[i] = freqs[i];
        // Each later value is the previous one times a factor in 0..1.99. A product above 100000
        // uses factor − 1 instead: for r = 80000 and f = 1.5, 120000 exceeds the limit, so r
        // becomes 40000. A factor of 0 makes the next point draw a fresh start value.
        if (r == 0.0) {
            r = rand() % 100000;
        } else {
            const double f = (rand() % 200) * 0.01;
            r = r * f > 100000 ? r * (f - 1) : r * f;
        }
        rhoXY[i] = r;
        if (p == 0.0) {
            p = rand() % 180;
        } else {
            const double g = (rand() % 200) * 0.01;
            p = p * g > 180 ? p * (g - 1) : p * g;
        }
        phaseXY[i] = p;
    }
}
