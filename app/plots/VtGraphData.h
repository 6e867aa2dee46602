#pragma once

#include <QtGlobal>

// One point of a VtOpacityGraph as its callers see it: the library keeps key and value,
// the graph keeps the opacity of the point's scatter symbol beside them.
class VtGraphData {
public:
    VtGraphData() = default;
    VtGraphData(double key, double value) : key(key), value(value) {}
    VtGraphData(double key, double value, double alpha) : key(key), value(value), alpha(alpha) {}

    double key = 0.0;
    double value = 0.0;
    double alpha = 1.0; // 0.0 invisible .. 1.0 opaque
};
Q_DECLARE_TYPEINFO(VtGraphData, Q_PRIMITIVE_TYPE);
