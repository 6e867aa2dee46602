#include "receditors/MagMetaWidget.h"

#include "calibration/CalibrationModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"

#include <QLayout>
#include <QPushButton>
#include <QTableWidget>

using namespace ChannelDataCols;

MagMetaWidget::MagMetaWidget(QWidget* parent) : ChanMetaWidget(parent) {
    magSourceBtn = new QPushButton(tr("Magnetic Source..."), this);
    magSourceBtn->setObjectName(QStringLiteral("magSourceBtn"));
    layout()->addWidget(magSourceBtn);
    connect(magSourceBtn, &QPushButton::clicked, this, &MagMetaWidget::magSourceChanged);
}

QList<ChanMetaWidget::Field> MagMetaWidget::fields() const {
    return {{ChanOn, ChanOn, tr("On"), Field::Check, false},
            {SensorCol, ChanSensorTypeIdx, tr("Sensor"), Field::Sensor, true},
            {SerialCol, ChanSensorSerial, tr("Serial"), Field::Integer, true},
            {ChanStatusIcon, ChanSensorSerial, tr("Calibration"), Field::Text, false}};
}

void MagMetaWidget::setLayoutMode(LayoutMode mode) {
    ChanMetaWidget::setLayoutMode(mode);
    magSourceBtn->setVisible(mode == LayoutProjectLibrary && recording.isValid() &&
                             recording.sibling(recording.row(), RecordingDataCol::RecordingTypeCol).data().toInt() ==
                                 REC_TYPE_CSAMT);
}

void MagMetaWidget::loadRecordingData(const QModelIndex& rec) {
    ChanMetaWidget::loadRecordingData(rec);
    setLayoutMode(layoutMode);
}

void MagMetaWidget::decorateRow(int row, const QString& tag) {
    auto* button = new QPushButton(tr("View"), table);
    button->setEnabled(calibrationModel != nullptr);
    connect(button, &QPushButton::clicked, this,
            [this, tag] { emit calButtonPressed(getData(tag, SerialCol).toInt()); });
    table->setCellWidget(row, 3, button);
}

void MagMetaWidget::refreshSensorCalBtns() {
    for (int r = 0; r < rowTags.size(); ++r)
        if (QWidget* w = table->cellWidget(r, 3))
            w->setEnabled(calibrationModel != nullptr);
}

void MagMetaWidget::valueEdited(const QString& tag, const Field& field) {
    if (field.column == SensorCol)
        emit sensorTypeChanged(tag);
    else if (field.column == SerialCol)
        emit sensorSerialChanged();
}
