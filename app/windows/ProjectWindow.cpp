#include "windows/ProjectWindow.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/SensorProxyModel.h"
#include "common/DipoleLocRef.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VtFileDialog.h"
#include "common/WaitCursor.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTSiteController.h"
#include "core/ThreadQueueManager.h"
#include "exports/CSAMTSiteExportMan.h"
#include "exports/ExportTDEMSitesDlg.h"
#include "exports/ProcessSiteArchiveImporter.h"
#include "fieldqc/DialogLayout.h"
#include "filters/RecLibraryFilterToolbar.h"
#include "filters/RecordingFilterLayer.h"
#include "live/VtRemoteControlDialog.h"
#include "maps/MapGridCheck.h"
#include "maps/RecLibraryMap.h"
#include "maps/VtMapProjection.h"
#include "pnt/PNTSiteTab.h"
#include "setup/DialogProcessQueue.h"
#include "setup/ProcessQueue.h"
#include "recordings/MultiRecSelectionWidget.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "receditors/MultiRecEditDelegate.h"
#include "recordings/MapTimelineController.h"
#include "recordings/MultiRecEditor.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "receditors/WireModel.h"
#include "setup/MultiSitePNT.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/MTProcessSite.h"
#include "sites/PNTProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteExport.h"
#include "tdem/TDEMSiteController.h"
#include "viewers/MultiChannelSelector.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "windows/MTSiteTabServices.h"
#include "windows/ProjectLock.h"
#include "windows/TdemTxLinker.h"
#include "writers/TDEMExporter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace RC = RecordingDataCol;

namespace {

ProjectWindow::OpenStepHook& openStepHook() {
    static ProjectWindow::OpenStepHook hook;
    return hook;
}

// A grid still at latitude 0 and longitude 0 has never been placed; the maps refuse their local
// projection while a project has one.
bool projectHasGridAtOrigin(const QString& projectPath) {
    try {
        for (const GridData& grid : GridManager::getInstance(projectPath)->grids())
            if (isEqual(grid.lat, 0.0) && isEqual(grid.lon, 0.0))
                return true;
    } catch (const std::exception& e) {
        qWarning() << "the project's grids could not be read:" << e.what();
    }
    return false;
}

} // namespace

QString ProjectWindow::tabTitle(ProjectTabTypes tab) {
    switch (tab) {
    case RecordingLibraryTab:
        return tr("Recording Library");
    case ProcessedMTTab:
        return tr("Processed MT Data");
    case ProcessedCSAMTTab:
        return tr("Processed CSAMT Data");
    case ProcessedTDEMTab:
        return tr("Processed TDEM Data");
    case ProcessedPNTTab:
        return tr("Processed PNT Data");
    }
    return QString();
}

ProjectWindow::RecordingExportRunner& ProjectWindow::recordingExportRunner() {
    static RecordingExportRunner runner;
    return runner;
}

void ProjectWindow::setRecordingExportRunner(RecordingExportRunner runner) {
    recordingExportRunner() = std::move(runner);
}

void ProjectWindow::setOpenStepHook(OpenStepHook hook) { openStepHook() = std::move(hook); }

ProjectWindow::ProjectWindow(const Project& project, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    try {
        openProject(project);
    } catch (...) {
        // The destructor will not run: pages not yet adopted by the tab widget go here, the
        // lock goes with its owner, the children with the widget base.
        for (QWidget* page : {static_cast<QWidget*>(m_mtTab), static_cast<QWidget*>(m_csamtTab), static_cast<QWidget*>(m_tdemTab),
                              static_cast<QWidget*>(m_pntTab)})
            if (page && !page->parent())
                delete page;
        // Innermost first: an outer splitter takes the inner widgets with it.
        if (m_filterToolbar && !m_filterToolbar->parent())
            delete m_filterToolbar;
        if (m_timeline && !m_timeline->parent())
            delete m_timeline;
        if (m_mapSplit && !m_mapSplit->parent())
            delete m_mapSplit;
        if (m_timelineSplit && !m_timelineSplit->parent())
            delete m_timelineSplit;
        m_lock.reset();
        throw;
    }
    loadSettings();
}

