#pragma once

#include "setup/TimeframeRules.h"

#include <QDateTime>
#include <QList>
#include <QPersistentModelIndex>
#include <QTimeZone>
#include <QWidget>

class QAbstractButton;
class TimerSingleSlider;
namespace Ui {
class TimeframeSelector;
}

// Chooses a processing time frame inside the span that some recordings share, in steps of one
// minute, on GPS time or the site's clock.
class TimeframeSelector : public QWidget {
    Q_OBJECT
public:
    explicit TimeframeSelector(QWidget* parent = nullptr);
    ~TimeframeSelector() override;

    // Recomputes the span of these recording rows and offers all of it.
    void refreshTimeframe(const QList<QPersistentModelIndex>& recordings);
    // 0 on GPS time (UTC zone), 1 with a site zone.
    int getTimeZoneType() const;
    // The zone's offset from UTC at the chosen start; what a site stores for local display.
    int timeZoneOffset() const;
    // False when the recordings share one minute or less.
    bool isSpanValid() const { return m_span.valid; }
    const TimeframeRules::Span& span() const { return m_span; }

    QDateTime chosenStart;
    QDateTime chosenStop;
    int spanMinutes = 0;
    QTimeZone timeZone;

public slots:
    void startTimeChanged(QDateTime newDate);
    void stopTimeChanged(QDateTime newDate);
    void startSliderChanged(int value);
    void stopSliderChanged(int value);
    void timeZoneChanged(QAbstractButton* button, bool checked);

private:
    void calculateStartStop();
    void setupTimezoneControls();
    void updateWidgets();
    QDateTime configureDate(const QDateTime& edited) const;
    bool localMode() const;
    QVariant data(const QModelIndex& index, int column, int role) const;

    Ui::TimeframeSelector* ui;
    TimerSingleSlider* sliderStart = nullptr;
    TimerSingleSlider* sliderStop = nullptr;
    QList<QPersistentModelIndex> m_recordings;
    TimeframeRules::Span m_span;
    QString sunTimesText;
    int utcOffset = 0;
};
