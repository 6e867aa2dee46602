#pragma once

#include "plots/FrequencyZone.h"

#include <QList>
#include <QVector>
#include <QWidget>

class DoubleSlider;

// A logarithmic frequency bar with a two-handle slider under it: the upper row shows where the
// low-pass filter passes (green) and cuts (red), the lower row where the sensors are good (green)
// or only acceptable (yellow). Frequencies grow from right to left. On the first paint the handles
// snap to the edges of the band where all sensors are good.
class FrequencyGraphicsWidget : public QWidget {
    Q_OBJECT
public:
    explicit FrequencyGraphicsWidget(int steps, QWidget* parent = nullptr);

    void addZone(double from, double to, Zone zone, AreaType area);
    // Logarithmic map between frequencies (Hz) and slider values over [range low, range high].
    int frequencyToVal(double frequency) const;
    double valToFrequency(int value) const;
    // The first point p with previous point (or -1) <= f <= p; the last point above them all;
    // -1 without points.
    static double closestSnapPoint(double frequency, const QList<double>& sortedPoints);
    int posFromValue(int value, int offset) const;
    void cleanup();

    QList<FrequencyZone> zones;
    int steps;
    int lowerValue = -1;
    int upperValue = -1;
    double snappedLow = -1;
    double snappedHigh = -1;
    double rangeLow = 1e11;
    double rangeHigh = 0;
    qint64 lowPassFrequency = 100000000000LL;
    int sliderSpan = 0;
    int halfHandle = 0;
    DoubleSlider* slider = nullptr;

signals:
    void frequencyLowChanged(double freq);
    void frequencyHighChanged(double freq);
    void rangeLowChanged(double freq);
    void rangeHighChanged(double freq);

public slots:
    void setLower(int p);
    void setUpper(int p);
    void setLowerFreq(double freq);
    void setUpperFreq(double freq);
    void setLowPassFilter(int freq);
    double getLowPassFilter();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double logStep() const;
    int xOf(int value) const;
};
