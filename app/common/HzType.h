#pragma once

#include <QtGlobal>

// Where the vertical magnetic field of an MT site comes from; held in 8 bits.
enum HzType : quint8 {
    HZ_NONE = 0,
    HZ_PRIMARY_STATION = 1,
    HZ_MAGNETIC_STATION = 2,
};
