/*
 * Sets up a parallel noise test for one recording. It reads the recording's row and its channel
 * rows from the recordings model, and shows one check box for each electric or magnetic channel
 * the recording has. The time span is chosen with two minute sliders and two UTC date-time
 * editors, each pair kept in step with the other. Counters of checked E and H boxes enable or
 * disable Process. Process turns the checked channels, the span and the calibration choice into
 * m_params and accepts the dialog.
 */
#include "pnt/DialogPNTSetup.h"

#include "ui_DialogPNTSetup.h"

#include "calibration/CalibrationModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/VtConstants.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingDataItem.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

DialogPNTSetup::DialogPNTSetup(QAbstractItemModel* recordings, const QPersistentModelIndex& recording,
                               CalibrationModel* calibrations, LayoutMode mode, QWidget* parent)
    : QDialog(parent), ui(new Ui_DialogPNTSetup), m_model(recordings), m_recording(recording),
      m_calibrations(calibrations), m_mode(mode) {
    // setup must follow setupUi, because it looks up the generated check boxes, sliders and
    // editors.
    ui->setupUi(this);
    setup();
}

DialogPNTSetup::~DialogPNTSetup() {
    delete ui;
}

// Returns an empty QVariant once the persistent index no longer points at a row.
QVariant DialogPNTSetup::recData(int column, int role) const {
    return m_recording.isValid() ? m_recording.sibling(m_recording.row(), column).data(role) : QVariant();
}

// Tags are sorted as bytes, so uppercase comes before lowercase and "E10" before "E2"; this order
// decides the default boxes and the channel numbering in setProcParams.
QStringList DialogPNTSetup::sortedTags() const {
    const ChannelMap map = recData(RecordingDataCol::ChannelMapCol, Qt::UserRole).value<ChannelMap>();
    QList<QByteArray> tags;
    for (const std::string& t : map.getChannelTagList())
        tags << QByteArray::fromStdString(t);
    std::sort(tags.begin(), tags.end());
    QStringList out;
    for (const QByteArray& t : tags)
        out << QString::fromLatin1(t);
    return out;
}

// The channel map gives each tag's row among the children of the recording's first-column index; a
// negative row yields an invalid index, and then chanData returns an empty QVariant.
QModelIndex DialogPNTSetup::channelIndex(const QString& tag) const {
    const ChannelMap map = recData(RecordingDataCol::ChannelMapCol, Qt::UserRole).value<ChannelMap>();
    const int row = map[tag.toStdString()];
    const QModelIndex rec = m_recording.sibling(m_recording.row(), 0);
    return row < 0 ? QModelIndex() : m_model->index(row, 0, rec);
}

QVariant DialogPNTSetup::chanData(const QString& tag, int column) const {
    const QModelIndex channel = channelIndex(tag);
    return channel.isValid() ? channel.siblingAtColumn(column).data(Qt::UserRole) : QVariant();
}

// A check box is found by object name: the first letter lower-cased, the rest kept, plus
// "checkBox"; e.g. "Hx" gives "hxcheckBox". E tags are searched in the E group and all other tags
// in the H group.
QCheckBox* DialogPNTSetup::boxOfTag(const QString& tag) const {
    if (tag.size() < 2)
        return nullptr;
    const QString name = tag.left(1).toLower() + tag.mid(1) + "checkBox";
    QWidget* group = tag.startsWith('E') ? ui->eGroupBox : ui->hGroupBox;
    return group->findChild<QCheckBox*>(name);
}

