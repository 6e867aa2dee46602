#pragma once

#include "vtlib/base/ProcessingComponents.h"

// Components of the controlled-source and transient sites, beyond the MT ones; with process
// type 4 (scalar CSAMT) or 5 (TDEM) each stands for itself.
constexpr ProcessingComponents CsamtE = ProcessingComponents(9);   // the electric channel of a CSAMT site
constexpr ProcessingComponents CsamtH = ProcessingComponents(10);  // its H source
constexpr ProcessingComponents TdemChan = ProcessingComponents(11); // the receiver channel of a TDEM site
constexpr ProcessingComponents JexChan = ProcessingComponents(12);  // the current channel of a JEX recording
