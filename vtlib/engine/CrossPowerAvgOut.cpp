/*
 * The tolerance scales with this side's norm, so equality is asymmetric, and zero matrices never
 * match.
 */
#include "vtlib/engine/CrossPowerAvgOut.h"

bool CrossPowerAvgOut::operator==(const CrossPowerAvgOut& other) const {
    return (matrix - other.matrix).norm() < 0.001 * matrix.norm() && frequency == other.frequency;
}