void DialogPNTSetup::setup() {
    ui->siteNameLineEdit->setValidatorToolTip(VALID_NAME_MESSAGE);
    ui->siteNameLineEdit->setRegExpValidator(QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive));

    setWindowTitle(recData(RecordingDataCol::StationName).toString() + " Serial " + recData(RecordingDataCol::InstrumentID).toString());

    // Both ends are converted to UTC, the spec the editors get below, so their ranges and values
    // compare directly.
    m_recStart = recData(RecordingDataCol::StartDateTime, Qt::UserRole).toDateTime().toUTC();
    m_recStop = recData(RecordingDataCol::StopDateTime, Qt::UserRole).toDateTime().toUTC();
    m_start = m_recStart;
    m_stop = m_recStop;
    for (QDateTimeEdit* edit : {ui->timeStart, ui->timeStop}) {
        edit->setTimeSpec(Qt::UTC);
        edit->setDateTimeRange(m_recStart, m_recStop);
    }
    ui->timeStart->setDateTime(m_recStart);
    ui->timeStop->setDateTime(m_recStop);

    // Every channel box starts hidden except the calibration box; the loop below shows only those
    // whose channel the recording has.
    const QList<QCheckBox*> boxes = ui->eGroupBox->findChildren<QCheckBox*>() + ui->hGroupBox->findChildren<QCheckBox*>();
    for (QCheckBox* box : boxes)
        if (box != ui->applyCalCheckBx)
            box->hide();

    // The default selection is the first two E channels and the first three H channels that are
    // switched on, in sorted tag order.
    int defaultE = 0, defaultH = 0;
    for (const QString& tag : sortedTags()) {
        const bool electric = tag.startsWith('E');
        if (!electric && !tag.startsWith('H'))
            continue; // current channels take no part
        QCheckBox* box = boxOfTag(tag);
        if (!box) {
            qWarning() << "PNT set-up has no check box for channel" << tag << "; it cannot be processed";
            continue;
        }
        // Channels switched off in the recording are shown but cannot be checked.
        const bool on = chanData(tag, ChannelDataCols::ChanOn).toBool();
        box->show();
        box->setEnabled(on);
        if (electric) {
            connect(box, &QCheckBox::toggled, this, &DialogPNTSetup::eCheckedChanged);
            // The toggled signal was connected just above, so setChecked runs eCheckedChanged, and
            // the counter matches the default selection.
            if (defaultE < 2 && on) {
                box->setChecked(true);
                ++defaultE;
            }
        } else {
            // Magnetic boxes show the sensor type and serial, or "N/A" when the channel is off.
            box->setText(on ? QStringLiteral("%1 (%2 - %3)")
                                  .arg(tag, chanData(tag, ChannelDataCols::ChanSensorTypeName).toString())
                                  .arg(chanData(tag, ChannelDataCols::ChanSensorSerial).toInt())
                            : tag + " (N/A)");
            connect(box, &QCheckBox::toggled, this, &DialogPNTSetup::hCheckedChanged);
            if (defaultH < 3 && on) {
                box->setChecked(true);
                ++defaultH;
            }
        }
    }

    // Hiding the magnetic group for receiver type 3 does not uncheck its boxes, so those boxes
    // still count toward the Process button and are still collected by setProcParams.
    ui->hGroupBox->setVisible(recData(RecordingDataCol::RxType).toInt() != 3);

    // The sliders work in whole minutes; e.g. a recording of 90 min 30 s gives the range 0 to 90,
    // and the last 30 s are reached through the stop slider's mapping from the recording's stop.
    m_recordingMinutes = int(m_recStart.secsTo(m_recStop) / 60);
    for (QSlider* slider : {static_cast<QSlider*>(ui->sliderStart), static_cast<QSlider*>(ui->sliderStop)})
        slider->setRange(0, m_recordingMinutes);
    // These initial values are set before the valueChanged connections at the end, so no handler
    // runs for them.
    ui->sliderStart->setValue(0);
    ui->sliderStop->setValue(m_recordingMinutes);
    updateDuration();

    ui->siteNameLineEdit->setText(recData(RecordingDataCol::InstrumentID).toString() + " - " + recData(RecordingDataCol::StationName).toString());
    if (m_mode == LayoutFieldQC)
        ui->applyCalCheckBx->setText(tr("Apply generic calibration to magnetics"));
    // If no box was checked by default, no toggle has run yet, so the button state is set here
    // from the counters.
    ui->buttonProcess->setEnabled(m_checkedE + m_checkedH > 1);

    adjustSize();
    connect(ui->sliderStart, &QSlider::valueChanged, this, &DialogPNTSetup::sliderStartChanged);
    connect(ui->sliderStop, &QSlider::valueChanged, this, &DialogPNTSetup::sliderStopChanged);
    connect(ui->timeStart, &QDateTimeEdit::dateTimeChanged, this, &DialogPNTSetup::startTimeChanged);
    connect(ui->timeStop, &QDateTimeEdit::dateTimeChanged, this, &DialogPNTSetup::stopTimeChanged);
    connect(ui->buttonCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->buttonProcess, &QPushButton::clicked, this, &DialogPNTSetup::setProcParams);
}

