#pragma once

#include <QMetaType>

// Origin from which the dipoles of a CSAMT recording are offset ("dipole_loc_ref").
// Unspecified and ReceiverLocation both place the origin at the receiver.
enum DipoleLocRef : int {
    Unspecified = 0,
    ReceiverLocation = 1,
    GridOrigin = 2,
};
Q_DECLARE_METATYPE(DipoleLocRef)
