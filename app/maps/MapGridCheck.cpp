/*
 * Keeps one process-wide check in a function-local static; setCheck replaces it for every later
 * query.
 */
#include "maps/MapGridCheck.h"

namespace {
MapGridCheck::Check& installed() {
    static MapGridCheck::Check check;
    return check;
}
} // namespace

void MapGridCheck::setCheck(Check check) { installed() = std::move(check); }

bool MapGridCheck::hasGridAtOrigin(const QString& projectPath) {
    const Check& check = installed();
    // An empty std::function tests false, so nothing is called.
    return check ? check(projectPath) : false;
}
