#pragma once

#include <QVector>

// One receiver's curves: the frequencies in order of first arrival and the latest apparent
// resistivities at each. The graphs point at these vectors, so they must not move.
struct RTMT_PLOT_DATA {
    QVector<double> frequencies;
    QVector<double> xyResistivities; // Ohm.m
    QVector<double> yxResistivities; // Ohm.m
    qint32 receiverId = 0;
};
