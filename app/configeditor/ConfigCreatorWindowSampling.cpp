// Sampling mode, decimation scheme, disk usage and real-time MT of the configuration editor.
#include "configeditor/ConfigCreatorWindow.h"

#include "ui_ConfigCreatorWindow.h"

#include "common/VeltropUtil.h"
#include "receiverconfig/DiagramDecimationScene.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"

#include <QSettings>
#include <QToolTip>

void ConfigCreatorWindow::filterDecModel(int row) {
    decimationList.setFilters(
        static_cast<RecordingMode>(data(model.getScheduledItemIndex(row, ScheduleDataItem::Mode)).toInt()),
        receiverInt(ReceiverPanelItem::BaseSampleRate),
        static_cast<ReceiverTypes>(receiverInt(ReceiverPanelItem::ReceiverType)));
    decimationList.invalidate();
}

// The list is filtered for the selected row before any index is picked from it, so the lookups
// below run against the schemes that fit this row's mode, rate and receiver.
void ConfigCreatorWindow::setupDecComboBox() {
    ui->decSchemeCmb->setModel(&decimationList);
    ui->decSchemeCmb->setModelColumn(0);
    filterDecModel(selectedSchedule);

    QSettings settings;
    settings.beginGroup(QStringLiteral("DecimationScheme"));
    // A missing key gives -1 rather than the 0 that value().toInt() would return, so "nothing
    // stored" can be told apart from a stored scheme id.
    const int storedId = settings.contains(QStringLiteral("decSchemeId")) ? settings.value(QStringLiteral("decSchemeId")).toInt() : -1;
    const int storedRate = settings.value(QStringLiteral("sampleRate")).toInt();
    const int storedMode = settings.value(QStringLiteral("recordingMode")).toInt();
    settings.endGroup();

    const int mode = data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Mode)).toInt();
    // The remembered scheme is reused only if it was saved under the same base sample rate and
    // recording mode as the selected row. For example, a scheme stored with rate 24000 is ignored
    // once the receiver reports 48000, and the row keeps its own scheme. When the scheme is
    // reused, it is also written into the row so that the model matches the combo box.
    if (storedId != -1 && storedRate == receiverInt(ReceiverPanelItem::BaseSampleRate) && storedMode == mode) {
        ui->decSchemeCmb->setCurrentIndex(decimationList.getIdxOfDecId(static_cast<DecimationModel::DecimationId>(storedId)));
        setData(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DecimationScheme), storedId);
    } else {
        const int id = data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DecimationScheme)).toInt();
        ui->decSchemeCmb->setCurrentIndex(decimationList.getIdxOfDecId(static_cast<DecimationModel::DecimationId>(id)));
    }
}

// Takes true for continuous (full-rate) sampling. Full rate turns the graphic scheme view off,
// switches back to the receiver scene and keeps the checkbox disabled until sparse sampling is
// chosen again.
void ConfigCreatorWindow::updateCurrentDataDensity(bool isFullRate) {
    if (isFullRate) {
        ui->viewGraphicSchemeCheckBox->setChecked(false);
        displayReceiverScene();
    }
    ui->viewGraphicSchemeCheckBox->setEnabled(!isFullRate);
    const QModelIndex modeIndex = model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Mode);
    // The old mode is kept to detect a real switch. A switch replaces the scheme with the receiver
    // type's default for the new mode. Re-applying the same mode, as row selection does, keeps the
    // scheme already stored in the row.
    const int oldMode = data(modeIndex).toInt();
    const int newMode = isFullRate ? RECORDING_MODE_CONTINUOUS : RECORDING_MODE_SPARSE;
    setData(modeIndex, newMode);
    // The list is refiltered after the new mode is written, so the id lookup below runs against
    // the list for that mode.
    filterDecModel(selectedSchedule);
    int id = data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DecimationScheme)).toInt();
    if (oldMode != newMode)
        id = DecimationModel::getDefaultDecId(static_cast<ReceiverTypes>(receiverInt(ReceiverPanelItem::ReceiverType)),
                                              isFullRate);
    setDataDensity(decimationList.getIdxOfDecId(static_cast<DecimationModel::DecimationId>(id)));
}

