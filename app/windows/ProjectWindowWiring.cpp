// The recording library page of the project window and the connections between its children.
#include "windows/ProjectWindow.h"

#include "calibration/CalibrationModel.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTSiteController.h"
#include "fieldqc/DialogLayout.h"
#include "filters/RecLibraryFilterToolbar.h"
#include "filters/RecordingFilterLayer.h"
#include "filters/RecordingFilterProxyModel.h"
#include "maps/RecLibraryMap.h"
#include "pnt/PNTSiteTab.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "recordings/MapTimelineController.h"
#include "recordings/MultiRecSelectionWidget.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "sitebrowser/ProcessDataModel.h"
#include "setup/DialogProcessQueue.h"
#include "setup/ProcessQueue.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/MTProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMSiteController.h"
#include "windows/TdemTxLinker.h"

#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QSplitter>
#include <QStackedWidget>

// Needs m_recModel, m_recView, m_sensorView and m_calModel already built. initConnections connects
// the members set here, so it must run after this. The result is a vertical splitter: above, the
// filter toolbar over the timeline; below, a horizontal splitter of the map and a stack.
void ProjectWindow::initRecLibTab(const QMargins& margins) {
    auto* top = new QWidget(this);
    auto* grid = new QGridLayout(top);
    grid->setMargin(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);

    // The toolbar sits at row 0. The timeline spans row 1 across every column, since a span of -1
    // reaches the last column.
    m_filterToolbar = new RecLibraryFilterToolbar(m_path, m_sensorView, m_recModel, false);
    grid->addWidget(m_filterToolbar, 0, 0);

    m_timeline = new Timeline(nullptr, m_identifier + "RecordingLibrary", m_calModel);
    // The timeline and the map (below) both read the toolbar's group proxy, so they follow the
    // same groups.
    m_timeline->groupModel = m_filterToolbar->groupProxy();
    m_timeline->setObjectName("RecordingLibraryTimeline");
    m_timeline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_timeline, 1, 0, 1, -1);

    m_timelineSplit = new QSplitter(Qt::Vertical);
    m_timelineSplit->addWidget(top);

    m_map = new RecLibraryMap(this);
    m_map->setProjectFolder(m_path);
    m_map->setGroupModel(m_filterToolbar->groupProxy());

    m_layoutPanel = new DialogLayout(m_recView, LayoutProjectLibrary, m_sensorView, m_calModel, this);
    // A pane of the page, not a dialog of its own.
    m_layoutPanel->setWindowFlags(Qt::Widget);
    m_layoutPanel->setProjectWindow(this);
    // The pane starts with no recording until the map or timeline selects one.
    m_layoutPanel->setNoSelection();

    // Stack page 0 is the layout pane and page 1 the multi-selection bar. The selection handlers
    // in initConnections switch by these numbers.
    m_layoutStack = new QStackedWidget(this);
    m_layoutStack->addWidget(m_layoutPanel);
    m_multiSelection = createMultiSelectionBar();
    m_multiSelection->setParent(this);
    m_layoutStack->addWidget(m_multiSelection);

    m_mapSplit = new QSplitter(Qt::Horizontal);
    m_mapSplit->addWidget(m_map);
    m_mapSplit->addWidget(m_layoutStack);
    // Equal stretch factors share extra width evenly between map and stack. Neither child can
    // collapse, so both stay visible.
    m_mapSplit->setStretchFactor(0, 3);
    m_mapSplit->setStretchFactor(1, 3);
    m_mapSplit->setChildrenCollapsible(false);

    m_timelineSplit->addWidget(m_mapSplit);
    m_timelineSplit->setContentsMargins(margins);
    m_timelineSplit->setChildrenCollapsible(false);
    // Only a drag of the handle moves it so; the fit's own sizes and a stored split do not.
    connect(m_timelineSplit, &QSplitter::splitterMoved, this, [this] { m_userLibrarySplit = true; });
    // Once the pane has laid out the recording it shows.
    connect(m_layoutPanel, &DialogLayout::newRecRequested, this, [this] {
        // Queued, the call waits for the event loop. By then every slot of newRecRequested has
        // run, including clearAndSelect connected in initConnections.
        QMetaObject::invokeMethod(this, &ProjectWindow::fitLibrarySplit, Qt::QueuedConnection);
    });

    // Binds map, timeline and filtered view in Library mode. Its selection signals reach the pane
    // and stack through initConnections.
    m_mapTimeline = new MapTimelineController(m_map, m_timeline, m_recView, MapTimelineController::Library, this);
}

