// Channel settings, site fields, receiver type and survey technique of the configuration editor.
#include "configeditor/ConfigCreatorWindow.h"

#include "ui_ConfigCreatorWindow.h"

#include "calibration/SensorProxyModel.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "vtlib/base/TransmitterTypes.h"

#include <QAction>
#include <QActionGroup>
#include <QMessageBox>
#include <QToolTip>

namespace {
// The values double as page indices of configSettingsStackedWidget, so their order must match the
// order of the stacked pages.
enum ChannelPage : int { EmptyPage = 0, ElectricPage = 1, MagneticPage = 2, NetworkPage = 3, GnssPage = 4 };

// addItem(text, data) stores its data under Qt::UserRole, so currentData(kPageRole) reads back the
// ChannelPage given when the item was added.
constexpr int kPageRole = Qt::UserRole;

// A bitmask test that is true when either the CSAMT or the TDEM bit is set in the technique value.
bool isControlledSource(int technique) {
    return (technique & (SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM)) != 0;
}
} // namespace

// Rebuilds the channel list with signals blocked, so clearing and refilling does not call the
// selection slots. Each entry carries its stacked-widget page as item data. Separators also take
// combo rows. For example, with 2 electric and 3 magnetic channels on a receiver other than
// RECEIVER_KVR4N, the rows are "---", separator, E1, E2, separator, H1, H2, H3, separator, NET,
// GNSS. Row 0 is always "---", which changeReceiverType relies on.
void ConfigCreatorWindow::refreshChannelList() {
    QSignalBlocker blocker(ui->channelComboBox);
    ui->channelComboBox->clear();
    // A count of zero adds no entries for that group, but the separator before it is still
    // inserted.
    const int n = receiverInt(ReceiverPanelItem::ElectricChannelCount);
    const int m = receiverInt(ReceiverPanelItem::MagneticChannelCount);
    ui->channelComboBox->addItem(QStringLiteral("---"), EmptyPage);
    ui->channelComboBox->insertSeparator(ui->channelComboBox->count());
    for (int i = 1; i <= n; ++i)
        ui->channelComboBox->addItem(QStringLiteral("E%1").arg(i), ElectricPage);
    ui->channelComboBox->insertSeparator(ui->channelComboBox->count());
    for (int i = 1; i <= m; ++i)
        ui->channelComboBox->addItem(QStringLiteral("H%1").arg(i), MagneticPage);
    // The network and GNSS pages are offered for every receiver type except RECEIVER_KVR4N.
    if (receiverInt(ReceiverPanelItem::ReceiverType) != RECEIVER_KVR4N) {
        ui->channelComboBox->insertSeparator(ui->channelComboBox->count());
        ui->channelComboBox->addItem(QStringLiteral("NET"), NetworkPage);
        ui->channelComboBox->addItem(QStringLiteral("GNSS"), GnssPage);
    }
}

// Selects a single channel by its tag. "---" hides the settings stack. The page is taken from the
// combo's current item data, not from the text, so the caller must have set the combo to the
// matching row first.
void ConfigCreatorWindow::setSelectedChannel(const QString& selectionText) {
    selectedChannels = QStringList{selectionText};
    QStackedWidget* stack = ui->configSettingsStackedWidget;
    stack->setVisible(selectionText != QLatin1String("---"));
    // The page being left gets an Ignored size policy so its size hint no longer counts. After the
    // switch, adjustSize sizes the stack to the shown page only.
    if (QWidget* leaving = stack->currentWidget())
        leaving->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    stack->setCurrentIndex(ui->channelComboBox->currentData(kPageRole).toInt());
    if (QWidget* shown = stack->currentWidget())
        shown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    stack->adjustSize();
    if (receiverSceneItem)
        receiverSceneItem->setSelection(selectionText);
    // Runs after the stack index is set, because refreshSelectedChannelSettings reads the page
    // from the stack.
    refreshSelectedChannelSettings();
}

