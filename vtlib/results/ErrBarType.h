#pragma once

#include <cstdint>

// Kind of error bar of a scalar CSAMT result.
enum ErrBarType : int32_t {
    ErrBarNone = 0,
    ErrBarVariance = 1,
    ErrBarStdDev = 2,
};
