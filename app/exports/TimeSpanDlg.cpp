/*
 * Keeps a selected span of one recording in two UTC date-times, shown both by sliders counting
 * whole minutes from the recording's start and by date-time edits to the second. Each handler
 * updates the other control with that control's signals blocked, so the two never echo each other.
 * Each handler also keeps start before stop by pushing the moved control back, which re-enters the
 * same handler with the corrected value.
 */
#include "exports/TimeSpanDlg.h"

#include "ui_TimeSpanDlg.h"

#include "common/RecordingDataCol.h"
#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "recordings/RecordingDataItem.h"

#include <QSignalBlocker>

namespace RC = RecordingDataCol;

namespace {
constexpr int WHEEL_STOP_MS = 600;
}

TimeSpanDlg::TimeSpanDlg(RecordingDataItem* recording, QWidget* parent)
    : QDialog(parent), ui(new Ui::TimeSpanDlg) {
    ui->setupUi(this);
    // The sliders need arguments the form cannot give.
    m_sliderStart = new TimerSingleSlider(Qt::Horizontal, WHEEL_STOP_MS, this);
    m_sliderStart->setObjectName(QStringLiteral("sliderStart"));
    m_sliderStart->setTickPosition(QSlider::TicksBelow);
    m_sliderStop = new TimerSingleSlider(Qt::Horizontal, WHEEL_STOP_MS, this);
    m_sliderStop->setObjectName(QStringLiteral("sliderStop"));
    m_sliderStop->setTickPosition(QSlider::TicksAbove);
    ui->gridLayout->addWidget(m_sliderStart, 2, 0, 1, 4);
    ui->gridLayout->addWidget(m_sliderStop, 3, 0, 1, 4);
    // The sliders are added after setupUi, so they are placed in the tab order between the stop
    // edit and the buttons.
    setTabOrder(ui->timeStop, m_sliderStart);
    setTabOrder(m_sliderStart, m_sliderStop);
    setTabOrder(m_sliderStop, ui->buttonBox);

    setWindowTitle(tr("Exporting ") + recording->data(RC::StationNameWithDuration, Qt::DisplayRole).toString());
    m_recStart = recording->data(RC::StartDateTime, Qt::UserRole).toDateTime().toUTC();
    m_recStop = recording->data(RC::StopDateTime, Qt::UserRole).toDateTime().toUTC();
    m_selectedStart = m_recStart;
    m_selectedStop = m_recStop;

    for (QDateTimeEdit* edit : {ui->timeStart, ui->timeStop}) {
        edit->setTimeSpec(Qt::UTC);
        edit->setDateTimeRange(m_recStart, m_recStop);
    }
    ui->timeStart->setDateTime(m_recStart);
    ui->timeStop->setDateTime(m_recStop);

    // The sliders count whole minutes only. A recording of 90 min 30 s gives sliders from 0 to 90,
    // and its last 30 s are reached through the stop edit.
    const int minutes = int(m_recStart.secsTo(m_recStop) / 60);
    for (TimerSingleSlider* slider : {m_sliderStart, m_sliderStop})
        slider->setRange(0, minutes);
    m_sliderStart->setValue(0);
    m_sliderStop->setValue(minutes);
    showDuration();

    // Connected only after the initial values are set, so setup does not run the handlers.
    connect(m_sliderStart, &QSlider::valueChanged, this, &TimeSpanDlg::startSliderChanged);
    connect(m_sliderStop, &QSlider::valueChanged, this, &TimeSpanDlg::stopSliderChanged);
    connect(ui->timeStart, &QDateTimeEdit::dateTimeChanged, this, &TimeSpanDlg::startTimeChanged);
    connect(ui->timeStop, &QDateTimeEdit::dateTimeChanged, this, &TimeSpanDlg::stopTimeChanged);
}

TimeSpanDlg::~TimeSpanDlg() {
    delete ui;
}

void TimeSpanDlg::showDuration() {
    ui->lblDuration->setText(VeltropUtil::getDurationStr(m_selectedStart.secsTo(m_selectedStop), true));
}

void TimeSpanDlg::startSliderChanged(int value) {
    // Start may not reach stop. With stop at 40, moving start to 40 sets it to 39, which calls
    // this handler again with 39.
    if (value >= m_sliderStop->value()) {
        m_sliderStart->setValue(m_sliderStop->value() - 1);
        return;
    }
    m_selectedStart = m_recStart.addSecs(60LL * value);
    {
        const QSignalBlocker block(ui->timeStart);
        ui->timeStart->setDateTime(m_selectedStart);
    }
    showDuration();
}

void TimeSpanDlg::stopSliderChanged(int value) {
    if (m_sliderStart->value() >= value) {
        m_sliderStop->setValue(m_sliderStart->value() + 1);
        return;
    }
    // Keeps the seconds of the current span.
    const qint64 remainder = m_selectedStart.secsTo(m_selectedStop) % 60;
    // For example, with start at the recording's start and a span of 42 min 30 s, moving the
    // slider to 40 puts stop at 40 min 30 s after the recording's start.
    m_selectedStop = m_recStart.addSecs(60LL * value + remainder);
    {
        const QSignalBlocker block(ui->timeStop);
        ui->timeStop->setDateTime(m_selectedStop);
    }
    showDuration();
}

void TimeSpanDlg::startTimeChanged(QDateTime time) {
    const QSignalBlocker block(m_sliderStart);
    // Compared with the stop edit. A start at or past it is set one minute before the selected
    // stop, and that change re-enters this handler with the new value.
    if (time >= ui->timeStop->dateTime()) {
        ui->timeStart->setDateTime(m_selectedStop.addSecs(-60));
        return;
    }
    m_selectedStart = time;
    // The slider takes the floor in minutes: 5 min 40 s after the recording's start gives 5.
    m_sliderStart->setValue(int(m_recStart.secsTo(time) / 60));
    showDuration();
}

void TimeSpanDlg::stopTimeChanged(QDateTime time) {
    const QSignalBlocker block(m_sliderStop);
    if (ui->timeStart->dateTime() >= time) {
        ui->timeStop->setDateTime(m_selectedStart.addSecs(60));
        return;
    }
    m_selectedStop = time;
    m_sliderStop->setValue(int(m_recStart.secsTo(time) / 60));
    showDuration();
}
