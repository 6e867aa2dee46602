/*
 * Reads only the upper triangle of S, so any non-Hermitian lower half is lost.
 */
#include "vtlib/engine/CrossPowerCompact_t.h"

CrossPowerCompact_t::CrossPowerCompact_t(const MatrixMT& S) {
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j)
            values[i][j] = j >= i ? S(i, j).real() : S(j, i).imag();
    }
}
