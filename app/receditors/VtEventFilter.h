#pragma once

#include "common/WheelGuard.h"

// Shared by the layout editors: the wheel over a box scrolls the form until the user clicks or
// tabs into the box.
class VtEventFilter : public WheelGuard {
    Q_OBJECT
public:
    explicit VtEventFilter(QObject* parent = nullptr);
};
