#pragma once

// Unit in which the readers deliver samples.
enum VtChannelDataUnits : int {
    ADC_COUNTS = 0,      // the 32-bit sample divided by 256
    ADC_VOLTS = 1,       // volts at the ADC input
    INPUT_VOLTS = 2,     // volts at the channel input (ADC volts over the total gain)
    INPUT_VOLTS_X10 = 3, // channel-input volts divided by 0.1
    INPUT_VOLTS_X20 = 4, // channel-input volts divided by 0.05
};
