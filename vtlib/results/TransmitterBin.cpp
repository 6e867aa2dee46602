/*
 * Turns a transmitter frequency into the count of whole cycles it makes within one stack.
 */
#include "vtlib/results/TransmitterBin.h"

#include "vtlib/base/VtException.h"

#include <cmath>
#include <sstream>

unsigned int transmitterBin(double frequency, unsigned int stackSize, double samplingRate,
                            const std::string& location) {
    const double cycles = frequency * (stackSize / samplingRate);
    // Written as negated tests so that NaN also fails; e.g. 4 Hz in 1024-sample stacks at 1024 Hz
    // gives 4 cycles, bin 4.
    if (!(frequency > 0) || !(std::lround(cycles) >= 1) || !(2 * cycles <= stackSize)) {
        std::ostringstream msg;
        msg << "Invalid transmitter frequency in stacked data: " << frequency << " Hz for stacks of "
            << stackSize << " samples at " << samplingRate << " Hz";
        throw VtException(msg.str(), location, VT_INVALID_INPUT);
    }
    return static_cast<unsigned int>(std::lround(cycles));
}
