/*
 * Two date-time editors and two minute sliders that choose a frame inside the span of the given
 * recording rows, keeping the public chosenStart and chosenStop in step. refreshTimeframe must
 * come first: it reads each row's start and stop, builds the span through TimeframeRules, sets up
 * the zone radio buttons and resets the choice to the whole span. The editors show UTC-marked
 * clock times, converted through utcOffset in local mode, and the sliders count minutes from the
 * span start. Signal blockers around each programmatic change stop one control's update from
 * re-entering another control's slot.
 */
#include "setup/TimeframeSelector.h"

#include "ui_TimeframeSelector.h"

#include "common/RecordingDataCol.h"
#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "maps/Geoname.h"
#include "recordings/RecordingRowMetaTypes.h"

#include <QGeoCoordinate>
#include <QSignalBlocker>

namespace RC = RecordingDataCol;
using namespace TimeframeRules;

TimeframeSelector::TimeframeSelector(QWidget* parent) : QWidget(parent), ui(new Ui::TimeframeSelector) {
    ui->setupUi(this);
    // Built here: the form cannot pass the slider's orientation and wheel timer.
    const auto makeSlider = [this](const char* name, QSlider::TickPosition ticks, int row) {
        auto* slider = new TimerSingleSlider(Qt::Horizontal, 600, ui->groupBox);
        slider->setObjectName(QLatin1String(name));
        // Steps of one move and mark the slider one minute at a time.
        slider->setPageStep(1);
        slider->setTickInterval(1);
        slider->setTickPosition(ticks);
        ui->gridLayout_2->addWidget(slider, row, 0, 1, 5);
        return slider;
    };
    sliderStart = makeSlider("sliderStart", QSlider::TicksBelow, 4);
    sliderStop = makeSlider("sliderStop", QSlider::TicksAbove, 5);
    // The sliders are created after the form, so they are put in the tab order after the stop
    // editor by hand.
    setTabOrder(ui->timeStop, sliderStart);
    setTabOrder(sliderStart, sliderStop);
    connect(ui->timeStart, &QDateTimeEdit::dateTimeChanged, this, &TimeframeSelector::startTimeChanged);
    connect(ui->timeStop, &QDateTimeEdit::dateTimeChanged, this, &TimeframeSelector::stopTimeChanged);
    connect(sliderStart, &QSlider::valueChanged, this, &TimeframeSelector::startSliderChanged);
    connect(sliderStop, &QSlider::valueChanged, this, &TimeframeSelector::stopSliderChanged);
    connect(ui->timeZoneButtonGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &TimeframeSelector::timeZoneChanged);
}

TimeframeSelector::~TimeframeSelector() {
    delete ui;
}

QVariant TimeframeSelector::data(const QModelIndex& index, int column, int role) const {
    // Reads another column of the same row, so a single index per recording reaches all of its
    // fields.
    return index.sibling(index.row(), column).data(role);
}

void TimeframeSelector::refreshTimeframe(const QList<QPersistentModelIndex>& recordings) {
    m_recordings = recordings;
    calculateStartStop();
}

int TimeframeSelector::getTimeZoneType() const {
    return zoneType(timeZone);
}

int TimeframeSelector::timeZoneOffset() const {
    return zoneOffsetAt(timeZone, chosenStart);
}

bool TimeframeSelector::localMode() const {
    return ui->radioLocal->isChecked();
}

void TimeframeSelector::calculateStartStop() {
    QList<QPair<QDateTime, QDateTime>> spans;
    for (const QPersistentModelIndex& rec : m_recordings)
        spans.append({data(rec, RC::StartDateTime, Qt::UserRole).toDateTime().toUTC(),
                      data(rec, RC::StopDateTime, Qt::UserRole).toDateTime().toUTC()});
    // The span must exist before the zone controls are set up, because they read m_span.start for
    // the offset and the sun times.
    m_span = commonSpan(spans);
    setupTimezoneControls();
    spanMinutes = m_span.minutes;
    {
        // Blocked so that the new ranges and values do not reach the slider slots; the choice is
        // set directly to the whole span below.
        const QSignalBlocker a(sliderStart);
        const QSignalBlocker b(sliderStop);
        sliderStart->setRange(0, spanMinutes);
        sliderStop->setRange(0, spanMinutes);
        sliderStart->setValue(0);
        sliderStop->setValue(spanMinutes);
        chosenStart = m_span.start;
        chosenStop = m_span.stop;
    }
    // Nothing to choose in a span of a minute or less: the owner keeps processing off.
    for (QWidget* w : {static_cast<QWidget*>(ui->timeStart), static_cast<QWidget*>(ui->timeStop),
                       static_cast<QWidget*>(sliderStart), static_cast<QWidget*>(sliderStop)})
        w->setEnabled(m_span.valid);
    updateWidgets();
}

