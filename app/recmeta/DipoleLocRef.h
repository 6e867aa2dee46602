#pragma once

// Reference of a CSAMT recording's dipole positions ("csamt_layout" "dipole_loc_ref").
// Any value other than GridOrigin means the receiver's own location is the origin.
enum DipoleLocRef : int {
    DIPOLE_LOC_REF_NONE = 0,
    DIPOLE_LOC_REF_RECEIVER = 1,
    DIPOLE_LOC_REF_GRID_ORIGIN = 2,
};
