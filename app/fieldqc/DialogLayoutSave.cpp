// The layout form's checks and saving, and the edits that save at once (transmitter and magnetic
// sources, advanced TDEM settings, CSAMT stations).
#include "fieldqc/DialogLayout.h"

#include "ui_DialogLayout.h"

#include "calibration/CalibrationMetaTypes.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/SaveJsonCode.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "fieldqc/FieldQcProjectWindow.h"
#include "receditors/DialogAdvTDEMProcSettings.h"
#include "receditors/DialogCSAMTMagneticSelector.h"
#include "receditors/DialogJEXSelector.h"
#include "receditors/RecordingDataWidgetMapper.h"
#include "receiverconfig/LayoutGeometries.h"
#include "recordings/RecordingProxyModel.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"

#include <QScopeGuard>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

// Only CSAMT and MT recordings have dipoles to check; every other type passes. The MT check casts
// the layout combo's current index to LayoutGeometries, so the combo's items must stay in the
// enum's order.
bool DialogLayout::dipolesValid() const {
    switch (recordingType()) {
    case REC_TYPE_CSAMT: return ui->csamtElecWidget->validateELines();
    case REC_TYPE_MT:
        return ui->elecWidget->validateELines(static_cast<LayoutGeometries>(ui->comboLayoutType->currentIndex()));
    default: return true;
    }
}

// All checks run before the model is touched, so a refused save changes nothing. The dipole check
// for an approved recording and the serial check throw to the caller, while an invalid dipole on
// any other status only warns and returns.
void DialogLayout::save() {
    if (!currentIndex.isValid())
        return;
    if (ui->statusButtonGroup->getStatus() == ITEM_APPROVED && !dipolesValid())
        throw VtException("Dipole lengths must be greater than 0.", "dialogs/DialogLayout.cpp:523", VT_INVALID_INPUT);
    if (!checkSerialNumbersValid())
        throw VtException("Serial numbers between non-triaxial sensors must be unique.",
                          "dialogs/DialogLayout.cpp:530", VT_INVALID_INPUT);
    if (!dipolesValid()) {
        VtExceptionHandler::presenter()->showWarning(nullptr, tr("Invalid dipole length"),
                                                     tr("Dipole length cannot be zero."));
        return;
    }

    // A persistent index keeps pointing at the recording's row if the proxy re-sorts or refilters
    // while fields are written.
    const QPersistentModelIndex recording = currentIndex;
    const QModelIndex keepInView = recording.sibling(recording.row(), RC::AlwaysShown);
    recordingModel->setData(keepInView, true, Qt::EditRole);
    // Cleared on every way out, a failed write included, or the recording would ignore every filter.
    const auto clearKeepInView = qScopeGuard([this, recording] {
        if (recording.isValid())
            recordingModel->setData(recording.sibling(recording.row(), RC::AlwaysShown), false, Qt::EditRole);
    });

    // The mapped form fields reach the model before the per-type channel widgets submit their own
    // edits.
    mapper->submit();
    const QString id = recordingValue(RC::UniqueID).toString();
    switch (recordingType()) {
    case REC_TYPE_MT:
        ui->elecWidget->submitChanges();
        ui->magWidget->submitChanges();
        ui->magWidget->refreshSensorCalBtns();
        break;
    case REC_TYPE_CSAMT:
        ui->csamtElecWidget->submitChanges();
        ui->magWidget->submitChanges();
        ui->magWidget->refreshSensorCalBtns();
        // CSAMT changes gathered since the last save are announced once here, and each set or flag
        // is reset straight after, so the next save reports only what changed after this one.
        if (!sensorChangedTags.isEmpty()) {
            emit csamtSensorUpdated(id, sensorChangedTags.values());
            sensorChangedTags.clear();
        }
        if (calibrationChanged) {
            emit csamtCalUpdated();
            calibrationChanged = false;
        }
        if (!stationChangedTags.isEmpty() || locationChanged) {
            emit csamtMetaDataUpdated(id, stationChangedTags.values(), locationChanged);
            stationChangedTags.clear();
            locationChanged = false;
        }
        break;
    case REC_TYPE_JEX: ui->jexWidget->submitChanges(); break;
    case REC_TYPE_TDEM:
        ui->tdemMagWidget->submitChanges();
        emit updateRequested();
        break;
    default: break;
    }
    // The form is marked Tracking and the edit bar hidden before the write; both failure paths
    // below put Editing and the bar back.
    editState = Tracking;
    ui->layoutMessage->hide();
    ui->recordingIDLabel->setFocus();

    // A failed write keeps the edits in the model and the bar up, so the user can save again.
    const bool writable = recording.sibling(recording.row(), RC::Writable).data().toBool();
    int code = SAVE_JSON_SUCCESS;
    try {
        code = recordingModel->save(recording);
    } catch (...) {
        editState = Editing;
        showEditMessage();
        throw;
    }
    // A read-only answer counts as success only when the row's Writable flag is false:
    // SAVE_JSON_READ_ONLY with Writable false returns normally, the same code with Writable true
    // throws, and any other failing code throws.
    if (code != SAVE_JSON_SUCCESS && !(code == SAVE_JSON_READ_ONLY && !writable)) {
        editState = Editing;
        showEditMessage();
        throw VtException(VeltropUtil::getErrMsgFromCode(static_cast<SaveJsonCode>(code)).toStdString(),
                          VT_LOCATION("fieldqc/DialogLayout.cpp"), VT_WRITING_FAILED);
    }
}