// Copies the selected channel's stored values into the widgets. Signals are blocked so these
// programmatic updates do not run the setter slots. Even an unblocked write is dropped by
// setChannelData when the value is unchanged.
void ConfigCreatorWindow::refreshSelectedChannelSettings() {
    // The magnetic filter box stays unblocked: a row that no longer exists is written back.
    const QList<QObject*> blocked = {ui->elecGainComboBox, ui->elecLPFComboBox,      ui->elecPosLength,
                                     ui->elecNegLength,    ui->elecDipoleDist,       ui->magGainComboBox,
                                     ui->magSensorTypeComboBox, ui->magSerialNumEntry};
    for (QObject* object : blocked)
        object->blockSignals(true);

    const int page = ui->configSettingsStackedWidget->currentIndex();
    ui->networkConfig->setVisible(page == NetworkPage);
    if (page != EmptyPage) {
        // For the NET and GNSS pages this still refreshes the disk usage label.
        // setChannelSettingsEnabled only touches the electric and magnetic checkboxes.
        setChannelSettingsEnabled(page, getChannelData(ChannelSettingsItem::Enabled).toBool());
        refreshDiskUsageLbl();
    }
    if (page == MagneticPage) {
        const int sensorType = getChannelData(ChannelSettingsItem::SensorTypeId).toInt();
        // The gain filter is set before the gain row is applied, because the stored gain is a row
        // index into the filtered gain list.
        magGainList.setGroupingFilter(static_cast<SensorType>(sensorType));
        ui->magGainComboBox->setCurrentIndex(getChannelData(ChannelSettingsItem::Gain).toInt());
        ui->magSensorTypeComboBox->setCurrentIndex(sensorList->getRowByType(sensorType));
        const int row = ui->magSensorTypeComboBox->currentIndex();
        // The serial number entry is disabled for sensors whose comms type is 1. setSensorType
        // applies the same rule.
        ui->magSerialNumEntry->setEnabled(sensorList->data(row, SensorModel::SensorCommsType, Qt::DisplayRole).toInt() != 1);
        ui->magSerialNumEntry->setValue(getChannelData(ChannelSettingsItem::SensorSerial).toInt());
        ui->magLPFComboBox->setCurrentIndex(getChannelData(ChannelSettingsItem::LowPassFilter).toInt());
    } else if (page == ElectricPage) {
        ui->elecGainComboBox->setCurrentIndex(getChannelData(ChannelSettingsItem::Gain).toInt());
        ui->elecLPFComboBox->setCurrentIndex(getChannelData(ChannelSettingsItem::LowPassFilter).toInt());
        ui->elecPosLength->setValue(getChannelData(ChannelSettingsItem::Length1).toDouble());
        ui->elecNegLength->setValue(getChannelData(ChannelSettingsItem::Length2).toDouble());
        ui->elecDipoleDist->setValue(getChannelData(ChannelSettingsItem::LineLength).toDouble());
    }

    for (QObject* object : blocked)
        object->blockSignals(false);
}

// Both checkboxes are blocked so that setChecked does not call back into setEnabled and write the
// value to the model again.
void ConfigCreatorWindow::setChannelSettingsEnabled(int page, bool enabled) {
    QSignalBlocker elec(ui->elecEnabledCheckBox);
    QSignalBlocker mag(ui->magEnabledCheckBox);
    if (page == MagneticPage) {
        ui->magEnabledCheckBox->setChecked(enabled);
        ui->magSettingsFrame->setEnabled(enabled);
    } else if (page == ElectricPage) {
        ui->elecEnabledCheckBox->setChecked(enabled);
        ui->elecSettingsFrame->setEnabled(enabled);
    }
    refreshDiskUsageLbl();
}

// Reads from the first selected channel in the selected schedule. With no selection it returns an
// invalid QVariant, which converts to false or 0.
QVariant ConfigCreatorWindow::getChannelData(ChannelSettingsItem::ChannelSettingsColumn column) {
    if (selectedChannels.isEmpty())
        return QVariant();
    return model.getChannelData(selectedSchedule, selectedChannels.first(), column);
}

// Writes the value to every selected channel in the selected schedule. It returns false if any
// write that was attempted failed. Channels skipped because they already held the value count as
// success. For example, with two tags where one already matches and the other write fails, the
// result is false, nothing counts as changed, and unsavedChanges is not touched.
bool ConfigCreatorWindow::setChannelData(ChannelSettingsItem::ChannelSettingsColumn column, const QVariant& value) {
    // Showing a channel writes its own values back through the boxes: only a different value is an edit.
    bool all = true;
    bool changed = false;
    for (const QString& tag : selectedChannels) {
        if (model.getChannelData(selectedSchedule, tag, column) == value)
            continue;
        const bool set = model.setChannelData(selectedSchedule, tag, column, value);
        all = set && all;
        changed = changed || set;
    }
    if (changed)
        unsavedChanges = true;
    return all;
}

