#pragma once

// A frequency range in Hz, the upper limit first; f lies in it when lower <= f <= upper.
struct FreqRangeStruct {
    double upper = 0.0;
    double lower = 0.0;
};
