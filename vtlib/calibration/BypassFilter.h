#pragma once

#include "vtlib/dsp/Filter.h"

// A pass-through stage: the board's "no selectable filter" setting.
class BypassFilter : public Filter {
public:
    std::complex<double> getResponseAtFrequency(double f) const override;
};
