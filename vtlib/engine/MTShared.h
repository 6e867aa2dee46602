#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/engine/MtRotation.h"
#include "vtlib/engine/ProcChanType.h"

#include <complex>
#include <string>

// MT transfer functions of one averaged cross-power matrix. None keeps state; degenerate
// matrices give warnings on standard output and arithmetic results, never exceptions
// (except an unknown tipper reference).

// Every result of one frequency: impedance (rotated as asked), tipper, resistivities,
// phases and variances. numEstimates is the number of estimates averaged into S.
void ComputeMtParamsFromXpower(double frequency, ProcChanType tipperReference, const MatrixMT& S,
                               double numEstimates, MtRotation rotation, double angleDegrees,
                               MTOutParams& out);

// Remote-referenced impedance, skew, strike, rotation and ellipticity.
void ComputeImpedance(const MatrixMT& S, MtRotation rotation, double angleDegrees, MTOutParams& out);

// Strike of the tensor held in p: the rotation that leaves the least power on the diagonal.
double ComputeZStrikeAngle(MTOutParams& p);

// Tipper against the reference pair; rotationAngle (radians) only turns the strike.
// Throws VtException (type 12) for a reference outside 0..3.
void ComputeTipper(const MatrixMT& S, double rotationAngle, MTOutParams& out, ProcChanType reference);

// Admittance (H from E) with Rx, Ry as reference.
void ComputeAdmittance(const MatrixMT& S, MTOutParams& out);

std::string MTLabelToString(ProcessingComponents c);
ProcessingComponents MTStringToLabel(const std::string& s);

bool withinAmplitudeTolerance(std::complex<double> a, std::complex<double> b);
bool withinAmplitudeTolerance(double a, double b, double tolerance);
bool withinPhaseTolerance(double a, double b, double tolerance);
