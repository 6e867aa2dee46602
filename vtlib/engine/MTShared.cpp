#include "vtlib/engine/MTShared.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/dsp/EstimationMath.h"

#include <cmath>
#include <iostream>

namespace {
constexpr double kPi = 3.14159265358979323846;

enum : int { EX = 0, EY = 1, HX = 2, HY = 3, HZ = 4, RX = 5, RY = 6 };

double autoPower(const MatrixMT& S, int a) {
    return S(a, a).real();
}

// Rotation of the tensor by theta (axes turned from x towards y), in sums and differences.
void rotateTensor(TensorResults& t, double theta) {
    const std::complex<double> S1 = t.zxx + t.zyy, D1 = t.zxx - t.zyy;
    const std::complex<double> S2 = t.zxy + t.zyx, D2 = t.zxy - t.zyx;
    const double c = std::cos(2 * theta), s = std::sin(2 * theta);
    t.zxx = 0.5 * (S1 + c * D1 + s * S2);
    t.zxy = 0.5 * (D2 + c * S2 - s * D1);
    t.zyx = 0.5 * (-D2 + c * S2 - s * D1);
    t.zyy = 0.5 * (S1 - c * D1 - s * S2);
}

// Whether ComputeImpedance turns the tensor by theta: smaller angles leave it as estimated.
bool turns(double theta) {
    return theta > 0.001 || theta < -0.001;
}

// The cross powers of the fields in axes turned by theta, as rotateTensor turns the tensor: the
// electric, magnetic and reference pairs each. The impedance of this matrix is the rotated
// tensor, and its residuals are those of the fit in the rotated frame.
MatrixMT turnedFrame(const MatrixMT& S, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    MatrixMT T = MatrixMT::Identity();
    for (int a : {EX, HX, RX}) {
        T(a, a) = c;
        T(a, a + 1) = s;
        T(a + 1, a) = -s;
        T(a + 1, a + 1) = c;
    }
    return T * S * T.transpose();
}
} // namespace

void ComputeImpedance(const MatrixMT& S, MtRotation rotation, double angleDegrees, MTOutParams& out) {
    TensorResults& t = out.tensor;
    const std::complex<double> det = S(HX, RX) * S(HY, RY) - S(HX, RY) * S(HY, RX);
    if (det.real() == 0.0 && det.imag() == 0.0) {
        t.zxx = t.zxy = t.zyx = t.zyy = 0.0;
    } else {
        t.zxx = (S(EX, RX) * S(HY, RY) - S(HY, RX) * S(EX, RY)) / det;
        t.zxy = (S(HX, RX) * S(EX, RY) - S(EX, RX) * S(HX, RY)) / det;
        t.zyx = (S(EY, RX) * S(HY, RY) - S(HY, RX) * S(EY, RY)) / det;
        t.zyy = (S(HX, RX) * S(EY, RY) - S(EY, RX) * S(HX, RY)) / det;
    }

    const double absD2 = std::abs(t.zxy - t.zyx);
    out.zSkew = absD2 == 0.0 ? std::numeric_limits<double>::infinity() : std::abs(t.zxx + t.zyy) / absD2;
    out.zStrike = ComputeZStrikeAngle(out);

    double theta = 0.0;
    if (rotation == MT_ROTATION_STRIKE)
        theta = out.zStrike;
    else if (rotation == MT_ROTATION_ANGLE)
        theta = angleDegrees * kPi / 180.0;
    out.rotationAngle = theta;
    if (turns(theta))
        rotateTensor(t, theta);

    const std::complex<double> S1 = t.zxx + t.zyy, S2 = t.zxy + t.zyx;
    out.zEllipticity = std::abs(S1 * std::conj(S2) / (S1 * S1 + S2 * S2));
}

