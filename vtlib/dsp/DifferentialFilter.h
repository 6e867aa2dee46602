#pragma once

#include "vtlib/dsp/Filter.h"

#include <memory>

// The two legs of a differential input seen as one: sqrt(H1 H2), principal root.
class DifferentialFilter : public Filter {
public:
    DifferentialFilter(std::shared_ptr<Filter> firstLeg, std::shared_ptr<Filter> secondLeg);

    std::complex<double> getResponseAtFrequency(double f) const override;

protected:
    std::shared_ptr<Filter> firstLeg;
    std::shared_ptr<Filter> secondLeg;
};