ProjectWindow::~ProjectWindow() {
    delete m_filterToolbar;
    m_filterToolbar = nullptr;
    ThreadQueueManager::getInstance()->cancelImportThreads(m_path);
    saveSettings();
    // Processing tasks end before the models they read go.
    delete m_processDialog;
    m_processDialog = nullptr;
    // The queue's tasks read the calibration model and sensor views created before it.
    delete m_processQueue;
    m_processQueue = nullptr;
    // A timeline deleted with a selection reports it cleared; the window's handlers of the
    // controller would then reach the layout panel that is already gone.
    if (m_mapTimeline)
        m_mapTimeline->disconnect(this);
    delete m_layoutPanel;
    m_layoutPanel = nullptr;
    delete m_timeline;
    m_timeline = nullptr;
    // The site tabs close their editors (which save) while the sites, the controllers and the
    // processed-data model they read still exist; those are children created before the tabs.
    delete m_tabs;
    m_tabs = nullptr;
    m_mtTab = nullptr;
    m_csamtTab = nullptr;
    m_tdemTab = nullptr;
    m_pntTab = nullptr;
    // Last: the tabs' editors have written their masks, and no other instance may take the
    // project before that.
    if (m_lock && QFile::exists(m_lockFileName))
        m_lock.reset();
}

bool ProjectWindow::hasUnsavedLayoutEdits() const {
    return m_layoutPanel && m_layoutPanel->getEditState() == DialogLayout::Editing &&
           m_layoutPanel->getCurrentIndex().isValid();
}

bool ProjectWindow::resolveLayoutEditsBeforeClose() {
    if (!hasUnsavedLayoutEdits())
        return true;
    // The question is about what the pane shows: the user sees it while answering.
    setCurrentTab(RecordingLibraryTab);
    return m_layoutPanel->resolveUnsavedEditsBeforeClose();
}

void ProjectWindow::step(const QString& name) {
    if (openStepHook())
        openStepHook()(name);
}

void ProjectWindow::openProject(const Project& project) {
    WaitCursor wait;
    m_lockFileName = project.path + QDir::separator() + QStringLiteral(".opened");
    m_path = project.path;
    lockProject();
    step(QStringLiteral("locked"));

    const QMargins margins(10, 0, 10, 10);
    m_name = project.name;
    m_identifier = project.identifier;
    m_opened = project.opened;

    m_calModel = new CalibrationModel(m_path + QDir::separator() + "_calibration_1" + QDir::separator(), this);
    m_sensorView = new SensorProxyModel(&m_sensorCatalogue, this);
    m_siteSensorView = new SensorProxyModel(&m_sensorCatalogue, this);
    m_processDialog = createProcessQueueDialog();
    m_processQueue = new ProcessQueue(m_sensorView, m_calModel, m_path, this);

    // The maps cannot reach the project's grids themselves.
    MapGridCheck::setCheck(&projectHasGridAtOrigin);

    m_processData = new ProcessDataModel(this);
    m_siteLoader = new ProcessSiteLoader(m_path, this);
    // The batch editor's table edits through the metadata editors' delegate.
    MultiRecEditor::setDelegateFactory(
        [](MultiRecEditorProxyModel* model, QObject* parent) -> QAbstractItemDelegate* {
            return new MultiRecEditDelegate(model, parent);
        },
        [](QAbstractItemDelegate* delegate, EditMode mode) {
            if (auto* d = qobject_cast<MultiRecEditDelegate*>(delegate))
                d->setMode(mode);
        });
    // Archive imports of the site tree go through the export controller.
    static ProcessSiteArchiveImporter archiveImporter;
    m_siteLoader->setArchiveImporter(&archiveImporter);
    QList<QSharedPointer<MTProcessSite>> mtSites;
    m_siteLoader->loadSitesOnDisk(mtSites, m_pntSites);
    m_processData->insertSites(mtSites);
    step(QStringLiteral("sites"));

    m_recModel = new RecordingModel(this);
    m_recView = new RecordingProxyModel(this);
    m_recView->setSourceModel(m_recModel);
    m_recLoader = new RecordingLoader(QDir(m_path), this);

    m_csamtController = new CSAMTSiteController(m_recModel, m_calModel, m_processData, this);
    m_tdemController = new TDEMSiteController(m_recModel, m_processData, this);
    m_wireModel = new WireModel(this);

    connect(m_recLoader, &RecordingLoader::recsLoaded, m_recModel, &RecordingModel::insertRecs);
    connect(m_recLoader, &RecordingLoader::recsLoaded, this, &ProjectWindow::createRecLinks);
    connect(m_recLoader, &RecordingLoader::calibrationFilesFound, m_calModel, &CalibrationModel::addCalibrationFiles);
    connect(m_calModel, &CalibrationModel::calibrationsAdded, m_csamtController,
            &CSAMTSiteController::calibrationUpdated);

    step(QStringLiteral("loadRecs"));
    m_recLoader->loadRecs(true);

    initRecLibTab(margins);

    m_mtTab = createMTTab();
    m_csamtTab = createCSAMTTab();
    m_tdemTab = createTDEMTab();
    m_pntTab = new PNTSiteTab(m_siteSensorView, m_pntSites);

    initConnections();
    step(QStringLiteral("tabs"));

    m_tabs = new QTabWidget(this);
    m_tabs->setContentsMargins(margins);
    m_tabs->addTab(m_timelineSplit, tabTitle(RecordingLibraryTab));
    m_tabs->addTab(m_mtTab, tabTitle(ProcessedMTTab));
    m_tabs->addTab(m_csamtTab, tabTitle(ProcessedCSAMTTab));
    m_tabs->addTab(m_tdemTab, tabTitle(ProcessedTDEMTab));
    m_tabs->addTab(m_pntTab, tabTitle(ProcessedPNTTab));

    auto* layout = new QHBoxLayout(this);
    layout->setMargin(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
}

void ProjectWindow::lockProject() {
    m_lock = std::make_unique<ProjectLock>(m_lockFileName);
    switch (m_lock->tryLock()) {
    case ProjectLock::Locked:
        return;
    case ProjectLock::HeldElsewhere: {
        // A lock from another computer or an empty one is never taken over: say whose it is.
        const QString holder = m_lock->holderText();
        m_lock.reset();
        throw VtException((tr("This project has been opened in another Orvanta session.") + "\n" + holder).toStdString(),
                          "windows/ProjectWindow:146", VT_OPEN_PROJECT_FAILED);
    }
    case ProjectLock::NotLocked:
        qWarning() << "opening the project without its lock" << m_lockFileName << ":" << m_lock->failureText();
        return;
    }
}

void ProjectWindow::unlockProject() { m_lock.reset(); }

bool ProjectWindow::holdsLock() const { return m_lock && m_lock->isLocked(); }

void ProjectWindow::loadSettings() {
    QSettings settings;
    settings.beginGroup(m_name);
    if (m_timelineSplit && settings.contains("timeline_split")) {
        m_timelineSplit->restoreState(settings.value("timeline_split").toByteArray());
        // A split the user dragged in an earlier session is theirs still: the fit leaves it alone.
        m_userLibrarySplit = settings.value("timeline_split_dragged", false).toBool();
    }
    if (m_mapSplit && settings.contains("map_split"))
        m_mapSplit->restoreState(settings.value("map_split").toByteArray());
    else if (m_mapSplit) {
        // The layout pane's recording information (times with their zone, the channel table)
        // wants about half a laptop screen: map and pane start alike (and grow alike).
        m_mapSplit->setSizes({1000, 1000});
    }
    settings.endGroup();
}

void ProjectWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The splitter shares a new height in proportion; the pane may want the timeline's blank room.
    QMetaObject::invokeMethod(this, &ProjectWindow::fitLibrarySplit, Qt::QueuedConnection);
}

