// Schedule type, scheduled recordings and the transmitter frequency schedule of the editor.
#include "configeditor/ConfigCreatorWindow.h"

#include "ui_ConfigCreatorWindow.h"

#include "common/VeltropUtil.h"
#include "configeditor/DialogAddSchedule.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/FreqSchedModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "vtlib/base/TransmitterTypes.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>

namespace {
constexpr int kMaxScheduleRows = 16; // the base schedule and 15 visible ones

const QDateTime kAutoStart = QDateTime::fromSecsSinceEpoch(946684800, Qt::UTC);  // 2000-01-01
const QDateTime kAutoStop = QDateTime::fromSecsSinceEpoch(2145830400, Qt::UTC);  // 2037-12-31
} // namespace

// The title is the translated schedule type name plus " - " and the time zone name. For example,
// type 3 with zone "UTC" gives "Daily Schedule - UTC". A type outside 0 to 4 leaves only " - UTC".
void ConfigCreatorWindow::refreshScheduleTitle() {
    // QT_TR_NOOP only marks these strings for extraction; tr() translates them when the title is
    // built.
    static const char* const titles[] = {QT_TR_NOOP("Manual Press"), QT_TR_NOOP("Automatic Start"),
                                         QT_TR_NOOP("Single Shot Recording"), QT_TR_NOOP("Daily Schedule"),
                                         QT_TR_NOOP("Weekly Recordings")};
    const int type = scheduleType();
    QString title = type >= 0 && type <= 4 ? tr(titles[type]) : QString();
    title += QStringLiteral(" - ") + data(model.getMetaIndex(ConfigMetaItem::TimeZoneName)).toString();
    ui->scheduleTitle->setText(title);
}

// Brings the menu check marks back in line with the model: the receiver action whose data equals
// the stored type, and the schedule action at the type's position.
void ConfigCreatorWindow::refreshActions() {
    const int receiverType = receiverInt(ReceiverPanelItem::ReceiverType);
    for (QAction* action : receiverActions->actions())
        if (action->data().toInt() == receiverType)
            action->setChecked(true);
    const int type = scheduleType();
    const QList<QAction*> types = scheduleActions->actions();
    // A type outside 1 to 4, including NoSchedule, checks the first schedule action.
    types.at(type >= 1 && type <= 4 ? type : 0)->setChecked(true);

    const QString zone = data(model.getMetaIndex(ConfigMetaItem::TimeZoneName)).toString();
    // The zone is looked up by label, then by id, then falls back to the default. trigger() is
    // used rather than setChecked, so the action's own handler runs as well.
    int position = timezones.labels.indexOf(zone);
    if (position < 0)
        position = timezones.tzIds.indexOf(zone);
    if (position < 0)
        position = timezones.defaultIndex;
    const QList<QAction*> zones = timezoneActions->actions();
    if (position >= 0 && position < zones.size())
        zones.at(position)->trigger();
}

void ConfigCreatorWindow::refreshScheduleTableSelection() {
    // With no schedule, the base row 0 is selected; otherwise the last row is selected.
    const int row = scheduleType() == NoSchedule ? 0 : scheduleRowCount() - 1;
    ui->scheduledItemTable->selectRow(row);
    setSelectedSchedule(row, false);
}

void ConfigCreatorWindow::setSelectedSchedule(int row, bool forceSet) {
    // Re-selecting the current row does nothing unless forced, for example after rows were removed
    // or replaced.
    if (row == selectedSchedule && !forceSet)
        return;
    // The refresh steps below write into the model through setData. Restoring the flag at the end
    // undoes whatever they did to it, so selecting a row never counts as an edit on its own.
    const bool remembered = unsavedChanges;
    selectedSchedule = row;
    refreshSelectedChannelSettings();
    {
        // The notes are loaded with signals blocked so that the notes edit handler does not run
        // for text that came from the model.
        QSignalBlocker blocker(ui->configNotesEntry);
        ui->configNotesEntry->setPlainText(data(model.getScheduledItemIndex(row, ScheduleDataItem::Notes)).toString());
    }
    // A non-zero mode means sparse. Both radio buttons are blocked so their toggled handlers do
    // not run; updateCurrentDataDensity then applies the mode once, with continuous checked
    // meaning full rate.
    const bool sparse = data(model.getScheduledItemIndex(row, ScheduleDataItem::Mode)).toInt() != 0;
    {
        // The mode is applied once below, for this row.
        QSignalBlocker continuous(ui->continuousSamplingRadioBtn);
        QSignalBlocker decimated(ui->decimatedSamplingRadioBtn);
        (sparse ? ui->decimatedSamplingRadioBtn : ui->continuousSamplingRadioBtn)->setChecked(true);
    }
    updateCurrentDataDensity(ui->continuousSamplingRadioBtn->isChecked());
    refreshRTMTWidgets();
    setSelectedChannel(selectedChannels.isEmpty() ? QStringLiteral("---") : selectedChannels.join(QLatin1Char(' ')));
    if (receiverSceneItem)
        receiverSceneItem->setScheduledItemIdx(row);
    displayReceiverScene();
    unsavedChanges = remembered;
}

