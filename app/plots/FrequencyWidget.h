#pragma once

#include <QWidget>

class FrequencyGraphicsWidget;
class QDoubleSpinBox;

// Choice of a frequency band, a low and a high frequency, on a logarithmic bar with two spin
// boxes that follow the handles and move them.
class FrequencyWidget : public QWidget {
    Q_OBJECT
public:
    explicit FrequencyWidget(int steps, QWidget* parent = nullptr);

    void setMinimumFrequency(double frequency);
    void setMaximumFrequency(double frequency);
    void setGoodSensorArea(double from, double to);
    void setWarnSensorArea(double from, double to);
    void setBadSensorArea(double from, double to);
    void setUnavailableSensorArea(double from, double to);

    QDoubleSpinBox* lowSpinBox = nullptr;
    QDoubleSpinBox* highSpinBox = nullptr;
    FrequencyGraphicsWidget* bar = nullptr;
};
