#pragma once

#include "common/MPMaskRange.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <QMap>
#include <QMetaType>
#include <QVariant>

#include <map>
#include <vector>

// Results of the filter threads, handed to the editor in a map keyed by small integers.
// Per frequency (Hz), one flag per cross-power record in the cache's order; true keeps it.
using RobustResults = std::map<double, std::vector<bool>>;
// Per frequency (Hz), the magnitude/phase range that applies there.
using MPRangeResults = QMap<double, MPMaskRange>;
using QIntVariantMap = QMap<int, QVariant>;

Q_DECLARE_METATYPE(RobustAlgorithm)
Q_DECLARE_METATYPE(RobustResults)

// Registers the result types under their names (also "QMap<int, QVariant>") so that they travel
// in queued signals; safe to call repeatedly and from any thread.
void registerFilterResultTypes();
