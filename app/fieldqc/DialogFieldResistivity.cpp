/*
 * Lets the user choose a time window, an Ex/Ey pair, an Hx/Hy/Hz set and a comb filter for one
 * recording, then starts a ProcessTask and shows its live output in a separate plotter window. The
 * window is held in four date-times, the recording's bounds and the selection, all kept in the
 * display zone m_zone and mirrored in two date-time edits and two minute sliders. After a zone
 * change, showZoneTimes and refreshTime rebuild both views; each slider or edit slot updates the
 * other view with that view's signals blocked. m_electricValid and m_magneticValid gate both the
 * Process button and the automatic start. buildProcParams turns the selection into ProcParams,
 * process hands them to the task and wires the task's signals to the plotter, and
 * processStatusChanged reports a finished run that produced no output.
 */
#include "fieldqc/DialogFieldResistivity.h"

#include "ui_DialogFieldResistivity.h"

#include "common/ChannelDataCols.h"
#include "common/ProcParams.h"
#include "common/RecordingDataCol.h"
#include "common/SolarCalc.h"
#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/ProcessLayer.h"
#include "core/ProcessTask.h"
#include "core/VtExceptionHandler.h"
#include "maps/GeonamesCity.h"
#include "plots/ResistivityPlotterWidget.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/DialogExEyChannelSelection.h"
#include "setup/DialogMagSelection.h"
#include "setup/ProcSetupProxyModel.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/ChannelMap.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QGeoCoordinate>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// Settings group for the three comb-filter radios' checked states: process writes it and the
// constructor reads it back.
const char* const kCombGroup = "combFilter";

// An instant as the wall clock of a zone reads it, held as a zero-offset date-time.
QDateTime wallClock(const QDateTime& instant, const QTimeZone& zone) {
    // Adds the zone's offset at that instant and tags the result as UTC, so an edit in UTC spec
    // shows the zone's wall clock unchanged: 12:00 UTC in a +05:30 zone becomes 17:30.
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch() + zone.offsetFromUtc(instant), Qt::UTC);
}

qint64 wholeMinutes(const QDateTime& from, const QDateTime& to) {
    const qint64 seconds = from.secsTo(to);
    // Rounds down to whole minutes for either sign: 90 s gives 1, -90 s gives -((90 + 59) / 60) =
    // -2, and -60 s gives -1.
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

// A recording without a zone of its own is held with the zero-offset zone.
bool hasOwnZone(const QTimeZone& zone) { return zone.isValid() && zone != QTimeZone(0); }
} // namespace

