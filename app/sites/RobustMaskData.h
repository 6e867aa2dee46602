#pragma once

#include <QMetaType>

#include <vector>

// One keep (true) or reject flag per cross-power segment of a frequency, in segment order.
using RobustMaskData = std::vector<bool>;
Q_DECLARE_METATYPE(RobustMaskData)
