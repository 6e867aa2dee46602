#pragma once

#include "calibration/SensorModel.h"
#include "fieldqc/FieldQcProjectWindow.h"
#include "exports/ExpRecEntryType.h"
#include "windows/Project.h"

#include <QList>
#include <QMargins>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class CalibrationModel;
class CSAMTDataTab;
class CSAMTSiteController;
class DialogLayout;
class DialogProcessQueue;
class MTProcessSite;
class MapTimelineController;
class PNTProcessSite;
class PNTSiteTab;
class ProcessDataModel;
class ProcessQueue;
class ProcessSiteLoader;
class ProcessSiteTab;
class ProjectLock;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class RecLibraryFilterToolbar;
class RecLibraryMap;
class RecordingDataItem;
class RecordingLoader;
class RecordingModel;
class RecordingProxyModel;
class SensorProxyModel;
class TDEMDataTab;
class TDEMSiteController;
class Timeline;
class WireModel;

// The workspace of one open project: it locks the project folder, builds every model, loader,
// controller and tab of the project as its own children and keeps them until it goes.
class ProjectWindow : public QWidget, public FieldQcProjectWindow {
    Q_OBJECT
public:
    enum ProjectTabTypes : int {
        RecordingLibraryTab = 0,
        ProcessedMTTab = 1,
        ProcessedCSAMTTab = 2,
        ProcessedTDEMTab = 3,
        ProcessedPNTTab = 4,
    };
    static QString tabTitle(ProjectTabTypes tab);

    // Throws VtException (type 26) when another instance holds the project.
    ProjectWindow(const Project& project, QWidget* parent = nullptr);
    ~ProjectWindow() override;

    // True while a recording export dialog of this window runs.
    bool exportingTimeSeries = false;

    void setCurrentTab(ProjectTabTypes tab);
    QWidget* getProcessWindow() const;
    ProcessQueue* getProcessQueue() const;
    SensorProxyModel* getSensorModel() const { return m_sensorView; }
    CalibrationModel* getCalModel() const { return m_calModel; }
    ProcessSiteTab* getMTSiteTab() const { return m_mtTab; }
    CSAMTDataTab* getCSAMTSiteTab() const { return m_csamtTab; }
    TDEMDataTab* getTDEMSiteTab() const { return m_tdemTab; }
    PNTSiteTab* getPNTSiteTab() const { return m_pntTab; }
    QStringList getXPeditorsOpenList() const;
    QString getSiteName(const QString& siteId) const;
    QList<QSharedPointer<MTProcessSite>> getAvailableMTSites() const;
    bool isMTProcessing() const;
    bool isPNTProcessing() const;
    bool isProcessing() const;
    bool isImporting() const;
    void cancelOperations();
    void forceCloseEditors();
    // Whether the library's layout pane holds edits not saved yet.
    bool hasUnsavedLayoutEdits() const;
    // Before the page closes: the layout pane's unsaved edits are saved or dropped as the user
    // says, on the library tab; false when the user keeps the page or the save failed.
    bool resolveLayoutEditsBeforeClose();

    QString getName() const { return m_name; }
    QString getPath() const { return m_path; }
    QString getIdentifier() const { return m_identifier; }

    // Read access for the main window's checks and for tests.
    RecordingModel* recordingModel() const { return m_recModel; }
    RecordingProxyModel* recordingView() const { return m_recView; }
    RecordingLoader* recordingLoader() const { return m_recLoader; }
    ProcessDataModel* processDataModel() const { return m_processData; }
    ProcessSiteLoader* siteLoader() const { return m_siteLoader; }
    CSAMTSiteController* csamtSiteController() const { return m_csamtController; }
    TDEMSiteController* tdemSiteController() const { return m_tdemController; }
    WireModel* wireModel() const { return m_wireModel; }
    QTabWidget* tabWidget() const { return m_tabs; }
    QSplitter* timelineSplitter() const { return m_timelineSplit; }
    QSplitter* mapSplitter() const { return m_mapSplit; }
    RecLibraryMap* libraryMap() const { return m_map; }
    Timeline* timeline() const { return m_timeline; }
    DialogLayout* layoutPanel() const { return m_layoutPanel; }
    QStackedWidget* layoutStack() const { return m_layoutStack; }
    QWidget* multiSelectionBar() const { return m_multiSelection; }
    const QList<QPersistentModelIndex>& multiSelection() const { return m_multiSelectionList; }
    RecLibraryFilterToolbar* filterToolbar() const { return m_filterToolbar; }
    MapTimelineController* mapTimelineController() const { return m_mapTimeline; }
    bool holdsLock() const;

    // FieldQcProjectWindow
    QString projectPath() const override { return m_path; }
    int numSelectedRecordings() const override;
    bool startProcess(const ProcParams& params) override;
    bool startProcessing(const ProcParams& params) override;
    void setCurrentTab(int tab) override;

