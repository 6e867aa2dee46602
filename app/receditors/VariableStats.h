#pragma once

// Summary of one recording statistic over the steps of the "stats" file.
struct VariableStats {
    double min = 0;
    double max = 0;
    double mean = 0;
    double sum = 0;
    double ratioPercent = 0; // saturated frames: share in percent, -1 when it cannot be told; others -1
    int count = 0;           // values found; 0 leaves every field 0
};
