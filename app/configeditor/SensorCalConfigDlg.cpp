/*
 * Builds a sensor-calibration configuration on the caller's model and writes it as config.json.
 * One ChanMetadata row per magnetic channel tag "H1", "H2", and so on is held in `rows`, keyed by
 * tag and seeded from the model's channel settings. Every row change runs validateConfiguration,
 * which sets the warning text and enables Save only when nothing is wrong. saveConfig copies the
 * rows back into the model before writing. loadConfig replaces the model from a file, strips it to
 * one schedule row with no schedule, and rebuilds the rows.
 */
#include "configeditor/SensorCalConfigDlg.h"

#include "ui_SensorCalConfigDlg.h"

#include "calibration/SensorProxyModel.h"
#include "common/VtFileDialog.h"
#include "configeditor/ChanMetadata.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/LayoutGeometries.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/ScheduleTypes.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace {
const QStringList kHeaders = {QStringLiteral("Enabled"), QStringLiteral("Sensor Type"), QStringLiteral("Serial number")};
// Rows whose sensor reports this comms type are left out of the duplicate and zero serial checks.
constexpr int kReportsOwnSerial = 1;
} // namespace

SensorCalConfigDlg::SensorCalConfigDlg(ConfigTreeModel* configModel, QWidget* parent)
    : QDialog(parent), ui(new Ui::SensorCalConfigDlg), model(configModel) {
    ui->setupUi(this);
    // The proxy is created before any row because each ChanMetadata is handed it for its sensor
    // choices.
    sensorList = new SensorProxyModel(&sensorModel, this);
    sensorList->requiresCalibration(true, true);
    prepHeader(kHeaders);
    // The row count comes from the model's magnetic channel count; loadConfig takes it from the
    // receiver table instead.
    const int magnetic = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)));
    for (int i = 1; i <= magnetic; ++i)
        createNewChan(i);
    connect(ui->btn_Load, &QPushButton::clicked, this, &SensorCalConfigDlg::loadConfig);
    connect(ui->btn_Save, &QPushButton::clicked, this, &SensorCalConfigDlg::saveConfig);
    connect(ui->btn_Close, &QPushButton::clicked, this, &SensorCalConfigDlg::reject);
    // Run once so the warning and the Save button match the values just loaded.
    validateConfiguration();
}

SensorCalConfigDlg::~SensorCalConfigDlg() {
    qDeleteAll(rows);
    delete ui;
}

void SensorCalConfigDlg::prepHeader(const QStringList& headers) {
    for (int i = 0; i < headers.size(); ++i) {
        auto* title = new QLabel(headers.at(i), this);
        ui->gridLayout->addWidget(title, 0, i, Qt::AlignHCenter);
        // Only the checkbox column stays at its natural width; the other columns share the extra
        // space.
        ui->gridLayout->setColumnStretch(i, i == 0 ? 0 : 1);
    }
}

ChanMetadata* SensorCalConfigDlg::createNewChan(int number) {
    const QString tag = QStringLiteral("H%1").arg(number);
    // Reads one display-role column of this tag's channel settings, with 0 as the first argument.
    const auto cell = [this, &tag](int column) {
        return model->data(model->getChannelSettingsIndex(0, tag, column), Qt::DisplayRole);
    };
    auto* row = new ChanMetadata(sensorList, ui->gridLayout, number, tag, cell(ChannelSettingsItem::Enabled).toBool(),
                                 cell(ChannelSettingsItem::SensorTypeId).toInt(),
                                 cell(ChannelSettingsItem::SensorSerial).toInt(), this);
    connect(row, &ChanMetadata::stateChanged, this, &SensorCalConfigDlg::validateConfiguration);
    connect(row, &ChanMetadata::serialNumEdited, this, &SensorCalConfigDlg::validateConfiguration);
    // A second row for the same tag replaces the first; the old one is deleted later, not at once,
    // because it may still be handling a signal.
    if (ChanMetadata* old = rows.value(tag))
        old->deleteLater();
    rows.insert(tag, row);
    return row;
}

// Sorting is by character, so "H10" sorts before "H2". An empty list yields an empty string,
// because value(0) of an empty list is empty.
QString SensorCalConfigDlg::tagList(QStringList tags) {
    tags.sort(Qt::CaseSensitive);
    if (tags.size() <= 1)
        return tags.value(0);
    if (tags.size() == 2)
        return tags.join(QStringLiteral(" and "));
    const QString last = tags.takeLast();
    return tags.join(QStringLiteral(", ")) + QStringLiteral(", and ") + last;
}