DialogFieldResistivity::DialogFieldResistivity(RecordingProxyModel* model, const QPersistentModelIndex& recording,
                                               SensorProxyModel* sensorModel, CalibrationModel* calibrationModel,
                                               ProcessType type, bool autoStart, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogFieldResistivity), m_setupProxy(new ProcSetupProxyModel(type, this)),
      m_recordings(model), m_sensorModel(sensorModel), m_calibrationModel(calibrationModel), m_processType(type) {
    setModal(true);
    ui->setupUi(this);
    m_setupProxy->setSourceModel(model);
    m_recording = m_setupProxy->mapFromSource(recording);

    m_sliderStart = new TimerSingleSlider(Qt::Horizontal, 600, ui->grpTime);
    m_sliderStart->setObjectName(QStringLiteral("sliderStart"));
    m_sliderStop = new TimerSingleSlider(Qt::Horizontal, 600, ui->grpTime);
    m_sliderStop->setObjectName(QStringLiteral("sliderStop"));
    ui->sliderLayout->addWidget(m_sliderStart);
    ui->sliderLayout->addWidget(m_sliderStop);
    // Places the two sliders in the tab chain between the stop edit and the first comb radio.
    setTabOrder(ui->timeStop, m_sliderStart);
    setTabOrder(m_sliderStart, m_sliderStop);
    setTabOrder(m_sliderStop, ui->rdo50);

    // Ids 0 to 2 are what idClicked emits; refreshMagChanSelection reads the buttons' checked
    // states, not the id.
    m_magGroup = new QButtonGroup(this);
    m_magGroup->addButton(ui->useMagBand1Radio, 0);
    m_magGroup->addButton(ui->useMagBand2Radio, 1);
    m_magGroup->addButton(ui->useManualRadioBtn, 2);
    // These groups only make their radios mutually exclusive; the dialog owns them as their
    // parent.
    auto* zoneGroup = new QButtonGroup(this);
    zoneGroup->addButton(ui->radioUTC);
    zoneGroup->addButton(ui->radioLocal);
    auto* combGroup = new QButtonGroup(this);
    combGroup->addButton(ui->rdo50);
    combGroup->addButton(ui->rdo60);
    combGroup->addButton(ui->rdoNone);

    // 2. title
    m_title = recData(RC::StationName).toString() + QStringLiteral(" Serial ") + recData(RC::InstrumentID).toString();
    setWindowTitle(m_title);

    // 3. electric defaults
    setDefaultExEy();

    // 4. time frame
    m_recStart = recData(RC::StartDateTime, Qt::UserRole).toDateTime().toUTC();
    m_recStop = recData(RC::StopDateTime, Qt::UserRole).toDateTime().toUTC();
    m_selStart = m_recStart;
    m_selStop = m_recStop;
    if (m_recStop < m_recStart) {
        qDebug() << "Recording" << recData(RC::UniqueID).toString() << "stops before it starts; closing";
        // The zero-delay single shot closes the dialog once control is back in the event loop,
        // after the constructor has finished; the rest of the set-up still runs.
        QTimer::singleShot(0, this, &QWidget::close);
    }

    // 5. zone, position and offset
    const QTimeZone recZone = recData(RC::Timezone, Qt::UserRole).value<QTimeZone>();
    // m_zone is the recording's own zone, or the zero-offset zone when it has none; every other
    // time view follows it.
    m_zone = hasOwnZone(recZone) ? recZone : QTimeZone(0);
    const QGeoCoordinate location = recData(RC::Location, Qt::UserRole).value<QGeoCoordinate>();
    const double latitude = location.latitude();
    const double longitude = location.longitude();
    // The offset is taken at the recording's start and reused for both the local label and the sun
    // line.
    const int offset = m_zone.offsetFromUtc(m_recStart);

    // 6. local radio
    const GeonamesCity* cities = GeonamesCity::instance();
    // The local choice needs both the loaded city table and a zone of the recording's own.
    if (!cities->isLoaded() || !hasOwnZone(recZone)) {
        ui->radioLocal->setEnabled(false);
    } else {
        WGS84_Location where;
        where.x = longitude;
        where.y = latitude;
        // The nearest city supplies only the zone name shown; the hours come from the offset. For
        // example, 19800 s gives 330 minutes and "GPS+05:30", and -12600 s gives "GPS-03:30".
        const Geoname city = cities->getNearestCity(where);
        const int minutes = std::abs(offset) / 60;
        ui->radioLocal->setText(tr("Site time zone: ") + city.timeZone + QStringLiteral(" (GPS") +
                                (offset >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                                QStringLiteral("%1:%2)")
                                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                    .arg(minutes % 60, 2, 10, QLatin1Char('0')));
        ui->radioLocal->setEnabled(true);
    }

    // 7. sun line; the offset goes in seconds so half-hour zones are not cut to whole hours
    initSolarCalc(std::chrono::seconds(offset), latitude, longitude);
    // The recording start shifted into local seconds, which fixes the day that sunrise and sunset
    // are computed for.
    const time_t localStart = static_cast<time_t>(m_recStart.toSecsSinceEpoch() + offset);
    const int64_t sunset = getSunsetTime(localStart);
    const int64_t sunrise = getSunriseTime(localStart);
    m_sunLine = QStringLiteral("Sunrise: ") + QString::fromStdString(solarTimeText(sunrise)) + QStringLiteral("\t") +
                QStringLiteral("Sunset: ") + QString::fromStdString(solarTimeText(sunset));

    // 8. edits
    ui->timeStart->setTimeSpec(Qt::UTC);
    ui->timeStop->setTimeSpec(Qt::UTC);
    showZoneTimes();

    // 9. sliders
    m_sliderMax = m_recStop < m_recStart ? 1 : static_cast<int>(m_recStart.secsTo(m_recStop) / 60);
    for (TimerSingleSlider* slider : {m_sliderStart, m_sliderStop}) {
        slider->setRange(0, m_sliderMax);
        slider->setTickInterval(1);
        slider->setPageStep(30);
        slider->setSingleStep(1);
    }
    m_sliderStart->setTickPosition(QSlider::TicksBelow);
    m_sliderStop->setTickPosition(QSlider::TicksAbove);
    // The selection starts out as the full recording: the start slider at the left end and the
    // stop slider at the right.
    m_sliderStart->setValue(0);
    m_sliderStop->setValue(m_sliderMax);

    connect(ui->radioLocal, &QRadioButton::clicked, this, &DialogFieldResistivity::localRadioClicked);
    connect(ui->radioUTC, &QRadioButton::clicked, this, &DialogFieldResistivity::utcRadioClicked);
    connect(m_sliderStart, &QSlider::valueChanged, this, &DialogFieldResistivity::sliderStartChanged);
    connect(m_sliderStop, &QSlider::valueChanged, this, &DialogFieldResistivity::sliderStopChanged);
    connect(ui->timeStart, &QDateTimeEdit::dateTimeChanged, this, &DialogFieldResistivity::startTimeChanged);
    connect(ui->timeStop, &QDateTimeEdit::dateTimeChanged, this, &DialogFieldResistivity::stopTimeChanged);
    connect(ui->manualSelectBtn, &QPushButton::clicked, this, &DialogFieldResistivity::eChanManulBtnSelected);
    connect(ui->e1e2RadioBtn, &QRadioButton::clicked, this, &DialogFieldResistivity::e1e2RadioBtnClicked);
    connect(ui->e3e4RadioBtn, &QRadioButton::clicked, this, &DialogFieldResistivity::e3e4RadioBtnClicked);
    connect(ui->manualSelectRadioBtn, &QRadioButton::clicked, this, &DialogFieldResistivity::manualRadioBtnClicked);
    connect(ui->hManualSelctBtn, &QPushButton::clicked, this, &DialogFieldResistivity::hChanManualBtnSelected);
    connect(m_magGroup, &QButtonGroup::idClicked, this,
            &DialogFieldResistivity::refreshMagChanSelection);
    connect(ui->buttonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->buttonProcess, &QPushButton::clicked, this, &DialogFieldResistivity::process);

    // 10. magnetic labels
    const ChannelMap map = recData(RC::ChannelMapCol).value<ChannelMap>();
    const int magCount = map.getNumChans(CHANNEL_TYPE_MAGNETIC);
    // For each magnetic channel n, the labels h<n>MagTypeLabel and h<n>MagSerialLabel are filled
    // from channel Hn; if the form has no labels for a channel, that channel is skipped.
    for (int n = 1; n <= magCount; ++n) {
        auto* typeLabel = ui->magBandGroupBox->findChild<QLabel*>(QStringLiteral("h%1MagTypeLabel").arg(n));
        auto* serialLabel = ui->magBandGroupBox->findChild<QLabel*>(QStringLiteral("h%1MagSerialLabel").arg(n));
        if (!typeLabel || !serialLabel)
            continue;
        const QString tag = QStringLiteral("H%1").arg(n);
        if (channelOn(tag)) {
            typeLabel->setText(chanText(tag, CC::ChanSensorTypeName));
            serialLabel->setText(chanText(tag, CC::ChanSensorSerial));
        } else {
            // A channel that is off keeps its labels, but they are greyed and show N/A.
            typeLabel->setEnabled(false);
            serialLabel->setEnabled(false);
            typeLabel->setText(QStringLiteral("N/A"));
            serialLabel->setText(QStringLiteral("N/A"));
        }
    }

    // 11. magnetic defaults
    const bool bank1 = recData(RC::HasH1H2).toBool();
    const bool bank2 = recData(RC::HasH4H5).toBool();
    ui->magBand1Frame->setEnabled(bank1);
    ui->magBand2Frame->setEnabled(bank2);
    ui->magChanSelectionIcon->hide();
    ui->magChanSelectionWarning->hide();
    // The first bank wins when both banks are present.
    if (bank1) {
        ui->useMagBand1Radio->setChecked(true);
    } else if (bank2) {
        ui->useMagBand2Radio->setChecked(true);
    } else {
        // No bank: nothing of the form may stay checked, or the first bank would be used.
        m_magGroup->setExclusive(false);
        ui->useMagBand1Radio->setChecked(false);
        m_magGroup->setExclusive(true);
        ui->magChanSelectionIcon->show();
        ui->magChanSelectionWarning->show();
        ui->magChanSelectionWarning->setText(tr("Could not determine the defult magnetic channel selection for "
                                                "processing.\nSelect manually before continuing."));
        // With no default bank, processing waits until a manual magnetic selection is accepted in
        // hChanManualBtnSelected.
        m_magneticValid = false;
    }

    // 12. second bank only on the six-magnetic receivers
    const int rxType = recData(RC::RxType).toInt();
    ui->magBand2Frame->setVisible(rxType == 4 || rxType == 7);
    ui->useMagBand2Radio->setVisible(rxType == 4 || rxType == 7);

    // 13. comb filter
    QSettings settings;
    // Only states saved by an earlier process call are applied; a radio that was never stored
    // keeps the form's default.
    settings.beginGroup(kCombGroup);
    for (QRadioButton* radio : {ui->rdo50, ui->rdo60, ui->rdoNone}) {
        const QVariant stored = settings.value(radio->objectName());
        if (stored.isValid())
            radio->setChecked(stored.toBool());
    }
    settings.endGroup();

    // 14.
    ui->useMagBand2Radio->setEnabled(bank2);
    // The manual magnetic frame and its radio stay hidden until a manual selection is accepted.
    ui->manualHFrameSelection->hide();
    ui->useManualRadioBtn->hide();
    // Local time is preselected whenever the recording has a zone of its own.
    if (hasOwnZone(recZone))
        ui->radioLocal->setChecked(true);

    // 15.
    refreshTime();
    refreshMagChanSelection();
    updateProcessEnabled();
    refreshDuration();

    // 16.
    if (autoStart && m_electricValid && m_magneticValid)
        process();
}

DialogFieldResistivity::~DialogFieldResistivity() { delete ui; }

QVariant DialogFieldResistivity::recData(int column, int role) const {
    return m_recording.sibling(m_recording.row(), column).data(role);
}

// Looks up the tag's row in the recording's channel map and returns that child of the recording in
// the proxy. A tag missing from the map (negative row) or an invalid recording gives an invalid
// index.
QModelIndex DialogFieldResistivity::channelRow(const QString& tag, int column) const {
    const ChannelMap map = recData(RC::ChannelMapCol).value<ChannelMap>();
    const int row = map[tag.toStdString()];
    if (row < 0 || !m_recording.isValid())
        return {};
    return m_setupProxy->index(row, column, m_recording);
}

bool DialogFieldResistivity::channelOn(const QString& tag) const {
    const QModelIndex on = channelRow(tag, CC::ChanOn);
    // A tag with no row counts as off.
    return on.isValid() && on.data(Qt::UserRole).toBool();
}

QString DialogFieldResistivity::chanText(const QString& tag, int column) const {
    const QModelIndex cell = channelRow(tag, column);
    // A tag with no row gives empty text.
    return cell.isValid() ? cell.data(Qt::DisplayRole).toString() : QString();
}

// Chooses the default Ex/Ey pair. For receiver types 5 and 6 it takes E1/E2 when both are on,
// otherwise E3/E4, and shows the E3/E4 radio only when that pair is on; any other type accepts
// only E1/E2. With no usable pair, m_electricValid becomes false, which disables Process until a
// manual pair is accepted.
void DialogFieldResistivity::setDefaultExEy() {
    ui->eSelectionIcon->hide();
    ui->eSelectionWarningLbl->hide();
    ui->manualSelectRadioBtn->hide();
    const bool e1e2 = channelOn(QStringLiteral("E1")) && channelOn(QStringLiteral("E2"));
    const bool e3e4 = channelOn(QStringLiteral("E3")) && channelOn(QStringLiteral("E4"));
    const int rxType = recData(RC::RxType).toInt();
    if (rxType == 5 || rxType == 6) {
        if (e1e2) {
            m_ex = QStringLiteral("E1");
            m_ey = QStringLiteral("E2");
            ui->e1e2RadioBtn->show();
            ui->e1e2RadioBtn->setChecked(true);
            ui->e3e4RadioBtn->setVisible(e3e4);
        } else if (e3e4) {
            m_ex = QStringLiteral("E3");
            m_ey = QStringLiteral("E4");
            ui->e1e2RadioBtn->hide();
            ui->e3e4RadioBtn->show();
            ui->e3e4RadioBtn->setChecked(true);
        } else {
            ui->e1e2RadioBtn->hide();
            ui->e3e4RadioBtn->hide();
            m_electricValid = false;
        }
    } else if (e1e2) {
        m_ex = QStringLiteral("E1");
        m_ey = QStringLiteral("E2");
        ui->e1e2RadioBtn->setChecked(true);
        ui->e3e4RadioBtn->hide();
    } else {
        m_electricValid = false;
    }
    if (!m_electricValid) {
        ui->eSelectionIcon->show();
        ui->eSelectionWarningLbl->show();
        ui->eSelectionWarningLbl->setText(tr("Could not determine the defult electric channel selection for Ex "
                                             "and Ey.\nSelect manually Ex and Ey before continuing."));
    }
}

void DialogFieldResistivity::updateProcessEnabled() {
    // Needs both a valid electric and a valid magnetic selection, each set either by the defaults
    // or by an accepted manual dialog.
    ui->buttonProcess->setEnabled(m_electricValid && m_magneticValid);
}

void DialogFieldResistivity::refreshDuration() {
    ui->lblDuration->setText(VeltropUtil::getDurationStr(getDuration(), true));
}

// Both edits show the recording bounds and the selection as the display zone's wall clock.
void DialogFieldResistivity::showZoneTimes() {
    // Signals are blocked so that rewriting ranges and values does not run startTimeChanged or
    // stopTimeChanged, which would clamp and reinterpret them.
    const QSignalBlocker blockStart(ui->timeStart);
    const QSignalBlocker blockStop(ui->timeStop);
    // In a real zone, the date-times are converted to it and the edits receive its wall clock.
    // Ranges are set before values, so each value is checked against the new range rather than the
    // old one.
    if (m_zone != QTimeZone(0)) {
        m_recStart = m_recStart.toTimeZone(m_zone);
        m_recStop = m_recStop.toTimeZone(m_zone);
        m_selStart = m_selStart.toTimeZone(m_zone);
        m_selStop = m_selStop.toTimeZone(m_zone);
        for (QDateTimeEdit* edit : {ui->timeStart, ui->timeStop})
            edit->setDateTimeRange(wallClock(m_recStart, m_zone), wallClock(m_recStop, m_zone));
        ui->timeStart->setDateTime(wallClock(m_selStart, m_zone));
        ui->timeStop->setDateTime(wallClock(m_selStop, m_zone));
        ui->lblSun->setText(m_sunLine);
    } else {
        m_zone = QTimeZone(0);
        // In UTC, the date-times themselves go back to UTC and the edits take them directly; the
        // sun line, which is in local time, is cleared.
        for (QDateTime* t : {&m_recStart, &m_recStop, &m_selStart, &m_selStop})
            *t = t->toUTC();
        for (QDateTimeEdit* edit : {ui->timeStart, ui->timeStop})
            edit->setDateTimeRange(m_recStart, m_recStop);
        ui->timeStart->setDateTime(m_selStart);
        ui->timeStop->setDateTime(m_selStop);
        ui->lblSun->clear();
    }
}

void DialogFieldResistivity::refreshTime() {
    {
        // Which radio is checked follows m_zone, not the other way round; signals from both radios
        // are blocked while it is set.
        const QSignalBlocker blockUtc(ui->radioUTC);
        const QSignalBlocker blockLocal(ui->radioLocal);
        if (m_zone == QTimeZone(0))
            ui->radioUTC->setChecked(true);
        else
            ui->radioLocal->setChecked(true);
    }
    // The sliders follow the selection; letting them signal would round it to whole minutes.
    const QSignalBlocker blockStart(m_sliderStart);
    const QSignalBlocker blockStop(m_sliderStop);
    // For example, a selection that starts 90 s after the recording gives a slider value of 1.
    m_sliderStart->setValue(static_cast<int>(wholeMinutes(m_recStart, m_selStart)));
    m_sliderStop->setValue(static_cast<int>(wholeMinutes(m_recStart, m_selStop)));
}

void DialogFieldResistivity::sliderStartChanged(int value) {
    // A start at or past the stop slider is pushed back to one below it. That setValue signals
    // again and re-enters with a valid value, and that second call sets the selection.
    if (value >= m_sliderStop->value() || !m_recording.isValid()) {
        m_sliderStart->setValue(m_sliderStop->value() - 1);
        return;
    }
    // Slider minutes count from the recording start, so its seconds part is kept: value 5 on a
    // start of 10:00:30 gives 10:05:30.
    m_selStart = m_recStart.addSecs(60LL * value);
    {
        const QSignalBlocker block(ui->timeStart);
        // The edit shows either UTC or the zone's wall clock, the same convention as
        // showZoneTimes; it is blocked so that startTimeChanged does not run for this programmatic
        // change.
        ui->timeStart->setDateTime(m_zone == QTimeZone(0) ? m_selStart.toUTC() : wallClock(m_selStart, m_zone));
    }
    refreshDuration();
}

void DialogFieldResistivity::sliderStopChanged(int value) {
    // The mirror of the start case: the stop is kept at least one step above the start slider.
    if (m_sliderStart->value() >= value || !m_recording.isValid()) {
        m_sliderStop->setValue(m_sliderStart->value() + 1);
        return;
    }
    // Stop minutes count back from the recording end, so the rightmost value is the exact end even
    // though m_sliderMax was truncated: with a maximum of 200, value 190 gives the end minus 10
    // minutes.
    m_selStop = m_recStop.addSecs(-60LL * (m_sliderMax - value));
    {
        const QSignalBlocker block(ui->timeStop);
        ui->timeStop->setDateTime(m_zone == QTimeZone(0) ? m_selStop.toUTC() : wallClock(m_selStop, m_zone));
    }
    refreshDuration();
}

void DialogFieldResistivity::startTimeChanged(const QDateTime& time) {
    const QSignalBlocker block(m_sliderStart);
    // Keeps the start more than a minute before the stop. With the stop at 10:00, a start of
    // 09:59:30 fails because 10:00:30 is not earlier, and the start becomes 09:59:00.
    if (!(time.addSecs(60) < ui->timeStop->dateTime())) {
        const QSignalBlocker blockEdit(ui->timeStart);
        ui->timeStart->setDateTime(ui->timeStop->dateTime().addSecs(-60));
    }
    // The edit holds a wall clock tagged as UTC; subtracting the zone's offset at the recording
    // start turns it back into an instant. In UTC that offset is zero.
    const qint64 seconds = ui->timeStart->dateTime().toSecsSinceEpoch() - m_zone.offsetFromUtc(m_recStart);
    m_selStart = QDateTime::fromSecsSinceEpoch(seconds, m_zone);
    // The slider's signals are blocked above, so setting it here cannot round m_selStart to a
    // whole minute.
    m_sliderStart->setValue(static_cast<int>(wholeMinutes(m_recStart, m_selStart)));
    refreshDuration();
}

void DialogFieldResistivity::stopTimeChanged(const QDateTime& time) {
    const QSignalBlocker block(m_sliderStop);
    // The stop must be more than a minute after the start; otherwise it is set to exactly one
    // minute after.
    if (!(ui->timeStart->dateTime() < time.addSecs(-60))) {
        const QSignalBlocker blockEdit(ui->timeStop);
        ui->timeStop->setDateTime(ui->timeStart->dateTime().addSecs(60));
    }
    // The same conversion as for the start, but with the offset taken at the recording's stop.
    const qint64 seconds = ui->timeStop->dateTime().toSecsSinceEpoch() - m_zone.offsetFromUtc(m_recStop);
    m_selStop = QDateTime::fromSecsSinceEpoch(seconds, m_zone);
    m_sliderStop->setValue(static_cast<int>(wholeMinutes(m_recStart, m_selStop)));
    refreshDuration();
}

void DialogFieldResistivity::localRadioClicked() {
    const QTimeZone recZone = recData(RC::Timezone, Qt::UserRole).value<QTimeZone>();
    // Falls back to UTC when the recording has no zone of its own, even though the local radio was
    // clicked.
    m_zone = hasOwnZone(recZone) ? recZone : QTimeZone(0);
    showZoneTimes();
    if (m_zone != QTimeZone(0))
        ui->lblSun->setText(m_sunLine);
    // refreshTime then checks the radio that matches the zone actually in use and moves the
    // sliders.
    refreshTime();
}

void DialogFieldResistivity::utcRadioClicked() {
    m_zone = QTimeZone(0);
    showZoneTimes();
    refreshTime();
}

void DialogFieldResistivity::e1e2RadioBtnClicked() {
    m_ex = QStringLiteral("E1");
    m_ey = QStringLiteral("E2");
}

void DialogFieldResistivity::e3e4RadioBtnClicked() {
    m_ex = QStringLiteral("E3");
    m_ey = QStringLiteral("E4");
}

void DialogFieldResistivity::manualRadioBtnClicked() {
    // Restores the last accepted manual pair; it stays empty until the manual dialog has been
    // accepted once.
    m_ex = m_manualEx;
    m_ey = m_manualEy;
}

void DialogFieldResistivity::eChanManulBtnSelected() {
    DialogExEyChannelSelection selection(this);
    selection.setRow(m_setupProxy, m_recording.row());
    // An accepted dialog hides the warning even if a name is empty, but the selection and
    // m_electricValid change only when both names are given.
    if (selection.exec() == QDialog::Accepted) {
        const QString ex = selection.getSelectedEx();
        const QString ey = selection.getSelectedEy();
        ui->eSelectionIcon->hide();
        ui->eSelectionWarningLbl->hide();
        if (!ex.isEmpty() && !ey.isEmpty()) {
            m_ex = m_manualEx = ex;
            m_ey = m_manualEy = ey;
            m_electricValid = true;
            // Auto-exclusive radios refuse to be unchecked directly, so exclusivity is lifted
            // while both pair radios are cleared and then restored.
            ui->e1e2RadioBtn->setAutoExclusive(false);
            ui->e3e4RadioBtn->setAutoExclusive(false);
            ui->e1e2RadioBtn->setChecked(false);
            ui->e3e4RadioBtn->setChecked(false);
            ui->e1e2RadioBtn->setAutoExclusive(true);
            ui->e3e4RadioBtn->setAutoExclusive(true);
            ui->manualSelectRadioBtn->show();
            ui->manualSelectRadioBtn->setChecked(true);
            ui->manualSelectRadioBtn->setText(tr("Manually selected\nEx = %1\nEy = %2").arg(ex, ey));
        }
    }
    // This also runs after a cancelled dialog, leaving the button as it was.
    updateProcessEnabled();
}

void DialogFieldResistivity::setMagLabels(const QString& prefix, const QString& tag) {
    // Labels are found by name in the manual frame; prefix hx gives hxMagTypeLabel. Their values
    // come from the source model through the mapped recording index.
    auto* type = ui->manualHFrameSelection->findChild<QLabel*>(prefix + QStringLiteral("MagTypeLabel"));
    auto* serial = ui->manualHFrameSelection->findChild<QLabel*>(prefix + QStringLiteral("MagSerialLabel"));
    const QModelIndex source = m_setupProxy->mapToSource(m_recording);
    type->setEnabled(true);
    serial->setEnabled(true);
    type->setText(m_recordings->chanData(source, tag, CC::ChanSensorTypeName).toString());
    serial->setText(m_recordings->chanData(source, tag, CC::ChanSensorSerial).toString());
}

void DialogFieldResistivity::hChanManualBtnSelected() {
    // The magnetic dialog works on the source model, so the recording index is mapped out of the
    // proxy.
    DialogMagSelection selection(m_recordings, QPersistentModelIndex(m_setupProxy->mapToSource(m_recording)), this);
    selection.hideAzimuthSelection();
    if (selection.exec() == QDialog::Accepted) {
        ui->manualHFrameSelection->show();
        ui->useManualRadioBtn->show();
        m_hx = m_manualHx = selection.getHx();
        m_hy = m_manualHy = selection.getHy();
        m_hz = m_manualHz = selection.getHz();
        ui->useManualRadioBtn->setChecked(true);
        ui->manualHxLbl->setText(QStringLiteral("Hx = %1").arg(m_hx));
        ui->manualHyLbl->setText(QStringLiteral("Hy = %1").arg(m_hy));
        setMagLabels(QStringLiteral("hx"), m_hx);
        setMagLabels(QStringLiteral("hy"), m_hy);
        // Hz is optional. When it is not chosen, m_hz is emptied; buildProcParams then leaves Hz
        // out and process plots no tipper.
        if (selection.getHzIsSelected()) {
            ui->manualHzLbl->setEnabled(true);
            ui->manualHzLbl->setText(QStringLiteral("Hz = %1").arg(m_hz));
            setMagLabels(QStringLiteral("hz"), m_hz);
        } else {
            m_hz = m_manualHz = QString();
            ui->manualHzLbl->setEnabled(false);
            for (QLabel* label : {ui->hzMagTypeLabel, ui->hzMagSerialLabel}) {
                label->setEnabled(false);
                label->setText(QStringLiteral("N/A"));
            }
        }
        ui->magChanSelectionIcon->hide();
        ui->magChanSelectionWarning->hide();
        // Accepting makes the magnetic selection valid, even when no bank was available.
        m_magneticValid = true;
    }
    updateProcessEnabled();
}

void DialogFieldResistivity::refreshMagChanSelection() {
    // Bank 1 and bank 2 map to fixed triples. The manual radio, or no checked radio, takes the
    // last manual choice, which is empty until one is accepted.
    if (ui->useMagBand1Radio->isChecked()) {
        m_hx = QStringLiteral("H1");
        m_hy = QStringLiteral("H2");
        m_hz = QStringLiteral("H3");
    } else if (ui->useMagBand2Radio->isChecked()) {
        m_hx = QStringLiteral("H4");
        m_hy = QStringLiteral("H5");
        m_hz = QStringLiteral("H6");
    } else {
        m_hx = m_manualHx;
        m_hy = m_manualHy;
        m_hz = m_manualHz;
    }
}

// Seconds from the selection's start to its stop, as shown in the duration label.
qint64 DialogFieldResistivity::getDuration() const { return m_selStart.secsTo(m_selStop); }

uint DialogFieldResistivity::getStartTime() const { return static_cast<uint>(m_selStart.toSecsSinceEpoch()); }

uint DialogFieldResistivity::getStopTime() const { return static_cast<uint>(m_selStop.toSecsSinceEpoch()); }

// The mains frequency of the chosen comb filter, or -1 when none is chosen.
int DialogFieldResistivity::getFilter() const {
    if (ui->rdo60->isChecked())
        return 60;
    if (ui->rdo50->isChecked())
        return 50;
    return -1;
}

ProcParams DialogFieldResistivity::buildProcParams() const {
    ProcParams params;
    params.programVersion = QCoreApplication::applicationVersion();
    params.siteName = m_title;
    params.decimated = recData(RC::IsDecimated).toBool();
    params.hasRemote = false;
    params.processType = m_processType;
    params.hzType = static_cast<HzType>(0);
    // The reference type follows the combo's text; only the exact text Electric selects the first
    // value.
    params.referenceType = ui->refTypeCombo->currentText() == QLatin1String("Electric") ? static_cast<ReferenceType>(0)
                                                                                         : static_cast<ReferenceType>(1);
    params.startTime = getStartTime();
    params.stopTime = getStopTime();
    params.localTime = 1;
    params.timeZone = m_zone;
    params.utcOffset = 0;
    // 255 in the stored byte means no filter.
    const int filter = getFilter();
    params.combFilter = static_cast<qint8>(filter > 0 ? filter : 255);
    params.uuid = recData(RC::UniqueID).toString();
    params.timeElapsed = 0;
    params.decimationScheme = recData(RC::DecimationScheme, Qt::UserRole).value<decimationScheme>();
    params.calibrationUsed = m_processType == PROCESS_ORTHOGONAL;
    params.exScalSerial = 0;
    params.eyScalSerial = 0;

    // Ex, Ey, Hx and Hy are always inserted, built from whatever rows their current tags give.
    const QList<QPair<ProcessingComponents, QString>> components = {{Ex, m_ex}, {Ey, m_ey}, {Hx, m_hx}, {Hy, m_hy}};
    for (const auto& c : components)
        params.channels.insert(c.first, ProcSetupProxyModel::buildParamsFromChannel(channelRow(c.second), {}, {}));
    // Hz goes in only when a tag is set and that channel is on; process reads its presence to
    // decide whether to plot the tipper.
    if (!m_hz.isEmpty() && channelOn(m_hz))
        params.channels.insert(Hz, ProcSetupProxyModel::buildParamsFromChannel(channelRow(m_hz), {}, {}));
    return params;
}

void DialogFieldResistivity::process() {
    const ChannelMap map = recData(RC::ChannelMapCol).value<ChannelMap>();
    // The counts come from the channel map, regardless of which channels are selected or switched
    // on.
    if (map.getNumChans(CHANNEL_TYPE_ELECTRIC) < 2 || map.getNumChans(CHANNEL_TYPE_MAGNETIC) < 2) {
        QMessageBox box(QMessageBox::Critical, tr("Missing Channels"),
                        tr("A minimum of two electric and two magnetic channels are required to process"),
                        QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
        return;
    }
    const ProcParams params = buildProcParams();
    const bool tipper = params.channels.contains(Hz);

    // The task is a child of the dialog; its upper and lower frequencies form the range that each
    // live update is plotted against.
    m_task = new ProcessTask(recData(RC::FilePath).toString(), params, m_sensorModel, m_calibrationModel, this);
    const FreqRangeStruct range{m_task->upperFrequency(), m_task->lowerFrequency()};

    // The plotter is a top-level window with no parent and deletes itself when closed; m_plotter
    // keeps it reachable from processStatusChanged.
    auto* plotter = new ResistivityPlotterWidget(params.referenceType, LayoutFieldQC, nullptr);
    m_plotter = plotter;
    plotter->setAttribute(Qt::WA_DeleteOnClose);
    plotter->setWindowTitle(tr("%1 - Field Processing").arg(m_title));
    // White-noise processing shows impedance; every other type shows resistivity.
    plotter->initialize(m_processType == PROCESS_WHITE_NOISE ? OutputImpedance : OutputResistivity, m_title,
                        getStartTime(), getStopTime(), QStringLiteral("GPS"), 0, tipper);

    connect(m_task, &ProcessTask::updateProgress, this, [plotter](const QString&, int p) { plotter->setProgress(p); });
    const ProcessType type = m_processType;
    connect(m_task, &ProcessTask::updateMTResult, this,
            [this, plotter, range, type](const QString&, const MTResultMap& out) {
                // Overlap inflations are passed on whenever the task has a layer, before each live
                // result is drawn.
                if (m_task && m_task->layer())
                    plotter->setOverlapInflations(m_task->layer()->overlapInflations());
                plotter->updateLiveOutput(out, range, type);
            });
    connect(m_task, &ProcessTask::updateStatus, this,
            [this](const QString&, ProcessStatus status) { processStatusChanged(status); });

    plotter->setWindowModality(Qt::ApplicationModal);
    // Closing the plotter accepts this dialog and schedules the plotter's own deletion.
    connect(plotter, &ResistivityPlotterWidget::closePlotter, this, &QDialog::accept);
    connect(plotter, &ResistivityPlotterWidget::closePlotter, plotter, &QObject::deleteLater);

    // Processing starts before the window is shown.
    m_task->startProcessing();
    plotter->showMaximized();

    // The comb radios are stored only when processing starts, for the next dialog to restore.
    QSettings settings;
    settings.beginGroup(kCombGroup);
    for (QRadioButton* radio : {ui->rdo50, ui->rdo60, ui->rdoNone})
        settings.setValue(radio->objectName(), radio->isChecked());
    settings.endGroup();
}

void DialogFieldResistivity::processStatusChanged(ProcessStatus status) {
    // Only a finished run, complete or partial, is handled; every other status is ignored.
    if (status != PROCESS_DONE && status != PROCESS_DONE_PARTIALLY)
        return;
    if (m_plotter)
        m_plotter->setProgress(-1);
    ProcessLayer* layer = m_task ? m_task->layer() : nullptr;
    // A run with no layer or no cross powers is reported as an error, and its plotter is closed.
    if (!layer || layer->procOutput().empty()) {
        VtExceptionHandler::getInstance()->showError(tr("Processing failed. No cross powers generated"),
                                                     QString::fromStdString(VT_LOCATION("fieldqc/DialogFieldResistivity.cpp")),
                                                     VT_UNKNOWN_ERROR);
        if (m_plotter)
            m_plotter->close();
    }
}
