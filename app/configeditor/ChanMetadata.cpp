/*
 * Puts one channel's checkbox, sensor combo box and serial spin box into a row of the caller's
 * grid. The serial box stays enabled only for sensors that do not report their own serial. The
 * sensor list is shared with the caller. Changes to the checkbox or the sensor emit stateChanged,
 * and serial edits emit serialNumEdited.
 */
#include "configeditor/ChanMetadata.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QSpinBox>

namespace {
// A sensor of this kind reports its serial number to the receiver itself.
constexpr int kReportsOwnSerial = 1;
} // namespace

ChanMetadata::ChanMetadata(SensorProxyModel* sensorList, QGridLayout* grid, int row, const QString& tag, bool enabled,
                           int sensorTypeId, int serial, QWidget* parent)
    : QWidget(parent), sensors(sensorList) {
    // The controls are parented to the given parent, not to this row widget, so they show in the
    // caller's grid.
    check = new QCheckBox(tag, parent);
    check->setChecked(enabled);
    check->setLayoutDirection(Qt::LeftToRight);

    sensor = new QComboBox(parent);
    sensor->setModel(sensors);
    // Shows column 1 of the sensor list; sensorType reads the id from the same row.
    sensor->setModelColumn(1);
    sensor->setCurrentIndex(sensors->getRowByType(sensorTypeId));

    serialNumber = new QSpinBox(parent);
    serialNumber->setRange(0, 65535);
    serialNumber->setValue(serial);
    // Starts disabled whatever the initial sensor, because the index set above comes before the
    // connection. Only a later sensor change or checkbox click can enable it.
    serialNumber->setEnabled(false);
    serialNumber->setToolTip(automaticSerialTip());

    connect(check, &QCheckBox::clicked, this, &ChanMetadata::toggled);
    connect(serialNumber, qOverload<int>(&QSpinBox::valueChanged), this, &ChanMetadata::serialNumEdited);
    connect(sensor, qOverload<int>(&QComboBox::currentIndexChanged), this, &ChanMetadata::sensorChanged);

    grid->addWidget(check, row, 0);
    grid->addWidget(sensor, row, 1);
    grid->addWidget(serialNumber, row, 2);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
}

QString ChanMetadata::automaticSerialTip() const {
    return tr("The %1 sensors automatically communicate their serial number and don't need one to be entered here")
        .arg(sensor->currentText());
}

bool ChanMetadata::isChecked() const {
    return check->isChecked();
}

int ChanMetadata::sensorType() const {
    const int row = sensor->currentIndex();
    // With no selection (row −1) it returns 0 rather than asking the list for a row that does not
    // exist.
    return row < 0 ? 0 : sensors->data(row, SensorModel::SensorTypeID, Qt::DisplayRole).toInt();
}

int ChanMetadata::serial() const {
    return serialNumber->value();
}

void ChanMetadata::toggled(bool checked) {
    // Unchecking disables the serial box and checking enables it. A sensor that reports its own
    // serial leaves the serial box as it is.
    if (sensors->data(sensor->currentIndex(), SensorModel::SensorCommsType, Qt::DisplayRole).toInt() != kReportsOwnSerial)
        serialNumber->setEnabled(checked);
    sensor->setEnabled(checked);
    emit stateChanged();
}

void ChanMetadata::sensorChanged(int row) {
    const bool automatic = sensors->data(row, SensorModel::SensorCommsType, Qt::DisplayRole).toInt() == kReportsOwnSerial;
    serialNumber->setEnabled(!automatic);
    serialNumber->setToolTip(automatic ? automaticSerialTip() : QString());
    emit stateChanged();
}