void TimeframeSelector::setupTimezoneControls() {
    // Reset first, so a refresh with no rows leaves no zone (type 0), offset 0 and no sun text.
    timeZone = QTimeZone();
    utcOffset = 0;
    sunTimesText.clear();
    if (m_recordings.isEmpty())
        return;
    // Only the first recording's zone, city and location are used for all of them.
    const QPersistentModelIndex& first = m_recordings.first();
    timeZone = data(first, RC::Timezone, Qt::UserRole).value<QTimeZone>();
    const Geoname city = data(first, RC::ClosestCity, Qt::UserRole).value<Geoname>();
    if (timeZone.isValid() && timeZone != QTimeZone(0)) {
        // The zone's own offset at the span, which also follows summer time.
        utcOffset = timeZone.offsetFromUtc(m_span.start.isValid() ? m_span.start : QDateTime::currentDateTimeUtc());
        // The city's zone name is preferred, and the zone's id is used when the city has none.
        const QString zoneName = city.timeZone.isEmpty() ? QString::fromLatin1(timeZone.id()) : city.timeZone;
        ui->radioLocal->setText(tr("Site time zone: ") + zoneName + QLatin1Char(' ') + gpsOffsetText(utcOffset));
        ui->radioLocal->setEnabled(true);
        // Blocked so that checking the radio does not run timeZoneChanged; calculateStartStop
        // calls updateWidgets afterwards.
        const QSignalBlocker block(ui->timeZoneButtonGroup);
        ui->radioLocal->setChecked(true);
    } else {
        // No zone, or the UTC zone, becomes QTimeZone(0), so getTimeZoneType and timeZoneOffset
        // both give 0.
        timeZone = QTimeZone(0);
        ui->radioLocal->setEnabled(false);
        const QSignalBlocker block(ui->timeZoneButtonGroup);
        ui->radioUTC->setChecked(true);
    }
    const QGeoCoordinate where = data(first, RC::Location, Qt::UserRole).value<QGeoCoordinate>();
    if (m_span.start.isValid() && where.isValid())
        sunTimesText = TimeframeRules::sunTimesText(where.latitude(), where.longitude(), utcOffset, m_span.start);
}

QDateTime TimeframeSelector::configureDate(const QDateTime& edited) const {
    return fromEditor(edited, localMode(), utcOffset);
}

void TimeframeSelector::updateWidgets() {
    // Blocked so that setting the editors' ranges and values here does not call startTimeChanged
    // or stopTimeChanged.
    const QSignalBlocker a(ui->timeStart);
    const QSignalBlocker b(ui->timeStop);
    const bool local = localMode();
    // The sun times are shown only in local mode, where they are on the same clock as the editors.
    ui->lblSun->setText(local ? sunTimesText : QString());
    if (!m_span.valid) {
        ui->lblDuration->setText(m_recordings.isEmpty()
                                     ? tr("No recordings chosen")
                                     : tr("Invalid time frame: the recordings share less than one minute"));
        return;
    }
    const auto clock = [local, this](const QDateTime& t) { return toEditor(t, local, utcOffset); };
    // Ranges first, widened, so that setting a value is never clipped by the old range.
    ui->timeStart->setDateTimeRange(clock(m_span.start), clock(m_span.stop));
    ui->timeStop->setDateTimeRange(clock(m_span.start), clock(m_span.stop));
    ui->timeStart->setDateTime(clock(chosenStart));
    ui->timeStop->setDateTime(clock(chosenStop));
    // Then each range is narrowed so the start cannot pass the chosen stop and the stop cannot
    // precede the chosen start.
    ui->timeStart->setDateTimeRange(clock(m_span.start), clock(chosenStop));
    ui->timeStop->setDateTimeRange(clock(chosenStart), clock(m_span.stop));
    ui->lblDuration->setText(VeltropUtil::getDurationStr(chosenStart.secsTo(chosenStop), true));
}

void TimeframeSelector::startTimeChanged(QDateTime newDate) {
    if (!m_span.valid)
        return;
    QDateTime start = configureDate(newDate);
    // The stop is read back from its editor, so both ends go through the same conversion.
    const QDateTime stop = configureDate(ui->timeStop->dateTime());
    const QSignalBlocker block(sliderStart);
    const QDateTime corrected = correctedStart(start, stop);
    if (corrected != start) {
        start = corrected;
        const QSignalBlocker editor(ui->timeStart);
        ui->timeStart->setDateTime(toEditor(start, localMode(), utcOffset));
    }
    chosenStart = start;
    // The slider is blocked above, so startSliderChanged does not run and round chosenStart down
    // to a whole minute.
    sliderStart->setValue(sliderOf(m_span, chosenStart));
    updateWidgets();
}

void TimeframeSelector::stopTimeChanged(QDateTime newDate) {
    if (!m_span.valid)
        return;
    QDateTime stop = configureDate(newDate);
    const QDateTime start = configureDate(ui->timeStart->dateTime());
    const QSignalBlocker block(sliderStop);
    const QDateTime corrected = correctedStop(start, stop);
    if (corrected != stop) {
        stop = corrected;
        const QSignalBlocker editor(ui->timeStop);
        ui->timeStop->setDateTime(toEditor(stop, localMode(), utcOffset));
    }
    chosenStop = stop;
    sliderStop->setValue(sliderOf(m_span, chosenStop));
    updateWidgets();
}

void TimeframeSelector::startSliderChanged(int value) {
    if (!m_span.valid)
        return;
    // The start must stay strictly below the stop. Example: with the stop at 40, dragging the
    // start to 40 sets it to 39. That unblocked setValue re-enters this slot with 39, which then
    // sets chosenStart.
    if (sliderStop->value() > value) {
        chosenStart = startAtSlider(m_span, value);
        updateWidgets();
    } else {
        sliderStart->setValue(sliderStop->value() - 1);
    }
}

void TimeframeSelector::stopSliderChanged(int value) {
    if (!m_span.valid)
        return;
    if (sliderStart->value() < value) {
        chosenStop = stopAtSlider(m_span, value);
        updateWidgets();
    } else {
        // Mirrors startSliderChanged: with the start at 20, dragging the stop to 20 sets it to 21,
        // and the slot runs again with that value.
        sliderStop->setValue(sliderStart->value() + 1);
    }
}

void TimeframeSelector::timeZoneChanged(QAbstractButton*, bool checked) {
    // Both radio buttons report a toggle, so only the checked one redraws, once per switch.
    if (checked)
        updateWidgets();
}