// The combo box is set with its signals blocked so this method is not entered again through its
// change handler. The disk estimate must run after setCurrentIndex, because it reads the combo's
// current index. The scheme id, the density text and the tooltip all follow the same index.
void ConfigCreatorWindow::setDataDensity(int index) {
    {
        QSignalBlocker blocker(ui->decSchemeCmb);
        ui->decSchemeCmb->setCurrentIndex(index);
    }
    setData(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DecimationScheme),
            decimationList.data(index, DecimationModel::Id));
    refreshDiskUsageLbl();
    const QString description = decimationList.data(index, DecimationModel::Description).toString();
    ui->dataDensityHelpK712->setToolTip(description);
    setData(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DensityText), description);
    // The decimation scene may not exist yet; its drawing is only updated when it does.
    if (decimationSceneItem)
        decimationSceneItem->setCurrentGraphic(decimationList.data(index, DecimationModel::Drawing).toString());
}

QString ConfigCreatorWindow::diskUsageText(qint64 bytesPerHour) {
    // Below a kilobyte the conversion sets nothing: show the bytes as they are.
    double value = static_cast<double>(bytesPerHour < 0 ? 0 : bytesPerHour);
    QChar prefix;
    VeltropUtil::convertBytesToHumanReadable(bytesPerHour, &value, &prefix);
    const QString unit = prefix.isNull() ? QString() : QString(prefix);
    // Two decimals plus an optional prefix. For example, 500 bytes leaves the prefix null, so the
    // text reads "500.00 B / Hour".
    return tr("%1 %2B / Hour").arg(QString::number(value, 'f', 2), unit);
}

void ConfigCreatorWindow::refreshDiskUsageLbl() {
    // The estimate is the number of enabled channels times the per-channel density times 2^30. For
    // example, 3 channels at 0.25 give 0.75 × 1073741824 = 805306368 bytes per hour.
    dataDensity = decimationList.data(ui->decSchemeCmb->currentIndex(), DecimationModel::CardSpace).toDouble();
    // The density is in gigabytes per hour and channel, counted in binary gigabytes here.
    const qint64 bytes = static_cast<qint64>(getTotalEnabledChannels() * dataDensity * 1073741824.0);
    ui->estDiskUsageLbl->setText(diskUsageText(bytes));
}

// Shows the row's DensityText, which setDataDensity stores, so the tooltip reflects the last
// scheme applied to the selected row.
void ConfigCreatorWindow::showDataDensityHelp() {
    QToolTip::showText(ui->dataDensityHelpK712->mapToGlobal(QPoint(20, 10)),
                       data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DensityText)).toString());
}

void ConfigCreatorWindow::displayDecimationScene() {
    // With continuous sampling this does nothing and the current scene stays in the view.
    if (!ui->decimatedSamplingRadioBtn->isChecked())
        return;
    ui->receiverGraphicsView->setScene(decimationSceneItem);
    ui->receiverGraphicsView->viewport()->update();
}

void ConfigCreatorWindow::refreshRTMTWidgets() {
    // For KVR-4N receivers the checkbox is disabled but still shows the row's stored value. The
    // help text is kept in the row so that showRTMTHelp can show it later.
    const bool kvr4n = receiverInt(ReceiverPanelItem::ReceiverType) == RECEIVER_KVR4N;
    const QString text =
        kvr4n ? tr("Real-time MT (RT-MT) processing is not available for KVR-4N receivers.")
              : tr("Real-time MT (RT-MT) processing is a quick quality control option which produces an approximate "
                   "resistivity or impedance curve while the receiver is recording. There is no robust rejection, "
                   "remote reference, or calibration applied.");
    const QString help =
        QStringLiteral("<span style=\"font-weight:1000;\">Real-time MT processing</span>") + QStringLiteral("<p>%1</p>").arg(text);
    ui->enableRTMTCheck->setEnabled(!kvr4n);
    // Only RtmtHigh is read; setRTMTEnabled writes the same flag to all three RT-MT columns, so
    // they agree when set through this window.
    ui->enableRTMTCheck->setChecked(data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::RtmtHigh)).toBool());
    ui->rtmtModeHelp->setToolTip(help);
    setData(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::RtmtText), help);
}

// Writes one flag to the high, mid and low RT-MT columns of the selected row.
void ConfigCreatorWindow::setRTMTEnabled(bool tf) {
    for (int column : {ScheduleDataItem::RtmtHigh, ScheduleDataItem::RtmtMid, ScheduleDataItem::RtmtLow})
        setData(model.getScheduledItemIndex(selectedSchedule, column), tf);
}

void ConfigCreatorWindow::showRTMTHelp() {
    QToolTip::showText(ui->rtmtModeHelp->mapToGlobal(QPoint(20, 10)),
                       data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::RtmtText)).toString());
}
