#pragma once

// Segment cross-powers of a known impedance tensor, for processed MT sites: per segment a few
// random magnetic source vectors H, E = Z H, no vertical field, remote magnetics equal to the
// local ones. Header-only: it needs the engine's matrix types, which every user links.
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/CrossPowerCompact_t.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/MatrixMT.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace orvtest {

// Zxy of a uniform half-space of resistivity rho (ohm m) at f (Hz), (mV/km)/nT: rho = 0.2/f |Z|^2
// and a phase of 45 degrees. Zyx = -Zxy.
inline std::complex<double> halfSpaceZxy(double frequency, double rho) {
    const double magnitude = std::sqrt(rho * frequency / 0.2);
    return std::polar(magnitude, M_PI / 4);
}

// `count` segments of a half-space at one frequency; times t0, t0 + step, ... (absolute when
// t0 >= 1e9). The same seed gives the same segments. eNoise adds to Ex and Ey independent noise of
// that size relative to |Zxy| |H| (a noise burst that the magnetics do not explain).
inline std::vector<CrossPowerOut_t> halfSpaceSegments(double frequency, double rho, int count, uint32_t seed,
                                                      double t0, double step, int sources = 3, double eNoise = 0.0,
                                                      std::complex<double> tzx = 0.0) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const std::complex<double> zxy = halfSpaceZxy(frequency, rho), zyx = -zxy;
    std::vector<CrossPowerOut_t> out;
    out.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        MatrixMT s = MatrixMT::Zero();
        for (int n = 0; n < sources; ++n) {
            const std::complex<double> hx(normal(random), normal(random)), hy(normal(random), normal(random));
            Eigen::Matrix<std::complex<double>, 7, 1> v;
            v << zxy * hy, zyx * hx, hx, hy, tzx * hx, hx, hy;
            if (eNoise > 0.0) {
                const double size = eNoise * std::abs(zxy);
                v(0) += size * std::complex<double>(normal(random), normal(random));
                v(1) += size * std::complex<double>(normal(random), normal(random));
            }
            s += v * v.adjoint();
        }
        CrossPowerOut_t record;
        record.level = 0;
        record.frequency = frequency;
        record.time = t0 + k * step;
        record.weight = 1.0;
        record.crossPower = CrossPowerCompact_t(s);
        record.enabled = 1;
        record.numEstimates = uint16_t(sources);
        out.push_back(record);
    }
    return out;
}

} // namespace orvtest
