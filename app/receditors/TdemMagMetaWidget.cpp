#include "receditors/TdemMagMetaWidget.h"

#include "ui_TdemMagMetaWidget.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "receditors/RangeWidening.h"
#include "receditors/ScheduleValues.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecordingProxyModel.h"

#include "vtlib/base/VtUtils.h"
#include "vtlib/results/TDWindowCalculator.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>

namespace CC = ChannelDataCols;
namespace RC = RecordingDataCol;

namespace {
constexpr double kMicro = 1000000.0;

QModelIndex linkedRecording(const QModelIndex& rec) {
    const QModelIndex cell = rec.siblingAtColumn(RC::TxLink);
    QVariant v = cell.data(Qt::UserRole);
    if (!v.isValid())
        v = cell.data();
    if (v.canConvert<QPersistentModelIndex>())
        return v.value<QPersistentModelIndex>();
    return v.value<QModelIndex>();
}
} // namespace

TdemMagMetaWidget::TdemMagMetaWidget(QWidget* parent)
    : ChanMetaWidget(parent), ui(std::make_unique<Ui::TdemMagMetaWidget>()) {
    ui->setupUi(this);
    for (QWidget* w : {ui->invalidLoopWidthWarning, ui->invalidLoopLenWarning, ui->invalidLoopTurnsWarning,
                       ui->invalidTxCurrentWarning})
        w->hide();

    QGridLayout* grid = ui->gridLayout;
    auto header = [grid](const QString& text, int column, QSizePolicy::Policy policy, int span = 1) {
        QLabel* label = createCustomLabel(text, false);
        label->setSizePolicy(policy, QSizePolicy::Preferred);
        grid->addWidget(label, 0, column, 1, span);
        return label;
    };
    header(tr("Channel"), 0, QSizePolicy::Maximum, 2);
    header(tr("Sensor"), SensorCol, QSizePolicy::Preferred);
    header(tr("Detected"), DetectedCol, QSizePolicy::MinimumExpanding);
    header(tr("Serial #"), SerialCol, QSizePolicy::MinimumExpanding);
    stationHeader = header(tr("Station"), StationCol, QSizePolicy::MinimumExpanding);
    header(tr("Polarity"), PolarityCol, QSizePolicy::MinimumExpanding);
    grid->addWidget(createLine(), 0, 7);
    header(tr("Gain"), GainCol, QSizePolicy::MinimumExpanding);
    grid->addWidget(createLine(), 0, 9);
    lpfHeader = header(tr("LPF [Hz]"), LpfCol, QSizePolicy::MinimumExpanding);
    grid->addWidget(createLine(), 0, 11);
    dcHeader = header(tr("DC [V]"), DcCol, QSizePolicy::MinimumExpanding);

    for (QDoubleSpinBox* box : txBoxes())
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
            refreshWarnings();
            if (!loading)
                emit dataChanged();
        });
    connect(ui->txMetadataManualOverride, &QCheckBox::toggled, this, [this] {
        refreshTxMetadata();
        if (!loading)
            emit dataChanged();
    });
    connect(ui->jexBtn, &QPushButton::clicked, this, &TdemMagMetaWidget::jexSourceChanged);
    QWidget::hide();
}

TdemMagMetaWidget::~TdemMagMetaWidget() {
    rows.clear();
    headerRow.reset();
}

TdemMagMetaWidget::StationEditorFactory& TdemMagMetaWidget::factory() {
    static StationEditorFactory f;
    return f;
}

void TdemMagMetaWidget::setStationEditorFactory(StationEditorFactory f) { factory() = std::move(f); }

bool TdemMagMetaWidget::hasStationEditorFactory() { return static_cast<bool>(factory()); }

QList<QDoubleSpinBox*> TdemMagMetaWidget::txBoxes() const {
    return {ui->loopWidthSpinbox, ui->loopLengthSpinbox, ui->loopTurnsSpinbox,
            ui->currentSpinbox,   ui->rampTimeSpinbox,   ui->gateDelaySpinbox};
}

void TdemMagMetaWidget::setLayoutMode(LayoutMode mode) {
    ChanMetaWidget::setLayoutMode(mode);
    ownLayoutMode = mode;
    if (mode != LayoutFieldQC)
        return;
    stationHeader->hide();
    ui->jexGroupbox->setToolTip(QString());
    ui->jexGroupbox->enableIconDisplay(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->assigned_JEX_label, ui->currentJexLbl, ui->jexBtn,
                                                      ui->txMetadataManualOverride, ui->gateDelayLbl,
                                                      ui->gateDelaySpinbox})
        w->hide();
}

