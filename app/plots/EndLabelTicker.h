#pragma once

#include <qcustomplot.h>

// Ticker of a low time-series panel's value axis: labels near both ends of whatever range the
// axis shows (AxisRangeRules::endLabelledTicks), for the axis height it was last given.
class EndLabelTicker : public QCPAxisTicker {
public:
    // True when the heights differ from those the ticks were made for.
    bool setGeometry(int axisHeight, int labelHeight);

protected:
    double getTickStep(const QCPRange& range) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    // One grid line midway between neighbouring labels.
    int getSubTickCount(double tickStep) override;

private:
    int m_axisHeight = 0;
    int m_labelHeight = 0;
};
