/*
 * Opens a new receiver configuration: the user picks a receiver in the combo box, then presses a
 * button for a survey, calibration or system test. Each button builds a new model through
 * buildNewModel with its technique and layout. The model then goes to the editor window, is
 * written straight to JSON, or is handed to a follow-up dialog. The model is owned by a unique_ptr
 * and deleted when the handler returns. The chosen receiver is saved under the settings group
 * "ConfigModel" in closeEvent and restored by loadSettings at construction.
 */
#include "configeditor/DialogConfigPreSettings.h"

#include "ui_DialogConfigPreSettings.h"

#include "configeditor/CSAMTPrompt.h"
#include "configeditor/ConfigCreatorWindow.h"
#include "configeditor/SensorCalConfigDlg.h"
#include "configeditor/TDEMPrompt.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/WNConfigDlg.h"

#include "vtlib/base/SensorType.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QSettings>

#include <memory>

namespace {
// A cell that does not convert reads as 0, so the channel loops that use it run no times.
int cellInt(ConfigTreeModel* model, const QModelIndex& index) {
    bool ok = false;
    const int value = configValueToInt(model->data(index), &ok);
    return ok ? value : 0;
}
} // namespace

DialogConfigPreSettings::DialogConfigPreSettings(QWidget* parent) : QDialog(parent), ui(new Ui::DialogConfigPreSettings) {
    ui->setupUi(this);
    // Shown until the box is first opened, which replaces it by one of the two lists.
    ui->receiverTypeComboBox->insertItem(ui->receiverTypeComboBox->count(), QString::fromLatin1(receiverArray[RECEIVER_KVR4M].commercialName),
                                         QVariant::fromValue(static_cast<int>(RECEIVER_KVR4M)));
    for (ReceiverTypes type : {RECEIVER_KVR4M, RECEIVER_KVR4N, RECEIVER_KVR1M, RECEIVER_KVR6E, RECEIVER_ZNL6E, RECEIVER_ZT40})
        ui->receiverTypeComboBox->addPublicItem(QString::fromLatin1(receiverArray[type].commercialName), static_cast<int>(type));
    for (ReceiverTypes type : {RECEIVER_ZNL4M, RECEIVER_ZKJ31A})
        ui->receiverTypeComboBox->addPrivateItem(QString::fromLatin1(receiverArray[type].commercialName), static_cast<int>(type));

    // loadSettings runs last so that it can set up the button states with rxTypeChanged.
    connect(ui->receiverTypeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogConfigPreSettings::rxTypeChanged);
    connect(ui->rec_MT, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareRecMT);
    connect(ui->rec_CSAMT, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareRecCSAMT);
    connect(ui->rec_TDEM, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareRecTDEM);
    connect(ui->cal_Sensor, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareSensorCal);
    connect(ui->cal_Rx, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareRxCal);
    connect(ui->sysTest_WN, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareWhiteNoise);
    connect(ui->sysTest_PN, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareParallelNoise);
    connect(ui->sysTest_Self, &QPushButton::clicked, this, &DialogConfigPreSettings::prepareSelfTest);
    connect(ui->pushButton, &QPushButton::clicked, this, &DialogConfigPreSettings::reject);
    loadSettings();
}

DialogConfigPreSettings::~DialogConfigPreSettings() {
    delete ui;
}

// A value that is missing, not numeric or not offered leaves the first entry in place, and
// rxTypeChanged is not called here.
void DialogConfigPreSettings::loadSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ConfigModel"));
    if (settings.contains(QStringLiteral("receiverType"))) {
        bool ok = false;
        const int stored = settings.value(QStringLiteral("receiverType")).toInt(&ok);
        // The stored receiver opens the dialog when it is one the lists offer; the box holds
        // only its own first entry yet, so that entry takes the stored receiver's place.
        const QList<ReceiverTypes> offered = {RECEIVER_KVR4M, RECEIVER_KVR4N, RECEIVER_KVR1M, RECEIVER_KVR6E, RECEIVER_ZNL6E,
                                              RECEIVER_ZT40,  RECEIVER_ZNL4M, RECEIVER_ZKJ31A};
        if (ok && offered.contains(static_cast<ReceiverTypes>(stored))) {
            // Entry 0 is already current, so setCurrentIndex(0) would not signal a change anyway.
            // Signals stay blocked while the entry is rewritten, and rxTypeChanged is called once
            // by hand afterward.
            QSignalBlocker blocker(ui->receiverTypeComboBox);
            ui->receiverTypeComboBox->setItemText(0, QString::fromLatin1(receiverArray[stored].commercialName));
            ui->receiverTypeComboBox->setItemData(0, stored);
            ui->receiverTypeComboBox->setCurrentIndex(0);
            blocker.unblock();
            rxTypeChanged();
        }
    }
    settings.endGroup();
}

