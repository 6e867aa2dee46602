#pragma once

#include <QtGlobal>

// Timing state a receiver reports for its GPS-disciplined clock.
struct TimingModule_Status_t {
    quint16 stabilityIdx = 0;
    quint8 satCount = 0;
};
