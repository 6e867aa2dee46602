// The layout form's processing: the process type, the Process button with its checks, the set-up
// or field view it opens; and the viewers, calibration plots and recording details.
#include "fieldqc/DialogLayout.h"

#include "ui_DialogLayout.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "common/ChannelDataCols.h"
#include "common/ProcParams.h"
#include "common/RecordingDataCol.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "fieldqc/DialogFieldCSAMT.h"
#include "fieldqc/DialogFieldResistivity.h"
#include "fieldqc/FieldQcProjectWindow.h"
#include "fieldqc/ZKJ31APNTSetup.h"
#include "pnt/DialogPNTPlot.h"
#include "pnt/DialogPNTSetup.h"
#include "receditors/DialogRecordingDetails.h"
#include "receiverconfig/SensorRangeCalculator.h"
#include "recordings/RecordingProxyModel.h"
#include "setup/DialogProcessSetupWizard.h"
#include "tdem/DialogFieldTDEM.h"
#include "viewers/StackedTsViewer.h"
#include "viewers/VtChannelDataViewer.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

// Runs when the layout-type combo changes, and its index becomes the geometry index. The process
// type must be updated first because the button text reads processType. The form then enters edit
// mode, so a layout change counts as an unsaved edit.
void DialogLayout::layoutTypeChanged(int index) {
    updateProcessType(index);
    updateProcessButtonText();
    enterEditMode();
}

// The process type is -1 when the recording cannot be processed, and that hides the Process
// button. CSAMT gets 4 only in field QC and only when RC::NeedsMagSource is false. TDEM gets 5
// only in field QC, and JEX always gets -1. Any other type takes the geometry index when it lies
// in 0..2, so an index of 3 or -1 (an empty combo) gives -1.
void DialogLayout::updateProcessType(int geometryIndex) {
    const bool field = layoutMode == LayoutFieldQC;
    switch (recordingType()) {
    case REC_TYPE_CSAMT: processType = field && !recordingValue(RC::NeedsMagSource).toBool() ? 4 : -1; break;
    case REC_TYPE_TDEM: processType = field ? 5 : -1; break;
    case REC_TYPE_JEX: processType = -1; break;
    default: processType = geometryIndex >= 0 && geometryIndex <= 2 ? geometryIndex : -1; break;
    }
}

void DialogLayout::updateProcessButtonText() {
    // The button is shown first so that a hide from an earlier recording is undone. When the type
    // is -1 it is hidden again and keeps its old text.
    ui->buttonProcess->show();
    if (processType == -1) {
        ui->buttonProcess->hide();
        return;
    }
    switch (recordingType()) {
    case REC_TYPE_CSAMT: ui->buttonProcess->setText(tr("View CSAMT &Results")); break;
    case REC_TYPE_TDEM: ui->buttonProcess->setText(tr("View TDEM &Results")); break;
    default:
        // Other types name the chosen layout, so a combo showing "X" gives "&Process (X)".
        ui->buttonProcess->setText(tr("&Process") + QStringLiteral(" (") + ui->comboLayoutType->currentText() +
                                   QStringLiteral(")"));
        ui->buttonProcess->setToolTip(tr("Set up a processing job"));
        break;
    }
}