// Entry data that is not an int falls back to enum value 0.
ReceiverTypes DialogConfigPreSettings::currentReceiverType() const {
    bool ok = false;
    const int type = ui->receiverTypeComboBox->currentData(Qt::UserRole).toInt(&ok);
    return ok ? static_cast<ReceiverTypes>(type) : static_cast<ReceiverTypes>(0);
}

// KVR-1M loses sensor calibration. ZNL4M and ZT40 get CSAMT and TDEM, and ZKJ31A gets neither.
// Every other receiver gets CSAMT only, and the TDEM tooltip names ZT40.
void DialogConfigPreSettings::rxTypeChanged() {
    const ReceiverTypes type = currentReceiverType();
    ui->cal_Sensor->setEnabled(type != RECEIVER_KVR1M);
    ui->cal_Sensor->setToolTip(type == RECEIVER_KVR1M ? tr("KVR-1M does not support sensor calibration")
                                                      : tr("Prepares a sensor calibration"));
    if (type == RECEIVER_ZNL4M || type == RECEIVER_ZT40) {
        ui->rec_CSAMT->setEnabled(true);
        ui->rec_TDEM->setEnabled(true);
        ui->rec_TDEM->setToolTip(tr("Configure a TDEM recording"));
    } else if (type == RECEIVER_ZKJ31A) {
        ui->rec_CSAMT->setEnabled(false);
        ui->rec_TDEM->setEnabled(false);
    } else {
        ui->rec_CSAMT->setEnabled(true);
        ui->rec_TDEM->setEnabled(false);
        ui->rec_TDEM->setToolTip(tr("Only available for ZT40"));
    }
}

ConfigTreeModel* DialogConfigPreSettings::buildNewModel(SurveyTechniques technique, LayoutGeometries geometry) {
    auto* model = new ConfigTreeModel();
    // Every handler deletes this model when it returns.
    model->saveOnDestroy = false;
    const ReceiverTypes type = currentReceiverType();
    model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType), static_cast<int>(type), Qt::DisplayRole);
    model->setData(model->getMetaIndex(ConfigMetaItem::SurveyTechnique), static_cast<int>(technique), Qt::DisplayRole);
    model->setData(model->getMetaIndex(ConfigMetaItem::LayoutGeometry), QVariant::fromValue(geometry), Qt::DisplayRole);
    if (type == RECEIVER_ZNL4M || type == RECEIVER_ZT40) {
        const int n = cellInt(model, model->getReceiverIndex(ReceiverPanelItem::ElectricChannelCount));
        const int m = cellInt(model, model->getReceiverIndex(ReceiverPanelItem::MagneticChannelCount));
        for (int i = 1; i <= n; ++i)
            model->setChannelData(0, QStringLiteral("E%1").arg(i), ChannelSettingsItem::LowPassFilter, 2);
        for (int i = 1; i <= m; ++i)
            model->setChannelData(0, QStringLiteral("H%1").arg(i), ChannelSettingsItem::LowPassFilter, 2);
    }
    return model;
}

// The window has no parent and is shown without blocking. It receives the model before the
// caller's unique_ptr deletes it.
void DialogConfigPreSettings::openEditor(ConfigTreeModel* model) {
    auto* window = new ConfigCreatorWindow();
    window->copyConfigModel(model);
    window->show();
}

void DialogConfigPreSettings::writeDirectly(ConfigTreeModel* model) {
    ConfigJsonFileIO(model).writeToJSON();
}

// The prompt is built with the new model's base sample rate. If the prompt is not accepted, the
// model is dropped without opening the editor.
template <class Prompt> void DialogConfigPreSettings::runPrompt(SurveyTechniques technique) {
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(technique, LAYOUT_ORTHOGONAL));
    const int rate = cellInt(model.get(), model->getReceiverIndex(ReceiverPanelItem::BaseSampleRate));
    Prompt prompt(rate, this);
    if (prompt.exec() != QDialog::Accepted)
        return;
    prompt.populateConfigModel(model.get());
    openEditor(model.get());
}

