#include "receditors/TdemMagMetaWidget.h"

#include "common/ChannelDataCols.h"

#include <QLayout>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using namespace ChannelDataCols;

TdemMagMetaWidget::TdemMagMetaWidget(QWidget* parent) : ChanTablePanel(parent) {
    jexSourceBtn = new QPushButton(tr("Transmitter Recording..."), this);
    jexSourceBtn->setObjectName(QStringLiteral("jexSourceBtn"));
    layout()->addWidget(jexSourceBtn);
    connect(jexSourceBtn, &QPushButton::clicked, this, &TdemMagMetaWidget::jexSourceChanged);
}

TdemMagMetaWidget::StationEditorFactory& TdemMagMetaWidget::factory() {
    static StationEditorFactory f;
    return f;
}

void TdemMagMetaWidget::setStationEditorFactory(StationEditorFactory f) { factory() = std::move(f); }

bool TdemMagMetaWidget::hasStationEditorFactory() { return static_cast<bool>(factory()); }

QList<ChanTablePanel::Field> TdemMagMetaWidget::fields() const {
    return {{ChanOn, ChanOn, tr("On"), Field::Check, false},
            {SensorCol, ChanSensorTypeIdx, tr("Sensor"), Field::Sensor, true},
            {SerialCol, ChanSensorSerial, tr("Serial"), Field::Integer, true},
            {ChanStationName, ChanStationName, tr("Station"), Field::Text, false},
            {ChanSensorDistance, ChanSensorDistance, tr("Distance [m]"), Field::Number, false},
            {ChanSensorAzimuth, ChanSensorAzimuth, tr("Azimuth [°]"), Field::Number, false},
            {ChanSensorPosition, ChanSensorPosition, QString(), Field::Text, false}};
}

void TdemMagMetaWidget::setLayoutMode(LayoutMode mode) {
    ChanTablePanel::setLayoutMode(mode);
    jexSourceBtn->setVisible(mode == LayoutProjectLibrary);
}

void TdemMagMetaWidget::decorateRow(int row, const QString& tag) {
    auto* gear = new QPushButton(QIcon(QStringLiteral(":/icons/fugue/gear--plus.png")), QString(), table);
    gear->setToolTip(tr("Edit station"));
    gear->setEnabled(hasStationEditorFactory());
    connect(gear, &QPushButton::clicked, this, [this, tag] { editStation(tag); });
    table->setCellWidget(row, fields().size() - 1, gear);
}

void TdemMagMetaWidget::editStation(const QString& tag) {
    const QModelIndex channel = channelCell(tag, ChanTag);
    if (!channel.isValid() || !hasStationEditorFactory())
        return;
    std::unique_ptr<QDialog> editor(factory()(QPersistentModelIndex(channel)));
    if (editor && editor->exec() == QDialog::Accepted)
        emit stationLocationUpdated();
}

void TdemMagMetaWidget::refreshTxMetadata() { revertChanges(); }

void TdemMagMetaWidget::valueEdited(const QString&, const Field& field) {
    if (field.column == SerialCol)
        emit sensorSerialChanged();
}