// This slot has the same signature as QWidget::setEnabled, so calls made through a
// ConfigCreatorWindow reach this method instead. It stores the flag and then syncs the checkbox
// and the settings frame.
void ConfigCreatorWindow::setEnabled(bool enabled) {
    setChannelData(ChannelSettingsItem::Enabled, enabled);
    setChannelSettingsEnabled(ui->channelComboBox->currentData(kPageRole).toInt(), enabled);
    refreshDiskUsageLbl();
}

// Gain and low-pass filter are stored as row indices of the currently filtered proxy lists, not as
// physical values.
void ConfigCreatorWindow::setGain(int index) {
    setChannelData(ChannelSettingsItem::Gain, index);
}

void ConfigCreatorWindow::setLowPassFilter(int index) {
    setChannelData(ChannelSettingsItem::LowPassFilter, index);
}

void ConfigCreatorWindow::setPosElecDist(double dist) {
    setChannelData(ChannelSettingsItem::Length1, dist);
}

void ConfigCreatorWindow::setNegElecDist(double dist) {
    setChannelData(ChannelSettingsItem::Length2, dist);
}

void ConfigCreatorWindow::setDipoleDist(double dist) {
    setChannelData(ChannelSettingsItem::LineLength, dist);
}

void ConfigCreatorWindow::setSensorSerialNumber(int serialNumber) {
    setChannelData(ChannelSettingsItem::SensorSerial, serialNumber);
}

// Changes the sensor type and carries the gain over by its text when the gain grouping changes. If
// the same text is not offered, it falls back to "Normal", and otherwise to row 0. For example, if
// the old gain was "High" and the new list holds "Low" and "Normal", the stored gain becomes row
// 1.
void ConfigCreatorWindow::setSensorType(int index) {
    const int oldGrouping = magGainList.getGroupingFilter();
    const int oldGainRow = getChannelData(ChannelSettingsItem::Gain).toInt();
    // The old text must be read before the filter changes, because the stored row refers to the
    // old filtered rows.
    const QString oldGainText = magGainList.index(oldGainRow, 1).data().toString();

    // index is a row of the sensor type combo, so the type id is read through the sensorList
    // proxy.
    const int sensorType = sensorList->data(index, SensorModel::SensorTypeID, Qt::DisplayRole).toInt();
    setChannelData(ChannelSettingsItem::SensorTypeId, sensorType);
    magGainList.setGroupingFilter(static_cast<SensorType>(sensorType));

    if (magGainList.getGroupingFilter() != oldGrouping) {
        int newRow = -1;
        for (int row = 0; row < magGainList.rowCount() && newRow < 0; ++row)
            if (magGainList.index(row, 1).data().toString() == oldGainText)
                newRow = row;
        if (newRow < 0) {
            newRow = 0;
            // The loop does not stop at the first match, so the last "Normal" row wins.
            for (int row = 0; row < magGainList.rowCount(); ++row)
                if (magGainList.index(row, 1).data().toString() == QLatin1String("Normal"))
                    newRow = row;
        }
        // When the grouping is unchanged, the stored gain row is left as it is.
        setChannelData(ChannelSettingsItem::Gain, newRow);
    }
    ui->magSerialNumEntry->setEnabled(sensorList->data(index, SensorModel::SensorCommsType, Qt::DisplayRole).toInt() != 1);
}

void ConfigCreatorWindow::showElecLPFTooltip() {
    // The label's tooltip is shown at a fixed offset from the label's top-left corner, mapped to
    // screen coordinates.
    QToolTip::showText(ui->elecLPFLabel->mapToGlobal(QPoint(20, 10)), ui->elecLPFLabel->toolTip());
}

void ConfigCreatorWindow::showMagLPFTooltip() {
    QToolTip::showText(ui->magLPFLabel->mapToGlobal(QPoint(20, 10)), ui->magLPFLabel->toolTip());
}

