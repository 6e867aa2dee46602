#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/engine/MtRotation.h"
#include "vtlib/engine/ProcChanType.h"

#include <complex>
#include <map>
#include <string>

// MT transfer functions of one averaged cross-power matrix. None keeps state; degenerate
// matrices give arithmetic results (a singular reference: zero impedance or admittance, zero
// variances), never warnings nor exceptions (except an unknown tipper reference): the engine
// run that meets them says so once.

// Every result of one frequency: impedance (rotated as asked), tipper, resistivities,
// phases and variances. numEstimates is the number of independent estimates averaged into
// S (see independentEstimates); the variances are the standard errors squared of the
// average, corrected for the two unknowns fitted per electric channel, and NaN (missing)
// from two or fewer estimates or where no positive variance can be formed. Those of a rotated
// tensor are formed in its frame; the tipper is never rotated.
void ComputeMtParamsFromXpower(double frequency, ProcChanType tipperReference, const MatrixMT& S,
                               double numEstimates, MtRotation rotation, double angleDegrees,
                               MTOutParams& out);

// The impedance variances of the averaged form, residual power times reference factor over
// |det|^2 N, without the correction for the fitted unknowns; 0 when N |det|^2 is 0. t holds the impedance on entry. For relative quality measures only.
void ComputeImpedanceVariances(const MatrixMT& S, double numEstimates, TensorResults& t);

// Whether an average of numEstimates independent estimates forms an impedance but no error for
// it: the residual, less the two unknowns fitted per electric channel, leaves numEstimates - 2
// degrees of freedom, none when that is not positive, or the variances formed are not finite.
// ComputeMtParamsFromXpower leaves such errors missing; an exact fit (a variance of 0) is not one.
bool impedanceWithoutError(const MatrixMT& S, double numEstimates);

// Whether S holds a vertical field to form a tipper from: a declared Hz channel that recorded
// nothing leaves a zero row, from which the regression gives a tipper of 0 that was never measured.
bool holdsVerticalField(const MatrixMT& S);

// Independent estimates in an average of `windows` spectral windows whose neighbours overlap:
// windows over the overlap inflation of their estimator (Estimator::overlapInflation).
double independentEstimates(double windows, double overlapInflation);
// The overlap inflation of a frequency in a map per frequency; 1 (no overlap) when absent. A
// frequency matches a key within a relative 1e-9: one read back from a file or formed from
// a rate in another way may differ from the run's in its last bits.
double overlapInflationAt(const std::map<double, double>& inflations, double frequency);
// Whether the map has an inflation for the frequency, matched as overlapInflationAt does.
bool hasOverlapInflation(const std::map<double, double>& inflations, double frequency);
// Standard error of |Z| from the variance of the complex Z: the modulus carries half of it.
double impedanceModulusError(double varZ);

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
