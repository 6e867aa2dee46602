#pragma once

#include <qcustomplot.h>

// Log ticks as the count gives them; where the axis is too low for a label per tick, a label only
// where it stands `leastDecades` from the one kept below it, and always at the highest tick shown.
class SpacedLogTicker : public QCPAxisTickerLog {
public:
    double leastDecades = 0.0;

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

    // Whether a log ticker, given `count` ticks, draws one at each end of `range` that lies on a
    // decade (an end between decades has no tick to keep).
    static bool decadeEndsOnTicks(QCPAxisTickerLog& ticker, const QCPRange& range, int count);
};
