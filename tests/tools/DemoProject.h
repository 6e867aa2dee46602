#pragma once

#include "windows/Project.h"

#include <QString>

namespace orvdemo {

// Writes the demo folder: "receiver-data" (see DemoReceiverData.h) and "project", an empty
// project with its marker, listed first among the known projects of the current settings
// store. False with a reason when the folder cannot take a demo (non-ASCII path, an existing
// or known project there, a file that cannot be written).
bool writeDemoFolder(const QString& folder, Project* project, QString* error);

} // namespace orvdemo
