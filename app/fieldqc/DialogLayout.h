#pragma once

#include "common/ItemStatus.h"
#include "common/RecordingType.h"
#include "plots/ChannelDataViewMode.h"
#include "plots/FreqRangeStruct.h"
#include "plots/LayoutMode.h"

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>

#include <memory>

class CalibrationModel;
class FieldQcProjectWindow;
class QAction;
class RecordingDataWidgetMapper;
class RecordingProxyModel;
class SensorProxyModel;
class VtEventFilter;

namespace Ui {
class DialogLayout;
}

// Field QC of one recording at a time out of a recording proxy: navigation, the recording's
// metadata and channel panels with their warnings and attachments, edits that are checked and
// saved on request, and the data and calibration viewers. In the field it is a modal dialog
// over a private model; in a project it is the recording library's layout pane.
class DialogLayout : public QDialog {
    Q_OBJECT
public:
    enum EditState : int { Tracking = 0, Ignoring = 1, Editing = 2 };

    // One magnetic channel's sensor as its panel shows it.
    struct SensorInfo {
        int serial = 0;
        int sensorType = 0;
        bool operator==(const SensorInfo& o) const {
            return serial == o.serial && sensorType == o.sensorType;
        }
        bool operator<(const SensorInfo& o) const {
            return sensorType != o.sensorType ? sensorType < o.sensorType : serial < o.serial;
        }
    };

    DialogLayout(RecordingProxyModel* model, LayoutMode mode, SensorProxyModel* sensorModel,
                 CalibrationModel* calibrationModel, QWidget* parent = nullptr);
    ~DialogLayout() override;

    // The project window's services; null in the field.
    void setProjectWindow(FieldQcProjectWindow* window) { projectWindow = window; }

    int getEditState() const { return editState; }
    int getProcessType() const { return processType; }
    QPersistentModelIndex getCurrentIndex() const { return currentIndex; }
    LayoutMode getLayoutMode() const { return layoutMode; }

    bool validateSensorTypes(QStringList& missing) const;
    bool checkSerialNumbersValid() const;
    QList<SensorInfo> getSensorInfos() const;
    static void removeDuplicateSensorInfo(QList<SensorInfo>& list);
    FreqRangeStruct getSignalRange() const;
    // The height the pane lacks to show its recording without scrolling; 0 when it shows it whole.
    int missingHeight() const;
    QString getSensorCalibrationFilePath(int serial) const;

public slots:
    void setRecording(QPersistentModelIndex sourceIndex);
    void setRecording(int modelRow);
    void setNoSelection();
    void indexSelectionChanged(int row);
    void updateBtnStates();
    void updateRecordingWarnings();
    void updateAttachmentCount();
    void unpopulate();
    void enterEditMode();
    void disableEditMode();
    void enableEditMode();
    void revertChanges();
    void deleteRec();
    // Checks and commits the shown recording and writes its metadata; may throw VtException.
    void save();
    // Before the pane goes with its page: unsaved edits are saved or dropped as the user says.
    // False when the user keeps editing or the edits could not be saved; they stay in the form.
    bool resolveUnsavedEditsBeforeClose();
    void editCsamtMagSourceRequested();
    void editJexSourceRequested();
    void editAdvTDEMProcSettingsRequested();
    void processClicked();
    void layoutTypeChanged(int index);
    void viewChannelData(ChannelDataViewMode mode);
    void viewCalibrationPlot(int serial);
    void openRecordingDetails();
    void updateProcessType(int geometryIndex);
    void updateProcessButtonText();

signals:
    void newRecRequested(QString uuid);
    void deleteRequested();
    void itemHovered(QString uuid);
    void updateRequested();
    void TDEMMetaDataChanged(QString recID, QList<QString> chanTags);
    void JEXMetaDataChanged(QString recID);
    void ignoreChanges(bool ignore);
    void exportTimeSeries();
    void openProjectSettings();
    void hideEditStationsRequested();
    void csamtMetaDataUpdated(QString recId, QStringList chanTags, bool updateLocation);
    void csamtSensorUpdated(QString recId, QStringList chanTags);
    void csamtCalUpdated();
    void csamtHChanChanged(QModelIndex srcIdx);
    void stationLocationUpdated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupForm();
    void setupBindings();
    void setupPanels();
    void restoreGeometrySettings();
    void connectEditSignals();
    void openAttachments();
    // The channel tags of a recording's channel map, in the map's order.
    static QStringList channelTags(const QModelIndex& recording);
    RecordingType recordingType() const;
    QVariant recordingValue(int column, int role = Qt::DisplayRole) const;
    bool dipolesValid() const;
    void showEditMessage();
    void setRecordingControlsEnabled(bool enabled);
    // Before the shown recording changes: unsaved edits are saved or dropped, as the user says.
    void resolveUnsavedEdits();
    // The question about unsaved edits, with "Continue Editing" when `mayKeep`; saves when told to.
    // False when the user keeps editing or, with `mayKeep`, when the edits were not saved.
    bool askAboutUnsavedEdits(bool mayKeep);
    // Moves to the recording of `target` (a proxy index), after resolving unsaved edits.
    void moveTo(const QPersistentModelIndex& target);
    void stationDataChanged(const QSet<QString>& tags);
    // The set-up or field view that suits the process type, after the checks.
    void processInProject();
    void processInField();

    int processType = 0;
    LayoutMode layoutMode;
    QPersistentModelIndex currentIndex;
    QSet<QString> sensorChangedTags;
    bool calibrationChanged = false;
    bool locationChanged = false;
    QSet<QString> stationChangedTags;
    int editState = Ignoring;
    RecordingDataWidgetMapper* mapper = nullptr;
    RecordingProxyModel* recordingModel;
    CalibrationModel* calibrationModel;
    SensorProxyModel* sensorModel;
    QWidget* parentWindow;
    VtEventFilter* eventFilter = nullptr;
    std::unique_ptr<Ui::DialogLayout> ui;
    FieldQcProjectWindow* projectWindow = nullptr;
    bool resolving = false;
    // Where the pane was last sent while a move waited for the unsaved-edits question.
    QPersistentModelIndex pendingTarget;
    bool sizeRestored = false;
};
