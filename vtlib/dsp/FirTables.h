#pragma once

// Decimation low-pass filters: linear-phase windowed-sinc, unit gain at 0 Hz, stored to nine
// significant digits (so their sums differ from 1 by less than 2e-9).
// h[k] = s[k] w[k] / sum(s w), s[k] = sin(2 pi fc x) / (pi x) with x = k - (N - 1)/2.

// Blackman, cut-off 0.095 of the input rate; decimate by 4.
constexpr unsigned short FIR_65_DIV4_N = 65;
extern const double FIR_65_DIV4[65];

// Blackman, cut-off 0.175 of the input rate; decimate by 2.
constexpr unsigned short FIR_61_DIV2_N = 61;
extern const double FIR_61_DIV2[61];

// Blackman, cut-off 0.075 of the input rate; decimate by 5.
constexpr unsigned short FIR_91_DIV5_N = 91;
extern const double FIR_91_DIV5[91];

// Hann, cut-off 0.2 of the input rate; decimate by 2 (short, for very low rates).
constexpr unsigned short FIR_35_DIV2_N = 35;
extern const double FIR_35_DIV2[35];
