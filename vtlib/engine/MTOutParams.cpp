/*
 * Compares two MT results by their tensor and tipper parts alone.
 */
#include "vtlib/engine/MTOutParams.h"

bool MTOutParams::operator==(const MTOutParams& other) const {
    return tensor == other.tensor && tipper == other.tipper;
}
