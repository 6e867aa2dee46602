/*
 * Combines two leg filters into one response: the principal square root of the product of their
 * responses at the same frequency.
 */
#include "vtlib/dsp/DifferentialFilter.h"

#include <utility>

DifferentialFilter::DifferentialFilter(std::shared_ptr<Filter> first, std::shared_ptr<Filter> second)
    : firstLeg(std::move(first)), secondLeg(std::move(second)) {}

std::complex<double> DifferentialFilter::getResponseAtFrequency(double f) const {
    return std::sqrt(firstLeg->getResponseAtFrequency(f) * secondLeg->getResponseAtFrequency(f));
}