// Counts the enabled E1..En channels in the selected schedule. The tags are built the same way as
// in refreshChannelList.
int ConfigCreatorWindow::getTotalElecEnabled() {
    int count = 0;
    const int n = receiverInt(ReceiverPanelItem::ElectricChannelCount);
    for (int i = 1; i <= n; ++i)
        if (model.getChannelData(selectedSchedule, QStringLiteral("E%1").arg(i), ChannelSettingsItem::Enabled).toBool())
            ++count;
    return count;
}

int ConfigCreatorWindow::getTotalMagEnabled() {
    int count = 0;
    const int m = receiverInt(ReceiverPanelItem::MagneticChannelCount);
    for (int i = 1; i <= m; ++i)
        if (model.getChannelData(selectedSchedule, QStringLiteral("H%1").arg(i), ChannelSettingsItem::Enabled).toBool())
            ++count;
    return count;
}

int ConfigCreatorWindow::getTotalEnabledChannels() {
    return getTotalElecEnabled() + getTotalMagEnabled();
}

// Sets every channel of schedule 0 to the last row of the range-filtered LPF lists. This writes to
// the model directly, bypassing setChannelData. An empty filtered list would write -1.
void ConfigCreatorWindow::restoreDefaultLPF() {
    // Later schedules copy row 0 when they are added; the flag is left as it is.
    const int n = receiverInt(ReceiverPanelItem::ElectricChannelCount);
    const int m = receiverInt(ReceiverPanelItem::MagneticChannelCount);
    for (int i = 1; i <= n; ++i)
        model.setChannelData(0, QStringLiteral("E%1").arg(i), ChannelSettingsItem::LowPassFilter, elecLPFList.rowCount() - 1);
    for (int i = 1; i <= m; ++i)
        model.setChannelData(0, QStringLiteral("H%1").arg(i), ChannelSettingsItem::LowPassFilter, magLPFList.rowCount() - 1);
}

// Leaves the view untouched while the graphic-scheme checkbox is both enabled and checked.
void ConfigCreatorWindow::displayReceiverScene() {
    if (ui->viewGraphicSchemeCheckBox->isEnabled() && ui->viewGraphicSchemeCheckBox->isChecked())
        return;
    ui->receiverGraphicsView->setScene(receiverSceneItem);
    ui->receiverGraphicsView->viewport()->update();
}

void ConfigCreatorWindow::refreshLayout() {
    {
        // Blocked so that restoring the index does not run setLayoutGeometry and write the
        // geometry back.
        QSignalBlocker blocker(ui->layoutGeometryComboBox);
        ui->layoutGeometryComboBox->setCurrentIndex(metaInt(ConfigMetaItem::LayoutGeometry));
    }
    ui->siteNameEntry->setText(data(model.getMetaIndex(ConfigMetaItem::StationName)).toString());
    ui->operatorEntry->setText(data(model.getMetaIndex(ConfigMetaItem::OperatorName)).toString());
    // The company entry follows the copied model like the other layout fields.
    ui->companyEntry->setText(data(model.getMetaIndex(ConfigMetaItem::CompanyName)).toString());
}

void ConfigCreatorWindow::setLayoutGeometry(int index) {
    // Combo row 1 maps to LAYOUT_PARALLEL. Every other index, including -1, maps to
    // LAYOUT_ORTHOGONAL.
    setData(model.getMetaIndex(ConfigMetaItem::LayoutGeometry), index == 1 ? LAYOUT_PARALLEL : LAYOUT_ORTHOGONAL);
    refreshDiskUsageLbl();
}

void ConfigCreatorWindow::setSurveyName(const QString& text) {
    setData(model.getMetaIndex(ConfigMetaItem::SurveyName), text);
}

void ConfigCreatorWindow::setCompanyName(const QString& text) {
    setData(model.getMetaIndex(ConfigMetaItem::CompanyName), text);
}

void ConfigCreatorWindow::setStationName(const QString& text) {
    setData(model.getMetaIndex(ConfigMetaItem::StationName), text);
}

void ConfigCreatorWindow::setOperators(const QString& text) {
    setData(model.getMetaIndex(ConfigMetaItem::OperatorName), text);
}

