#pragma once

// MT channel components; 0 to 6 are also the row and column indices of a 7x7
// cross-power matrix. Shared by the recording layer (legacy tables) and the engine.
enum ProcessingComponents : int {
    Ex = 0,
    Ey = 1,
    Hx = 2,
    Hy = 3,
    Hz = 4,
    Rx = 5, // remote-reference magnetics
    Ry = 6,
    REx = 7, // remote-reference electrics
    REy = 8,
};
