/*
 * Computes the voltage transfer of the input ladder described in the header at any frequency, with
 * s = j·2πf.
 */
#include "vtlib/calibration/KBX01_L_ElectricInputFilter.h"

KBX01_L_ElectricInputFilter::KBX01_L_ElectricInputFilter(double Rs_, double Rin_, double Cin_, double Rb_,
                                                         double Rp_, double L_, double RL_, double Co_)
    : Rs(Rs_), Rin(Rin_), Cin(Cin_), Rb(Rb_), Rp(Rp_), L(L_), RL(RL_), Co(Co_) {}

std::complex<double> KBX01_L_ElectricInputFilter::getResponseAtFrequency(double f) const {
    const std::complex<double> s = j * (2.0 * 3.141592653589793 * f);
    const double Rt = Rs + Rin;
    const std::complex<double> Yin = s * Cin;
    const std::complex<double> Yo = s * Co;
    // Zg is the choke branch RL + sL in parallel with Rp; at f = 0 it reduces to RL·Rp/(RL + Rp).
    const std::complex<double> Zg = one / (one / (RL + s * L) + one / Rp);
    // Nodal solution of the ladder; finite at f = 0, where it gives 1 / (1 + Rt/Rb).
    return one / (Rt * ((one + Zg * Yo) * (one / Rt + one / Rb + Yin) + Yo));
}