// ZKJ31A skips the editor and writes its file at once; every other receiver opens the editor.
void DialogConfigPreSettings::prepareRecMT() {
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(SURVEY_TECHNIQUE_MT, LAYOUT_ORTHOGONAL));
    if (currentReceiverType() == RECEIVER_ZKJ31A)
        writeDirectly(model.get());
    else
        openEditor(model.get());
}

void DialogConfigPreSettings::prepareRecCSAMT() {
    runPrompt<CSAMTPrompt>(SURVEY_TECHNIQUE_CSAMT);
}

void DialogConfigPreSettings::prepareRecTDEM() {
    runPrompt<TDEMPrompt>(SURVEY_TECHNIQUE_TDEM);
}

void DialogConfigPreSettings::prepareSensorCal() {
    // Technique 0 is passed because only the calibration layout matters here; the modal dialog
    // uses the model until it closes.
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(static_cast<SurveyTechniques>(0), LAYOUT_SENSOR_CALIBRATION));
    SensorCalConfigDlg dialog(model.get(), this);
    dialog.exec();
}

void DialogConfigPreSettings::prepareRxCal() {
    // Receiver calibration needs no choices, so its file is written straight away.
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(static_cast<SurveyTechniques>(0), LAYOUT_RECEIVER_CALIBRATION));
    writeDirectly(model.get());
}

void DialogConfigPreSettings::prepareWhiteNoise() {
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(SURVEY_TECHNIQUE_MT, LAYOUT_WHITE_NOISE));
    WNConfigDlg dialog(model.get(), this);
    dialog.exec();
}

void DialogConfigPreSettings::prepareParallelNoise() {
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(SURVEY_TECHNIQUE_MT, LAYOUT_PARALLEL));
    // Only ZKJ31A gets the fixed test values below and a direct write; other receivers open the
    // editor with the parallel layout.
    if (currentReceiverType() != RECEIVER_ZKJ31A) {
        openEditor(model.get());
        return;
    }
    // The test jig's inputs: every electric channel on, fixed filter and gain, half-metre
    // electrodes. Tags past E5 have no settings and are left as they are.
    const int n = cellInt(model.get(), model->getReceiverIndex(ReceiverPanelItem::ElectricChannelCount));
    for (int i = 1; i <= n; ++i) {
        const QString tag = QStringLiteral("E%1").arg(i);
        model->setChannelData(0, tag, ChannelSettingsItem::Enabled, true);
        model->setChannelData(0, tag, ChannelSettingsItem::LowPassFilter, 3);
        model->setChannelData(0, tag, ChannelSettingsItem::Gain, 1);
        model->setChannelData(0, tag, ChannelSettingsItem::Length2, 0.5);
        model->setChannelData(0, tag, ChannelSettingsItem::Length1, 0.5);
    }
    writeDirectly(model.get());
}

void DialogConfigPreSettings::prepareSelfTest() {
    std::unique_ptr<ConfigTreeModel> model(buildNewModel(SURVEY_TECHNIQUE_MT, LAYOUT_ORTHOGONAL));
    // The self test clears the company and survey names, and every magnetic channel H1..Hm gets
    // the KCR40H sensor type.
    model->setData(model->getMetaIndex(ConfigMetaItem::CompanyName), QString());
    model->setData(model->getMetaIndex(ConfigMetaItem::SurveyName), QString());
    const int m = cellInt(model.get(), model->getReceiverIndex(ReceiverPanelItem::MagneticChannelCount));
    for (int i = 1; i <= m; ++i)
        model->setChannelData(0, QStringLiteral("H%1").arg(i), ChannelSettingsItem::SensorTypeId, static_cast<int>(SENSOR_KCR40H));
    writeDirectly(model.get());
}

// Stores the receiver entry's data, or 0 if it is not an int, for loadSettings to read next time.
void DialogConfigPreSettings::closeEvent(QCloseEvent* event) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ConfigModel"));
    bool ok = false;
    const int type = ui->receiverTypeComboBox->currentData(Qt::UserRole).toInt(&ok);
    settings.setValue(QStringLiteral("receiverType"), ok ? type : 0);
    settings.endGroup();
    QDialog::closeEvent(event);
}