void ConfigCreatorWindow::setSelectedSchedule(const QModelIndex& index) {
    setSelectedSchedule(index.row(), false);
}

void ConfigCreatorWindow::customScheduleContextMenu(const QPoint& point) {
    // A right-click also selects the row. No menu is offered for an automatic schedule or for the
    // base row 0.
    const QModelIndex index = ui->scheduledItemTable->indexAt(point);
    if (!index.isValid())
        return;
    setSelectedSchedule(index.row(), false);
    if (scheduleType() == Auto || index.row() == 0)
        return;
    scheduleMenu->popup(ui->scheduledItemTable->viewport()->mapToGlobal(point));
}

void ConfigCreatorWindow::removeSchedule() {
    const int row = ui->scheduledItemTable->currentIndex().row();
    // Row 0 is the base configuration and is never removed; -1 means no row is current.
    if (row <= 0)
        return;
    // The last timed schedule is replaced rather than removed: a cancelled replacement keeps it,
    // so the user is never left without one nor asked again and again.
    if (scheduleRowCount() <= 2) {
        // A persistent index follows the old schedule even if the new row is inserted before it.
        // For example, base + old becomes base + old + new, and after the removal the new schedule
        // sits in row 1.
        const QPersistentModelIndex old = model.getScheduledItemIndex(row, 0);
        if (!askForScheduledItem())
            return;
        model.removeRows(old.row(), 1, model.getScheduleIndex(0));
        ui->scheduledItemTable->selectRow(1);
        setSelectedSchedule(1, true);
        return;
    }
    model.removeRows(row, 1, model.getScheduleIndex(0));
    unsavedChanges = true;
    // qMax turns the -1 reported when nothing is current into the base row.
    const int current = qMax(0, ui->scheduledItemTable->currentIndex().row());
    setSelectedSchedule(current, true);
}

