/*
 * Edits a transmitter-current (JEX) recording: transmitter fields on the layout form's recording
 * mapper and the current sensor on a channel mapper of its own. setup() must run first, since it
 * sets the models, the wire list and the channel mapper that loadRecordingData needs. A load picks
 * the CSAMT or TDEM page by survey technique, and for a KX4 transmitter it also handles the wire
 * size and a pre-calculated ramp time. The loading flag holds back dataChanged while code fills
 * the editors. submitChanges and revertChanges commit or undo both the channel mapper and the wire
 * size, which is written straight into the model.
 */
#include "receditors/JexMetaWidget.h"

#include "ui_JexMetaWidget.h"

#include "calibration/CalibrationModel.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "receditors/RangeWidening.h"
#include "receditors/RecordingDataWidgetMapper.h"
#include "receditors/ScheduleValues.h"
#include "receditors/VtEventFilter.h"
#include "receditors/WireModel.h"
#include "recordings/ChanItemDelegate.h"
#include "recordings/RecordingProxyModel.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/TransmitterTypes.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/TDWindowCalculator.h"

#include <QDataWidgetMapper>
#include <QDebug>
#include <QIntValidator>

#include <cmath>

namespace CC = ChannelDataCols;
namespace RC = RecordingDataCol;

namespace {
// Row of the wire list picked when a KX4 recording has no stored wire size; which wire that is
// depends on WireModel's order.
constexpr int kDefaultWireEntry = 3;
// Current sensors and transmitters in the sensor catalogue's class mask.
constexpr quint64 kCurrentSensorClasses = 28;
} // namespace

JexMetaWidget::JexMetaWidget(QWidget* parent) : ChanMetaWidget(parent), ui(std::make_unique<Ui::JexMetaWidget>()) {
    ui->setupUi(this);
    // Serials are whole numbers 0 to 99999; empty text converts to 0, which refreshSensorCalBtns
    // treats as no serial.
    ui->serialLineEdit->setValidator(new QIntValidator(0, 99999, ui->serialLineEdit));
    for (QWidget* w : {ui->invalidLoopWidthWarning, ui->invalidLoopLenWarning, ui->invalidLoopTurnsWarning,
                       ui->invalidTxCurrentWarning})
        w->hide();
    // A box left at its minimum shows this instead of a number (the pre-calculated ramp time
    // when there is none).
    ui->preRampTimeValueSpinbox->setSpecialValueText(QStringLiteral(" "));

    // Sensor, serial, polarity and dipole edits report a change only outside a load.
    const auto changed = [this] {
        if (!loading)
            emit dataChanged();
    };
    connect(ui->sensorCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(ui->serialLineEdit, &QLineEdit::textEdited, this, changed);
    connect(ui->sensorPolarity, &QCheckBox::toggled, this, changed);
    for (QDoubleSpinBox* box : {ui->dipolePosDist, ui->dipoleNegDist, ui->dipoleAzimuth})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, changed);
    // Loop, current and ramp edits go through jexDataChanged, so the zero warnings refresh even
    // while loading.
    for (QDoubleSpinBox* box : {ui->loopLenSpin, ui->loopWidthSpin, ui->txCurrentSpin, ui->rampTimeSpin})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &JexMetaWidget::jexDataChanged);
    connect(ui->loopTurns, QOverload<int>::of(&QSpinBox::valueChanged), this, &JexMetaWidget::jexDataChanged);
    connect(ui->wireSizeCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &JexMetaWidget::wireSizeChosen);
    // Copying the pre-calculated time into the ramp box fires its valueChanged and thus
    // jexDataChanged.
    connect(ui->preRampTimeApplyBtn, &QPushButton::clicked, this,
            [this] { ui->rampTimeSpin->setValue(ui->preRampTimeValueSpinbox->value()); });
    connect(ui->calBtn, &QToolButton::clicked, this, [this] {
        if (calibrationModel)
            emit calButtonPressed(ui->serialLineEdit->text().toInt());
    });
    QWidget::hide();
}

JexMetaWidget::~JexMetaWidget() = default;

