#pragma once

// A geographic location: x longitude, y latitude, in degrees.
struct WGS84_Location {
    double x = 0.0;
    double y = 0.0;
};
