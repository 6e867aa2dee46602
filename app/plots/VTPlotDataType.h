#pragma once

#include <QMetaType>
#include <QtCore/qnamespace.h>

// The plotted quantity of an axis; an axis rect chooses scale, ticks and direction from it.
enum VTPlotDataType {
    AmplitudeOhmM = 0,
    AmplitudeMvNt = 1,
    Phase = 2,
    FrequencyDescending = 3,
    FrequencyAscending = 4,
    Index = 5,
    DateTimeGps = 6,   // seconds since 1970 UTC, read out as GPS time
    DateTimeLocal = 7, // seconds since 1970 UTC, read out as local time
    NormalizedToOne = 8,
    NoiseDensity = 9,
    SignalRatio = 10,
    FixedStepX = 11,
    FixedStepY = 12,
    LinearX = 13,
    LinearY = 14
};

// The axis of an axis rect that a call addresses.
enum VTPlotAxisType { XAxis = 0, YAxis = 1 };

// Direction in which keys grow on the drawn x axis.
enum AxisOrder { Ascending = 0, Descending = 1 };

// Corner of an axis rect that holds its legend inset.
enum LegendPositionType { NoLegend = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

// The inset alignment of a legend in that corner; empty for NoLegend and unknown values.
inline Qt::Alignment legendAlignment(int position) {
    switch (position) {
    case TopLeft:
        return Qt::AlignTop | Qt::AlignLeft;
    case TopRight:
        return Qt::AlignTop | Qt::AlignRight;
    case BottomLeft:
        return Qt::AlignBottom | Qt::AlignLeft;
    case BottomRight:
        return Qt::AlignBottom | Qt::AlignRight;
    default:
        return Qt::Alignment();
    }
}

Q_DECLARE_METATYPE(VTPlotDataType)
Q_DECLARE_METATYPE(VTPlotAxisType)
