/*
 * Maps decimation period codes to seconds and back through the DecimationPeriods table.
 */
#include "vtlib/recording/decimationScheme.h"

uint32_t decimationPeriodOfCode(unsigned code) {
    return code < DECIMATION_PERIOD_COUNT ? DecimationPeriods[code] : 0;
}

unsigned DecimationPeriods_getIndexFromValue(unsigned seconds) {
    for (unsigned code = 0; code < DECIMATION_PERIOD_COUNT; ++code) {
        if (DecimationPeriods[code] == seconds)
            return code;
    }
    // Also returned for a period of 0, which no code has.
    return 0xFFFFFFFFu;
}
