#pragma once

#include "vtlib/dsp/Filter.h"

// One electrode leg of the later KBX01/KBX03 input network: source Rs + Rin into node 1,
// which has Rb and Cin to ground; (RL + sL) parallel Rp from node 1 to node 2; Co from
// node 2 to ground; output at node 2.
class KBX01_L_ElectricInputFilter : public Filter {
public:
    KBX01_L_ElectricInputFilter(double Rs, double Rin, double Cin, double Rb, double Rp, double L, double RL,
                                double Co);

    std::complex<double> getResponseAtFrequency(double f) const override;

private:
    double Rs, Rin, Cin, Rb, Rp, L, RL, Co;
};