// Fills missing with the tags of enabled channels whose ChanTypeCol is 1 and whose sensor type
// name is empty or UNKNOWN in any case, such as "Unknown"; when processType is 2 it returns true
// and leaves missing untouched.
bool DialogLayout::validateSensorTypes(QStringList& missing) const {
    if (processType == 2)
        return true;
    bool valid = true;
    for (const QString& tag : channelTags(currentIndex)) {
        if (!recordingModel->chanData(currentIndex, tag, CC::ChanOn).toBool() ||
            recordingModel->chanData(currentIndex, tag, CC::ChanTypeCol).toInt() != 1)
            continue;
        const QString name = recordingModel->chanData(currentIndex, tag, CC::ChanSensorTypeName).toString();
        if (name.isEmpty() || name.toUpper() == QLatin1String("UNKNOWN")) {
            missing << tag;
            valid = false;
        }
    }
    return valid;
}

// Gives one entry per channel whose ChanTypeCol is 1, whether on or off, read from the TDEM
// magnetic panel for TDEM and from the MT magnetic panel otherwise; a sensor type that is not an
// integer becomes 0. JEX recordings and an invalid index give an empty list.
QList<DialogLayout::SensorInfo> DialogLayout::getSensorInfos() const {
    QList<SensorInfo> infos;
    const RecordingType type = recordingType();
    if (type == REC_TYPE_JEX || !currentIndex.isValid())
        return infos;
    const ChanMetaWidget* panel = type == REC_TYPE_TDEM ? static_cast<ChanMetaWidget*>(ui->tdemMagWidget)
                                                        : static_cast<ChanMetaWidget*>(ui->magWidget);
    for (const QString& tag : channelTags(currentIndex)) {
        if (recordingModel->chanData(currentIndex, tag, CC::ChanTypeCol).toInt() != 1)
            continue;
        SensorInfo info;
        info.serial = panel->getData(tag, MagMetaWidget::SerialCol).toInt();
        bool ok = false;
        info.sensorType = panel->getData(tag, MagMetaWidget::SensorCol, QVariant(Qt::UserRole)).toInt(&ok);
        if (!ok)
            info.sensorType = 0;
        infos << info;
    }
    return infos;
}