// Processing runs in this order: no recording does nothing, then unsaved edits are resolved, then
// the checks, then the view. save() may throw, which ends processing before the checks. Any button
// other than save or discard returns without processing.
void DialogLayout::processClicked() {
    if (!currentIndex.isValid())
        return;
    // 1. Unsaved edits
    if (editState == Editing) {
        QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                        tr("There are unsaved changes made to the current layout."));
        QPushButton* saveBtn = box.addButton(QStringLiteral("&Save changes and Process"), QMessageBox::AcceptRole);
        QPushButton* discardBtn =
            box.addButton(QStringLiteral("&Discard changes and Process"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("&Continue Editing"), QMessageBox::RejectRole);
        box.setDefaultButton(saveBtn);
        VtExceptionHandler::presenter()->execBox(box);
        if (box.clickedButton() == saveBtn)
            save();
        else if (box.clickedButton() == discardBtn)
            revertChanges();
        else
            return;
    }

    // 2.-4. Checks
    QStringList missing;
    // validateSensorTypes fills `missing`. The message joins those names with commas and uses
    // "was" for one name and "were" for more. Each failed check throws a VtException, so only the
    // first failure is reported and nothing opens.
    if (!validateSensorTypes(missing))
        throw VtException(tr("Sensor type for %1 %2 not detected\nAt least two sensors must have a sensor type "
                             "assigned before processing.")
                              .arg(missing.join(QLatin1Char(',')),
                                   missing.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                              .toStdString(),
                          "dialogs/DialogLayout.cpp:736", VT_UNIDENTIFIED_SENSOR_TYPE);
    const RecordingType type = recordingType();
    // The dipole-length check applies only to MT and CSAMT recordings.
    if ((type == REC_TYPE_MT || type == REC_TYPE_CSAMT) && !dipolesValid())
        throw VtException("Dipole lengths must be greater than 0.", "dialogs/DialogLayout.cpp:739", VT_INVALID_INPUT);
    if (!checkSerialNumbersValid())
        throw VtException("Serial numbers between non-triaxial sensors must be unique.",
                          "dialogs/DialogLayout.cpp:818", VT_INVALID_INPUT);

    // The project library pane sets up processing jobs, while field QC opens result views
    // directly.
    if (layoutMode == LayoutProjectLibrary)
        processInProject();
    else
        processInField();
}

void DialogLayout::processInProject() {
    // Only one process may be set up at a time, so two or more selected recordings in the project
    // window stop here. In the field there is no project window and this check is skipped.
    if (projectWindow && projectWindow->numSelectedRecordings() >= 2) {
        QMessageBox box(QMessageBox::Information, tr("Error"), tr("Cannot set up more than one process at the same time."),
                        QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
        return;
    }
    // An accepted set-up that no queue takes is said so, never dropped silently.
    const auto notStarted = [this] {
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Processing Not Started"), tr("The project has no processing queue; the processing was not started."));
    };
    switch (processType) {
    case PROCESS_ORTHOGONAL:
    case PROCESS_WHITE_NOISE: {
        // The wizard's parent is the stored parent window when there is one, otherwise this pane.
        DialogProcessSetupWizard wizard(recordingModel, currentIndex, calibrationModel, sensorModel,
                                        parentWindow ? parentWindow : this, static_cast<ProcessType>(processType));
        if (wizard.exec() != QDialog::Accepted)
            return;
        // A missing project window and a startProcess that returns false both count as not
        // started.
        if (!projectWindow || !projectWindow->startProcess(wizard.m_procParams))
            notStarted();
        return;
    }
    case PROCESS_PARALLEL:
    case PROCESS_PARALLEL_WHITE_NOISE: {
        ProcParams params;
        // A receiver type of 11 uses ZKJ31APNTSetup. Any other receiver type uses DialogPNTSetup
        // in project-library mode.
        if (recordingValue(RC::RxType).toInt() == 11) {
            ZKJ31APNTSetup setup(recordingModel, currentIndex, this);
            if (setup.exec() != QDialog::Accepted)
                return;
            params = setup.getProcParams();
        } else {
            DialogPNTSetup setup(recordingModel, currentIndex, calibrationModel, LayoutProjectLibrary, nullptr);
            if (setup.exec() != QDialog::Accepted)
                return;
            params = setup.params();
        }
        // Only a processing run that started switches the project window's tab.
        if (projectWindow && projectWindow->startProcessing(params))
            projectWindow->setCurrentTab(4);
        else
            notStarted();
        return;
    }
    default: qWarning() << "Unsupported process type in DialogLayout::processClicked()"; return;
    }
}

void DialogLayout::processInField() {
    // The resistivity and CSAMT views are modal and end before this returns. The PNT plot and the
    // TDEM views stay open after it returns.
    switch (processType) {
    case PROCESS_ORTHOGONAL:
    case PROCESS_WHITE_NOISE: {
        DialogFieldResistivity view(recordingModel, currentIndex, sensorModel, calibrationModel,
                                    static_cast<ProcessType>(processType), false, this);
        view.exec();
        return;
    }
    case PROCESS_PARALLEL: {
        DialogPNTSetup setup(recordingModel, currentIndex, calibrationModel, LayoutFieldQC, nullptr);
        if (setup.exec() != QDialog::Accepted)
            return;
        // The plot takes a copy of the accepted parameters from the setup dialog before the setup
        // goes out of scope. WA_DeleteOnClose frees the plot when the user closes it.
        auto* plot = new DialogPNTPlot(setup.params(), currentIndex, calibrationModel, sensorModel, this);
        plot->setAttribute(Qt::WA_DeleteOnClose);
        plot->show();
        return;
    }
    case PROCESS_SCALAR_CSAMT: {
        DialogFieldCSAMT view(recordingModel, currentIndex, this);
        view.exec();
        return;
    }
    case PROCESS_TDEM: {
        // One TDEM view opens for each channel row whose ChanOn column is true. For example, four
        // channels with two switched on open two windows. With none switched on, nothing opens and
        // no message is shown.
        const int channels = recordingModel->rowCount(currentIndex);
        for (int row = 0; row < channels; ++row) {
            const QModelIndex channel = recordingModel->index(row, 0, currentIndex);
            if (!recordingModel->index(row, CC::ChanOn, currentIndex).data().toBool())
                continue;
            auto* view = new DialogFieldTDEM(currentIndex, channel, this);
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->show();
        }
        return;
    }
    default: qWarning() << "Unsupported process type in DialogLayout::processClicked()"; return;
    }
}

// ---------------------------------------------------------------------------
// Viewers, calibration and details

void DialogLayout::viewChannelData(ChannelDataViewMode mode) {
    if (!currentIndex.isValid())
        return;
    // A recording with zero enabled channels gets a warning and no viewer.
    if (recordingModel->getNumChannelsEnabled(currentIndex, static_cast<ChannelType>(-1)) == 0) {
        VtExceptionHandler::presenter()->showWarning(nullptr, tr("No channels enabled"),
                                                     tr("Recording has no channels enabled."));
        return;
    }
    // A viewer that cannot load deletes itself; the reason is shown here.
    try {
        // Viewers are created without a parent and are not kept. MT recordings use the channel
        // viewer, while CSAMT, JEX and TDEM use the stacked viewer. Any other type only logs a
        // warning.
        switch (recordingType()) {
        case REC_TYPE_CSAMT:
        case REC_TYPE_JEX:
        case REC_TYPE_TDEM: (new StackedTsViewer(getSignalRange(), mode, nullptr))->loadRecording(currentIndex); break;
        case REC_TYPE_MT: (new VtChannelDataViewer(getSignalRange(), mode, nullptr))->loadRecording(currentIndex); break;
        default: qWarning() << "Unknow recording type detected while opening time series viwer"; break;
        }
    } catch (const VtException& e) {
        // A load failure thrown by either viewer is shown with the exception's message, location
        // and type.
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
    }
}

// Only enabled channels whose type column is 1 feed the calculator. Each one adds its sensor type
// index, low-pass filter and digital range. The calculator then returns one range covering all of
// them.
FreqRangeStruct DialogLayout::getSignalRange() const {
    SensorRangeCalculator calculator;
    for (const QString& tag : channelTags(currentIndex)) {
        if (!recordingModel->chanData(currentIndex, tag, CC::ChanOn).toBool() ||
            recordingModel->chanData(currentIndex, tag, CC::ChanTypeCol).toInt() != 1)
            continue;
        SensorRangeCalculator::SensorRangeParams params;
        params.channelType = 1;
        params.sensorType = recordingModel->chanData(currentIndex, tag, CC::ChanSensorTypeIdx).toInt();
        params.lowPass = recordingModel->chanData(currentIndex, tag, CC::ChanLowPassFilter).toDouble();
        params.digitalRange = recordingModel->chanData(currentIndex, tag, CC::ChanDigitalRange).toDouble();
        calculator.channels << params;
    }
    return calculator.getFrequencyRangeForAllChannels();
}

// Returns an empty path when there is no calibration model.
QString DialogLayout::getSensorCalibrationFilePath(int serial) const {
    if (!calibrationModel)
        return {};
    bool ok = false;
    const int receiver = recordingValue(RC::RxType).toInt(&ok);
    // A receiver type that does not convert to an int falls back to receiver 0.
    return calibrationModel->getDefaultSensorCalPath(static_cast<ReceiverTypes>(ok ? receiver : 0), serial);
}

void DialogLayout::viewCalibrationPlot(int serial) {
    // A serial of 0, or one with no default calibration file, opens nothing.
    if (serial == 0 || !calibrationModel || getSensorCalibrationFilePath(serial).isEmpty())
        return;
    bool ok = false;
    const int receiver = recordingValue(RC::RxType).toInt(&ok);
    // The calibration type comes from the same receiver type, with the same fallback to 0.
    DialogCalibration dialog(calibrationModel, layoutMode, serial,
                             UniversalCalReader::getCalTypeFromRecType(static_cast<ReceiverTypes>(ok ? receiver : 0),
                                                                       true),
                             false, this);
    // The first calibration file is selected before the dialog is shown, so the plot opens with
    // data.
    dialog.selectFirstCalFile();
    dialog.exec();
}

void DialogLayout::openRecordingDetails() {
    if (!currentIndex.isValid())
        return;
    // The details dialog is modal over this pane and edits the recording that is currently shown.
    DialogRecordingDetails details(recordingModel, currentIndex, layoutMode, this);
    details.exec();
}
