#pragma once

#include "vtlib/dsp/Filter.h"

// Passive two-section LC ladder fed from a source resistance: Rs + (R1 || L1) in series,
// C1 shunt, (R2 || L2) in series, output across C2.
class FLQ02_Filter : public Filter {
public:
    FLQ02_Filter(double Rs, double R1, double C1, double L1, double R2, double C2, double L2);

    std::complex<double> getResponseAtFrequency(double f) const override;

private:
    double Rs, R1, C1, L1, R2, C2, L2;
};