// Every connect here uses pointers to members built earlier: the models, loaders, controllers,
// tabs, process dialog and queue, and the library page. Each has to exist when this runs.
void ProjectWindow::initConnections() {
    // Calibration, imports and the library's selection.
    connect(m_calModel, &CalibrationModel::rxCalsUpdated, m_timeline, &Timeline::refreshReceiverCalOptions);
    // Calibration files dropped on the map are added like those picked in findCalibrationFiles.
    connect(m_map, &RecLibraryMap::calibrationFilesDropped, m_calModel, &CalibrationModel::addCalibrationFiles);
    // After a load, the pane shows no recording.
    connect(m_recLoader, &RecordingLoader::recsLoaded, m_layoutPanel, [this] { m_layoutPanel->setNoSelection(); });
    // The layout pane lets go of a grown recording before the model reloads it: edits not saved
    // yet are asked about while the pane still holds them, and the reload is no edit of the user's.
    connect(m_recLoader, &RecordingLoader::recUpdated, m_layoutPanel, [this] { m_layoutPanel->setNoSelection(); });
    // Must stay connected after the line above, since slots of one signal run in the order they
    // were connected.
    connect(m_recLoader, &RecordingLoader::recUpdated, m_recModel, &RecordingModel::updateRec);
    connect(m_recModel, &RecordingModel::reloadWarning, m_recLoader, &RecordingLoader::addImportWarning);
    // Folders dropped on the map are copied like those chosen in addDataProject.
    connect(m_map, &RecLibraryMap::addRecordings, m_recLoader, &RecordingLoader::copyRecordings);
    // All three toolbar signals end in setRecModelFilter, which also clears the selection.
    connect(m_filterToolbar, &FilterToolbar::searchDataChanged, this, &ProjectWindow::setRecModelSearchFilter);
    connect(m_filterToolbar, &FilterToolbar::groupDataChanged, this, &ProjectWindow::setRecModelGroupFilter);
    connect(m_filterToolbar, &FilterToolbar::filterDataChanged, this, &ProjectWindow::setRecModelUserFilter);
    // Any row removal, such as one made by prepareDeletion, clears the pane, whose recording may
    // be gone.
    connect(m_recModel, &QAbstractItemModel::rowsRemoved, m_layoutPanel, [this] { m_layoutPanel->setNoSelection(); });
    // A recording whose folder stayed is back: its TDEM sites and transmitter links as after a load.
    connect(m_recModel, &RecordingModel::recordingRestored, this, &ProjectWindow::createRecLinks);
    connect(m_recModel, &RecordingModel::folderNotRemoved, this,
            [this](const QString& id, const QString& folder, const QString& reason) {
                // The folder is shown with the platform's separators, after the id and before the
                // reason.
                VtExceptionHandler::presenter()->showWarning(
                    this, tr("Recording Not Deleted"),
                    tr("The folder of the recording %1 could not be removed, so the recording stays in the "
                       "library.\n\n%2\n\n%3")
                        .arg(id, QDir::toNativeSeparators(folder), reason));
            });

    // Processing queues, processed sites and the PNT tab.
    connect(m_mtTab, &ProcessSiteTab::removeProcessQueueRow, m_processDialog, &DialogProcessQueue::removeProcessQueueRow);
    connect(m_processDialog, &DialogProcessQueue::newSiteProcessed, m_siteLoader, &ProcessSiteLoader::addNewMTSite);
    connect(m_processQueue, &ProcessQueue::newProcessSite, m_siteLoader, &ProcessSiteLoader::addNewPNTSite);
    // The PNT tab follows the queue: finished sites are saved, progress and live cross-powers are
    // shown, and failed sites are removed. The tab's cancel goes back to the queue.
    connect(m_processQueue, &ProcessQueue::siteFinished, m_pntTab, &PNTSiteTab::finishAndSave);
    connect(m_pntTab, &PNTSiteTab::siteCancelRequested, m_processQueue, &ProcessQueue::cancelProcess);
    connect(m_processQueue, &ProcessQueue::updateProgress, m_pntTab, &PNTSiteTab::updateSiteProgress);
    connect(m_processQueue, &ProcessQueue::updateAvgCrosspowers, m_pntTab, &PNTSiteTab::updateLiveResults);
    connect(m_processQueue, &ProcessQueue::processingFailed, m_pntTab, &PNTSiteTab::removeInvalidSite);
    connect(m_mtTab, &ProcessSiteTab::updateProcessQueueRowName, m_processDialog, &DialogProcessQueue::updateSiteName);
    connect(m_siteLoader, &ProcessSiteLoader::newMTSiteAdded, this,
            [this](QSharedPointer<MTProcessSite> site) { m_processData->insertSites({site}); });
    connect(m_siteLoader, &ProcessSiteLoader::newPNTSiteAdded, m_pntTab, &PNTSiteTab::newSiteAdded);
    connect(m_siteLoader, &ProcessSiteLoader::mtSiteSavingFailed, m_processDialog,
            &DialogProcessQueue::removeProcessQueueRow);

    // CSAMT.
    connect(m_layoutPanel, &DialogLayout::csamtCalUpdated, m_csamtController, &CSAMTSiteController::calibrationUpdated);
    connect(m_layoutPanel, &DialogLayout::csamtHChanChanged, m_csamtController, &CSAMTSiteController::magSourceUpdated);
    connect(m_layoutPanel, &DialogLayout::csamtSensorUpdated, m_csamtController, &CSAMTSiteController::sensorUpdated);
    connect(m_layoutPanel, &DialogLayout::csamtMetaDataUpdated, m_csamtController,
            &CSAMTSiteController::metaDataUpdated);
    connect(m_layoutPanel, &DialogLayout::openProjectSettings, this,
            [this] { openProjectSettingsDlg(ProjectSettingsDlg::GridsPage); });
    connect(m_recLoader, &RecordingLoader::csamtRecUpdated, m_csamtController, &CSAMTSiteController::rebuildSiteFromRec);
    // A metadata change rebuilds both maps and refreshes that recording's timeline metadata.
    connect(m_recLoader, &RecordingLoader::recsMetadataUpdated, this, [this](QString recId) {
        m_mapTimeline->reconstructMap();
        m_mapTimeline->refreshTimelineMetadata(recId);
        m_csamtTab->reconstructMap();
    });
    // When site locations move, both maps are rebuilt and the CSAMT site lines are redrawn on the
    // library map.
    connect(m_csamtController, &CSAMTSiteController::sitesLocationUpdated, this, [this] {
        m_mapTimeline->reconstructMap();
        m_csamtTab->reconstructMap();
        m_map->updateCsamtSiteLines();
    });
    connect(m_csamtController, &CSAMTSiteController::sitesOutputUpdated, m_csamtTab, &CSAMTDataTab::updatePlots);

    // TDEM.
    connect(m_layoutPanel, &DialogLayout::updateRequested, m_tdemTab, &TDEMDataTab::updateDialogProcessSite);
    connect(m_layoutPanel, &DialogLayout::TDEMMetaDataChanged, m_tdemTab,
            [this](QString recId, QList<QString> tags) { m_tdemTab->refreshSelectedSite(recId, tags); });
    connect(m_layoutPanel, &DialogLayout::JEXMetaDataChanged, m_tdemTab, &TDEMDataTab::invalidateJEXData);
    connect(m_tdemController, &TDEMSiteController::sitesGrown, m_tdemTab, &TDEMDataTab::refreshSelectedSite);
    connect(m_tdemTab, &TDEMDataTab::viewRecordingRequested, this, [this](QString recId) {
        setCurrentTab(RecordingLibraryTab);
        // The recording is looked up by id at column 0, shown in the pane and then selected on the
        // map and timeline.
        m_layoutPanel->setRecording(QPersistentModelIndex(m_recModel->recIndex(recId, 0)));
        m_mapTimeline->selectItem(recId);
    });

    // Map, timeline and layout panel.
    connect(m_layoutPanel, &DialogLayout::stationLocationUpdated, m_mapTimeline, &MapTimelineController::reconstructMap);
    // Relays the map's signal as the window's own.
    connect(m_map, &RecLibraryMap::setCsamtSites, this, [this](QList<QString> uuids) { emit setCsamtSites(uuids); });
    // The refresh request drops the pane's unsaved changes.
    connect(this, &ProjectWindow::requestLayoutRefresh, m_layoutPanel, &DialogLayout::revertChanges);
    // Emitted by setRecModelFilter after each filter change. It clears every selection and shows
    // the pane page.
    connect(this, &ProjectWindow::clearRecSelection, this, [this] {
        m_map->clearSelection();
        m_timeline->clearSelection();
        m_layoutPanel->setNoSelection();
        m_layoutStack->setCurrentIndex(0);
    });
    connect(m_mapTimeline, &MapTimelineController::deleteRequested, this, &ProjectWindow::prepareDeletion);
    connect(m_mapTimeline, &MapTimelineController::showReceiverIcon, this,
            [this] { emit setCsamtSites(m_map->addRxMapItem()); });
    connect(m_layoutPanel, &DialogLayout::newRecRequested, m_mapTimeline, &MapTimelineController::clearAndSelect);
    // Deletes the timeline's whole selection, not just the pane's recording, then clears the
    // selection.
    connect(m_layoutPanel, &DialogLayout::deleteRequested, this, [this] {
        prepareDeletion(m_timeline->getSelectedIndices());
        m_mapTimeline->clearSelection();
    });
    connect(m_layoutPanel, &DialogLayout::itemHovered, m_mapTimeline, &MapTimelineController::hoverItem);
    connect(m_mapTimeline, &MapTimelineController::itemSelected, this, [this](QPersistentModelIndex index) {
        m_layoutPanel->setRecording(index);
        m_layoutStack->setCurrentIndex(0);
    });
    connect(m_mapTimeline, &MapTimelineController::itemsSelected, this, [this](QList<QPersistentModelIndex> list) {
        // Three recordings show the bar (page 1). One shows the pane (page 0) with that recording.
        // None shows page 0 and stores an empty multi-selection.
        m_layoutStack->setCurrentIndex(list.size() > 1 ? 1 : 0);
        if (list.size() == 1) {
            // Blocks any signal the pane emits while taking the recording from reaching its
            // connections. The earlier blocking state is put back, so an outer block stays in
            // force.
            const bool blocked = m_layoutPanel->blockSignals(true);
            m_layoutPanel->setRecording(list.first());
            m_layoutPanel->blockSignals(blocked);
        } else {
            setMultiSelection(list);
        }
    });
    connect(m_mapTimeline, &MapTimelineController::selectionCleared, this, [this] {
        m_layoutPanel->setNoSelection();
        m_layoutStack->setCurrentIndex(0);
    });
    // After each filter pass, the timeline recomputes its scale for the rows left.
    connect(m_recView, &RecordingProxyModel::filterEnd, this, [this] { m_timeline->recalculateScale(false); });

    // Exports and batch actions.
    connect(m_timeline, &Timeline::exportRec, this, [this] { openRecExporter(true, ExpRecMetaCsv); });
    connect(m_map, &Map::exportSelected, this, [this] { openRecExporter(true, ExpRecMetaCsv); });
    connect(m_map, &Map::exportCSV, this, [this] { openRecExporter(true, ExpRecMetaCsv); });
    connect(m_map, &Map::exportKML, this, [this] { openRecExporter(true, ExpRecKml); });
    connect(m_layoutPanel, &DialogLayout::exportTimeSeries, this, [this] { openRecExporter(true, ExpRecTsJson); });
}

