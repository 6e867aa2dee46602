/*
 * Asks for the field set-up of a TDEM survey and writes it into a configuration model. The shared
 * fields and widgets come from TechniquePrompt through initCommon. This form adds the transmission
 * frequency, stored as item data on the frequency combo, plus the loop and wire. accept asks for
 * confirmation before closing when the frequency does not suit the power line. populateConfigModel
 * then writes the head, a one-record schedule, the transmitter, the loop values, the sensor and
 * driver, and the channel settings, in that order.
 */
#include "configeditor/TDEMPrompt.h"

#include "ui_TDEMPrompt.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receditors/WireModel.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigTreeModel.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/TransmitterTypes.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
// Item-data roles on the frequency combo: the frequency and the two counts written into the
// schedule record.
constexpr int kFrequencyRole = Qt::UserRole + 1;
constexpr int kFirstCountRole = Qt::UserRole + 2;
constexpr int kSecondCountRole = Qt::UserRole + 3;
constexpr int kDefaultWireRow = 3;
} // namespace

TDEMPrompt::TDEMPrompt(int baseSampleRate, QWidget* parent)
    : TechniquePrompt(baseSampleRate, parent), ui(new Ui::TDEMPrompt) {
    ui->setupUi(this);
    // Frequency, then the two transmitter counts of each offered transmission frequency.
    const int values[4][3] = {{30, 300, 1}, {25, 250, 1}, {5, 50, 1}, {1, 10, 1}};
    for (int i = 0; i < 4; ++i) {
        ui->transmissionFreqCmb->setItemData(i, values[i][0], kFrequencyRole);
        ui->transmissionFreqCmb->setItemData(i, values[i][1], kFirstCountRole);
        ui->transmissionFreqCmb->setItemData(i, values[i][2], kSecondCountRole);
    }
    // Comes after setupUi because commonWidgets reads the form's widgets.
    initCommon(commonWidgets(ui, ui->projNameLineEdit), SURVEY_TECHNIQUE_TDEM);

    wireModel = new WireModel(this);
    ui->cmb_wireSize->setModel(wireModel);
    ui->cmb_wireSize->setModelColumn(0);
    // The wire combo starts on row 3 of the wire model.
    ui->cmb_wireSize->setCurrentIndex(kDefaultWireRow);

    // Save is blocked only while the current-sensor serial is 0, and the rule runs only when the
    // value changes.
    connect(ui->spn_txSensorSerial, qOverload<int>(&QSpinBox::valueChanged), this, &TDEMPrompt::applySerialRule);
    connect(ui->saveBtn, &QPushButton::clicked, this, &TDEMPrompt::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &TDEMPrompt::reject);
}

TDEMPrompt::~TDEMPrompt() {
    delete ui;
}

void TDEMPrompt::applySerialRule(int serial) {
    ui->saveBtn->setEnabled(serial != 0);
    ui->saveBtn->setToolTip(serial == 0 ? tr(kSerialTip) : QString());
}

void TDEMPrompt::accept() {
    const int powerLine = powerLineFrequency();
    const int transmission = ui->transmissionFreqCmb->currentData(kFrequencyRole).toInt();
    // Closes at once when the power-line frequency is an exact multiple of the transmission
    // frequency. Example: 60 Hz with 30 Hz leaves 0, so it is accepted; 50 Hz with 30 Hz leaves
    // 20, so the warning is shown. A frequency of 0 skips the division and goes to the warning.
    if (transmission != 0 && powerLine % transmission == 0) {
        QDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Confirm Action"),
                    tr("The selected transmission frequency is not compatible with the selected powerline frequency "
                       "and can lead to extremely noisy recordings."));
    box.addButton(tr("Accept and Continue"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    VtExceptionHandler::presenter()->execBox(box);
    // Closing the box without pressing a button leaves clickedButton null and counts as Cancel, so
    // the prompt stays open.
    if (box.clickedButton() == cancel || box.clickedButton() == nullptr)
        return;
    QDialog::accept();
}

txScheduleRecord_t TDEMPrompt::scheduleRecord() const {
    txScheduleRecord_t record;
    record.frequency = static_cast<float>(ui->transmissionFreqCmb->currentData(kFrequencyRole).toInt());
    record.duration = txScheduleRecord_t::CONTINUOUS;
    record.flag = 1;
    record.current = 10.0f;
    // The counts are narrowed to 16 bits to fit the record fields.
    record.parameter1 = static_cast<uint16_t>(ui->transmissionFreqCmb->currentData(kFirstCountRole).toInt());
    record.parameter2 = static_cast<uint16_t>(ui->transmissionFreqCmb->currentData(kSecondCountRole).toInt());
    return record;
}

void TDEMPrompt::populateConfigModel(ConfigTreeModel* model) {
    writeHead(model, SURVEY_TECHNIQUE_TDEM);
    // One record, enabled in the mask.
    writeSchedule(model, {scheduleRecord()}, QVector<bool>{true});
    writeTransmitter(model);
    model->setData(model->getMetaIndex(ConfigMetaItem::TxLoopLength), ui->txLoopLenSpn->value());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxLoopWidth), ui->txLoopWidthSpn->value());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxLoopTurns), ui->txLoopTurnsSpn->value());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxWireSize), ui->cmb_wireSize->currentText());
    writeSensorAndDriver(model);
    // Switches off E1 to E5. H1 to H6 all get the same sensor type and a gain and low-pass setting
    // of 0.
    for (int i = 1; i <= 5; ++i)
        model->setChannelData(0, QStringLiteral("E%1").arg(i), ChannelSettingsItem::Enabled, false);
    for (int i = 1; i <= 6; ++i) {
        const QString tag = QStringLiteral("H%1").arg(i);
        model->setChannelData(0, tag, ChannelSettingsItem::SensorTypeId, static_cast<int>(SENSOR_NTK3000));
        model->setChannelData(0, tag, ChannelSettingsItem::Gain, 0);
        model->setChannelData(0, tag, ChannelSettingsItem::LowPassFilter, 0);
    }
}