void JexMetaWidget::setup(RecordingProxyModel* recordings, SensorProxyModel* sensors, CalibrationModel* calibrations) {
    recordingModel = recordings;
    sensorModel = sensors;
    calibrationModel = calibrations;
    // The wire model is made once and parented here; later setup calls reuse it.
    if (!wires)
        wires = new WireModel(this);
    ui->calBtn->setVisible(calibrations != nullptr);
    ui->calLbl->setVisible(calibrations != nullptr);
    // Setting a combo's model can move its current index; the flag keeps that from counting as an
    // edit.
    loading = true;
    if (sensors) {
        ui->sensorCmb->setModel(sensors);
        ui->sensorCmb->setModelColumn(SensorModel::SensorCommercialName);
    }
    ui->wireSizeCmb->setModel(wires);
    ui->wireSizeCmb->setModelColumn(0);
    loading = false;

    // A repeated setup replaces the old channel mapper. ManualSubmit means nothing reaches the
    // model until submitChanges.
    delete chanMapper;
    chanMapper = new QDataWidgetMapper(this);
    chanMapper->setModel(recordings);
    chanMapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    chanMapper->setItemDelegate(new ChanItemDelegate(chanMapper, sensors));
    chanMapper->addMapping(ui->sensorCmb, CC::ChanSensorTypeIdx);
    chanMapper->addMapping(ui->serialLineEdit, CC::ChanSensorSerial);
    chanMapper->addMapping(ui->sensorPolarity, CC::ChanPolarityInverted);
    chanMapper->addMapping(ui->sensorGainLbl, CC::ChanGainCol);
    chanMapper->addMapping(ui->sensorLpfLbl, CC::ChanLowPassFilter);
    chanMapper->addMapping(ui->sensorDcLbl, CC::ChanDC);
}

// The wire size is not on the recording mapper: the panel writes a chosen size itself, and a
// mapped combo box would write its own selection over a stored size it does not list.
void JexMetaWidget::setDataWidgetMapper(RecordingDataWidgetMapper* m) {
    if (!m)
        return;
    m->addMapping(ui->csamt_TxName, RC::TxTypeName, "text");
    m->addMapping(ui->dipoleNegDist, RC::TxNegativeDistance);
    m->addMapping(ui->dipolePosDist, RC::TxPositiveDistance);
    m->addMapping(ui->dipoleAzimuth, RC::TxAzimuth);
    m->addMapping(ui->tdem_TxName, RC::TxTypeName, "text");
    m->addMapping(ui->loopWidthSpin, RC::TxLoopWidth);
    m->addMapping(ui->loopLenSpin, RC::TxLoopLength);
    m->addMapping(ui->loopTurns, RC::TxLoopTurns);
    m->addMapping(ui->txCurrentSpin, RC::TxCurrent);
    m->addMapping(ui->rampTimeSpin, RC::TxRampTime);
}

void JexMetaWidget::applyEventFilter() {
    // Every editor of both pages gets the filter, including the pre-ramp box.
    reinstallEventFilter({ui->sensorCmb, ui->serialLineEdit, ui->dipolePosDist, ui->dipoleNegDist, ui->dipoleAzimuth,
                          ui->loopLenSpin, ui->loopWidthSpin, ui->loopTurns, ui->wireSizeCmb, ui->txCurrentSpin,
                          ui->rampTimeSpin, ui->preRampTimeValueSpinbox});
}

void JexMetaWidget::fitRanges(const QModelIndex& rec, double rampTimeMax) {
    // Each box keeps its usual range unless the stored value lies outside; loop turns is an
    // integer box, so its bounds are floor and ceil of the value, e.g. 1200.4 turns gives 0 to
    // 1201 and -2.5 gives -3 to 1000.
    const auto stored = [&rec](int column) { return rec.siblingAtColumn(column).data().toDouble(); };
    widenToHold(ui->dipoleNegDist, 0, 1000, stored(RC::TxNegativeDistance));
    widenToHold(ui->dipolePosDist, 0, 1000, stored(RC::TxPositiveDistance));
    widenToHold(ui->dipoleAzimuth, -45, 45, stored(RC::TxAzimuth));
    widenToHold(ui->loopWidthSpin, 0, 100000, stored(RC::TxLoopWidth));
    widenToHold(ui->loopLenSpin, 0, 100000, stored(RC::TxLoopLength));
    const double turns = stored(RC::TxLoopTurns);
    ui->loopTurns->setRange(static_cast<int>(std::min(0.0, std::floor(turns))),
                            static_cast<int>(std::max(1000.0, std::ceil(turns))));
    widenToHold(ui->txCurrentSpin, 0, 60, stored(RC::TxCurrent));
    widenToHold(ui->rampTimeSpin, 0, rampTimeMax, stored(RC::TxRampTime));
}

