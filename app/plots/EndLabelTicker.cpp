/*
 * Builds the ticks of a panel's value axis from the axis and label heights last given to
 * setGeometry, which returns true only when the heights or the scale differ. AxisRangeRules
 * supplies the step and the tick positions. The base QCPAxisTicker takes over wherever those give
 * nothing.
 */
#include "plots/EndLabelTicker.h"

#include "plots/AxisRangeRules.h"

bool EndLabelTicker::setGeometry(int axisHeight, int labelHeight, bool logarithmic) {
    if (axisHeight == m_axisHeight && labelHeight == m_labelHeight && logarithmic == m_logarithmic)
        return false;
    m_axisHeight = axisHeight;
    m_labelHeight = labelHeight;
    m_logarithmic = logarithmic;
    return true;
}

double EndLabelTicker::getTickStep(const QCPRange& range) {
    const double step = AxisRangeRules::readableTickStep(range.size(), m_axisHeight, m_labelHeight);
    // readableTickStep gives 0 for an empty span or axis, and then the base ticker's own step is
    // used.
    return step > 0 ? step : QCPAxisTicker::getTickStep(range);
}

QVector<double> EndLabelTicker::createTickVector(double tickStep, const QCPRange& range) {
    const QVector<double> ticks =
        m_logarithmic ? AxisRangeRules::endLabelledLogTicks(range, m_axisHeight, m_labelHeight)
                      : AxisRangeRules::endLabelledTicks(range, m_axisHeight, m_labelHeight);
    // An empty list, as for an empty span or axis, falls back to the base ticker's evenly spaced
    // ticks.
    return ticks.isEmpty() ? QCPAxisTicker::createTickVector(tickStep, range) : ticks;
}

int EndLabelTicker::getSubTickCount(double) {
    // Between the uneven ticks of a logarithmic axis a midway line means nothing.
    return m_logarithmic ? 0 : 1;
}
