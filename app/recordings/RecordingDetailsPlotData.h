#pragma once

#include <QStringList>
#include <QVector>

// The time series of one recording statistic, as the statistics view extracts it for a plot.
struct RecordingDetailsPlotData {
    // Series 0 is the statistic; the time-series level adds 1 the average, 2 the maximum and
    // 3 the channel's full-scale level, series 0 then being the minimum (all in volts).
    QVector<QVector<double>> series;
    QVector<double> times; // seconds since 1970, ascending; the key of every series
    bool invalidData = false; // a value was not a finite number
    float channelDc = 0.0f;   // the channel's DC level in volts (time-series level only)
    QStringList constellations; // satellites plot: listed as the maximum satellites seen
};
