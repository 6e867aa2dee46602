#pragma once

#include <QVector>

#include <vector>

// The decision per cross-power segment of one frequency: the opacity of the XY and YX points
// (1.0 kept, 0.0 masked) and the keep flags handed to the masked final average.
struct MaskEvaluation {
    QVector<double> xyOpacity;
    QVector<double> yxOpacity;
    std::vector<bool> keepFlags;
};
