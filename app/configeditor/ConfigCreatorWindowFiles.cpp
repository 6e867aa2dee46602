// New, load, copy and save of the configuration editor.
#include "configeditor/ConfigCreatorWindow.h"

#include "ui_ConfigCreatorWindow.h"

#include "common/VtFileDialog.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"

#include "vtlib/base/TransmitterTypes.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

// Asks before discarding edits; anything but Ok leaves the configuration untouched.
void ConfigCreatorWindow::newConfiguration() {
    QMessageBox box(QMessageBox::Information, tr("Reset Config"),
                    tr("This will completely reset any configuration changes you have made, do you still want to proceed?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (showBox(box) != QMessageBox::Ok)
        return;
    // The schedule type is read before the reset, so the branch below follows the type in effect
    // before the model is cleared.
    const int type = scheduleType();
    resetConfiguration();
    if (type == Auto) {
        // In Auto mode, one enabled "Automatic Start" item with fixed start and end times is
        // appended at top level and then selected as the last row.
        model.addScheduledItem(tr("Automatic Start"), QDateTime::fromSecsSinceEpoch(946684800, Qt::UTC),
                               QDateTime::fromSecsSinceEpoch(2145830400, Qt::UTC), true, QModelIndex());
        const int n = scheduleRowCount();
        ui->scheduledItemTable->selectRow(n - 1);
        setSelectedSchedule(n - 1, false);
    } else {
        setSelectedSchedule(0, false);
    }
}

void ConfigCreatorWindow::resetConfiguration() {
    // Row 0 is selected before model.reset so the table selection and selectedSchedule agree on
    // the first schedule once the model is rebuilt.
    ui->scheduledItemTable->selectRow(0);
    model.reset();
    selectedSchedule = 0;
    ui->channelComboBox->setCurrentText(QStringLiteral("---"));
    refreshScheduleTableSelection();
    refreshLayout();
    ui->decimatedSamplingRadioBtn->setChecked(true);
    const int technique = surveyTechnique();
    // The default decimation depends on the receiver type and on whether the technique has the
    // CSAMT or TDEM bit set.
    const auto id = DecimationModel::getDefaultDecId(static_cast<ReceiverTypes>(receiverInt(ReceiverPanelItem::ReceiverType)),
                                                     (technique & (SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM)) != 0);
    setDataDensity(decimationList.getIdxOfDecId(id));
    {
        // Blocking signals lets the notes be filled from the model without emitting the editor's
        // change signals.
        QSignalBlocker blocker(ui->configNotesEntry);
        ui->configNotesEntry->setPlainText(data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Notes)).toString());
    }
    refreshScheduleTitle();
    receiverSceneItem->refreshReceiverPanel();
    chooseDrawing();
    // Cleared last, after every refresh above, so the freshly reset configuration starts as saved.
    unsavedChanges = false;
}

void ConfigCreatorWindow::loadConfiguration() {
    // Repeats until a file of matching type is copied in or the user backs out. The
    // unsaved-changes question is asked again on each pass, because nothing in the loop clears the
    // flag.
    for (;;) {
        if (unsavedChanges) {
            QMessageBox box(QMessageBox::Information, tr("Unsaved Changes"),
                            tr("There are unsaved changes made to the current configuration, do you still want to proceed?"),
                            QMessageBox::Yes | QMessageBox::No, this);
            if (showBox(box) != QMessageBox::Yes)
                return;
        }
        const QString path = VtFileDialog::getOpenFileName(QStringLiteral("ConfigCreatorWindow"), nullptr,
                                                           tr("Select a Config File"), QString(),
                                                           tr("Config file (config.json)"));
        // An empty path means the file dialog was cancelled.
        if (path.isEmpty())
            return;
        // Like every configuration model, this one keeps its values as the new-configuration
        // defaults when it goes, whatever the outcome of the load.
        ConfigTreeModel loaded;
        // The file is read into a separate model, so a rejected file never touches the current
        // configuration.
        ConfigJsonFileIO(&loaded).readFromJSON(path);

        QString title;
        QString text;
        if (configValueToInt(loaded.data(loaded.getMetaIndex(ConfigMetaItem::SurveyTechnique))) != surveyTechnique()) {
            title = tr("Type Mismatch");
            text = tr("Loaded config.json is not of the current survey type.\nTry loading another config file or "
                      "exiting the creator and selecting the matching type.");
        } else {
            const int layout = configValueToInt(loaded.data(loaded.getMetaIndex(ConfigMetaItem::LayoutGeometry)));
            if (layout != LAYOUT_ORTHOGONAL && layout != LAYOUT_PARALLEL) {
                title = tr("Layout Mismatch");
                text = tr("Loaded config.json is not of an MT or PNT format.\nTry loading another config file or "
                          "exiting the creator and selecting the matching type.");
            }
        }
        // A file is accepted only if its survey technique equals the current one and its layout is
        // orthogonal or parallel.
        if (title.isEmpty()) {
            copyConfigModel(&loaded);
            return;
        }
        // Open goes round the loop to pick another file; Cancel or closing the box ends the load.
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Open | QMessageBox::Cancel, this);
        if (showBox(box) != QMessageBox::Open)
            return;
    }
}

