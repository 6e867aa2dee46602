#pragma once

#include <QVector>

#include <vector>

// The decision per cross-power segment of one frequency: the opacity of the XY and YX points
// (1.0 kept, 0.0 masked) and the keep flags handed to the masked final average, with the robust
// filter's own flags among them (empty without a filter): its trimming narrows the residual.
struct MaskEvaluation {
    QVector<double> xyOpacity;
    QVector<double> yxOpacity;
    std::vector<bool> keepFlags;
    std::vector<bool> robustKeepFlags;
};
