#pragma once

#include <QDateTime>
#include <QDialog>

namespace Ui {
class TimeSpanDlg;
}
class RecordingDataItem;
class TimerSingleSlider;

// Narrows the time-series export of one recording to a span inside it: sliders in whole minutes
// from the recording's start, edits to the second, all in UTC.
class TimeSpanDlg : public QDialog {
    Q_OBJECT
public:
    TimeSpanDlg(RecordingDataItem* recording, QWidget* parent = nullptr);
    ~TimeSpanDlg() override;

    QDateTime selectedStart() const { return m_selectedStart; }
    QDateTime selectedStop() const { return m_selectedStop; }
    TimerSingleSlider* startSlider() const { return m_sliderStart; }
    TimerSingleSlider* stopSlider() const { return m_sliderStop; }

public slots:
    void startSliderChanged(int value);
    void stopSliderChanged(int value);
    void startTimeChanged(QDateTime time);
    void stopTimeChanged(QDateTime time);

private:
    void showDuration();

    Ui::TimeSpanDlg* ui;
    TimerSingleSlider* m_sliderStart = nullptr;
    TimerSingleSlider* m_sliderStop = nullptr;
    QDateTime m_recStart;
    QDateTime m_recStop;
    QDateTime m_selectedStart;
    QDateTime m_selectedStop;
};
