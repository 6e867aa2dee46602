#pragma once

// Layout of the phase graphs: as computed, or with the YX phases shifted by -180 degrees so
// that they overlay the XY phases.
enum PhaseMode { Separate = 0, Overlayed = 1 };
