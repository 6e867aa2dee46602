#pragma once

#include "vtlib/recording/VtChannelDataUnits.h"

// Multiplier from a stored 32-bit sample (the 24-bit converter value times 256) to the
// units; 0 for an unknown unit.
double getScaleFactorFromADCInt32(VtChannelDataUnits units, double sensorRange, double totalGain);

// Multiplier from channel-input volts (the unit of stacked series) to the units; ADC
// units cannot be reached from input volts and give 1 with a warning.
double getScaleFactorFromInstrVolt(VtChannelDataUnits units);