void TdemMagMetaWidget::setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* m) {
    ChanMetaWidget::setDataWidgetMapper(model, m);
}

void TdemMagMetaWidget::loadRecordingData(const QModelIndex& rec) {
    if (!rec.isValid())
        return;
    const int type = rec.siblingAtColumn(RC::RecordingTypeCol).data().toInt();
    if (type == REC_TYPE_JEX) {
        removeMappings();
        resize(0);
        return;
    }
    ChanMetaWidget::loadRecordingData(rec);
    removeMappings();
    resize(0);

    loading = true;
    const QStringList tags = channelTags(QLatin1Char('H'));
    for (int i = 0; i < tags.size(); ++i) {
        createRow(tags[i], i + 1);
        bindRow(rows.value(tags[i]), tags[i]);
    }
    if (type == REC_TYPE_TDEM && !tags.isEmpty())
        QWidget::show();
    {
        const QSignalBlocker block(ui->txMetadataManualOverride);
        ui->txMetadataManualOverride->setChecked(recordingValue(RC::OverrideTxMetadata).toBool());
    }
    loading = false;
    applyEventFilter();
    refreshTxMetadata();
}

void TdemMagMetaWidget::createRow(const QString& tag, int gridRow) {
    auto r = newRow();
    r->addWidget(new QLabel, StateCol, CC::ChanStatusIcon);
    auto* tagLabel = new QLabel;
    tagLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    r->addWidget(tagLabel, TagCol, CC::ChanTag);
    auto* sensor = new QComboBox;
    if (sensorModel) {
        sensor->setModel(sensorModel);
        sensor->setModelColumn(SensorModel::SensorCommercialName);
    }
    sensor->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    sensor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sensor->setMinimumContentsLength(8);
    sensor->view()->setTextElideMode(Qt::ElideRight);
    r->addWidget(sensor, SensorCol, CC::ChanSensorTypeIdx);
    r->addWidget(createCustomLabel(QString(), false), DetectedCol, CC::ChanSensorTypeDetected);
    auto* serial = new QLineEdit;
    serial->setValidator(new QIntValidator(0, 99999, serial));
    serial->setLayoutDirection(Qt::RightToLeft);
    serial->setAlignment(Qt::AlignCenter);
    r->addWidget(serial, SerialCol, CC::ChanSensorSerial);

    auto* station = new QWidget;
    auto* stationLayout = new QHBoxLayout(station);
    stationLayout->setContentsMargins(0, 0, 0, 0);
    auto* gear = new QToolButton(station);
    gear->setObjectName(QStringLiteral("stationBtn_") + tag);
    gear->setIcon(QIcon(QStringLiteral(":/icons/fugue/gear.png")));
    gear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    gear->setAutoRaise(true);
    if (!hasStationEditorFactory()) {
        gear->setEnabled(false);
        gear->setToolTip(tr("(Not available in this version.)"));
    }
    stationLayout->addWidget(gear, 0, Qt::AlignCenter);
    gear->setVisible(ownLayoutMode == LayoutProjectLibrary);
    r->addWidget(station, StationCol);

    auto* polarity = new QCheckBox(tr("Inverted"));
    r->addWidget(polarity, PolarityCol, CC::ChanPolarityInverted);
    r->addWidget(createLine(), 7);
    r->addWidget(createCustomLabel(QString(), false), GainCol, CC::ChanGainCol);
    r->addWidget(createLine(), 9);
    r->addWidget(createCustomLabel(QString(), false), LpfCol, CC::ChanLowPassFilter);
    r->addWidget(createLine(), 11);
    r->addWidget(createCustomLabel(QString(), false), DcCol, CC::ChanDC);

    connect(sensor, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!loading)
            emit dataChanged();
    });
    connect(serial, &QLineEdit::textEdited, this, [this] {
        emit dataChanged();
        emit sensorSerialChanged();
    });
    connect(polarity, &QCheckBox::toggled, this, [this] {
        if (!loading)
            emit dataChanged();
    });
    connect(gear, &QToolButton::clicked, this, [this, tag] { editStation(tag); });

    rows.insert(tag, r);
    placeRow(ui->gridLayout, r, gridRow);
}

