#pragma once

// The unit of phase values in results and plots. The results library owns the type; until its
// header exists the plots carry the same definition.
#if __has_include("vtlib/results/PhaseUnit.h")
#include "vtlib/results/PhaseUnit.h"
#else
enum PhaseUnit { Degrees = 0, Radians = 1 };
#endif
