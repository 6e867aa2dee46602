#pragma once

#include <QMetaType>

// Direction of a mask copy to the adjacent frequency. Next is the frequency one place below
// the selected one in the ascending list, where the plot's "next" selection moves too.
enum CopyDirection { CopyNext = 0, CopyPrevious = 1 };
Q_DECLARE_METATYPE(CopyDirection)
