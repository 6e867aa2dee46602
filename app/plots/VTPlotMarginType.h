#pragma once

#include <QFlags>

// Sides taken by a margin synchronisation. The values are not distinct bits: a side is taken
// when the flags hold all bits of its value, and 0 (top) counts only for empty flags.
enum VTPlotMarginType { MarginTop = 0, MarginBottom = 1, MarginLeft = 2, MarginRight = 3, MarginAll = 4 };
Q_DECLARE_FLAGS(VTPlotMarginTypes, VTPlotMarginType)
Q_DECLARE_OPERATORS_FOR_FLAGS(VTPlotMarginTypes)
