#pragma once

#include "vtlib/dsp/DifferentialFilter.h"

#include <cstdint>

enum ExtFilterType : int32_t {
    EXT_FILTER_NONE = 0,
    EXT_FILTER_TEVRO_180_500 = 1,
    EXT_FILTER_TEVRO_500_1300 = 2,
    EXT_FILTER_FLQ02 = 3,
};

// An external low-pass accessory between the electrodes and the receiver, one leg per
// electrode, each leg seeing its own source (contact) resistance.
class ExternalFilter : public DifferentialFilter {
public:
    struct FilterEntry {
        int32_t type;
        char name[32];
    };
    static const FilterEntry filterArray[4];

    // Throws VtException type 2 for a type other than 1, 2 or 3.
    ExternalFilter(ExtFilterType type, double Ra, double Rb);

    ExtFilterType getType() const { return type; }

private:
    ExtFilterType type;
};
