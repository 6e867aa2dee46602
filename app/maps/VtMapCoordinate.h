#pragma once

#include <cstdint>

// The two planes a map draws in.
enum ProjectionType : int32_t { WebMercator = 2, UTM = 3 };

// A point in a projection's plane, in metres; y grows towards the north.
struct VtMapCoordinate {
    VtMapCoordinate() = default;
    VtMapCoordinate(double x_, double y_, ProjectionType projection_)
        : x(x_), y(y_), projection(projection_) {}

    double x = 0.0;
    double y = 0.0;
    ProjectionType projection = WebMercator;
};
