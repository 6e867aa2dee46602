/*
 * Builds the band chooser: a logarithmic bar spanning four grid rows on the left, with High and
 * Low spin boxes stacked on the right. Editing a box moves the bar's handle. Handle moves come
 * back as signals that set the box and narrow the other box's limits, so low never exceeds high.
 * The range setters write the bar's limits directly and emit its range signals, and the area
 * setters add sensor zones to the bar.
 */
#include "plots/FrequencyWidget.h"

#include "plots/FrequencyGraphicsWidget.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

FrequencyWidget::FrequencyWidget(int steps, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    bar = new FrequencyGraphicsWidget(steps, this);
    bar->setMinimumSize(0, 50);
    grid->addWidget(bar, 0, 0, 4, 1);
    highSpinBox = new QDoubleSpinBox(this);
    lowSpinBox = new QDoubleSpinBox(this);
    highSpinBox->setDecimals(4);
    lowSpinBox->setDecimals(4);
    grid->addWidget(new QLabel(QStringLiteral("High:"), this), 0, 1);
    grid->addWidget(highSpinBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Low:"), this), 2, 1);
    grid->addWidget(lowSpinBox, 3, 1);

    // Each box drives one handle through the bar's frequency slots.
    connect(lowSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), bar,
            &FrequencyGraphicsWidget::setLowerFreq);
    connect(highSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), bar,
            &FrequencyGraphicsWidget::setUpperFreq);
    // Values coming back from the bar are shown with the box's signals blocked, so no loop arises.
    connect(bar, &FrequencyGraphicsWidget::frequencyLowChanged, this, [this](double f) {
        const QSignalBlocker block(lowSpinBox);
        lowSpinBox->setValue(f);
        // Raising the high box's minimum to the new low keeps low <= high; if the high value was
        // below it, Qt raises that value, and the unblocked box passes it on to setUpperFreq.
        highSpinBox->setMinimum(f);
    });
    connect(bar, &FrequencyGraphicsWidget::frequencyHighChanged, this, [this](double f) {
        const QSignalBlocker block(highSpinBox);
        highSpinBox->setValue(f);
        lowSpinBox->setMaximum(f);
    });
    connect(bar, &FrequencyGraphicsWidget::rangeLowChanged, this, [this](double f) {
        lowSpinBox->setMinimum(f);
        highSpinBox->setMinimum(f);
    });
    connect(bar, &FrequencyGraphicsWidget::rangeHighChanged, this, [this](double f) {
        lowSpinBox->setMaximum(f);
        highSpinBox->setMaximum(f);
    });
}

void FrequencyWidget::setMinimumFrequency(double frequency) {
    lowSpinBox->setMinimum(frequency);
    highSpinBox->setMinimum(frequency);
    bar->rangeLow = frequency;
    // The emitted signal also reaches the constructor's lambda, which sets the same minima a
    // second time.
    emit bar->rangeLowChanged(frequency);
}

void FrequencyWidget::setMaximumFrequency(double frequency) {
    lowSpinBox->setMaximum(frequency);
    highSpinBox->setMaximum(frequency);
    bar->rangeHigh = frequency;
    emit bar->rangeHighChanged(frequency);
}

void FrequencyWidget::setGoodSensorArea(double from, double to) {
    bar->addZone(from, to, ZoneSensor, AreaGood);
}
void FrequencyWidget::setWarnSensorArea(double from, double to) {
    bar->addZone(from, to, ZoneSensor, AreaWarn);
}
void FrequencyWidget::setBadSensorArea(double from, double to) {
    bar->addZone(from, to, ZoneSensor, AreaBad);
}
void FrequencyWidget::setUnavailableSensorArea(double from, double to) {
    bar->addZone(from, to, ZoneSensor, AreaUnavailable);
}