// Copies the source model into this window's model, then pushes the copied values into each
// widget; the later refreshes read the copied model, so the deep copy must come first.
void ConfigCreatorWindow::copyConfigModel(ConfigTreeModel* source) {
    model.deepCopy(source);
    ui->networkConfig->loadNetworkConfig();

    const int type = scheduleType();
    refreshScheduleTableSelection();
    refreshActions();
    ui->scheduleArea->setVisible(type != NoSchedule);
    ui->actionAdd_Scheduled_Configuration->setEnabled(type == Single || type == Daily || type == Weekly);

    refreshChannelList();
    refreshLayout();

    const int technique = surveyTechnique();
    // Sampling is continuous when the selected schedule's mode is 0 or the technique is anything
    // but MT.
    const bool continuous =
        data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Mode)).toInt() == 0 || technique != SURVEY_TECHNIQUE_MT;
    {
        // Both radio buttons are blocked so checking one from the model emits no toggle signals.
        QSignalBlocker a(ui->continuousSamplingRadioBtn);
        QSignalBlocker b(ui->decimatedSamplingRadioBtn);
        (continuous ? ui->continuousSamplingRadioBtn : ui->decimatedSamplingRadioBtn)->setChecked(true);
    }

    const int family = receiverInt(ReceiverPanelItem::LpfRange);
    elecLPFList.setRangeFilter(family);
    // For TDEM, the magnetic low-pass list uses range filter 5 instead of the receiver's range;
    // the electric list always uses the receiver's range.
    magLPFList.setRangeFilter(technique == SURVEY_TECHNIQUE_TDEM ? 5 : family);

    refreshRTMTWidgets();
    updateSurveyMode();
    updateCurrentDataDensity(continuous);
    refreshSelectedChannelSettings();
    ui->gnssWidget->setModel(&model);

    ui->surveyNameEntry->setText(data(model.getMetaIndex(ConfigMetaItem::SurveyName)).toString());
    {
        QSignalBlocker blocker(ui->configNotesEntry);
        ui->configNotesEntry->setPlainText(data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Notes)).toString());
    }

    // For CSAMT, power recovery is forced off in both the widget and the model, and its controls
    // are hidden.
    if (technique & SURVEY_TECHNIQUE_CSAMT) {
        ui->autoPowerModeCheckBox->setChecked(false);
        // The box may already be unchecked while the copied model holds true.
        model.setData(model.getMetaIndex(ConfigMetaItem::PowerRecoveryEnabled), false);
        ui->autoPowerModeCheckBox->hide();
        ui->autoPowerLabel->hide();
        ui->autoPowerModeInfo->hide();
    } else {
        QSignalBlocker blocker(ui->autoPowerModeCheckBox);
        ui->autoPowerModeCheckBox->setChecked(data(model.getMetaIndex(ConfigMetaItem::PowerRecoveryEnabled)).toBool());
    }

    chooseDrawing();
    receiverSceneItem->refreshReceiverPanel();
    unsavedChanges = false;
}