void TdemMagMetaWidget::editStation(const QString& tag) {
    const QModelIndex channel = channelIndex(tag);
    if (!channel.isValid() || !hasStationEditorFactory())
        return;
    std::unique_ptr<QDialog> editor(factory()(QPersistentModelIndex(channel)));
    if (!editor)
        return;
    const int result = editor->exec();
    editor.reset();
    if (result == QDialog::Accepted)
        emit stationLocationUpdated();
}

QVariant TdemMagMetaWidget::getData(const QString& tag, int column, QVariant role) const {
    const auto r = rows.value(tag);
    if (column == SensorCol && role.toInt() == Qt::UserRole && r) {
        if (auto* box = qobject_cast<QComboBox*>(r->widget(SensorCol)))
            return box->currentData(Qt::UserRole);
    }
    return ChanMetaWidget::getData(tag, column);
}

void TdemMagMetaWidget::applyEventFilter() {
    QList<QWidget*> editors;
    for (const auto& r : rows)
        editors << r->widget(SensorCol);
    for (QDoubleSpinBox* box : txBoxes())
        editors << box;
    reinstallEventFilter(editors);
}

void TdemMagMetaWidget::resize(int count) {
    setVisible(count > 0);
    dropRows(QLatin1Char('H'), count);
}

void TdemMagMetaWidget::clearData() {
    removeMappings();
    resize(0);
}

void TdemMagMetaWidget::refreshTxMetadata() {
    const QModelIndex rec = recording;
    if (!rec.isValid() || !recordingModel)
        return;
    const QModelIndex linked = linkedRecording(rec);
    const QString ownId = rec.siblingAtColumn(RC::UniqueID).data().toString();
    const QString linkedId = linked.isValid() ? linked.siblingAtColumn(RC::UniqueID).data().toString() : QString();
    const QString assignedId = rec.siblingAtColumn(RC::TxUserAssignedId).data().toString();

    QString shownId = linkedId;
    QString sourceId;
    bool editable = false;
    bool overrideEnabled = true;
    if (ui->txMetadataManualOverride->isChecked()) {
        sourceId = ownId;
        editable = true;
    } else if (!assignedId.isEmpty() && recordingModel->recIndex(assignedId, RC::UniqueID).isValid()) {
        sourceId = shownId = assignedId;
    } else if (linked.isValid()) {
        sourceId = linkedId;
    } else {
        sourceId = ownId;
        overrideEnabled = false;
        editable = true;
    }
    ui->txMetadataManualOverride->setEnabled(overrideEnabled);

    if (ownLayoutMode == LayoutProjectLibrary && linkedId.isEmpty() && assignedId.isEmpty()) {
        ui->jexGroupbox->enableIconDisplay(true);
        ui->jexGroupbox->setIcon(QStringLiteral("exclamation.png"));
        ui->jexGroupbox->setToolTip(tr("No transmitter found, values stored by receiver."));
    } else {
        ui->jexGroupbox->enableIconDisplay(false);
        ui->jexGroupbox->setToolTip(QString());
    }
    ui->currentJexLbl->setText(shownId);

    const bool wasLoading = loading;
    loading = true;
    showTxValues(recordingModel->recIndex(sourceId, RC::UniqueID));
    for (QDoubleSpinBox* box : txBoxes())
        box->setEnabled(editable);
    loading = wasLoading;
    refreshWarnings();
}

void TdemMagMetaWidget::showTxValues(const QModelIndex& source) {
    const auto value = [&source](int column) {
        return source.isValid() ? source.siblingAtColumn(column).data().toDouble() : 0.0;
    };
    const double width = value(RC::TxLoopWidth);
    const double length = value(RC::TxLoopLength);
    const double turns = std::round(value(RC::TxLoopTurns));
    const double current = value(RC::TxCurrent);
    const double ramp = value(RC::TxRampTime);
    const double gateDelay = value(RC::ManualGateDelay) * kMicro;

    double rampLow = ui->rampTimeSpinbox->minimum(), rampHigh = ui->rampTimeSpinbox->maximum();
    double gateLow = ui->gateDelaySpinbox->minimum(), gateHigh = ui->gateDelaySpinbox->maximum();
    const double f = source.isValid() ? firstScheduleFrequency(source.siblingAtColumn(RC::TxScheduleRecords)) : 0.0;
    if (f > 0) {
        ui->transmissionFreq->setText(QString::number(f, 'g', 6) + QStringLiteral(" Hz"));
        rampLow = 0;
        rampHigh = TDWindowCalculator::getMaxCappedRampTime(f);
        gateHigh = 1 / f * 0.125 * kMicro;
        gateLow = -gateHigh;
    } else {
        ui->transmissionFreq->setText(tr("N/A"));
    }
    // Each box holds the value it shows: a clamped box would be written back at the next save.
    widenToHold(ui->loopWidthSpinbox, 0, 2000, width);
    widenToHold(ui->loopLengthSpinbox, 0, 2000, length);
    widenToHold(ui->loopTurnsSpinbox, 0, 100, turns);
    widenToHold(ui->currentSpinbox, 0, 60, current);
    widenToHold(ui->rampTimeSpinbox, rampLow, rampHigh, ramp);
    widenToHold(ui->gateDelaySpinbox, gateLow, gateHigh, gateDelay);
    ui->loopWidthSpinbox->setValue(width);
    ui->loopLengthSpinbox->setValue(length);
    ui->loopTurnsSpinbox->setValue(turns);
    ui->currentSpinbox->setValue(current);
    ui->rampTimeSpinbox->setValue(ramp);
    ui->gateDelaySpinbox->setValue(gateDelay);
    shownValues.clear();
    for (QDoubleSpinBox* box : txBoxes())
        shownValues.insert(box, box->value());
}

