#pragma once

// How the impedance tensor is rotated before the derived values are computed.
enum MtRotation : int {
    MT_ROTATION_NONE = -1,  // also any value other than 0 and 1
    MT_ROTATION_ANGLE = 0,  // by the given angle in degrees, x towards y
    MT_ROTATION_STRIKE = 1, // to the impedance strike of the unrotated tensor
};
