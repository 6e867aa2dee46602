#pragma once

#include <qcustomplot.h>

// Ticker of a panel's value axis: labels near both ends of whatever range the axis shows
// (AxisRangeRules::endLabelledTicks, or endLabelledLogTicks on a logarithmic axis), for the axis
// height it was last given.
class EndLabelTicker : public QCPAxisTicker {
public:
    // True when the heights or the scale differ from those the ticks were made for.
    bool setGeometry(int axisHeight, int labelHeight, bool logarithmic = false);

protected:
    double getTickStep(const QCPRange& range) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    // One grid line midway between neighbouring labels.
    int getSubTickCount(double tickStep) override;

private:
    int m_axisHeight = 0;
    int m_labelHeight = 0;
    bool m_logarithmic = false;
};
