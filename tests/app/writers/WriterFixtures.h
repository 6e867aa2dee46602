#pragma once

#include "procmeta/ProcmetaData.h"
#include "support/ValueBlocks.h"
#include "vtlib/engine/CrossPowerAvgOut.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <complex>
#include <map>
#include <vector>

namespace writertest {

using cd = std::complex<double>;

// Earth response of one frequency: E = Z H, Hz = T H, Rx, Ry = Hx, Hy.
struct Response {
    cd zxx, zxy, zyx, zyy;
    cd tzx, tzy;
};

// 100 ohm m half-space at 1 Hz: |Z|^2 = 500, phase 45 degrees.
inline Response halfSpace() {
    const cd zxy(15.8113883, 15.8113883);
    return {0.0, zxy, -zxy, 0.0, cd(0.1, 0.05), cd(-0.2, 0.0)};
}

// S = A S_HH A^H with a chosen magnetic cross-power; Hz rows zero without a tipper.
CrossPowerAvgOut matrixOf(const Response& r, bool withHz, double scale = 1.0, uint64_t estimates = 240);

ProcmetaData siteMetadata(bool withHz);

using orvtest::blockValues;

// One of our EDI files as another program writes it: no product marker in PROGVERS, so the
// reader takes the transposed layout with unnegated imaginary parts.
QByteArray asOtherProgram(const QByteArray& ours);

// Relative agreement of two matrices element by element, against the largest magnitude.
double matrixDifference(const CrossPowerAvgOut& a, const CrossPowerAvgOut& b);

} // namespace writertest