// Seconds from start to stop, taken from their Unix times.
int DialogPNTSetup::getDuration() const {
    return int(m_stop.toTime_t()) - int(m_start.toTime_t());
}

void DialogPNTSetup::updateDuration() {
    ui->durationLbl->setText(VeltropUtil::getDurationStr(m_start.secsTo(m_stop), true));
}

void DialogPNTSetup::eCheckedChanged(bool checked) {
    // Each toggle moves the count by one, so the count stays in step only while each box is
    // connected once.
    m_checkedE += checked ? 1 : -1;
    updateProcessButton();
}

void DialogPNTSetup::hCheckedChanged(bool checked) {
    m_checkedH += checked ? 1 : -1;
    // Calibration applies only to magnetic channels, so its box is enabled only while at least one
    // H box is checked.
    ui->applyCalCheckBx->setEnabled(m_checkedH > 0);
    updateProcessButton();
}

void DialogPNTSetup::updateProcessButton() {
    const int total = m_checkedE + m_checkedH;
    // Two to seven channels may be processed; e.g. 2 E + 3 H = 5 enables Process, while 4 E + 4 H
    // = 8 disables it and explains why in the tool tip.
    ui->buttonProcess->setEnabled(total >= 2 && total <= 7);
    ui->buttonProcess->setToolTip(total < 2   ? tr("Not enough channels selected")
                                  : total > 7 ? tr("PNT processing is limited to 7 channels at a time")
                                              : tr("Process PNT"));
}

void DialogPNTSetup::sliderStartChanged(int value) {
    // The start slider stays at least one minute before the stop slider; setting it back emits
    // valueChanged again, and that second call, now with a valid value, updates the time.
    if (value >= ui->sliderStop->value()) {
        ui->sliderStart->setValue(ui->sliderStop->value() - 1);
        return;
    }
    m_start = m_recStart.addSecs(qint64(value) * 60);
    // Blocking the editor stops startTimeChanged from running and writing its own value back onto
    // the slider.
    const QSignalBlocker block(ui->timeStart);
    ui->timeStart->setDateTime(m_start);
    updateDuration();
}

void DialogPNTSetup::sliderStopChanged(int value) {
    if (ui->sliderStart->value() >= value) {
        ui->sliderStop->setValue(ui->sliderStart->value() + 1);
        return;
    }
    // The stop slider maps back from the recording's stop; e.g. for a recording of 90 min 30 s,
    // the value 60 gives the stop minus 30 minutes, that is, 60 min 30 s after the start.
    m_stop = m_recStop.addSecs(-qint64(m_recordingMinutes - value) * 60);
    const QSignalBlocker block(ui->timeStop);
    ui->timeStop->setDateTime(m_stop);
    updateDuration();
}

void DialogPNTSetup::startTimeChanged(QDateTime dt) {
    // The start stays more than a minute before the stop; if it does not, it is clamped to the
    // stop minus 60 s with signals blocked, and the clamped value is then read back.
    if (!(dt.addSecs(60) < ui->timeStop->dateTime())) {
        const QSignalBlocker block(ui->timeStart);
        ui->timeStart->setDateTime(ui->timeStop->dateTime().addSecs(-60));
    }
    m_start = ui->timeStart->dateTime().toUTC();
    const QSignalBlocker block(ui->sliderStart);
    // The slider value is in whole minutes from the recording's start, rounded down.
    ui->sliderStart->setValue(int(m_recStart.secsTo(m_start) / 60));
    updateDuration();
}

