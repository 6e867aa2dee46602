#include "plots/EndLabelTicker.h"

#include "plots/AxisRangeRules.h"

bool EndLabelTicker::setGeometry(int axisHeight, int labelHeight) {
    if (axisHeight == m_axisHeight && labelHeight == m_labelHeight)
        return false;
    m_axisHeight = axisHeight;
    m_labelHeight = labelHeight;
    return true;
}

double EndLabelTicker::getTickStep(const QCPRange& range) {
    const double step = AxisRangeRules::readableTickStep(range.size(), m_axisHeight, m_labelHeight);
    return step > 0 ? step : QCPAxisTicker::getTickStep(range);
}

QVector<double> EndLabelTicker::createTickVector(double tickStep, const QCPRange& range) {
    const QVector<double> ticks = AxisRangeRules::endLabelledTicks(range, m_axisHeight, m_labelHeight);
    return ticks.isEmpty() ? QCPAxisTicker::createTickVector(tickStep, range) : ticks;
}

int EndLabelTicker::getSubTickCount(double) {
    return 1;
}
