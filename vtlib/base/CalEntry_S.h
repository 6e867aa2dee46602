#pragma once

// One point of a built-in calibration curve.
struct CalEntry_S {
    double freq; // Hz
    double magnitude;
    double phase; // degrees
};
