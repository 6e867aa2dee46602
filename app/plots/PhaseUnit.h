#pragma once

// The unit of phase values in results and plots (0 degrees, 1 radians); the results library
// owns it.
#include "vtlib/results/PhaseUnit.h"
