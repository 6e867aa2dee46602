#pragma once

#include <QVector>

// The data of one graph: pointers to vectors that the graph's owner keeps alive while the graph
// may be reloaded. The graph copies the pointers, never the vectors.
struct GraphDataSources {
    const QVector<double>* keys = nullptr;      // required whenever values is given
    const QVector<double>* values = nullptr;    // without it the graph holds no data
    const QVector<double>* errors = nullptr;    // one symmetric error per point; may be null
    const QVector<double>* opacities = nullptr; // 0.0 .. 1.0 per point; null: every point opaque
};