void TdemMagMetaWidget::refreshWarnings() {
    ui->invalidLoopLenWarning->setVisible(isEqual(ui->loopLengthSpinbox->value(), 0.0));
    ui->invalidLoopWidthWarning->setVisible(isEqual(ui->loopWidthSpinbox->value(), 0.0));
    ui->invalidLoopTurnsWarning->setVisible(isEqual(ui->loopTurnsSpinbox->value(), 0.0));
    ui->invalidTxCurrentWarning->setVisible(isEqual(ui->currentSpinbox->value(), 0.0));
}

void TdemMagMetaWidget::submitChanges() {
    ChanMetaWidget::submitChanges();
    const QModelIndex rec = recording;
    if (!rec.isValid() || !recordingModel)
        return;
    const bool overridden = ui->txMetadataManualOverride->isChecked();
    const QString assignedId = rec.siblingAtColumn(RC::TxUserAssignedId).data().toString();
    const bool linked = linkedRecording(rec).isValid() ||
                        (!assignedId.isEmpty() && recordingModel->recIndex(assignedId, RC::UniqueID).isValid());
    recordingModel->setData(rec.siblingAtColumn(RC::OverrideTxMetadata), overridden, Qt::EditRole);
    if (overridden || !linked) {
        // Only what the user changed: an untouched box may show a rounded value.
        const QList<QPair<QDoubleSpinBox*, int>> fields = {
            {ui->loopWidthSpinbox, RC::TxLoopWidth}, {ui->loopLengthSpinbox, RC::TxLoopLength},
            {ui->loopTurnsSpinbox, RC::TxLoopTurns}, {ui->currentSpinbox, RC::TxCurrent},
            {ui->rampTimeSpinbox, RC::TxRampTime},   {ui->gateDelaySpinbox, RC::ManualGateDelay}};
        for (const auto& field : fields) {
            QDoubleSpinBox* box = field.first;
            if (shownValues.contains(box) && shownValues.value(box) == box->value())
                continue;
            const double v = box == ui->gateDelaySpinbox ? box->value() / kMicro : box->value();
            recordingModel->setData(rec.siblingAtColumn(field.second), v, Qt::EditRole);
            shownValues.insert(box, box->value());
        }
    }
    refreshTDEMProcessSite();
}

void TdemMagMetaWidget::refreshTDEMProcessSite() {
    const QModelIndex rec = recording;
    if (!rec.isValid())
        return;
    QList<QString> tags;
    const QAbstractItemModel* m = rec.model();
    for (int r = 0; r < m->rowCount(rec); ++r)
        tags << m->index(r, CC::ChanTag, rec).data().toString();
    emit refreshSelectedSite(rec.siblingAtColumn(RC::UniqueID).data().toString(), tags);
}

void TdemMagMetaWidget::revertChanges() {
    ChanMetaWidget::revertChanges();
    const QModelIndex rec = recording;
    if (!rec.isValid())
        return;
    const bool overridden = rec.siblingAtColumn(RC::OverrideTxMetadata).data().toBool();
    {
        const QSignalBlocker block(ui->txMetadataManualOverride);
        ui->txMetadataManualOverride->setChecked(overridden);
    }
    // Shows the values of whatever source is in force again, the linked recording's included.
    refreshTxMetadata();
}