void ProjectWindow::setMultiSelection(const QList<QPersistentModelIndex>& list) {
    // Kept here as well, so multiSelection() returns the list. When the bar is not a
    // MultiRecSelectionWidget, the cast gives null and only this copy changes.
    m_multiSelectionList = list;
    if (auto* bar = qobject_cast<MultiRecSelectionWidget*>(m_multiSelection))
        bar->setSelection(list);
}

void ProjectWindow::setRecModelFilter(const QVariant& value, const char* kind) {
    auto* layer = value.value<RecordingFilterLayer*>();
    // A value without a filter layer leaves both the filter and the selection as they were.
    if (!layer) {
        qWarning() << "the recording library's" << kind << "filter holds no filter layer; filters kept";
        return;
    }
    m_recView->setFilter(layer);
    // The new filter may hide selected rows, so the whole selection is cleared.
    emit clearRecSelection();
}

void ProjectWindow::setRecModelSearchFilter(QVariant value) { setRecModelFilter(value, "search"); }

void ProjectWindow::setRecModelGroupFilter(QVariant value) { setRecModelFilter(value, "group"); }

void ProjectWindow::setRecModelUserFilter(QVariant value) { setRecModelFilter(value, "user"); }

void ProjectWindow::createRecLinks() {
    // The linker's changed list holds recordings whose transmitter link changed. Its tdem list
    // holds every TDEM recording, and all of those get their sites generated.
    const TdemTxLinker::Result result = TdemTxLinker::link(m_recModel);
    regenerateTdemSites(result.changed, result.tdem);
}

void ProjectWindow::regenerateTdemSites(const QList<QPersistentModelIndex>& changed,
                                        const QList<QPersistentModelIndex>& all) {
    // A new link changes the transmitter data of the recording's sites: they are built anew.
    for (const QPersistentModelIndex& rec : changed)
        if (rec.isValid())
            m_tdemController->removeSites(rec.parent(), rec.row(), rec.row());
    QList<QModelIndex> recordings;
    for (const QPersistentModelIndex& rec : all)
        if (rec.isValid())
            recordings.append(rec);
    m_tdemController->generateSites(recordings);
}