void ProjectWindow::fitLibrarySplit() {
    // A split the user dragged stays as it is.
    if (m_userLibrarySplit || !m_timelineSplit || !m_timelineSplit->isVisible() ||
        m_layoutStack->currentWidget() != m_layoutPanel || !m_layoutPanel->getCurrentIndex().isValid() ||
        m_layoutPanel->missingHeight() <= 0)
        return;
    // The timeline keeps the height of its rows, no blank room under them, and at most half the
    // page, whatever split an earlier session or a larger screen left; the pane takes the rest.
    QList<int> sizes = m_timelineSplit->sizes();
    // The last row's bar reaches a few pixels below the rows' rectangle.
    const int rows =
        m_timeline->sizeHint().height() + m_timeline->horizontalScrollBar()->sizeHint().height() + 4;
    const int top = std::min(sizes[0] - m_timeline->height() + rows, (sizes[0] + sizes[1]) / 2);
    if (top == sizes[0])
        return;
    sizes[1] += sizes[0] - top;
    sizes[0] = top;
    m_timelineSplit->setSizes(sizes);
}

void ProjectWindow::saveSettings() {
    QSettings settings;
    settings.beginGroup(m_name);
    if (m_timelineSplit) {
        settings.setValue("timeline_split", m_timelineSplit->saveState());
        settings.setValue("timeline_split_dragged", m_userLibrarySplit);
    }
    if (m_mapSplit)
        settings.setValue("map_split", m_mapSplit->saveState());
    settings.endGroup();
}

ProcessSiteTab* ProjectWindow::createMTTab() {
    auto* tab = new ProcessSiteTab(m_siteSensorView, m_processData, m_siteLoader, m_path);
    // Stateless, so one serves every window and outlives every tab.
    static MTSiteTabServices services;
    tab->setServices(&services);
    return tab;
}

