/*
 * Fits the second-order model by accumulating moment sums of the measured response over all
 * points, solving the resulting 5x5 linear system with Eigen's column-pivoting QR, and evaluating
 * the fitted polynomials at s = jx.
 */
#include "vtlib/dsp/IIRModeler.h"

#include "vtlib/base/VtException.h"

#include <Eigen/Dense>
#include <cmath>

IIRModeler::IIRModeler(const std::vector<double>& w, const std::vector<double>& magnitude,
                       const std::vector<double>& phase) {
    if (magnitude.size() != w.size() || phase.size() != w.size())
        throw VtException("IIR model needs one magnitude and one phase per point",
                          VT_LOCATION("sharedtools/IIRModeler"), VT_INVALID_ARGUMENT);

    // The l terms sum powers of w; S, K and U sum the real part, imaginary part and squared
    // magnitude of the response times powers of w.
    double l0 = static_cast<double>(w.size()), l2 = 0, l4 = 0;
    double S0 = 0, S2 = 0, S4 = 0, K1 = 0, K3 = 0, U2 = 0, U4 = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double R = magnitude[i] * std::cos(phase[i]);
        const double I = magnitude[i] * std::sin(phase[i]);
        const double w1 = w[i];
        const double w2 = w1 * w1;
        const double w3 = w2 * w1;
        const double w4 = w2 * w2;
        const double p = R * R + I * I;
        l2 += w2;
        l4 += w4;
        S0 += R;
        S2 += R * w2;
        S4 += R * w4;
        K1 += I * w1;
        K3 += I * w3;
        U2 += p * w2;
        U4 += p * w4;
    }

    Eigen::Matrix<double, 5, 5> M;
    // Unknowns in order b0, b1, b2, a1, a2.
    M << l0, 0, -l2, K1, S2, //
        0, l2, 0, -S2, K3,   //
        l2, 0, -l4, K3, S4,  //
        K1, -S2, -K3, U2, 0, //
        S2, K3, -S4, 0, U4;
    Eigen::Matrix<double, 5, 1> v;
    v << S0, K1, S2, 0, U2;
    const Eigen::Matrix<double, 5, 1> x = M.colPivHouseholderQr().solve(v);

    b = {x(0), x(1), x(2)};
    // Fixing a0 at 1 removes the common scale of numerator and denominator and leaves five
    // unknowns.
    a = {1.0, x(3), x(4)};
}

std::complex<double> IIRModeler::getResponseAtFrequency(double x) const {
    const std::complex<double> s = j * x;
    std::complex<double> num = 0.0;
    std::complex<double> den = 0.0;
    // sk steps through 1, s, s^2; with b = {1, 0, 0}, a = {1, 1, 0} and x = 1 the result is 1 / (1
    // + j).
    std::complex<double> sk = one;
    for (int k = 0; k < 3; ++k) {
        num += b[k] * sk;
        den += a[k] * sk;
        sk *= s;
    }
    return num / den;
}
