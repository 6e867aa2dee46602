#pragma once

#include "vtlib/dsp/Filter.h"

// One electrode leg of the KBX05/KBX06 input network: source Rs + Rin into node 1, which
// has Cin to ground; Rser + ((RL + sL) parallel Rp) from node 1 to node 2; Co from node 2
// to ground; output at node 2.
class KBX05_B_ElectricInputFilter : public Filter {
public:
    KBX05_B_ElectricInputFilter(double Rs, double Rin, double Cin, double Rser, double L, double RL,
                                double Rp, double Co);

    std::complex<double> getResponseAtFrequency(double f) const override;

private:
    double Rs, Rin, Cin, Rser, L, RL, Rp, Co;
};
