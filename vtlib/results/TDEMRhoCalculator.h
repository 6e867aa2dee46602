#pragma once

#include "vtlib/results/TDWindowTimeRef.h"

#include <cstdint>
#include <memory>
#include <vector>

// Apparent resistivity of a TDEM decay for a rectangular transmitter loop, taken as the
// circular loop of equal mean side (radius (L + W) / 2 / sqrt(pi)) with a central receiver:
// the closed late-time formula per gate, and optionally a uniform half-space fitted per gate
// to the loop's ramp response.
class TDEMRhoCalculator {
public:
    struct TDEMResistivityResults {
        float lateTimeRho = 0; // ohm m
        float reserved1[2] = {0, 0};
        int32_t errorCode = 0; // first record only: 1 invalid loop, 2 invalid current
        float rho = 0;         // half-space fit, ohm m, or -1, -2, -3 when it failed
        float reserved2 = 0;
        int32_t fitStatus = 0; // 0 converged, 1 failed, 2 the model broke down
    };

    // Constants of ff: scale = mu0 r I sqrt(pi)/2 / M, timeScale = mu0 r^2.
    struct S_ff_const {
        double scale;
        double timeScale;
    };

    TDEMRhoCalculator(double loopLength, double loopWidth, unsigned int loopTurns, double current);

    // Late-time resistivity of gates max(firstGate, 1) ... n - 2 and, with fitMode 1 (seeded
    // by the early-time resistivity) or 2 (seeded by the late-time one, bounded below by the
    // early-time one), the half-space fit. Voltages are divided by rxArea (m^2) first.
    // Returns 0, 1 (invalid loop), 2 (invalid current) or 3 (no memory for the factorials).
    // Throws VtException for a receiver area that is not positive.
    int CalcRhoTD(const std::vector<double>& times, const std::vector<double>& voltages,
                  unsigned short firstGate, double rxArea, std::vector<TDEMResistivityResults>& results,
                  double rampTime, TDWindowTimeRef timeRef, short fitMode) const;

    // Late-time resistivities only.
    int CalcRhoTD(const std::vector<double>& times, const std::vector<double>& voltages,
                  unsigned short firstGate, double rxArea, std::vector<double>& rho) const;

    // Model voltage (per m^2 of receiver) of one gate over a half-space; *overflow = 1 when
    // the series does not converge.
    static double ff(double time, double rampTime, double resistivity, const S_ff_const& constants,
                     TDWindowTimeRef timeRef, char* overflow);

    // 0! ... n!; null for n = 0 or when the memory cannot be had.
    static std::unique_ptr<double[]> createFactorialTable(unsigned short n);

    double mu0 = 1.2566370614359173e-06;
    double loopLength;
    double loopWidth;
    unsigned int loopTurns;
    double current;

private:
    double radius() const;
    double moment() const;
    int checkLoop() const;
    double lateTimeRho(double t, double v, double m) const;
};
