/*
 * Edits the station name and the sensor's distance and azimuth of one channel row, held by a
 * persistent index so the row is still found if the model changes while the dialog is open. The
 * constructor reads the values from sibling columns, and Save writes them back.
 */
#include "fieldqc/TdemEditStationWidget.h"

#include "ui_TdemEditStationWidget.h"

#include "common/ChannelDataCols.h"

namespace CC = ChannelDataCols;

TdemEditStationWidget::TdemEditStationWidget(const QPersistentModelIndex& index, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdemEditStationWidget>()), channel(index) {
    ui->setupUi(this);
    ui->groupBox->setToolTip(QStringLiteral("<html><img src=':/img/TDEM_Site_Location.png'></html>"));
    setWindowTitle(tr("Edit Station"));
    ui->groupBox->setIcon(QStringLiteral("marker--pencil.png"));
    // The stored name fills the field, and the channel tag shows as placeholder text whenever the
    // field is empty.
    ui->stationName->setText(channel.sibling(channel.row(), CC::ChanStationName).data(Qt::DisplayRole).toString());
    ui->stationName->setPlaceholderText(channel.sibling(channel.row(), CC::ChanTag).data(Qt::DisplayRole).toString());
    ui->stationName->setFocus();
    // The boxes' ranges clamp stored values that lie outside them.
    ui->distanceSpinbox->setValue(channel.sibling(channel.row(), CC::ChanSensorDistance).data().toDouble());
    ui->azimuthSpinbox->setValue(channel.sibling(channel.row(), CC::ChanSensorAzimuth).data().toDouble());
    connect(ui->saveBtn, &QPushButton::clicked, this, &TdemEditStationWidget::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &TdemEditStationWidget::close);
}

TdemEditStationWidget::~TdemEditStationWidget() = default;

void TdemEditStationWidget::accept() {
    // If the row was removed while the dialog was open, the index is invalid: nothing is written,
    // yet the dialog still closes as accepted.
    if (channel.isValid()) {
        // A persistent index only hands out a const model, so writing back needs the cast.
        auto* model = const_cast<QAbstractItemModel*>(channel.model());
        model->setData(channel.sibling(channel.row(), CC::ChanStationName), ui->stationName->text(), Qt::EditRole);
        model->setData(channel.sibling(channel.row(), CC::ChanSensorDistance), ui->distanceSpinbox->value(),
                       Qt::EditRole);
        model->setData(channel.sibling(channel.row(), CC::ChanSensorAzimuth), ui->azimuthSpinbox->value(),
                       Qt::EditRole);
    }
    QDialog::accept();
}
