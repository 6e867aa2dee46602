/*
 * Turns stored averaged cross-power matrices into plot series. Records go into
 * resultHandler.results, keyed by frequency. The handler derives the MT parameters, and update()
 * writes them at the index that frequency holds in the frequencies series. The bulk setters first
 * resize all series and fill the frequency slots, then update each one, so every per-frequency
 * lookup succeeds. The static helpers name and list, for the exports and plot subtitles, the
 * frequencies whose impedances carry no error.
 */
#include "plots/MTProcessOutput.h"

#include "vtlib/engine/MTShared.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace {
constexpr double radToDeg = 57.29577951308232;
}

void MTProcessOutput::setAvgMatrix(double frequency, const CrossPowerAvgOut& average) {
    resultHandler.results[frequency] = average;
    // update(double) finds the index by exact comparison, so the map key and the series value must
    // be the same double.
    update(frequency, resultHandler.getMTResult(frequency));
}

void MTProcessOutput::setAvgMatrices(const std::map<double, CrossPowerAvgOut>& averages) {
    resetAllPlotData(int(averages.size()));
    int i = 0;
    for (const auto& entry : averages) {
        // The frequency slot is filled before setAvgMatrix; otherwise its lookup would warn and
        // skip the point.
        frequencies[i++] = entry.first;
        setAvgMatrix(entry.first, entry.second);
    }
}

void MTProcessOutput::update(double frequency, const MTOutParams& params) {
    const int index = frequencies.indexOf(frequency);
    if (index < 0) {
        qWarning() << "freq" << frequency << "not found!!! ProcessOutput update failed";
        return;
    }
    update(index, params);
}

void MTProcessOutput::update(int index, const MTOutParams& p) {
    const bool radians = phaseUnit == Radians;
    // With degrees selected, a phase deviation of 0.01 rad is stored as about 0.573.
    auto phase = [radians](double value) { return radians ? value : value * radToDeg; };
    const TensorResults& t = p.tensor;
    // The engine's fields are variances: every error bar is a standard deviation, and a phase
    // deviation is converted like a phase. The |Z| bar carries half the complex variance.
    const double values[30] = {t.rhoXX,
                               t.rhoXY,
                               t.rhoYX,
                               t.rhoYY,
                               std::sqrt(p.varRhoXX),
                               std::sqrt(t.varRhoXY),
                               std::sqrt(t.varRhoYX),
                               std::sqrt(p.varRhoYY),
                               phase(t.phsXX),
                               phase(t.phsXY),
                               phase(t.phsYX),
                               phase(t.phsYY),
                               phase(std::sqrt(p.varPhsXX)),
                               phase(std::sqrt(t.varPhsXY)),
                               phase(std::sqrt(t.varPhsYX)),
                               phase(std::sqrt(p.varPhsYY)),
                               std::hypot(t.zxx.real(), t.zxx.imag()),
                               std::hypot(t.zxy.real(), t.zxy.imag()),
                               std::hypot(t.zyx.real(), t.zyx.imag()),
                               std::hypot(t.zyy.real(), t.zyy.imag()),
                               impedanceModulusError(t.varZxx),
                               impedanceModulusError(t.varZxy),
                               impedanceModulusError(t.varZyx),
                               impedanceModulusError(t.varZyy),
                               std::hypot(p.tipper.tzx.real(), p.tipper.tzx.imag()),
                               phase(std::atan2(p.tipper.tzx.imag(), p.tipper.tzx.real())),
                               std::hypot(p.tipper.tzy.real(), p.tipper.tzy.imag()),
                               phase(std::atan2(p.tipper.tzy.imag(), p.tipper.tzy.real())),
                               std::abs(p.tipper.magnitude),
                               phase(p.tipper.phase)};
    // Element 0 of allSeries() is skipped, and values[0..29] go to elements 1..30 in the order
    // above, so this array and that list must change together.
    const QList<QVector<double>*> series = allSeries();
    for (int s = 1; s <= 30; ++s) {
        QVector<double>& v = *series[s];
        // An index outside a series, for example one shorter than the frequencies, is left
        // unwritten.
        if (index >= 0 && index < v.size())
            v[index] = values[s - 1]; // operator[] detaches a shared series
    }
}

void MTProcessOutput::setDisplayData(const std::map<double, MTOutParams>& results) {
    resetAllPlotData(int(results.size()));
    int i = 0;
    for (const auto& entry : results) {
        // Same order as setAvgMatrices: the frequency slot first, then the lookup inside update().
        frequencies[i++] = entry.first;
        update(entry.first, entry.second);
    }
}

bool MTProcessOutput::load(const QString& path) {
    // The series are rebuilt from the handler only after a successful load.
    if (!resultHandler.load(path.toStdString()))
        return false;
    syncPlotData();
    return true;
}

void MTProcessOutput::syncPlotData() {
    setDisplayData(resultHandler.getMTResults());
}

bool MTProcessOutput::save(const QString& path) {
    return resultHandler.save(path.toStdString());
}

QStringList MTProcessOutput::withoutErrors() const {
    QStringList names;
    // Stored legacy results carry the errors they were given.
    if (resultHandler.isLegacy())
        return names;
    // Reverse iteration over the ascending map lists the highest frequency first.
    for (auto it = resultHandler.results.rbegin(); it != resultHandler.results.rend(); ++it) {
        const CrossPowerAvgOut& a = it->second;
        // A frequency without estimates is never named.
        if (a.numEstimates == 0)
            continue;
        // The estimate count is turned into a count of independent estimates, using this
        // frequency's stored overlap inflation, before the test.
        const double inflation = overlapInflationAt(resultHandler.overlapInflations, it->first);
        if (impedanceWithoutError(a.matrix, independentEstimates(double(a.numEstimates), inflation)))
            names << frequencyName(it->first);
    }
    return names;
}

QString MTProcessOutput::withoutErrorsText(const QStringList& frequencies) {
    if (frequencies.isEmpty())
        return QString();
    return frequencies.join(", ") + " Hz, whose impedances rest on too few windows to give an error";
}

QString MTProcessOutput::withoutErrorBarsLine(const QStringList& frequencies) {
    if (frequencies.isEmpty())
        return QString();
    // A few to a line: a subtitle wider than the plot is cut at both ends.
    constexpr int perLine = 5;
    QStringList groups;
    // Twelve frequencies give groups of 5, 5 and 2, so three lines follow the heading, and the
    // last one ends in Hz.
    for (int i = 0; i < frequencies.size(); i += perLine)
        groups << frequencies.mid(i, perLine).join(", ");
    return QCoreApplication::translate("MTProcessOutput", "No error bars, too few windows:") + "\n" +
           groups.join(",\n") + " Hz";
}

QString MTProcessOutput::frequencyName(double frequency) {
    // Six significant digits: 1234.5678 gives 1234.57, 0.000123456 stays 0.000123456, and 1e7
    // becomes 1e+07.
    return QString::number(frequency, 'g', 6);
}
