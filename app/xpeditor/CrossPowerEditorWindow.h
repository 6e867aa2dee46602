#pragma once

#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "plots/GraphProperties.h"
#include "plots/MTProcessOutput.h"
#include "plots/OutputMode.h"
#include "sites/CPFinalResultsParams.h"
#include "sites/CPViewType.h"
#include "sites/SiteFingerprint.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/RobustAlgorithm.h"
#include "xpeditor/CopyDirection.h"
#include "xpeditor/FreqMaskClipboard.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <set>
#include <vector>

class CentralWidget;
class CPFinalResults;
class CPModelMapper;
class CPProxyModel;
class CrossPowerProgressBar;
class CrosspowerController;
class CrosspowerDataInterface;
class MTProcessSite;
class PolarSelectorView;
class QAction;
class QCloseEvent;
class QDockWidget;
class QThread;
class QTimer;
class QToolButton;
class TimeBasedEditingView;
class VTMask;
class VtDblPlot;
class WorkBenchManager;

// The cross-power editor of one processed MT site and one workbench: the workbench's results
// over frequency in the middle, the workbench manager, the polar (magnitude/phase) editor and
// the time editor in docks, copy/paste of a frequency's masks and the filter runs over all
// frequencies. Edits live in the site's mask model; closing writes the plot caches and "mask".
class CrossPowerEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    CrossPowerEditorWindow(QSharedPointer<MTProcessSite> site, unsigned int workbenchId, QWidget* parent);
    ~CrossPowerEditorWindow() override;

    void bringWindowToFront();
    void calculateResults(const double& freq);
    void updateResultsForFreq(double freq, const QModelIndex& index);
    void refreshResultsPlot(bool create);
    void refreshSecondaryPlots(const double& freq, bool create);
    QString getStatusText(double freq, unsigned int count);
    void createResultPlotGraphs();
    void createPolarPlotGraphs();
    void createTimeBasedPlotGraphs();
    // The time editor's axis over [t0, t1] (seconds on its clock) with a margin on each side.
    void setTimeAxisSpan(double t0, double t1);
    static std::set<double> createSetFromLists(QList<double>& a, QList<double>& b);
    void refreshResultsForAllFreqs(double skip);
    void refreshResultsForFreqs(std::set<double>& freqs);
    double getAdjacentFreq(CopyDirection direction) const;
    bool copyMpRangesToFreq(const MPMaskRange& xy, const MPMaskRange& yx, double freq);
    bool copyTimeRangesToFreq(QList<TimeMaskRange> ranges, double freq);

    // What the tests and the benchmark look at.
    VtDblPlot* resultsPlot() const { return m_resultsPlot; }
    CentralWidget* centralPanel() const { return m_central; }
    WorkBenchManager* workBenchManager() const { return m_workBenchManager; }
    PolarSelectorView* polarEditor() const { return m_polarEditor; }
    TimeBasedEditingView* timeEditor() const { return m_timeEditor; }
    CrosspowerDataInterface* crosspowerCache() const { return m_cache; }
    CrosspowerController* controller() const { return m_controller; }
    CPFinalResults* resultCalculator() const { return m_results; }
    CPProxyModel* robustProxy() const { return m_robustProxy; }
    CPProxyModel* mpProxy() const { return m_mpProxy; }
    CPProxyModel* timeProxy() const { return m_timeProxy; }
    CPProxyModel* workbenchProxy() const { return m_workbenchProxy; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* pasteAction() const { return m_pasteAction; }
    QAction* exclusiveAction() const { return m_exclusiveAction; }
    CrossPowerProgressBar* progressBar() const { return m_progressBar; }
    QToolButton* cancelButton() const { return m_cancelButton; }
    const FreqMaskClipboard& clipboard() const { return *m_clipboard; }
    OutputMode outputMode() const { return m_outputMode; }
    bool isFilterRunActive() const { return m_filterRun; }
    QThread* filterThread() const { return m_filterThread; }
    int recomputeCount() const { return m_recomputeCount; }
    int polarScale() const { return m_polarScale; }

protected:
    // Saves and reports the closing; the box of a failed save comes once the window is hidden.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    void editorClosing(SiteFingerprint initActiveFp, SiteFingerprint curActiveFp);
    void frequencyUpdated();

public slots:
    void save();
    void restoreDockWidgets();
    void setExclusivePolarEdit(bool tf);
    void setCopyActionsEnabled(bool enable);
    void disableInputs(bool tf);

    void updateNewFrequency(double freq, bool doRefreshData);
    void updateNewFrequency(double freq);
    void updateUIElements(double freq);
    void maskDataChanged(double freq);
    void selectionChanged(QModelIndex newIndex, QModelIndex prevIndex);
    void frequencySelectionCleared();
    void nextFreqRequested();
    void prevFreqRequested();
    void setLogScale(int scale);

    void robustAdded(QString robustName, RobustAlgorithm robustType, double threshold, double maxRejectRatio);
    void applyMPMaskRangeToAllFrequencies(QString maskName, MPMaskRange xyRange, MPMaskRange yxRange,
                                          OutputMode mode);
    void deleteWorkbenchPlotcache(uint32_t workbenchIndex);
    void timeMaskSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex);
    void mpMaskSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex);
    void workBenchSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex);
    void copyMpFreqMaskToAdjacent(CopyDirection direction);
    void copyTimeFreqMaskToAdjacent(CopyDirection direction);
    void copyAllFreqMaskToAdjacent(CopyDirection direction);
    void copyFreqMasks();
    void pasteFreqMasks();
    void maskFilterThreadFinished();
    void robustFreqUpdated(double freq, int numFreqProcessed, int totalFreqs);
    void mpThresholdUpdated(double freq);
    void mpThreasholdFinished(QString maskName, QMap<int, QVariant> results);
    void robustFinished(QString robustName, QMap<int, QVariant> results);

