#include "vtlib/recording/ScaleFactors.h"

#include "vtlib/base/TimeSeriesConstants.h"

#include <iostream>

double getScaleFactorFromADCInt32(VtChannelDataUnits units, double sensorRange, double totalGain) {
    // Full scale of the converter is sensorRange at 2^31 counts; operations kept in
    // this order so stored factors compare bit for bit.
    switch (units) {
    case ADC_COUNTS:
        return 1.0 / 256.0;
    case ADC_VOLTS:
        return sensorRange * oneOverTwoPowThirtyOne;
    case INPUT_VOLTS:
        return sensorRange * oneOverTwoPowThirtyOne / totalGain;
    case INPUT_VOLTS_X10:
        return sensorRange * oneOverTwoPowThirtyOne / totalGain / 0.1;
    case INPUT_VOLTS_X20:
        return sensorRange * oneOverTwoPowThirtyOne / totalGain / 0.05;
    }
    return 0.0;
}

double getScaleFactorFromInstrVolt(VtChannelDataUnits units) {
    if (units == INPUT_VOLTS_X10)
        return 10.0;
    if (units == INPUT_VOLTS_X20)
        return 20.0;
    if (units < INPUT_VOLTS)
        std::cout << "warning: unsupported conversion in getScaleFactorFromInstrVolt";
    // Input volts, and any unit above the table, stay as they are.
    return 1.0;
}