// Only checked rows count. bySerial keeps the last tag seen for each serial, so every later clash
// adds both tags to the set. Example: H1 and H3 both at 7 produce "H1 and H3 require unique serial
// numbers." A lone H2 at 0 produces "H2 requires a non-zero serial number."
void SensorCalConfigDlg::validateConfiguration() {
    QMap<int, QString> bySerial;
    QSet<QString> duplicates;
    QSet<QString> zeros;
    bool noneChecked = true;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        ChanMetadata* row = it.value();
        if (!row->isChecked())
            continue;
        noneChecked = false;
        if (sensorList->dataAtSensorID(row->sensorType(), SensorModel::SensorCommsType, Qt::DisplayRole).toInt() ==
            kReportsOwnSerial)
            continue;
        const int serial = row->serial();
        if (bySerial.contains(serial)) {
            duplicates.insert(bySerial.value(serial));
            duplicates.insert(it.key());
        }
        if (serial == 0)
            zeros.insert(it.key());
        bySerial.insert(serial, it.key());
    }
    // The three suffixes give the singular form for a set of one and the plural form otherwise.
    const auto fill = [](const QString& pattern, const QSet<QString>& set) {
        const bool one = set.size() == 1;
        return pattern.arg(tagList(set.values()), one ? QStringLiteral("s") : QString(), one ? QStringLiteral("a ") : QString(),
                           one ? QString() : QStringLiteral("s"));
    };
    QString message;
    if (!duplicates.isEmpty())
        message = fill(tr("%1 require%2 %3unique serial number%4.\n"), duplicates);
    if (!zeros.isEmpty())
        message += fill(tr("%1 require%2 %3non-zero serial number%4."), zeros);
    // trimmed drops the newline left after the duplicates line when no zero-serial line follows
    // it.
    if (!duplicates.isEmpty() || !zeros.isEmpty())
        message = message.trimmed();
    // Having no row checked replaces any other warning, because the loop then checks nothing.
    if (noneChecked)
        message = tr("At least one magnetic channel is required for a sensor calibration");
    ui->warningIcon->setVisible(!message.isEmpty());
    ui->warningLbl->setVisible(!message.isEmpty());
    ui->warningLbl->setText(message);
    // Save is enabled only when no warning is shown.
    ui->btn_Save->setEnabled(message.isEmpty());
}

void SensorCalConfigDlg::saveConfig() {
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        ChanMetadata* row = it.value();
        // Unchecked rows only lose their enabled flag; their stored serial and sensor type stay as
        // they were.
        const QModelIndex on = model->getChannelSettingsIndex(0, it.key(), ChannelSettingsItem::Enabled);
        if (row->isChecked()) {
            model->setData(on, true, Qt::DisplayRole);
            model->setChannelData(0, it.key(), ChannelSettingsItem::SensorSerial, row->serial());
            model->setChannelData(0, it.key(), ChannelSettingsItem::SensorTypeId, row->sensorType());
        } else {
            model->setData(on, false, Qt::DisplayRole);
        }
    }
    ConfigJsonFileIO writer(model);
    // With no card given, the writer keeps its own volume-space figures.
    if (volumeSpace)
        writer.volumeSpace = volumeSpace;
    writer.writeToJSON();
}

void SensorCalConfigDlg::clearRows() {
    // Takes every layout item, including the header labels, so prepHeader must run again
    // afterwards.
    while (QLayoutItem* item = ui->gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    qDeleteAll(rows);
    rows.clear();
}

void SensorCalConfigDlg::loadConfig() {
    const QString path = VtFileDialog::getOpenFileName(QStringLiteral("SensorCalConfigDlg"), nullptr, tr("Select a Config File"),
                                                       QString(), QStringLiteral("Config file (config.json)"));
    if (path.isEmpty())
        return;
    // A refused file must leave the rows and the model in agreement: keep what was shown.
    ConfigTreeModel previous;
    previous.saveOnDestroy = false;
    // This copy is used to restore the model when the loaded receiver type is refused below.
    previous.deepCopy(model);
    try {
        ConfigTreeModel loaded;
        // Reading into a separate model means a failed read throws before the caller's model is
        // touched.
        ConfigJsonFileIO(&loaded).readFromJSON(path);
        model->deepCopy(&loaded);
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.what()),
                                                     QString::fromStdString(e.location), e.type);
        return;
    }
    // Keeps only the first schedule row; the schedule itself is then switched off.
    while (model->rowCount(model->getScheduleIndex(0)) >= 2)
        model->removeRows(1, 1, model->getScheduleIndex(0));
    model->setData(model->getScheduleIndex(ScheduleTypeItem::ScheduleType), QVariant::fromValue(NoSchedule));
    model->setData(model->getMetaIndex(ConfigMetaItem::LayoutGeometry), QVariant::fromValue(LAYOUT_SENSOR_CALIBRATION));

    bool ok = false;
    int type = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::ReceiverType)), &ok);
    if (!ok)
        type = 0;
    if (type == RECEIVER_KVR1M) {
        // Restores the earlier model, so the rows still on screen match it again.
        model->deepCopy(&previous);
        QMessageBox box(QMessageBox::Critical, tr("Unsupported Receiver Type"),
                        tr("The loaded config.json was configured for an KVR-1M type receiver. This receiver type has no "
                           "magnetic channels and can not be configured for sensor calibrations."),
                        QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
        return;
    }
    clearRows();
    prepHeader(kHeaders);
    // A type outside the receiver table gives no magnetic rows.
    const int magnetic = type >= 0 && type < RECEIVER_TYPE_COUNT ? receiverArray[type].numHChannels : 0;
    for (int i = 1; i <= magnetic; ++i)
        createNewChan(i);
    validateConfiguration();
}
