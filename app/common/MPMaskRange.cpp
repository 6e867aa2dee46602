#include "common/MPMaskRange.h"

#include <cmath>

namespace {
// Relative agreement; two exact zeros do not agree, so a range holding a zero limit
// differs even from its copy. Nothing compares such ranges.
bool limitsAgree(double a, double b) {
    return std::fabs(a - b) < MPMaskRange::equalTolerance * std::fabs(a + b);
}

[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<MPMaskRange>("MPMaskRange");
    qRegisterMetaType<QMap<double, MPMaskRange>>("QMap<double,MPMaskRange>");
    return 0;
}();
} // namespace

bool MPMaskRange::operator==(const MPMaskRange& other) const {
    return curve == other.curve && limitsAgree(magMin, other.magMin) && limitsAgree(magMax, other.magMax) &&
           limitsAgree(phaseStart, other.phaseStart) && limitsAgree(phaseEnd, other.phaseEnd);
}

QDebug operator<<(QDebug debug, const MPMaskRange& range) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "VtMPMaskRange(" << (range.curve == 0 ? "XY" : "YX") << ", " << range.magMin << ", "
                    << range.magMax << ", " << range.phaseStart << ", " << range.phaseEnd << ")";
    return debug;
}