CSAMTDataTab* ProjectWindow::createCSAMTTab() {
    auto* tab = new CSAMTDataTab(m_processData, m_csamtController, m_path);
    CSAMTSiteExport exports;
    exports.exportSites = [](const CSAMTSiteExport::Request& request) { CSAMTSiteExportMan::runExport(request); };
    exports.exportAllSites = [](const QList<QSharedPointer<CSAMTProcessSite>>& sites) {
        CSAMTSiteExportMan::runExportAll(sites);
    };
    tab->setExportHandler(exports);
    return tab;
}

TDEMDataTab* ProjectWindow::createTDEMTab() {
    auto* tab = new TDEMDataTab(m_processData, m_path);
    // The writer sits below the export dialogs, so the dialog is handed to it as its prompt.
    TDEMExporter::setPrompt(&ExportTDEMSitesDlg::prompt);
    TDEMSiteExport exports;
    exports.exportSites = [](const TDEMSiteExport::Request& request) { TDEMExporter().exportSites(request); };
    exports.exportAllSites = [](const QList<QSharedPointer<TDEMProcessSite>>& sites) {
        TDEMExporter().exportAllSites(sites);
    };
    tab->setExportHandler(exports);
    return tab;
}

DialogProcessQueue* ProjectWindow::createProcessQueueDialog() { return new DialogProcessQueue(m_sensorView, m_calModel, m_path, this); }

QWidget* ProjectWindow::createMultiSelectionBar() {
    auto* bar = new MultiRecSelectionWidget(this);
    bar->setSrcModel(m_recView);
    connect(bar, &MultiRecSelectionWidget::exportSelection, this, [this] { openRecExporter(true, ExpRecMetaCsv); });
    connect(bar, &MultiRecSelectionWidget::editSelection, this, [this] {
        const QStringList ids = m_timeline->getSelectedItemsByID();
        openMultiRecEditor(QSet<QString>(ids.begin(), ids.end()));
    });
    // The bar's delete keeps the map-and-timeline selection.
    connect(bar, &MultiRecSelectionWidget::deleteSelection, this,
            [this] { prepareDeletion(m_timeline->getSelectedIndices()); });
    return bar;
}

void ProjectWindow::setCurrentTab(ProjectTabTypes tab) {
    if (m_tabs)
        m_tabs->setCurrentIndex(tab);
}

void ProjectWindow::setCurrentTab(int tab) { setCurrentTab(ProjectTabTypes(tab)); }

QWidget* ProjectWindow::getProcessWindow() const { return m_processDialog; }

ProcessQueue* ProjectWindow::getProcessQueue() const { return m_processQueue; }

QStringList ProjectWindow::getXPeditorsOpenList() const { return m_mtTab ? m_mtTab->getXPeditorsOpenList() : QStringList(); }

QString ProjectWindow::getSiteName(const QString& siteId) const {
    // By id: the tree's search text matches what the user sees, never a site id.
    const QModelIndex row = m_processData->indexOfSite(siteId);
    if (!row.isValid() || row.siblingAtColumn(NameColumn).data(NodeTypeRole).toInt() != MTSiteNodeType)
        return QString();
    return row.siblingAtColumn(NameColumn).data().toString();
}

QList<QSharedPointer<MTProcessSite>> ProjectWindow::getAvailableMTSites() const {
    return m_processData->getSites<MTProcessSite>(PSITE_MT);
}

bool ProjectWindow::isMTProcessing() const {
    return m_processDialog && m_processDialog->isProcessing();
}

bool ProjectWindow::isPNTProcessing() const { return m_processQueue && m_processQueue->taskCount() > 0; }

bool ProjectWindow::isProcessing() const { return isPNTProcessing() || isMTProcessing(); }

bool ProjectWindow::isImporting() const { return ThreadQueueManager::getInstance()->isImporting(m_path); }

void ProjectWindow::cancelOperations() {
    if (m_csamtTab)
        m_csamtTab->cancelCsamtProcFutures();
}

void ProjectWindow::forceCloseEditors() {
    if (m_mtTab)
        m_mtTab->forceCloseEditorWindows();
}

int ProjectWindow::numSelectedRecordings() const { return m_mapTimeline ? m_mapTimeline->getNumSelected() : 0; }

bool ProjectWindow::startProcess(const ProcParams& params) {
    if (!m_processDialog)
        return false;
    m_processDialog->startProcess(params);
    return true;
}

bool ProjectWindow::startProcessing(const ProcParams& params) {
    if (!m_processQueue)
        return false;
    m_processQueue->startProcessing(params);
    return true;
}