private:
    void initializeProxyModels();
    void initializeProxyModel(CPProxyModel*& proxy, CPViewType type);
    void populateDockWidgets();
    void setupEventHandling();
    void createMenus();
    void setupStatusBar();
    void initConnections();
    void connectCacheToWindow();
    void buildGraphProperties(bool electricReference);
    void restoreSettings();
    void writeSettings();
    void showStatus(const QString& text);
    void updateCopyActions(const CPProxyModel* list, const QModelIndex& newIndex);
    bool selectedRowIsZero(const CPProxyModel* proxy) const;
    bool hasSelectedFrequency() const;
    unsigned selectedWorkbenchId() const;
    void setCalculatorRotation(double angle, int type);
    void startFilterThread(QThread* thread, const QString& label, int steps);
    void waitForPreviousFilterThread();
    void filterThreadEnded(QThread* thread);
    void flushMaskChanges();
    void recomputeFrequency(double freq);
    void endFilterRun();
    void addFilterRow(CPProxyModel* list, const QString& name, const QMap<int, QVariant>& data);
    void copyToAdjacent(CopyDirection direction, bool magPhase, bool time);
    // Once per window, at its close or else at its destruction: ends a filter run, saves and
    // emits editorClosing. What could not be saved, empty when all went.
    QString finishEditing();
    // Writes the plot caches and the mask file; what could not be written, empty when all went.
    QString writeSiteFiles();
    void reportSaveFailure(const QString& failure);
    // Names the frequencies the results draw without error bars, unless the user retitled the plot.
    void updateResultsSubtitle();

    QSharedPointer<MTProcessSite> m_site;
    SiteFingerprint m_initialFp;
    QString m_siteFolder;
    VTMask* m_mask = nullptr;
    CPModelMapper* m_mapper = nullptr;
    CPProxyModel* m_workbenchProxy = nullptr;
    CPProxyModel* m_robustProxy = nullptr;
    CPProxyModel* m_mpProxy = nullptr;
    CPProxyModel* m_timeProxy = nullptr;
    QMap<unsigned, MTProcessOutput>* m_outputs = nullptr;
    CrosspowerDataInterface* m_cache = nullptr;
    CPFinalResults* m_results = nullptr;
    CPFinalResultsParams m_params;
    CrosspowerController* m_controller = nullptr;
    OutputMode m_outputMode = OutputNone;
    VtDblPlot* m_resultsPlot = nullptr;
    CentralWidget* m_central = nullptr;
    WorkBenchManager* m_workBenchManager = nullptr;
    PolarSelectorView* m_polarEditor = nullptr;
    TimeBasedEditingView* m_timeEditor = nullptr;
    QList<GraphProperties> m_graphs;
    FreqMaskClipboard* m_clipboard = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_pasteAction = nullptr;
    QAction* m_exclusiveAction = nullptr;
    QDockWidget* m_wbDock = nullptr;
    QDockWidget* m_polarDock = nullptr;
    QDockWidget* m_timeDock = nullptr;
    QStatusBar* m_statusBar = nullptr;
    CrossPowerProgressBar* m_progressBar = nullptr;
    QToolButton* m_cancelButton = nullptr;
    bool m_exclusivePolarEdit = false;
    bool m_filterRun = false;
    bool m_siteHasHz = false;
    QDateTime m_startTime;
    QDateTime m_endTime;
    // The results plot's subtitle: the site's times, then the frequencies drawn without error bars.
    QString m_timeSubtitle;
    QString m_shownSubtitle;
    int m_polarScale = 3;

    // Per-segment data the polar and time graphs draw from; they must outlive the graphs.
    std::vector<CrossPowerOut_t> m_records;
    QVector<double> m_xyOpacity, m_yxOpacity;
    QVector<double> m_xyPolarMag, m_yxPolarMag, m_xyPolarCentroid, m_yxPolarCentroid;

    QPointer<QThread> m_filterThread;
    const QThread* m_runThread = nullptr; // identity of the run's thread, also once it is deleted
    QTimer* m_maskChangeTimer = nullptr;
    std::set<double> m_pendingMaskChanges;
    int m_recomputeCount = 0;
    bool m_selectionSeen = false;
    bool m_finished = false;
    // No stored arrangement: the polar and time editors share the column once it has its height.
    bool m_columnSplitPending = false;
};
