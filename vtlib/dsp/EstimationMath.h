#pragma once

// Small numeric helpers shared by the estimator, the filters and the calibration code.
class EstimationMath {
public:
    // Straight line through (x1, y1) and (x2, y2) at x; extrapolates outside [x1, x2].
    // Gives y1 when x1 == x2 (a degenerate bracket, e.g. a duplicated table frequency).
    static double interpol(double x1, double x2, double y1, double y2, double x);

    // a brought into [reference, reference + period) by whole periods.
    static double unwrap(double a, double period, double reference);
    static double angleUnwarp_deg(double a, double reference);
    static double angleUnwarp_rad(double a, double reference);

    // -1 when either value is negative (gate windows use it as "no centre").
    static double geomMean(double a, double b);
};
