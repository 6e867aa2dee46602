#pragma once

#include <string>

// The stack bin (whole cycles per stack) of a transmitter frequency. Throws VtException
// (VT_INVALID_INPUT, at `location`) unless the frequency gives a bin between 1 and Nyquist.
unsigned int transmitterBin(double frequency, unsigned int stackSize, double samplingRate,
                            const std::string& location);