// The limit is checked before the dialog opens. Returns true only when a row was actually added,
// and false on the limit or on cancel.
bool ConfigCreatorWindow::askForScheduledItem() {
    if (scheduleRowCount() >= kMaxScheduleRows) {
        QMessageBox box(QMessageBox::Information, tr("Maximum Schedules Reached"),
                        tr("The maximum number of available scheduled configurations has been reached. Delete one or "
                           "more in order to add more configurations to the schedule"),
                        QMessageBox::Ok, this);
        showBox(box);
        return false;
    }
    DialogAddSchedule dialog(&model, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ConfigTreeItem* item = model.addScheduledItem(dialog.getScheduleTitle(), dialog.getStart(), dialog.getStop(), true,
                                                  model.getScheduledItemIndex(0, 0));
    unsavedChanges = true;
    // Under CSAMT a new row is forced to continuous sampling with the receiver type's full-rate
    // default scheme.
    if (item && surveyTechnique() == SURVEY_TECHNIQUE_CSAMT) {
        item->setData(ScheduleDataItem::Mode, static_cast<int>(RECORDING_MODE_CONTINUOUS));
        item->setData(ScheduleDataItem::DecimationScheme,
                      static_cast<int>(DecimationModel::getDefaultDecId(
                          static_cast<ReceiverTypes>(receiverInt(ReceiverPanelItem::ReceiverType)), true)));
    }
    return true;
}

void ConfigCreatorWindow::addScheduledItem() {
    if (!askForScheduledItem())
        return;
    // The added row is taken to be the last row and is selected.
    const int last = scheduleRowCount() - 1;
    ui->scheduledItemTable->selectRow(last);
    setSelectedSchedule(last, false);
}

void ConfigCreatorWindow::changeScheduleType(ScheduleTypes newType) {
    const int technique = surveyTechnique();
    const int previous = scheduleType();
    // The schedule type is locked for CSAMT and TDEM, and choosing the current type again does
    // nothing.
    if (technique == SURVEY_TECHNIQUE_CSAMT || technique == SURVEY_TECHNIQUE_TDEM || newType == previous)
        return;
    // Once timed rows exist, a change resets the configuration. The user is asked only if there
    // are unsaved changes; cancelling re-checks the previous type's action.
    if (scheduleRowCount() >= 2) {
        if (unsavedChanges) {
            QMessageBox box(QMessageBox::Information, tr("Schedule change"),
                            tr("Changing the schedule type after adding schedules requires the configuration to be "
                               "reset.\n\nDo you still want to proceed?"),
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            if (showBox(box) != QMessageBox::Ok) {
                scheduleActions->actions().at(previous >= 1 && previous <= 4 ? previous : 0)->setChecked(true);
                return;
            }
        }
        resetConfiguration();
        restoreDefaultLPF();
    }
    ui->scheduleArea->setVisible(newType != NoSchedule);
    // Adding further rows is only allowed for the Single, Daily and Weekly types.
    ui->actionAdd_Scheduled_Configuration->setEnabled(newType == Single || newType == Daily || newType == Weekly);
    setSelectedChannel(selectedChannels.isEmpty() ? QStringLiteral("---") : selectedChannels.first());
    setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), static_cast<int>(newType));
    refreshActions();
    refreshScheduleTitle();
    if (newType == Auto) {
        // An automatic schedule gets its one row between the fixed start and stop times without
        // asking the user.
        model.addScheduledItem(tr("Automatic Start"), kAutoStart, kAutoStop, false, model.getScheduledItemIndex(0, 0));
    } else if (newType == Single || newType == Daily || newType == Weekly) {
        addScheduledItem();
        // If the user cancels the first row of a timed type, the type reverts: to the previous
        // type if that was NoSchedule or Auto, otherwise to Auto, since the previous timed rows
        // were reset. Those two types never enter this branch, so the recursion stops after one
        // level.
        if (scheduleRowCount() <= 1) {
            changeScheduleType(previous == NoSchedule || previous == Auto ? static_cast<ScheduleTypes>(previous) : Auto);
            return;
        }
    }
    refreshScheduleTableSelection();
}

void ConfigCreatorWindow::showFreqSchedule() {
    const auto header = data(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>();
    const auto records = data(model.getMetaIndex(ConfigMetaItem::TxScheduleRecords)).value<std::vector<txScheduleRecord_t>>();
    const auto flags = data(model.getMetaIndex(ConfigMetaItem::TxScheduleEnabled)).value<QVector<bool>>();
    DialogFreqSchedule dialog(header, records, flags);
    // Only the enabled flags come back from the dialog; they are written whatever exec returns.
    dialog.exec();
    setData(model.getMetaIndex(ConfigMetaItem::TxScheduleEnabled), QVariant::fromValue(dialog.getEnabledIndexes()));
    updateTransmissionCycle();
}

void ConfigCreatorWindow::updateTransmissionCycle() {
    const auto header = data(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>();
    const auto records = data(model.getMetaIndex(ConfigMetaItem::TxScheduleRecords)).value<std::vector<txScheduleRecord_t>>();
    const auto flags = data(model.getMetaIndex(ConfigMetaItem::TxScheduleEnabled)).value<QVector<bool>>();
    const int duration = FreqSchedModel::calculateDuration(header, records, flags);
    ui->tx_cycle_durationLbl->setText(tr("Cycles every %1").arg(VeltropUtil::getDurationStr(duration, false)));
    // The frequency count is the number of true flags. For example, {true, false, true} shows 2.
    ui->numFreqsLbl->setText(QStringLiteral("%1").arg(flags.count(true)));
}