double ComputeZStrikeAngle(MTOutParams& p) {
    const TensorResults& t = p.tensor;
    const std::complex<double> S1 = t.zxx + t.zyy, D1 = t.zxx - t.zyy, S2 = t.zxy + t.zyx;
    // The single-argument arc tangent: theta0 lies in (-pi/8, pi/8) and is one of the two
    // stationary angles of the diagonal power; the other is theta0 + pi/4.
    const double theta0 =
        0.25 * std::atan(2.0 * (D1 * std::conj(S2)).real() / (std::norm(D1) - std::norm(S2)));
    // Four times the diagonal power |Zxx'|^2 + |Zyy'|^2 after a rotation by phi / 2.
    auto diagonalPower = [&](double phi) {
        const double c = std::cos(phi), s = std::sin(phi);
        return std::norm(S1 + c * D1 + s * S2) + std::norm(S1 - c * D1 - s * S2);
    };
    const double P1 = diagonalPower(2 * theta0);
    const double P2 = diagonalPower(2 * theta0 + kPi / 2);
    // The strike is the stationary angle with the smaller diagonal power.
    double H = P2 < P1 ? theta0 + kPi / 4 : theta0;
    const double R = P1 / P2;
    // Nearly equal powers at both candidates: the axes cannot be told apart within pi/2.
    const double E = (R > 0.95 && R < 1.05) ? kPi : kPi / 2;
    while (std::abs(H) > E / 2)
        H = H > 0 ? H - E : H + E;
    return H;
}

void ComputeTipper(const MatrixMT& S, double rotationAngle, MTOutParams& out, ProcChanType reference) {
    int r1, r2;
    switch (reference) {
    case PROC_CHAN_ELECTRIC:
        r1 = EX, r2 = EY;
        break;
    case PROC_CHAN_LOCAL:
        r1 = HX, r2 = HY;
        break;
    case PROC_CHAN_REMOTE:
        r1 = RX, r2 = RY;
        break;
    case PROC_CHAN_NONE:
        return;
    default:
        throw VtException("Invalid tipper reference requested", "fdlib/MTShared:311", VT_INVALID_PARAMETER);
    }
    TipperResults& tp = out.tipper;
    // No check for a zero determinant: a singular matrix gives non-finite values.
    const std::complex<double> det = S(HX, r1) * S(HY, r2) - S(HX, r2) * S(HY, r1);
    tp.tzx = (S(HZ, r1) * S(HY, r2) - S(HY, r1) * S(HZ, r2)) / det;
    tp.tzy = (S(HX, r1) * S(HZ, r2) - S(HZ, r1) * S(HX, r2)) / det;

    const double P = std::norm(tp.tzx) + std::norm(tp.tzy);
    tp.magnitude = std::sqrt(P);
    tp.phase = (std::norm(tp.tzy) * std::arg(tp.tzy) + std::norm(tp.tzx) * std::arg(tp.tzx)) / P;
    tp.skew = 2.0 * (tp.tzx.real() * tp.tzy.imag() - tp.tzx.imag() * tp.tzy.real()) / P;

    // Real and imaginary induction vectors in the rotated frame.
    const double c = std::cos(rotationAngle), s = std::sin(rotationAngle);
    const double rx = c * tp.tzx.real() + s * tp.tzy.real();
    const double ry = c * tp.tzy.real() - s * tp.tzx.real();
    const double ix = c * tp.tzx.imag() + s * tp.tzy.imag();
    const double iy = c * tp.tzy.imag() - s * tp.tzx.imag();
    tp.strike =
        (std::atan2(ry, rx) * (rx * rx + ry * ry) + std::atan2(iy, ix) * (ix * ix + iy * iy)) / P + kPi / 2;
    // A strike of exactly zero is stored as 1e-12.
    if (isEqual(tp.strike, 0.0, 0.0))
        tp.strike = 1e-12;

    std::complex<double> divisor(rx, -ix);
    if (rx == 0.0 && ix == 0.0)
        divisor = 1.0;
    const std::complex<double> G = std::complex<double>(ry, -iy) / divisor;
    const double u = std::sqrt(std::norm(G) + 1.0 + 2.0 * G.imag());
    const double v = std::sqrt(std::norm(G) + 1.0 - 2.0 * G.imag());
    tp.ellipticity = (u - v) / (u + v);
}

void ComputeAdmittance(const MatrixMT& S, MTOutParams& out) {
    TensorResults& t = out.tensor;
    const std::complex<double> det = S(EX, RX) * S(EY, RY) - S(EX, RY) * S(EY, RX);
    if (det.real() == 0.0 && det.imag() == 0.0) {
        t.yxx = t.yxy = t.yyx = t.yyy = 0.0;
        return;
    }
    t.yxx = (S(HX, RX) * S(EY, RY) - S(EY, RX) * S(HX, RY)) / det;
    t.yxy = (S(EX, RX) * S(HX, RY) - S(HX, RX) * S(EX, RY)) / det;
    t.yyx = (S(HY, RX) * S(EY, RY) - S(EY, RX) * S(HY, RY)) / det;
    t.yyy = (S(EX, RX) * S(HY, RY) - S(HY, RX) * S(EX, RY)) / det;
}

