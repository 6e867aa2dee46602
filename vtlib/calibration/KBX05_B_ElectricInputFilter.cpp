#include "vtlib/calibration/KBX05_B_ElectricInputFilter.h"

KBX05_B_ElectricInputFilter::KBX05_B_ElectricInputFilter(double Rs_, double Rin_, double Cin_, double Rser_,
                                                         double L_, double RL_, double Rp_, double Co_)
    : Rs(Rs_), Rin(Rin_), Cin(Cin_), Rser(Rser_), L(L_), RL(RL_), Rp(Rp_), Co(Co_) {}

std::complex<double> KBX05_B_ElectricInputFilter::getResponseAtFrequency(double f) const {
    const std::complex<double> s = j * (2.0 * 3.141592653589793 * f);
    const double Rt = Rs + Rin;
    const std::complex<double> Yin = s * Cin;
    const std::complex<double> sCo = s * Co;
    const std::complex<double> Zg = one / (one / (RL + s * L) + one / Rp);
    // Zo / (Rt (1 + (Rser + Zg + Zo)(1/Rt + Yin))) with Zo = 1/(s Co), multiplied through by
    // s Co so that f = 0 gives the limit 1 instead of infinity over infinity.
    return one / (Rt * (sCo + (sCo * (Rser + Zg) + one) * (one / Rt + Yin)));
}