void ConfigCreatorWindow::setConfigNotes(const QString& configNotes) {
    // Notes belong to the selected schedule, not to the configuration's meta data.
    setData(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Notes), configNotes);
}

// Changes the receiver type. TDEM surveys and a repeated choice of the current type are ignored.
// rateOf gives 0 for out-of-range types, so the rate comparison stays defined.
void ConfigCreatorWindow::changeReceiverType(ReceiverTypes newType) {
    const int current = receiverInt(ReceiverPanelItem::ReceiverType);
    if (surveyTechnique() == SURVEY_TECHNIQUE_TDEM || static_cast<int>(newType) == current)
        return;
    const auto rateOf = [](int type) -> int {
        return type >= 0 && type < RECEIVER_TYPE_COUNT ? static_cast<int>(receiverArray[type].baseSamplingRate) : 0;
    };
    const int oldRate = rateOf(current);
    const int newRate = rateOf(static_cast<int>(newType));
    const int rows = scheduleRowCount();

    // The combo and the selection are reset to "---" before the channel list is rebuilt for the
    // new type.
    ui->channelComboBox->setCurrentIndex(0);
    setSelectedChannel(QStringLiteral("---"));

    // The warning appears only when there are unsaved changes, the base rate differs and the
    // selected decimation row runs at 96000.
    if (unsavedChanges && oldRate != newRate &&
        decimationList.data(ui->decSchemeCmb->currentIndex(), DecimationModel::Rate).toInt() == 96000) {
        QString text;
        if (rows == 1) {
            text = tr("Only KVR-4N and ZT40 receivers support 96k samples/second, changing receiver types will reset "
                      "the selected data density.\n");
        } else {
            text = tr("Only KVR-4N and ZT40 receivers support 96k samples/second, changing receiver types will reset "
                      "the selected data density for the following schedules:\n\n");
            for (int r = 0; r < rows; ++r)
                text += data(model.getScheduledItemIndex(r, ScheduleDataItem::Name)).toString() + QLatin1Char('\n');
        }
        text += tr("\nDo you still want to proceed?");
        QMessageBox box(QMessageBox::Information, tr("Supported sampling rates change"), text,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        if (showBox(box) != QMessageBox::Ok) {
            // On cancel, the action for the current type is checked again, because the action
            // group has already moved the check to the new type.
            for (QAction* action : receiverActions->actions())
                if (action->data().toInt() == current)
                    action->setChecked(true);
            return;
        }
    }

    setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), static_cast<int>(newType));

    // For each schedule, the decimation list is filtered to what that row can use. A scheme that
    // is not offered (index < 0) is replaced with the new type's default, where Mode 0 selects the
    // continuous default. For example, with 2 schedules both rows are checked, each against its
    // own filter.
    if (oldRate != newRate) {
        for (int r = 0; r < rows; ++r) {
            filterDecModel(r);
            const int id = data(model.getScheduledItemIndex(r, ScheduleDataItem::DecimationScheme)).toInt();
            if (decimationList.getIdxOfDecId(static_cast<DecimationModel::DecimationId>(id)) < 0) {
                const bool continuous = data(model.getScheduledItemIndex(r, ScheduleDataItem::Mode)).toInt() == 0;
                setData(model.getScheduledItemIndex(r, ScheduleDataItem::DecimationScheme),
                        static_cast<int>(DecimationModel::getDefaultDecId(newType, continuous)));
            }
        }
        updateCurrentDataDensity(ui->continuousSamplingRadioBtn->isChecked());
        if (isControlledSource(surveyTechnique())) {
            // For CSAMT or TDEM, the transmitter schedule header carries the sample rate, so it is
            // rewritten with the new base rate and the label is updated to match.
            auto header = data(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>();
            header.sampleRate = static_cast<uint32_t>(newRate);
            setData(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader), QVariant::fromValue(header));
            ui->baseSamplingRateLbl->setText(QString::number(newRate));
        }
    }

    // Read after the new type is stored, so the LPF filters use the new type's range.
    // restoreDefaultLPF must come after the filters are set, since it picks the last filtered row.
    const int family = receiverInt(ReceiverPanelItem::LpfRange);
    elecLPFList.setRangeFilter(family);
    magLPFList.setRangeFilter(family);
    restoreDefaultLPF();
    refreshRTMTWidgets();
    refreshActions();
    refreshChannelList();
    refreshDiskUsageLbl();
    // Re-syncs the checkboxes with the rebuilt channel combo and the current selection.
    setChannelSettingsEnabled(ui->channelComboBox->currentData(kPageRole).toInt(),
                              getChannelData(ChannelSettingsItem::Enabled).toBool());
    receiverSceneItem->refreshReceiverPanel();
    displayReceiverScene();
}

