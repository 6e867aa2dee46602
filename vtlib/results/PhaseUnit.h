#pragma once

// Unit of phase values in results, exports and plots. Phases are held in radians.
enum PhaseUnit : int { Degrees = 0, Radians = 1 };