    // Test seam: replaces the recording export dialog (the recordings, the project name, the
    // preselected format); unset, the dialog runs.
    using RecordingExportRunner =
        std::function<void(const QList<RecordingDataItem*>& items, const QString& projectName,
                           ExpRecEntryType entry, QWidget* parent)>;
    static void setRecordingExportRunner(RecordingExportRunner runner);
    // Test seam: called with the name of each construction step once the lock is held.
    using OpenStepHook = std::function<void(const QString& step)>;
    static void setOpenStepHook(OpenStepHook hook);

signals:
    void requestLayoutRefresh();
    void clearRecSelection();
    void gridSettingsDialogClosed(QString recPath, QString curGridId);
    void setCsamtSites(QList<QString> uuids);

public slots:
    void createRecLinks();
    void setRecModelSearchFilter(QVariant value);
    void setRecModelGroupFilter(QVariant value);
    void setRecModelUserFilter(QVariant value);

    void addDataProject();
    void openCalibrationDialog();
    void findCalibrationFiles();
    void prepareDeletion(QList<QPersistentModelIndex> indexes);
    void openRecExporter(bool onlySelected, ExpRecEntryType entry);
    void openRecExporter(bool onlySelected) { openRecExporter(onlySelected, ExpRecMetaCsv); }
    void openMultiRecEditor(QSet<QString> recordingIds);
    void openMultiRecEditor() { openMultiRecEditor(QSet<QString>()); }
    void openMultiPntDialog();
    void openRemoteControlDlg();
    void openMultiChannelSelectorDlg();
    void openProjectSettingsDlg(int page);
    void addProcessedSitesToProject();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void openProject(const Project& project);
    void lockProject();
    void unlockProject();
    void loadSettings();
    void saveSettings();
    // Shares the library page between the timeline and a layout pane short of room.
    void fitLibrarySplit();
    void initRecLibTab(const QMargins& margins);
    void initConnections();

private:
    // Each page is made in its own function with the hooks it needs.
    ProcessSiteTab* createMTTab();
    CSAMTDataTab* createCSAMTTab();
    TDEMDataTab* createTDEMTab();
    DialogProcessQueue* createProcessQueueDialog();
    QWidget* createMultiSelectionBar();
    // Rebuilds the TDEM sites of recordings whose transmitter link changed.
    void regenerateTdemSites(const QList<QPersistentModelIndex>& changed, const QList<QPersistentModelIndex>& all);
    // Whether a CSAMT recording's site is open in the CSAMT tab's stack editor.
    bool csamtSiteOpenInEditor(const QString& recId) const;
    void gridsUpdated();
    // The multi-selection bar's recordings (kept here while the bar is a plain page).
    void setMultiSelection(const QList<QPersistentModelIndex>& list);
    void setRecModelFilter(const QVariant& value, const char* kind);
    void step(const QString& name);
    static RecordingExportRunner& recordingExportRunner();

    QString m_name;
    QString m_path;
    QString m_identifier;
    bool m_opened = false;
    QString m_lockFileName;
    std::unique_ptr<ProjectLock> m_lock;
    DialogProcessQueue* m_processDialog = nullptr;
    ProcessQueue* m_processQueue = nullptr;
    SensorModel m_sensorCatalogue;
    SensorProxyModel* m_sensorView = nullptr;
    SensorProxyModel* m_siteSensorView = nullptr;
    CalibrationModel* m_calModel = nullptr;
    RecordingLoader* m_recLoader = nullptr;
    RecordingModel* m_recModel = nullptr;
    RecordingProxyModel* m_recView = nullptr;
    ProcessSiteLoader* m_siteLoader = nullptr;
    ProcessDataModel* m_processData = nullptr;
    CSAMTSiteController* m_csamtController = nullptr;
    TDEMSiteController* m_tdemController = nullptr;
    WireModel* m_wireModel = nullptr;
    QTabWidget* m_tabs = nullptr;
    ProcessSiteTab* m_mtTab = nullptr;
    CSAMTDataTab* m_csamtTab = nullptr;
    TDEMDataTab* m_tdemTab = nullptr;
    PNTSiteTab* m_pntTab = nullptr;
    QSplitter* m_timelineSplit = nullptr;
    // Set once the user drags the library's divider: the fit rule leaves the split alone then.
    bool m_userLibrarySplit = false;
    QSplitter* m_mapSplit = nullptr;
    RecLibraryMap* m_map = nullptr;
    Timeline* m_timeline = nullptr;
    QStackedWidget* m_layoutStack = nullptr;
    QWidget* m_multiSelection = nullptr;
    DialogLayout* m_layoutPanel = nullptr;
    RecLibraryFilterToolbar* m_filterToolbar = nullptr;
    MapTimelineController* m_mapTimeline = nullptr;
    QList<QSharedPointer<PNTProcessSite>> m_pntSites;
    QList<QPersistentModelIndex> m_multiSelectionList;
};
