#pragma once

#include <QVector>

// The data of one polar graph: pointers to vectors the caller keeps alive (and unchanged in
// length) while the graph exists; every reload reads them again.
struct PolarGraphDataSources {
    const QVector<double>* magnitudes = nullptr; // radius of each point (magnitude ^ (1/p))
    const QVector<double>* phases = nullptr;     // in the widget's phase unit
    const QVector<double>* opacities = nullptr;  // per-point opacity; may be null
};
