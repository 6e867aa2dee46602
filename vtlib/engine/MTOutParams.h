#pragma once

#include "vtlib/engine/TensorResults.h"
#include "vtlib/engine/TipperResults.h"

// The MT result of one frequency. Start every computation from a default value: a
// skipped step leaves NaN (or the previous content of a reused record) behind.
struct MTOutParams {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    TensorResults tensor;
    double varRhoXX = nan, varPhsXX = nan, varRhoYY = nan, varPhsYY = nan;
    double zStrike = nan; // radians
    double zEllipticity = nan;
    double zSkew = nan;
    TipperResults tipper;
    double rotationAngle = 0.0; // radians, as applied to the tensor
    bool enabled = false;       // per-block results: the block record's flag

    // Tensor and tipper within their tolerances; other fields are not compared.
    bool operator==(const MTOutParams& other) const;
};
