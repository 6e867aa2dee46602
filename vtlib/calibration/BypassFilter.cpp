/*
 * Returns unity complex gain at any frequency, leaving signals unchanged.
 */
#include "vtlib/calibration/BypassFilter.h"

std::complex<double> BypassFilter::getResponseAtFrequency(double) const {
    return {1.0, 0.0};
}