void ComputeMtParamsFromXpower(double frequency, ProcChanType tipperReference, const MatrixMT& S,
                               double numEstimates, MtRotation rotation, double angleDegrees,
                               MTOutParams& out) {
    ComputeImpedance(S, rotation, angleDegrees, out);
    if (tipperReference != PROC_CHAN_NONE)
        ComputeTipper(S, out.rotationAngle, out, tipperReference);

    TensorResults& t = out.tensor;
    const double f = frequency;
    // 0.2 / f * |Z|^2 gives ohm m for Z in (mV/km)/nT (mu0 = 4 pi 1e-7 H/m).
    t.rhoXY = 0.2 / f * std::norm(t.zxy);
    t.phsXY = std::arg(t.zxy);
    t.rhoYX = 0.2 / f * std::norm(t.zyx);
    t.phsYX = std::arg(t.zyx);
    t.rhoXX = 0.2 / f * std::norm(t.zxx);
    t.phsXX = std::arg(t.zxx);
    t.rhoYY = 0.2 / f * std::norm(t.zyy);
    t.phsYY = std::arg(t.zyy);

    // The errors of a rotated tensor are those of the same fit in the rotated frame: measured
    // against the unrotated fields, its residual would hold the rotation itself.
    if (turns(out.rotationAngle))
        ComputeImpedanceVariances(turnedFrame(S, out.rotationAngle), numEstimates, t);
    else
        ComputeImpedanceVariances(S, numEstimates, t);
    // The residual power is biased low by the two unknowns fitted to each row; with two or
    // fewer independent estimates nothing is left to measure it. A variance that is not
    // positive (a singular reference, an exact fit) is no error either: it is left missing.
    const double dof = numEstimates > 2.0 ? numEstimates / (numEstimates - 2.0) : MTOutParams::nan;
    for (double* v : {&t.varZxx, &t.varZxy, &t.varZyx, &t.varZyy})
        *v = *v > 0.0 ? *v * dof : MTOutParams::nan;

    // varZ is the variance of the complex estimate; its modulus and its phase (times |Z|) each
    // carry half of it. d(rho) = 0.4 / f * |Z| d|Z|, so var(rho) = 0.16 / f^2 |Z|^2 varZ / 2.
    auto rhoVar = [f](std::complex<double> z, double varZ) { return 0.08 / (f * f) * std::norm(z) * varZ; };
    auto phsVar = [](std::complex<double> z, double varZ) { return varZ * 0.5 / std::norm(z); };
    t.varRhoXY = rhoVar(t.zxy, t.varZxy);
    t.varPhsXY = phsVar(t.zxy, t.varZxy);
    t.varRhoYX = rhoVar(t.zyx, t.varZyx);
    t.varPhsYX = phsVar(t.zyx, t.varZyx);
    out.varRhoXX = rhoVar(t.zxx, t.varZxx);
    out.varPhsXX = phsVar(t.zxx, t.varZxx);
    out.varRhoYY = rhoVar(t.zyy, t.varZyy);
    out.varPhsYY = phsVar(t.zyy, t.varZyy);
}

