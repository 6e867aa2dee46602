#pragma once

// Reference pair of the tipper.
enum ProcChanType : int {
    PROC_CHAN_ELECTRIC = 0, // Ex, Ey
    PROC_CHAN_LOCAL = 1,    // Hx, Hy: what every caller uses
    PROC_CHAN_REMOTE = 2,   // Rx, Ry
    PROC_CHAN_NONE = 3,     // no tipper
};