void DialogPNTSetup::stopTimeChanged(QDateTime dt) {
    // The stop stays more than a minute after the start; if it does not, it is clamped to the
    // start plus 60 s without re-entering this slot.
    if (!(ui->timeStart->dateTime() < dt.addSecs(-60))) {
        const QSignalBlocker block(ui->timeStop);
        ui->timeStop->setDateTime(ui->timeStart->dateTime().addSecs(60));
    }
    m_stop = ui->timeStop->dateTime().toUTC();
    const QSignalBlocker block(ui->sliderStop);
    // Counted from the recording start, unlike the slider's own mapping from the stop.
    ui->sliderStop->setValue(int(m_recStart.secsTo(m_stop) / 60));
    updateDuration();
}

void DialogPNTSetup::setProcParams() {
    // Every tag of the map whose box exists and is checked, electric before magnetic; tags with
    // gaps in their numbers are taken as they stand.
    QStringList electric, magnetic;
    for (const QString& tag : sortedTags()) {
        QCheckBox* box = (tag.startsWith('E') || tag.startsWith('H')) ? boxOfTag(tag) : nullptr;
        if (!box || !box->isChecked())
            continue;
        (tag.startsWith('E') ? electric : magnetic) << tag;
    }
    const QStringList selected = electric + magnetic;

    const QString recId = recData(RecordingDataCol::UniqueID).toString();
    const RecDataItemIO io(recData(RecordingDataCol::FilePath).toString(), false);
    // The recording's metadata is stored under its unique ID; inserting again with the same ID
    // replaces the earlier entry.
    m_params.recordings.insert(recId, io.json());

    m_params.programVersion = QCoreApplication::applicationVersion();
    m_params.siteName = ui->siteNameLineEdit->text();
    m_params.decimated = recData(RecordingDataCol::IsDecimated).toBool();
    m_params.hasRemote = false;
    // The calibration box decides both the process type here and calibrationUsed below.
    m_params.processType = ui->applyCalCheckBx->isChecked() ? PROCESS_PARALLEL : PROCESS_PARALLEL_WHITE_NOISE;
    m_params.referenceType = REFERENCE_MAGNETIC;
    m_params.startTime = m_start.toTime_t();
    m_params.stopTime = m_stop.toTime_t();
    m_params.localTime = 0;
    // The span is given in UTC, so the local offset and the time zone are zero.
    m_params.timeZone = QTimeZone(0);
    m_params.combFilter = -1;
    m_params.calibrationUsed = ui->applyCalCheckBx->isChecked();
    // The recording model keeps the scheme as its own type, not as a number.
    m_params.decimationScheme = RowValue::schemeOf(recData(RecordingDataCol::DecimationScheme));

    const auto receiverType = static_cast<ReceiverTypes>(recData(RecordingDataCol::RxType).toUInt());
    const int serial = recData(RecordingDataCol::InstrumentID).toInt();
    // A receiver calibration path is looked up only in project-library mode with a calibration
    // model; otherwise it stays empty.
    const QString rxCal = (m_mode == LayoutProjectLibrary && m_calibrations)
                              ? m_calibrations->getDefaultRxCalPath(receiverType, serial)
                              : QString();
    m_params.channels.clear();
    // Channels are numbered by their place in the selection, E before H; e.g. Ex, Ey, Hx, Hy, Hz
    // become components 0 to 4. The Process button allows this only for two to seven channels.
    for (int k = 0; k < selected.size(); ++k) {
        const QString& tag = selected.at(k);
        QString sensorCal;
        // A sensor calibration path is looked up only for magnetic channels, only when calibration
        // is chosen and only when a calibration model exists; otherwise it stays empty.
        if (tag.startsWith('H') && ui->applyCalCheckBx->isChecked() && m_calibrations)
            sensorCal = m_calibrations->getDefaultSensorCalPath(receiverType, chanData(tag, ChannelDataCols::ChanSensorSerial).toInt());
        m_params.channels.insert(static_cast<ProcessingComponents>(k),
                                 ProcSetupProxyModel::buildParamsFromChannel(channelIndex(tag), rxCal, sensorCal));
    }
    // The dialog closes as accepted only after m_params has been filled.
    accept();
}