void ComputeImpedanceVariances(const MatrixMT& S, double numEstimates, TensorResults& t) {
    // Residual powers of the electric channels after the impedance prediction.
    const double RPx =
        autoPower(S, EX) -
        2.0 * (t.zxx * S(HX, EX) + t.zxy * S(HY, EX) - t.zxx * std::conj(t.zxy) * S(HX, HY)).real() +
        std::norm(t.zxx) * autoPower(S, HX) + std::norm(t.zxy) * autoPower(S, HY);
    const double RPy =
        autoPower(S, EY) -
        2.0 * (t.zyx * S(HX, EY) + t.zyy * S(HY, EY) - t.zyx * std::conj(t.zyy) * S(HX, HY)).real() +
        std::norm(t.zyx) * autoPower(S, HX) + std::norm(t.zyy) * autoPower(S, HY);

    const double A = std::norm(S(HY, RX)) * autoPower(S, RY) + std::norm(S(HY, RY)) * autoPower(S, RX) -
                     2.0 * (S(RX, RY) * std::conj(S(HY, RY)) * S(HY, RX)).real();
    const double B = std::norm(S(HX, RY)) * autoPower(S, RX) + std::norm(S(HX, RX)) * autoPower(S, RY) -
                     2.0 * (S(RX, RY) * std::conj(S(HX, RY)) * S(HX, RX)).real();
    const std::complex<double> det = S(HX, RX) * S(HY, RY) - S(HX, RY) * S(HY, RX);
    const double Q = std::norm(det) * numEstimates;
    if (Q == 0.0) {
        t.varZxx = t.varZxy = t.varZyx = t.varZyy = 0.0;
    } else {
        t.varZxx = A * RPx / Q;
        t.varZxy = B * RPx / Q;
        t.varZyx = A * RPy / Q;
        t.varZyy = B * RPy / Q;
    }
}

bool impedanceWithoutError(const MatrixMT& S, double numEstimates) {
    const std::complex<double> det = S(HX, RX) * S(HY, RY) - S(HX, RY) * S(HY, RX);
    if (det == 0.0 || !std::isfinite(det.real()) || !std::isfinite(det.imag()))
        return false;
    MTOutParams p;
    ComputeImpedance(S, MT_ROTATION_NONE, 0.0, p);
    const TensorResults& t = p.tensor;
    bool impedance = false;
    for (const std::complex<double>& z : {t.zxx, t.zxy, t.zyx, t.zyy})
        impedance = impedance || (std::isfinite(z.real()) && std::isfinite(z.imag()));
    if (!impedance)
        return false;
    if (!(numEstimates > 2.0))
        return true;
    ComputeImpedanceVariances(S, numEstimates, p.tensor);
    for (double v : {t.varZxx, t.varZxy, t.varZyx, t.varZyy})
        if (!std::isfinite(v))
            return true;
    return false;
}

bool holdsVerticalField(const MatrixMT& S) {
    const double power = S(HZ, HZ).real();
    return std::isfinite(power) && power > 0.0;
}

double independentEstimates(double windows, double overlapInflation) {
    return overlapInflation > 1.0 ? windows / overlapInflation : windows;
}

namespace {
std::map<double, double>::const_iterator findInflation(const std::map<double, double>& inflations, double f) {
    const double tolerance = 1e-9 * std::abs(f);
    auto it = inflations.lower_bound(f - tolerance);
    return it != inflations.end() && it->first <= f + tolerance ? it : inflations.end();
}
} // namespace

double overlapInflationAt(const std::map<double, double>& inflations, double frequency) {
    const auto found = findInflation(inflations, frequency);
    return found == inflations.end() ? 1.0 : found->second;
}

bool hasOverlapInflation(const std::map<double, double>& inflations, double frequency) {
    return findInflation(inflations, frequency) != inflations.end();
}

double impedanceModulusError(double varZ) {
    return std::sqrt(varZ / 2.0);
}

std::string MTLabelToString(ProcessingComponents c) {
    static const char* const labels[] = {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry", "REx", "REy"};
    const int i = static_cast<int>(c);
    return (i >= 0 && i <= 8) ? labels[i] : "Unknown";
}

ProcessingComponents MTStringToLabel(const std::string& s) {
    for (int i = 0; i <= 8; ++i) {
        if (MTLabelToString(static_cast<ProcessingComponents>(i)) == s)
            return static_cast<ProcessingComponents>(i);
    }
    std::cout << "Warning: invalid ProcessingComponents string!" << std::endl;
    return Ex;
}

bool withinAmplitudeTolerance(std::complex<double> a, std::complex<double> b) {
    return isEqual(a.real(), b.real(), 0.015) && isEqual(a.imag(), b.imag(), 0.015);
}

bool withinAmplitudeTolerance(double a, double b, double tolerance) {
    return isEqual(a, b, tolerance);
}

bool withinPhaseTolerance(double a, double b, double tolerance) {
    double d = EstimationMath::angleUnwarp_rad(a, -kPi) - EstimationMath::angleUnwarp_rad(b, -kPi);
    if (d < -kPi)
        d += 2 * kPi;
    else if (d > kPi)
        d -= 2 * kPi;
    return std::abs(d) < tolerance;
}