void JexMetaWidget::loadRecordingData(const QModelIndex& rec) {
    const int type = rec.siblingAtColumn(RC::RecordingTypeCol).data().toInt();
    // Only JEX recordings are shown; others just widen the hidden boxes' ranges.
    if (type != REC_TYPE_JEX) {
        // Hidden, but its boxes stay on the recording mapper: they must hold this row's values.
        if (rec.isValid())
            fitRanges(rec, ui->rampTimeSpin->maximum());
        QWidget::hide();
        return;
    }
    // setup() has not run, so there is no sensor list or channel mapper to load into.
    if (!sensorModel) {
        qWarning() << "Trying to load recording without properly setting up the widget";
        return;
    }
    loading = true;
    QWidget::show();
    sensorModel->setInstClassFilter(kCurrentSensorClasses, true);
    // Column 0 of the recording is the mapper's root, and index 0 is its first child row.
    recording = rec.siblingAtColumn(0);
    chanMapper->setRootIndex(recording);
    chanMapper->setCurrentIndex(0);

    double rampMax = ui->rampTimeSpin->maximum();
    // TDEM selects page 1; any other technique shows page 0.
    const bool tdem = rec.siblingAtColumn(RC::SurveyTechniqueCol).data().toULongLong() == SURVEY_TECHNIQUE_TDEM;
    ui->jexTechniqueStackedWidget->setCurrentIndex(tdem ? 1 : 0);
    if (tdem) {
        // Set only for TDEM; wireSizeChosen and revertChanges work on this row.
        currentRecording = rec.siblingAtColumn(0);
        const bool kx4 = rec.isValid() && rec.siblingAtColumn(RC::TxTypeName).data().toString() == QLatin1String("KX4");
        for (QWidget* w : std::initializer_list<QWidget*>{ui->wireSizeLbl, ui->wireSizeCmb, ui->preRampTimeLbl,
                                                          ui->preRampTimeValueSpinbox, ui->preRampTimeApplyBtn})
            w->setVisible(kx4);
        // A schedule frequency above 0 caps the ramp maximum; otherwise the box keeps its current
        // maximum.
        const double f = firstScheduleFrequency(rec.siblingAtColumn(RC::TxScheduleRecords));
        if (f > 0)
            rampMax = TDWindowCalculator::getMaxCappedRampTime(f);
        if (kx4) {
            // Signals are blocked so picking the entry does not run wireSizeChosen. An empty
            // stored size becomes the default entry. A size not in the list leaves the combo as it
            // is but keeps the text, and the text is then written back to the model unchanged.
            QString wire = rec.siblingAtColumn(RC::TxWireSize).data().toString();
            {
                const QSignalBlocker block(ui->wireSizeCmb);
                if (wire.isEmpty()) {
                    ui->wireSizeCmb->setCurrentIndex(kDefaultWireEntry);
                    wire = ui->wireSizeCmb->currentText();
                } else {
                    const int i = ui->wireSizeCmb->findText(wire, Qt::MatchExactly | Qt::MatchCaseSensitive);
                    if (i >= 0)
                        ui->wireSizeCmb->setCurrentIndex(i);
                }
            }
            if (recordingModel)
                recordingModel->setData(rec.siblingAtColumn(RC::TxWireSize), wire, Qt::EditRole);
            loadedWireSize = wire;
            // Ranges are widened before setting the ramp value, so it is not clamped; the pre-ramp
            // time uses the stored or default wire.
            fitRanges(rec, rampMax);
            ui->rampTimeSpin->setValue(rec.siblingAtColumn(RC::TxRampTime).data().toDouble());
            showPreRampTime(wires->calculateKX4RampTime(rec, wire));
        } else {
            // A non-KX4 TDEM recording keeps its stored size for revertChanges to compare against.
            loadedWireSize = rec.siblingAtColumn(RC::TxWireSize).data().toString();
        }
    }
    // Run for both pages, so CSAMT boxes are widened too; the flag is cleared before the
    // refreshes.
    fitRanges(rec, rampMax);
    loading = false;
    refreshTDEMMetadataWarnings();
    refreshSensorCalBtns();
}

void JexMetaWidget::showPreRampTime(double microseconds) {
    // An unknown wire, an empty loop or no current give no usable time.
    const bool usable = std::isfinite(microseconds) && microseconds > 0;
    // An unusable time puts the box at its minimum, which shows the blank special text, and
    // disables Apply.
    ui->preRampTimeValueSpinbox->setValue(usable ? microseconds : ui->preRampTimeValueSpinbox->minimum());
    ui->preRampTimeApplyBtn->setEnabled(usable);
}

