#pragma once

#include <QString>
#include <QVector>

// Plot series and labels of one ordered channel pair of a parallel noise test, one value per
// result frequency.
struct PNTChannelPairData {
    QVector<double> magnitude1; // channel 1
    QVector<double> magnitude2; // channel 2
    QVector<double> noiseLevel;
    QVector<double> coherence;
    QVector<double> ratio;
    QString units; // of the magnitudes and the noise level
    QString label1;
    QString label2;
};