void DialogLayout::removeDuplicateSensorInfo(QList<SensorInfo>& list) {
    // std::unique drops only adjacent equal entries, so the sort must come first; entries that
    // compare equal then collapse to one.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Entries with serial 0 are ignored. Triaxial entries are deduplicated before joining the rest, so
// equal triaxial entries count once, while the others must all differ: two non-triaxial entries
// with serial 7 fail, as does a triaxial 12 beside a non-triaxial 12. Without a sensorModel, every
// entry counts as non-triaxial.
bool DialogLayout::checkSerialNumbersValid() const {
    QList<SensorInfo> triaxial;
    QList<SensorInfo> others;
    for (const SensorInfo& info : getSensorInfos()) {
        if (info.serial == 0)
            continue;
        const bool isTriaxial =
            sensorModel && sensorModel->dataAtSensorID(info.sensorType, SensorModel::SensorAxisType, Qt::DisplayRole)
                                   .value<AxisType>() == AXIS_TYPE_THREE;
        (isTriaxial ? triaxial : others) << info;
    }
    removeDuplicateSensorInfo(triaxial);
    others += triaxial;
    for (int i = 0; i < others.size(); ++i)
        for (int j = i + 1; j < others.size(); ++j)
            if (others[i].serial == others[j].serial)
                return false;
    return true;
}

void DialogLayout::editCsamtMagSourceRequested() {
    if (recordingType() != REC_TYPE_CSAMT)
        return;
    // The selector gets the project path only in project-library mode with a project window;
    // otherwise it gets an empty path.
    const QString projectPath =
        layoutMode == LayoutProjectLibrary && projectWindow ? projectWindow->projectPath() : QString();
    DialogCSAMTMagneticSelector selector(recordingModel, currentIndex, sensorModel, projectPath, this);
    if (selector.exec() != QDialog::Accepted)
        return;
    const QString oldRec = recordingValue(RC::MagSourceRecording).toString();
    const QString oldTag = recordingValue(RC::MagSourceChannel).toString();
    const QString newRec = selector.getRecSourceId();
    const QString newTag = selector.selectedChannel;
    // A cancelled choice, an empty recording or channel, or the source that is already set leaves
    // the recording as it is.
    if (newRec.isEmpty() || newTag.isEmpty() || (newRec == oldRec && newTag == oldTag))
        return;
    const QPersistentModelIndex recording = currentIndex;
    recordingModel->setData(recording.sibling(recording.row(), RC::MagSourceRecording), newRec, Qt::EditRole);
    recordingModel->setData(recording.sibling(recording.row(), RC::MagSourceChannel), newTag, Qt::EditRole);
    mapper->submit();
    emit updateRequested();
    // save() may throw, in which case csamtHChanChanged is not emitted; the persistent index
    // captured earlier is mapped to the source model afterwards.
    save();
    emit csamtHChanChanged(recordingModel->mapToSource(recording));
}

// Acts only on TDEM recordings: the chosen source ID is stored in TxUserAssignedId, and the
// panel's transmitter metadata is refreshed before the form is submitted and saved.
void DialogLayout::editJexSourceRequested() {
    if (recordingType() != REC_TYPE_TDEM)
        return;
    const QString projectPath =
        layoutMode == LayoutProjectLibrary && projectWindow ? projectWindow->projectPath() : QString();
    DialogJEXSelector selector(recordingModel, currentIndex, projectPath, this);
    if (selector.exec() != QDialog::Accepted || selector.getRecSourceId().isEmpty())
        return;
    recordingModel->setData(currentIndex.sibling(currentIndex.row(), RC::TxUserAssignedId), selector.getRecSourceId(),
                            Qt::EditRole);
    ui->tdemMagWidget->refreshTxMetadata();
    mapper->submit();
    emit updateRequested();
    save();
}

void DialogLayout::editAdvTDEMProcSettingsRequested() {
    if (!currentIndex.isValid())
        return;
    DialogAdvTDEMProcSettings settings(recordingModel, currentIndex, this);
    settings.setEventFilter(eventFilter);
    if (settings.exec() == QDialog::Accepted)
        save();
}

void DialogLayout::stationDataChanged(const QSet<QString>& tags) {
    mapper->submit();
    emit updateRequested();
    // Tags accumulate across calls, and locationChanged stays set until the CSAMT branch of save()
    // reports and resets them; for other recording types they are kept.
    stationChangedTags += tags;
    locationChanged = true;
    save();
}

