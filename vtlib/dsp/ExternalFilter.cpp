/*
 * Builds a differential filter from two legs of one accessory model, each leg fed by its own
 * electrode resistance, and holds the table of type codes and display names.
 */
#include "vtlib/dsp/ExternalFilter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/FLQ02_Filter.h"
#include "vtlib/dsp/FilterSingleOrderLPF.h"

#include <memory>

const ExternalFilter::FilterEntry ExternalFilter::filterArray[4] = {
    {EXT_FILTER_NONE, "None"},
    {EXT_FILTER_TEVRO_180_500, "TEVRO 180-500"},
    {EXT_FILTER_TEVRO_500_1300, "TEVRO 500-1300"},
    {EXT_FILTER_FLQ02, "External filter FLQ02-*"},
};

namespace {
// A TEVRO leg is an RC low-pass on a fixed capacitor: R = 1000 ohm with 5.6e-8 F puts the corner
// near 2842 Hz, and RC_cutoff throws for R <= 0. EXT_FILTER_NONE reaches the default and throws.
std::shared_ptr<Filter> makeLeg(ExtFilterType type, double R) {
    switch (type) {
    case EXT_FILTER_TEVRO_180_500:
        return std::make_shared<FilterSingleOrderLPF>(1.0, FilterSingleOrderLPF::RC_cutoff(R, 5.6e-8));
    case EXT_FILTER_TEVRO_500_1300:
        return std::make_shared<FilterSingleOrderLPF>(1.0, FilterSingleOrderLPF::RC_cutoff(R, 2.2e-8));
    case EXT_FILTER_FLQ02:
        return std::make_shared<FLQ02_Filter>(R, 10000, 4.7e-10, 0.0033, 10000, 4.7e-10, 0.0033);
    default:
        throw VtException("Invalid external filter type requested", "sharedtools/ExternalFilter:47",
                          VT_INVALID_ARGUMENT);
    }
}
} // namespace

ExternalFilter::ExternalFilter(ExtFilterType type_, double Ra, double Rb)
    : DifferentialFilter(makeLeg(type_, Ra), makeLeg(type_, Rb)), type(type_) {}
