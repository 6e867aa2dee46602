/*
 * Finds one frequency's masks in the snapshot: the exact map key first, then any key isEqual
 * accepts, else empty masks.
 */
#include "sites/MaskSnapshot.h"

#include "vtlib/base/VtUtils.h"

FreqMaskData MaskSnapshot::at(double frequency) const {
    const auto exact = frequencies.constFind(frequency);
    if (exact != frequencies.constEnd())
        return exact.value();
    for (auto it = frequencies.constBegin(); it != frequencies.constEnd(); ++it)
        if (isEqual(it.key(), frequency, 0.0))
            return it.value();
    return FreqMaskData();
}