// Returns Saved only after every file is written. Discarded means nothing was written and the
// edits may be dropped; Cancelled means the user stays in the editor.
ConfigCreatorWindow::SaveResult ConfigCreatorWindow::processSaveRequest(bool exitAfter) {
    // Power recovery with a schedule type other than Auto prompts first. Closing the box or
    // choosing Continue Editing cancels, Set as Automatic switches the schedule before the checks
    // run, and Save Anyway goes on unchanged.
    if (ui->autoPowerModeCheckBox->isChecked() && scheduleType() != Auto) {
        QMessageBox box(QMessageBox::Critical, tr("Recommended Setting"),
                        tr("The Power Recovery feature is recommended to be used with the Automatic Start scheduling "
                           "option. Would you like to apply that now?"));
        QPushButton* automatic = box.addButton(tr("Set as &Automatic"), QMessageBox::AcceptRole);
        box.addButton(tr("&Save Anyway"), QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton(tr("&Continue Editing"), QMessageBox::RejectRole);
        box.setEscapeButton(keep);
        showBox(box);
        if (box.clickedButton() == keep || box.clickedButton() == nullptr)
            return Cancelled;
        if (box.clickedButton() == automatic)
            changeScheduleType(Auto);
    }

    const ConfigCheckResult check = checkConfigurationForErrors();
    if (check.message.isEmpty())
        return saveConfig();

    const QString title = tr("Configuration Warning");
    const QString text = tr(check.message.toUtf8().constData());
    // When closing after the save, blocking errors offer only Continue Editing or Discard and
    // Exit, while warnings also allow saving anyway; closing either box counts as Continue
    // Editing.
    if (exitAfter) {
        if (check.hasErrors) {
            QMessageBox box(QMessageBox::Critical, title, text);
            QPushButton* keep = box.addButton(tr("&Continue Editing"), QMessageBox::AcceptRole);
            box.addButton(tr("Discard and E&xit"), QMessageBox::RejectRole);
            box.setEscapeButton(keep);
            showBox(box);
            return box.clickedButton() == keep || box.clickedButton() == nullptr ? Cancelled : Discarded;
        }
        QMessageBox box(QMessageBox::Warning, title, text);
        QPushButton* save = box.addButton(tr("&Save Anyway"), QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton(tr("&Continue Editing"), QMessageBox::RejectRole);
        QPushButton* discard = box.addButton(tr("Discard and E&xit"), QMessageBox::RejectRole);
        box.setEscapeButton(keep);
        showBox(box);
        if (box.clickedButton() == save)
            return saveConfig();
        return box.clickedButton() == discard ? Discarded : Cancelled;
    }
    // Without exiting, blocking errors are only shown and nothing is written, and for warnings any
    // answer but Yes also skips the save.
    if (check.hasErrors) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
        showBox(box);
        return Discarded;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, this);
    if (showBox(box) != QMessageBox::Yes)
        return Discarded;
    return saveConfig();
}

ConfigCreatorWindow::SaveResult ConfigCreatorWindow::saveConfig() {
    ConfigJsonFileIO writer(&model);
    const int receiverType = receiverInt(ReceiverPanelItem::ReceiverType);
    const int networkMode = configValueToInt(data(model.getNetworkIndex(ConfigNetItem::Mode)));
    QString noticeTitle;
    QString noticeText;
    // A Data Share network mode on a receiver other than ZT40, or a Live Monitoring mode, needs
    // confirmation; Cancel is the default button, so pressing Enter does not save.
    if (networkMode == ConfigNetItem::DataShare && receiverType != RECEIVER_ZT40) {
        noticeTitle = tr("Data Share Enabled");
        noticeText = tr("Note that the Data Share feature is only available for Data Share model receivers. Save anyway?");
    } else if (networkMode == ConfigNetItem::LiveTool) {
        noticeTitle = tr("Live Monitoring Enabled");
        noticeText = tr("Note that the Live Monitoring feature is not supported on Data Share model receivers. Save anyway?");
    }
    if (!noticeTitle.isEmpty()) {
        QMessageBox box(QMessageBox::Information, noticeTitle, noticeText, QMessageBox::Save | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        if (showBox(box) != QMessageBox::Save)
            return Cancelled;
    }

    // Anything short of every file written keeps the configuration unsaved: closing must not
    // lose it because a dialog was cancelled.
    if (surveyTechnique() & (SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM)) {
        QInputDialog countDialog(this);
        countDialog.setInputMode(QInputDialog::IntInput);
        countDialog.setWindowTitle(tr("Receiver Count Required"));
        countDialog.setLabelText(tr("How many receivers are going to be used?"));
        // The receiver count is limited to 1..999999, starting at 1.
        countDialog.setIntRange(1, 999999);
        countDialog.setIntStep(1);
        countDialog.setIntValue(1);
        if (countDialog.exec() != QDialog::Accepted)
            return Cancelled;
        // One file more than the receiver count is written, for the transmitter driver. With 3
        // receivers, four saves are prompted, numbered 1/4 to 4/4.
        const int files = countDialog.intValue() + 1;
        for (int k = 1; k <= files; ++k) {
            QMessageBox box(QMessageBox::Information, tr("Controlled source Config Save %1/%2").arg(k).arg(files),
                            tr("For controlled source recordings, multiple config files need to be saved. One for the "
                               "transmitter driver, the others for the receivers.\n\nPlease ensure SD card %1 is "
                               "inserted. When ready, click Ok and navigate to where you want to save the file.")
                                .arg(k),
                            QMessageBox::Ok, this);
            showBox(box);
            // A failed or cancelled write stops the sequence; files written before it stay on
            // disk, and the configuration stays unsaved.
            if (!writer.writeToJSON())
                return Cancelled;
        }
    } else if (!writer.writeToJSON()) {
        return Cancelled;
    }
    unsavedChanges = false;
    return Saved;
}
