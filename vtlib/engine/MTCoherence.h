#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/engine/MatrixMT.h"

#include <complex>

// Coherences of one averaged cross-power matrix. Component indices are 0..6. Degenerate
// input (non-positive auto-powers, singular pairs, zero signals) gives 0.
class MTCoherence {
public:
    // Ordinary coherence gamma^2(a, b), limited to [0, 1]; 1 for a == b.
    static double coherenceFromXPow(const MatrixMT& S, unsigned int a, unsigned int b);
    // Coherence of a and c with b removed.
    static double partialCoherence(const MatrixMT& S, unsigned int a, unsigned int b, unsigned int c);
    // Coherence of c with the pair a, b.
    static double multipleCoherence(const MatrixMT& S, unsigned int a, unsigned int b, unsigned int c);
    static double coherenceFromSignal(std::complex<double> x, std::complex<double> y);
    // Ex or Ey against its prediction from the impedance; 0 (with a warning) otherwise.
    static double predictedElectricCoh(const MatrixMT& S, ProcessingComponents c);
    // Hx or Hy against its prediction from the admittance; 0 (with a warning) otherwise.
    static double predictedMagneticCoh(const MatrixMT& S, ProcessingComponents c);
};
