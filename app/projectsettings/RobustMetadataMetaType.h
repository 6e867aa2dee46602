#pragma once

#include "vtlib/engine/RobustMetadata.h"

#include <QMetaType>

Q_DECLARE_METATYPE(RobustMetadata)

// Registers the library's robust setting as the Qt meta type "RobustMetadata" (for
// queued signals); safe to call repeatedly.
void registerRobustMetadataMetaType();
