/*
 * Registers RobustMetadata once, through a function-local static set on first call.
 */
#include "projectsettings/RobustMetadataMetaType.h"

void registerRobustMetadataMetaType() {
    static const int id = qRegisterMetaType<RobustMetadata>("RobustMetadata");
    (void)id;
}
