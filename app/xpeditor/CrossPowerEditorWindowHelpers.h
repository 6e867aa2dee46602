#pragma once

// What the files of CrossPowerEditorWindow share: the frequency check, the error report and the
// graph-source helper.
#include "plots/DblGraphDataSources.h"
#include "vtlib/base/VtException.h"

#include <QVector>

#include <limits>

namespace xpwindow {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The frequency test of calculateResults and updateResultsForFreq: a damaged file can carry a
// NaN or infinite frequency as well as one at or below 0.
void checkFrequency(double freq, int line);

void reportException(const VtException& e);

GraphDataSources sourcesOf(const QVector<double>* keys, const QVector<double>* values,
                           const QVector<double>* errors = nullptr, const QVector<double>* opacities = nullptr);

} // namespace xpwindow