// Switches the UI to the survey technique. Acquisition page 2 is for TDEM, page 1 for CSAMT, and
// page 0 for any other technique.
void ConfigCreatorWindow::updateSurveyMode() {
    const int technique = surveyTechnique();
    ui->dataAcquisitionStackWidget->setCurrentIndex(0);
    const auto records = data(model.getMetaIndex(ConfigMetaItem::TxScheduleRecords)).value<std::vector<txScheduleRecord_t>>();
    if (technique == SURVEY_TECHNIQUE_TDEM) {
        ui->dataAcquisitionStackWidget->setCurrentIndex(2);
        ui->autoPowerLabel->hide();
        ui->autoPowerModeCheckBox->hide();
        ui->autoPowerModeInfo->hide();
        ui->samplingRate->setText(QString::number(receiverInt(ReceiverPanelItem::BaseSampleRate)));
        if (!records.empty()) {
            // Formatted with six significant digits: 0.25 gives "0.25 Hz" and 1234567 gives
            // "1.23457e+06 Hz".
            ui->txFreq->setText(QString::number(static_cast<double>(records.front().frequency), 'g', 6) + tr(" Hz"));
            // Flags 1 to 3 select the waveform text. Any other flag leaves the label's previous
            // text.
            switch (records.front().flag) {
            case 1: ui->txWave->setText(tr("TDEM Bipolar 50%")); break;
            case 2: ui->txWave->setText(tr("TDEM Bipolar 33%")); break;
            case 3: ui->txWave->setText(tr("TDEM Bipolar 25%")); break;
            default: break;
            }
        }
        // TDEM disables both the schedule and the receiver menus. The CSAMT branch disables only
        // the schedule menu.
        ui->menuSchedule->setEnabled(false);
        ui->menuSchedule->setToolTip(tr("Schedule configuration is not supported for TDEM"));
        ui->menuReceiver->setEnabled(false);
    } else if (technique == SURVEY_TECHNIQUE_CSAMT) {
        ui->dataAcquisitionStackWidget->setCurrentIndex(1);
        const auto header = data(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>();
        ui->baseSamplingRateLbl->setText(QString::number(header.sampleRate));
        updateTransmissionCycle();
        ui->menuSchedule->setEnabled(false);
        ui->menuSchedule->setToolTip(tr("Schedule configuration is not supported for CSAMT"));
        ui->menuSchedule->setToolTipsVisible(true);
    }
    // Controlled-source surveys hide layout geometry and electrode lengths, show the dipole
    // distance instead, and lock the sampling mode and decimation scheme.
    const bool controlled = isControlledSource(technique);
    for (QWidget* widget : {static_cast<QWidget*>(ui->lbl_LayoutGeometry), static_cast<QWidget*>(ui->layoutGeometryComboBox),
                            static_cast<QWidget*>(ui->lbl_elecPos), static_cast<QWidget*>(ui->elecPosLength),
                            static_cast<QWidget*>(ui->lbl_elecNeg), static_cast<QWidget*>(ui->elecNegLength)})
        widget->setVisible(!controlled);
    for (QWidget* widget : {static_cast<QWidget*>(ui->lbl_dipole), static_cast<QWidget*>(ui->dipole_info),
                            static_cast<QWidget*>(ui->elecDipoleDist)})
        widget->setVisible(controlled);
    ui->continuousSamplingRadioBtn->setEnabled(!controlled);
    ui->decimatedSamplingRadioBtn->setEnabled(!controlled);
    ui->decSchemeCmb->setEnabled(!controlled);
    // Clears the flag after all the updates above, so nothing written during the mode switch, and
    // no change pending before it, counts as unsaved.
    unsavedChanges = false;
}