void JexMetaWidget::wireSizeChosen(int index) {
    // Index -1 comes from a cleared combo.
    if (index < 0 || !wires)
        return;
    const QString wire = ui->wireSizeCmb->itemText(index);
    showPreRampTime(wires->calculateKX4RampTime(currentRecording, wire));
    // The chosen size goes straight into the model, not through a mapper, so revertChanges must
    // undo it.
    if (recordingModel && currentRecording.isValid())
        recordingModel->setData(QModelIndex(currentRecording).siblingAtColumn(RC::TxWireSize), wire, Qt::EditRole);
    if (!loading)
        emit dataChanged();
}

void JexMetaWidget::refreshTDEMMetadataWarnings() {
    // Each field that is zero shows its own warning.
    ui->invalidLoopWidthWarning->setVisible(isEqual(ui->loopWidthSpin->value(), 0.0));
    ui->invalidLoopLenWarning->setVisible(isEqual(ui->loopLenSpin->value(), 0.0));
    ui->invalidLoopTurnsWarning->setVisible(ui->loopTurns->value() == 0);
    ui->invalidTxCurrentWarning->setVisible(isEqual(ui->txCurrentSpin->value(), 0.0));
}

void JexMetaWidget::refreshSensorCalBtns() {
    // Resets to the cross first so no earlier tick remains; with serial 0 or no calibration model
    // it stays a cross.
    ui->calBtn->setIcon(QIcon(QStringLiteral(":/icons/fugue/cross.png")));
    ui->calBtn->setToolTip(tr("No matching calibration found"));
    const int serial = ui->serialLineEdit->text().toInt();
    if (serial == 0 || !calibrationModel)
        return;
    if (!calibrationModel->getDefaultSensorCalPath(RECEIVER_JEX1, serial).isEmpty()) {
        ui->calBtn->setIcon(QIcon(QStringLiteral(":/icons/fugue/tick.png")));
        ui->calBtn->setToolTip(tr("Matching calibration found"));
    }
}

void JexMetaWidget::jexDataChanged() {
    refreshTDEMMetadataWarnings();
    if (!loading)
        emit dataChanged();
}

void JexMetaWidget::submitChanges() {
    // A hidden panel or one without setup has nothing to submit.
    if (isHidden() || !chanMapper)
        return;
    chanMapper->submit();
    // Only the TDEM page goes on to refresh the ramp and process site.
    if (ui->jexTechniqueStackedWidget->currentIndex() != 1)
        return;
    const QModelIndex rec = chanMapper->rootIndex();
    if (rec.isValid() && rec.siblingAtColumn(RC::TxTypeName).data().toString() == QLatin1String("KX4")) {
        // The ramp box is reloaded from the model under the flag, so no dataChanged fires; the
        // pre-ramp time is recomputed with an empty wire name.
        loading = true;
        ui->rampTimeSpin->setValue(rec.siblingAtColumn(RC::TxRampTime).data().toDouble());
        showPreRampTime(wires->calculateKX4RampTime(rec, QString()));
        loading = false;
    }
    // Sends the recording's UniqueID, or an empty string if the root is invalid.
    emit refreshTDEMProcessSite(rec.isValid() ? rec.siblingAtColumn(RC::UniqueID).data().toString() : QString());
}

void JexMetaWidget::revertChanges() {
    if (isHidden() || !chanMapper)
        return;
    chanMapper->revert();
    // A chosen wire size went straight into the model; discarding puts back what was loaded.
    if (!currentRecording.isValid() || !recordingModel)
        return;
    const QModelIndex cell = QModelIndex(currentRecording).siblingAtColumn(RC::TxWireSize);
    if (cell.data().toString() != loadedWireSize) {
        recordingModel->setData(cell, loadedWireSize, Qt::EditRole);
        const QSignalBlocker block(ui->wireSizeCmb);
        const int i = ui->wireSizeCmb->findText(loadedWireSize, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0)
            ui->wireSizeCmb->setCurrentIndex(i);
        showPreRampTime(wires->calculateKX4RampTime(currentRecording, loadedWireSize));
    }
}

void JexMetaWidget::clearData() {
    // Only hides; the mappings and stored state stay for the next load.
    QWidget::hide();
}
