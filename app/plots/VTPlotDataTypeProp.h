#pragma once

#include <QList>
#include <QString>

// Default description of one plot data type: label, unit and the ladder of preferred axis
// values; rangeStart (the first rung) is the upper limit, rangeEnd (the last) the lower one.
class VTPlotDataTypeProp {
public:
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    QString label;
    QString unit;
    QList<double> values;
};
