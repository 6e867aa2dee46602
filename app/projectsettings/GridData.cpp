/*
 * Compares grids on position, orientation and the default flag, and registers the type for Qt
 * once.
 */
#include "projectsettings/GridData.h"

#include "vtlib/base/VtUtils.h"

bool GridData::operator==(const GridData& other) const {
    return isEqual(lat, other.lat, 0.0) && isEqual(lon, other.lon, 0.0) && isEqual(azimuth, other.azimuth, 0.0) &&
           isEqual(declination, other.declination, 0.0) && isDefault == other.isDefault;
}

void GridData::registerMetaType() {
    // The static local makes registration run only once.
    static const int id = qRegisterMetaType<GridData>("GridData");
    (void)id;
}
