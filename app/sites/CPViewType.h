#pragma once

#include <QMetaType>

// Which mask list a view of the cross-power editor shows.
enum CPViewType { CPWorkbench = 0, CPRobustFilter = 1, CPMagPhaseMask = 2, CPTimeMask = 3 };
Q_DECLARE_METATYPE(CPViewType)
