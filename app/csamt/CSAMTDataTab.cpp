/*
 * Runs the CSAMT processing page: a data tree, a map, a side panel for one site, a double plot and
 * a combo of the plotted entries, all built on one shared data model and proxy. Selections from
 * the tree, the map or the toolbar's select-all go through addSiteToPlot and removeSiteFromPlot,
 * which keep m_plotGroups (fingerprint to plot group) and the combo's entries in step. refreshUI
 * then sets the side panel, header and buttons from how many groups are plotted. Drawing asks the
 * site for its output and, while results are stale, waits in a nested event loop with the tab
 * disabled until plotOutput ends it. The tab may be deleted during that wait, so each caller
 * checks a QPointer afterwards, and open stack editors (one per site id) block workbench deletion
 * and the side panel.
 */
#include "csamt/CSAMTDataTab.h"

#include "ui_CSAMTDataTab.h"

#include "common/VeltropUtil.h"
#include "core/VtConstants.h"
#include "csamt/CSAMTProcessOutput.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/CSAMTSiteController.h"
#include "csamt/CSAMTSiteInfo.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "filters/ProcessFilterModel.h"
#include "filters/ProcessGroupModel.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "plots/GraphProperties.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/VtCustomDblPlot.h"
#include "sitebrowser/FirstSiteSelection.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/SitePanelWidth.h"
#include "sites/DialogProcessSite.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QtDebug>

#include <memory>

namespace {

// Builds project, then PROCESS_SITES_DIR, then the file, joined by the platform separator; for
// project "P" and file "filters_csamt" this gives "P/<PROCESS_SITES_DIR>/filters_csamt" on Unix.
QString joinPath(const QString& project, const QString& file) {
    return project + QDir::separator() + PROCESS_SITES_DIR + QDir::separator() + file;
}

} // namespace

// The proxy, group and filter models are made before the tree, toolbar and map, which are all
// handed them. initConnections must run before refreshUI: with nothing plotted, refreshUI calls
// clearSelection, whose disable signals only reach the toolbar once they are connected.
CSAMTDataTab::CSAMTDataTab(ProcessDataModel* model, CSAMTSiteController* controller,
                           const QString& projectPath, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::CSAMTDataTab), m_dataModel(model), m_siteController(controller) {
    m_ui->setupUi(this);
    m_proxyModel = new ProcessDataProxyModel(m_dataModel, this);
    // The map is given the same technique value below, and shares this proxy.
    m_proxyModel->setTechniqueFilter(2);
    // Group and filter lists for this page are stored under the project's process-sites folder
    // under names of their own, with a "_csamt" suffix or prefix.
    m_groupModel = new ProcessGroupModel(joinPath(projectPath, GROUPS_FILE + "_csamt"), this);
    m_filterModel = new ProcessFilterModel(joinPath(projectPath, QStringLiteral("filters_csamt")), this);
    m_ui->dataTree->initialize(m_groupModel, m_dataModel, m_proxyModel);
    m_ui->dataTree->resizeColumnsToContents();

    // The toolbar works on the same group, filter and data models as the tree, so its choices
    // reach the tree through the change slots connected in initConnections.
    m_filterToolbar =
        new ProcessSiteFilterToolbar(m_groupModel, m_filterModel, m_dataModel, PSITE_CSAMT, false);
    m_ui->gridLayout_3->addWidget(m_filterToolbar);
    m_siteEditor = new DialogProcessSite(DialogProcessSite::TabCSAMT, this);
    m_ui->gridLayout->addWidget(m_siteEditor);
    m_siteEditor->setMinimumWidth(sitePanelWidth(m_siteEditor));

    m_plot = new VtCustomDblPlot(this, true, FrequencyDescending, AmplitudeOhmM, Phase);
    m_plot->setObjectName(QStringLiteral("plot"));
    // Below its layout floor the plot draws past its bottom edge, which a laptop's page reached;
    // a lower floor that is also the widget's minimum keeps both plots whole. Lower than this, the
    // phase half has no room for labels at both ends of its axis.
    setPlotLayoutFloor(m_plot, QSize(300, 300));
    // Row 1, column 0, spanning one row and three columns of the grid.
    m_ui->gridLayout_4->addWidget(m_plot, 1, 0, 1, 3);
    m_plot->setupPredefinedToolbar(true, false);
    m_plot->enableOverlaying(true);
    // Left and right keys step through the plotted groups in the given axis order.
    m_plot->enableRightLeftShortcutKeys(AxisOrder(1));
    m_plot->toggleErrorBars(true);
    m_plot->setTipperEnabled(false);

    m_ui->map->setProjectFolder(projectPath);
    m_ui->map->setTechniqueFilter(2);
    m_ui->map->setDataProxyModel(m_proxyModel);
    m_ui->map->setGroupModel(m_groupModel);

    // Extra space goes 1:4 between the two panes of the tree-map splitter and 2:1 between the
    // panes of the map-plot splitter.
    m_ui->treemapSplitter->setStretchFactor(0, 1);
    m_ui->treemapSplitter->setStretchFactor(1, 4);
    m_ui->mapplotSplitter->setStretchFactor(0, 2);
    m_ui->mapplotSplitter->setStretchFactor(1, 1);
    initConnections();
    refreshUI();
    // A site not computed yet is asked for its result and drawn when that comes: a first look
    // does not wait with the page disabled.
    new FirstSiteSelection(m_ui->dataTree, this, [this](const SiteFingerprint& fp) {
        // A fingerprint whose site has left the model is ignored.
        const auto site = getSite(fp.siteId);
        if (!site)
            return;
        // Up-to-date results are drawn at once through the normal selection path.
        if (site->areResultsUpToDate(fp.workbenchId)) {
            selectionChanged({fp}, {});
            return;
        }
        // The connection handle is shared with the lambda, so the lambda can disconnect itself
        // after the first answer and later outputs of the site do not redraw.
        auto handle = std::make_shared<QMetaObject::Connection>();
        *handle =
            connect(site.data(), &CSAMTProcessSite::outputAvailable, this,
                    [this, fp, handle](CSAMTProcessOutput*, QString error) {
                        disconnect(*handle);
                        // A late answer is drawn only without an error, while nothing else has
                        // been plotted meanwhile and the tree still has this fingerprint selected,
                        // so it never overrides a newer choice.
                        if (error.isEmpty() && m_plotGroups.isEmpty() && m_ui->dataTree->containsSelected(fp))
                            selectionChanged({fp}, {});
                    });
        // The connection exists before the request, so an answer sent during the call itself is
        // not lost.
        site->requestOutputByID(fp.workbenchId);
    });
}

CSAMTDataTab::~CSAMTDataTab() {
    // A wait still running returns into a tab that is gone; addSiteToPlot notices.
    if (m_waitLoop)
        m_waitLoop->quit();
    // Open editors close (and save their masks) now, while the tab is whole, and report to nobody.
    const auto editors = m_openEditors;
    // The list is copied and emptied first, and each editor is disconnected, so its editorClosing
    // no longer reaches stackEditorClosed, which would touch the tree and plot being torn down.
    m_openEditors.clear();
    for (StackRejectionDialog* editor : editors) {
        disconnect(editor, nullptr, this, nullptr);
        editor->close();
        delete editor;
    }
    // The graphs point into the sites' outputs.
    m_plot->clearGraphs();
    // m_ui goes last: the steps above still use the tree and the plot.
    delete m_ui;
}

void CSAMTDataTab::initConnections() {
    // deleteSites runs before the rows go, because it reads their ids from the model; the map is
    // rebuilt only after the removal.
    connect(m_dataModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CSAMTDataTab::deleteSites);
    connect(m_dataModel, &QAbstractItemModel::rowsRemoved, this, &CSAMTDataTab::reconstructMap);
    connect(m_ui->dataTree, &ProcessDataTree::sitesSelectionChanged, this, &CSAMTDataTab::selectionChanged);
    connect(m_ui->dataTree, &ProcessDataTree::editRequested, this, &CSAMTDataTab::launchStackEditor);
    connect(m_ui->dataTree, &ProcessDataTree::newActiveWbRequested, this, &CSAMTDataTab::setActiveWorkbench);
    connect(m_ui->dataTree, &ProcessDataTree::itemDeleteRequested, this, &CSAMTDataTab::deleteWorkbench);
    connect(m_ui->dataTree, &ProcessDataTree::exportSelected, this, &CSAMTDataTab::exportProcessSite);
    connect(m_siteEditor, &DialogProcessSite::itemStateChanged, this, &CSAMTDataTab::itemStateChanged);
    connect(m_siteEditor, &DialogProcessSite::editSite, this, &CSAMTDataTab::launchStackEditor);
    connect(m_siteEditor, &DialogProcessSite::viewMetaData, this, &CSAMTDataTab::openMetaDataViewer);
    connect(m_filterToolbar, &ProcessSiteFilterToolbar::selectAllDataChanged, this,
            &CSAMTDataTab::setSitesSelected);
    connect(m_filterToolbar, &ProcessSiteFilterToolbar::exportBtnClicked, this,
            [this] { exportSites(true); });
    connect(m_filterToolbar, &FilterToolbar::groupDataChanged, this, &CSAMTDataTab::changeProcGroupData);
    connect(m_filterToolbar, &FilterToolbar::searchDataChanged, this, &CSAMTDataTab::changeSearchBarText);
    connect(m_filterToolbar, &FilterToolbar::filterDataChanged, this, &CSAMTDataTab::changeProcFilterData);
    connect(this, &CSAMTDataTab::disableSelectAllCheckBox, m_filterToolbar,
            &ProcessSiteFilterToolbar::disableSelectAllBox);
    connect(this, &CSAMTDataTab::disableToolbarExportBtn, m_filterToolbar,
            &ProcessSiteFilterToolbar::disableExportButton);
    connect(m_ui->map, &Map::itemSelectionChanged, this, &CSAMTDataTab::mapSelectionChanged);
    connect(m_ui->map, &Map::selectionCleared, this, &CSAMTDataTab::clearSelection);
    connect(m_ui->map, &Map::exportSelected, this, [this] { exportSites(true); });
    // Direct so the highlight follows the combo in the same call; code that changes the combo
    // itself wraps it in a QSignalBlocker to avoid this slot.
    connect(m_ui->sitesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSAMTDataTab::highlightEntry, Qt::DirectConnection);
    connect(m_ui->removeSiteBtn, &QToolButton::clicked, this, &CSAMTDataTab::removeHighlightedSite);
    connect(m_plot, &VtCustomDblPlot::geoModeChanged, this, &CSAMTDataTab::newGeoModeRequested);
    connect(m_plot, &VtPlot::saveToCsvRequested, this, &CSAMTDataTab::saveToCsv);
}

// ---- look-ups ----

QSharedPointer<CSAMTProcessSite> CSAMTDataTab::getSite(const QString& siteId) const {
    // Returns a null pointer when the id has no row or the row's site is not a CSAMTProcessSite,
    // as the objectCast below yields null for other site types.
    const QModelIndex row = m_dataModel->indexOfSite(siteId);
    if (!row.isValid())
        return {};
    return row.sibling(row.row(), ConcreteSiteColumn)
        .data(Qt::UserRole)
        .value<QSharedPointer<StackedProcessSite>>()
        .objectCast<CSAMTProcessSite>();
}

// The workbench name is column 0 of the CsamtE mask model at the workbench ID; it is empty when
// the site or the model is missing.
QString CSAMTDataTab::wbName(const SiteFingerprint& fp) const {
    const auto site = getSite(fp.siteId);
    StackRejectionModel* model = site ? site->getMaskModel(CsamtE) : nullptr;
    return model ? model->indexByID(fp.workbenchId, 0).data(Qt::DisplayRole).toString() : QString();
}

// For site "A12" with workbench "wb2" this gives "A12: wb2"; a missing site gives ": ".
QString CSAMTDataTab::labelOf(const SiteFingerprint& fp) const {
    const auto site = getSite(fp.siteId);
    return (site ? site->getSiteName() : QString()) + ": " + wbName(fp);
}

// True only when the site exists and passes the proxy's current filters.
bool CSAMTDataTab::siteShown(const QString& siteId) const {
    return m_proxyModel->mapFromSource(m_dataModel->indexOfSite(siteId)).isValid();
}

// Linear reverse lookup from a group index; returns a default fingerprint when no entry has that
// group.
SiteFingerprint CSAMTDataTab::getFingerPrintFromGrpIdx(int groupIdx) const {
    for (auto it = m_plotGroups.cbegin(); it != m_plotGroups.cend(); ++it)
        if (it.value() == groupIdx)
            return it.key();
    return SiteFingerprint();
}

// ---- plotting ----

void CSAMTDataTab::addSiteToPlot(const SiteFingerprint& fp, bool highlight) {
    // A fingerprint is drawn at most once; the check in plotOutput covers answers that arrive
    // later.
    if (m_plotGroups.contains(fp))
        return;
    const auto site = getSite(fp.siteId);
    if (!site)
        return;
    // The cursor is restored exactly once: by plotOutput's finish when an answer came, otherwise
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The step runs once, for the first answer of the site; the handle lives with the lambda.
    auto handle = std::make_shared<QMetaObject::Connection>();
    // Tells the code after the request whether plotOutput already ran during it, in which case the
    // wait is skipped and the cursor is already restored.
    auto answered = std::make_shared<bool>(false);
    // plotOutput compares this with the site now listed for the id, so an output from a replaced
    // site is not drawn.
    const CSAMTProcessSite* asked = site.data();
    *handle =
        connect(site.data(), &CSAMTProcessSite::outputAvailable, this,
                [this, fp, highlight, handle, answered, asked](CSAMTProcessOutput* output, QString errorStr) {
                    disconnect(*handle);
                    *answered = true;
                    plotOutput(fp, highlight, asked, output, errorStr);
                });
    // Read before the request, which may start a computation.
    const bool upToDate = site->areResultsUpToDate(fp.workbenchId);
    site->requestOutputByID(fp.workbenchId);
    // The wait is skipped when results were current, when the answer already came, or after
    // cancelCsamtProcFutures.
    if (!upToDate && !*answered && !m_cancelRequested) {
        const QPointer<CSAMTDataTab> alive(this);
        setEnabled(false);
        QEventLoop loop;
        // m_waitLoop lets plotOutput, cancelCsamtProcFutures, deleteSites and the destructor end
        // the wait; m_waitingSiteId lets deleteSites end only a wait for a leaving site.
        m_waitLoop = &loop;
        m_waitingSiteId = fp.siteId;
        loop.exec();
        // After deletion nothing of the tab may be touched, so only the cursor is restored.
        if (!alive) {
            // The tab went inside the wait (its closing project window deleted it).
            if (!*answered)
                QApplication::restoreOverrideCursor();
            return;
        }
        m_waitLoop = nullptr;
        m_waitingSiteId.clear();
        setEnabled(true);
    }
    // Any answer after this point (the wait ended by cancel or by deleteSites) is not drawn.
    disconnect(*handle);
    if (!*answered)
        QApplication::restoreOverrideCursor();
    // Two or more entries get the generic header; a single one keeps the header set by refreshUI
    // or updatePlotHeader.
    if (m_ui->sitesCombo->count() >= 2)
        setMultipleHeader();
}

void CSAMTDataTab::plotOutput(const SiteFingerprint& fp, bool highlight, const CSAMTProcessSite* from,
                              CSAMTProcessOutput* output, const QString& errorStr) {
    // The graphs point into the site's outputs: a site that left the page (its recording deleted,
    // re-imported or given another H source while it computed) goes with them once nobody holds it.
    const bool listed = getSite(fp.siteId).data() == from;
    // Errors are shown only for a site still on the page.
    if (!errorStr.isEmpty() && listed)
        QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), errorStr, QMessageBox::Ok).exec();
    // Every way out of this method restores the cursor, ends a running wait and re-enables the tab
    // that addSiteToPlot disabled.
    const auto finish = [this] {
        QApplication::restoreOverrideCursor();
        if (m_waitLoop)
            m_waitLoop->quit();
        setEnabled(true);
    };
    // Nothing is drawn after a cancel, on error, without output, or when the fingerprint was
    // already plotted meanwhile.
    if (!listed || m_cancelRequested || !errorStr.isEmpty() || !output || m_plotGroups.contains(fp)) {
        finish();
        return;
    }
    // The page's first drawing comes before any parameter was chosen: it shows resistivity, as
    // the chooser then says, rather than asking the output for no parameter at all.
    if (m_plot->getCurrentGeoMode() == OutputNone)
        m_plot->setGeoModeCmbIdx(OutputResistivity, true);
    const QString label = labelOf(fp);
    // A new group per fingerprint, with disc markers of size 6 and pen width 1.0; its index is
    // kept in m_plotGroups for removal and highlighting.
    const int group = m_plot->addGroup(label, QCPScatterStyle(QCPScatterStyle::ssDisc, 6), 1.0);
    GraphProperties properties(tr("XY"), GraphType(1), true);
    properties.highlighted = highlight;
    // The graph is taken for the plot's current geo mode and phase unit, so newGeoModeRequested
    // must redraw every entry when either changes.
    m_plot->addDblGraphToGroup(group, output->getGraph(m_plot->getCurrentGeoMode(), m_plot->phaseUnit),
                               properties);
    m_plotGroups.insert(fp, group);
    {
        // Blocked so adding and selecting the entry does not run highlightEntry, which would
        // replot and reset the header in the middle of the drawing.
        const QSignalBlocker block(m_ui->sitesCombo);
        m_ui->sitesCombo->addItem(label, QVariant::fromValue(fp));
        if (highlight) {
            m_plot->setGroupIdxHighlighted(group, true);
            // The new entry is the last one in the combo.
            m_ui->sitesCombo->setCurrentIndex(m_ui->sitesCombo->count() - 1);
        }
    }
    finish();
}

void CSAMTDataTab::setMultipleHeader() {
    m_plot->setTitle(QStringLiteral("Multiple Results"));
    m_plot->setSubTitle(QStringLiteral("Selected Sites: %1").arg(m_ui->sitesCombo->count()));
}

void CSAMTDataTab::removeSiteFromPlot(SiteFingerprint fp) {
    if (!m_plotGroups.contains(fp))
        return;
    // Read before the removal, to tell whether the highlighted group is the one leaving.
    const int highlighted = m_plot->getHighlightedGroupIdx();
    const int group = m_plotGroups.take(fp);
    m_plot->removeGroup(group);
    {
        const QSignalBlocker block(m_ui->sitesCombo);
        for (int i = 0; i < m_ui->sitesCombo->count(); ++i)
            if (m_ui->sitesCombo->itemData(i).value<SiteFingerprint>() == fp) {
                m_ui->sitesCombo->removeItem(i);
                break;
            }
        // When the highlighted entry leaves and others remain, the combo's first entry and its
        // group take the highlight.
        if (group == highlighted && !m_plotGroups.isEmpty()) {
            m_ui->sitesCombo->setCurrentIndex(0);
            // -1 when the combo's first entry has no plot group, in which case nothing is
            // highlighted.
            const int first = m_plotGroups.value(m_ui->sitesCombo->itemData(0).value<SiteFingerprint>(), -1);
            if (first >= 0)
                m_plot->setGroupIdxHighlighted(first, true);
        }
    }
    if (m_ui->sitesCombo->count() >= 2)
        setMultipleHeader();
}

void CSAMTDataTab::highlightEntry(int index) {
    // -1 comes when the combo is emptied.
    if (index < 0)
        return;
    const SiteFingerprint fp = m_ui->sitesCombo->itemData(index).value<SiteFingerprint>();
    if (m_plotGroups.contains(fp))
        m_plot->setGroupIdxHighlighted(m_plotGroups.value(fp), true);
    updatePlotHeader(fp, false);
    m_plot->replot();
}

void CSAMTDataTab::removeHighlightedSite() {
    // With an empty combo the fingerprint is a default one, getSite finds nothing and the method
    // returns.
    const SiteFingerprint fp = m_ui->sitesCombo->currentData().value<SiteFingerprint>();
    const auto site = getSite(fp.siteId);
    if (!site)
        return;
    removeSiteFromPlot(fp);
    StackRejectionModel* model = site->getMaskModel(CsamtE);
    // The site row is deselected only when the removed workbench is the site's active one; the
    // workbench row always is.
    if (model && model->getCurrentWBID() == fp.workbenchId)
        m_ui->dataTree->setSiteSelected(fp, false);
    m_ui->dataTree->setWorkbenchSelected(fp, false);
    // The map item stays selected while another workbench of the site is still selected in the
    // tree.
    if (!m_ui->dataTree->containsSelected(fp))
        m_ui->map->setItemSelected(fp.siteId, false);
    refreshUI();
    if (m_ui->sitesCombo->count() > 0)
        updatePlotHeader(m_ui->sitesCombo->currentData().value<SiteFingerprint>(), false);
}

// Title "Name (workbench)"; the subtitle shows UTC start and stop and their difference, e.g.
// 10:00:00 to 11:30:00 gives 5400 seconds for getDurationStr.
void CSAMTDataTab::updatePlotHeader(SiteFingerprint fp, bool selectMode) {
    const auto site = getSite(fp.siteId);
    if (!site)
        return;
    m_plot->setTitle(site->getSiteName() + " (" + wbName(fp) + ")");
    const QDateTime start = site->getStartTime(Qt::UTC);
    const QDateTime stop = site->getStopTime(Qt::UTC);
    const QString format = QStringLiteral("MMM dd hh:mm:ss (GPS)");
    m_plot->setSubTitle(start.toString(format) + tr(" to ") + stop.toString(format) + "\n" +
                        VeltropUtil::getDurationStr(start.secsTo(stop), false));
    // Only in select mode, a geo-mode combo with no current entry is set to its first entry.
    if (selectMode && m_plot->geoModeCombo && m_plot->geoModeCombo->currentIndex() < 0)
        m_plot->geoModeCombo->setCurrentIndex(0);
}

void CSAMTDataTab::updatePlotMetadata(SiteFingerprint fp) {
    const QString label = labelOf(fp);
    // Every combo entry of the fingerprint is renamed, not only the first.
    for (int i = 0; i < m_ui->sitesCombo->count(); ++i)
        if (m_ui->sitesCombo->itemData(i).value<SiteFingerprint>() == fp)
            m_ui->sitesCombo->setItemText(i, label);
    updatePlotHeader(fp, false);
    if (m_plotGroups.contains(fp))
        m_plot->setGroupName(m_plotGroups.value(fp), label);
    m_plot->replot();
}

// Only plotted fingerprints of the listed site ids are refreshed; the plot reloads and zooms once
// at the end rather than per site.
void CSAMTDataTab::updatePlots(QStringList uuids) {
    bool handled = false;
    // Keys are copied first because the calls below may change m_plotGroups.
    const auto keys = m_plotGroups.keys();
    for (const SiteFingerprint& fp : keys) {
        if (!uuids.contains(fp.siteId))
            continue;
        updatePlotMetadata(fp);
        if (const auto site = getSite(fp.siteId))
            site->reloadOutput(fp.workbenchId, false);
        handled = true;
    }
    if (handled) {
        m_plot->reloadData(false);
        m_plot->zoomToFullView();
    }
}

void CSAMTDataTab::newGeoModeRequested() {
    const SiteFingerprint highlighted = m_ui->sitesCombo->currentData().value<SiteFingerprint>();
    // The keys are copied because each step removes and re-adds its entry, and the highlighted
    // combo entry keeps its highlight after the redraw.
    const auto keys = m_plotGroups.keys();
    const QPointer<CSAMTDataTab> alive(this); // the tab may go inside a wait for a result
    for (const SiteFingerprint& fp : keys) {
        removeSiteFromPlot(fp);
        addSiteToPlot(fp, fp == highlighted);
        if (!alive)
            return;
    }
    m_plot->zoomToFullView();
}

// ---- selection ----

void CSAMTDataTab::selectionChanged(QList<SiteFingerprint> selectedSites,
                                    QList<SiteFingerprint> deselectedSites) {
    // Set only for a selection of exactly one; saveToCsv exports it.
    m_selectedFp = selectedSites.size() == 1 ? selectedSites.first() : SiteFingerprint();
    for (const SiteFingerprint& fp : deselectedSites) {
        // The map item stays selected while another workbench of the site is still selected in the
        // tree.
        if (!m_ui->dataTree->containsSelected(fp))
            m_ui->map->setItemSelected(fp.siteId, false);
        removeSiteFromPlot(fp);
    }
    const QPointer<CSAMTDataTab> alive(this);
    for (const SiteFingerprint& fp : selectedSites) {
        m_ui->map->setItemSelected(fp.siteId, true);
        // The first fingerprint added to an empty plot becomes the highlighted one.
        addSiteToPlot(fp, m_plotGroups.isEmpty());
        if (!alive)
            return;
    }
    refreshUI();
}

void CSAMTDataTab::mapSelectionChanged(QList<QPersistentModelIndex> items) {
    {
        // Blocked so clearing the tree does not emit sitesSelectionChanged and remove what the map
        // selection is about to add.
        const QSignalBlocker block(m_ui->dataTree);
        m_ui->dataTree->setNoSelection();
    }
    QList<SiteFingerprint> kept;
    const QPointer<CSAMTDataTab> alive(this);
    for (const QPersistentModelIndex& item : items) {
        const QModelIndex first = item.sibling(item.row(), 0);
        // Rows of JEXSiteNodeType are skipped.
        if (first.data(NodeTypeRole).toInt() == JEXSiteNodeType)
            continue;
        const QString id = first.data(Qt::UserRole).toString();
        const auto site = getSite(id);
        if (!site)
            continue;
        StackRejectionModel* model = site->getMaskModel(CsamtE);
        // A map item stands for the site's active workbench; 0 without a mask model.
        const SiteFingerprint fp{id, model ? model->getCurrentWBID() : 0u};
        addSiteToPlot(fp, m_plotGroups.isEmpty());
        if (!alive)
            return;
        m_ui->dataTree->setSiteSelected(fp, true);
        kept << fp;
    }
    // Plotted entries not picked on the map, including other workbenches of picked sites, are
    // removed.
    const auto keys = m_plotGroups.keys();
    for (const SiteFingerprint& fp : keys)
        if (!kept.contains(fp))
            removeSiteFromPlot(fp);
    updatePlotHeader(m_ui->sitesCombo->currentData().value<SiteFingerprint>(), true);
    refreshUI();
}

void CSAMTDataTab::setSitesSelected(bool select) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Plot updates are off during the bulk add or remove and are turned back on at each exit that
    // still has a tab.
    m_plot->setUpdatesEnabled(false);
    const auto sites = m_dataModel->getSites<CSAMTProcessSite>(PSITE_CSAMT);
    for (const auto& site : sites) {
        // Only sites that pass the current filters are selected or cleared.
        if (!siteShown(site->getUuid()))
            continue;
        m_ui->map->setItemSelected(site->getUuid(), select);
        StackRejectionModel* model = site->getMaskModel(CsamtE);
        // Each row of the CsamtE mask model is one workbench; its ID is in UserRole of column 0.
        const int rows = model ? model->rowCount() : 0;
        for (int row = 0; row < rows; ++row) {
            // A cancel stops the loop with the entries handled so far left as they are.
            if (m_cancelRequested) {
                m_plot->setUpdatesEnabled(true);
                QApplication::restoreOverrideCursor();
                return;
            }
            const SiteFingerprint fp{site->getUuid(), model->index(row, 0).data(Qt::UserRole).toUInt()};
            if (select && !m_plotGroups.contains(fp)) {
                const QPointer<CSAMTDataTab> alive(this);
                addSiteToPlot(fp, m_plotGroups.isEmpty());
                if (!alive) {
                    QApplication::restoreOverrideCursor();
                    return;
                }
            } else if (!select) {
                removeSiteFromPlot(fp);
            }
        }
    }
    if (m_plot->geoModeCombo)
        m_plot->geoModeCombo->setCurrentIndex(int(quint16(int(select) - 1)));
    m_ui->dataTree->selectAllSites(select);
    m_ui->removeSiteBtn->setEnabled(!m_plotGroups.isEmpty());
    updateDialogProcessSite();
    m_plot->setUpdatesEnabled(true);
    if (m_plot->geoModeCombo)
        m_plot->geoModeCombo->setEnabled(true);
    m_plot->zoomToFullView();
    const QItemSelectionModel* selection = m_ui->dataTree->selectionModel();
    // The export button is disabled when the tree ends with no selection.
    if (!selection || !selection->hasSelection())
        emit disableToolbarExportBtn(true);
    QApplication::restoreOverrideCursor();
}

// Unlike clearSelection and refreshUI, this does not remember or restore earlier blocked states.
void CSAMTDataTab::blockWidgetSignals(bool tf) {
    m_ui->map->blockSignals(tf);
    m_ui->dataTree->blockSignals(tf);
    m_ui->sitesCombo->blockSignals(tf);
}

void CSAMTDataTab::clearSelection() {
    // The earlier blocked states are kept and restored at the end, so calling this from refreshUI,
    // where they are already blocked, leaves them blocked.
    const bool mapBlocked = m_ui->map->blockSignals(true);
    const bool treeBlocked = m_ui->dataTree->blockSignals(true);
    const bool comboBlocked = m_ui->sitesCombo->blockSignals(true);
    m_ui->dataTree->setNoSelection();
    m_siteEditor->clearFields();
    m_ui->map->clearItemSelection();
    m_ui->sitesCombo->clear();
    m_plot->setTitle(QString());
    m_plot->setSubTitle(QString());
    // Every plot group is removed before the map is emptied, so no stale index stays behind.
    for (int group : qAsConst(m_plotGroups))
        m_plot->removeGroup(group);
    m_plotGroups.clear();
    m_plot->replot();
    // Select-all is disabled only when the filters leave no rows.
    if (m_proxyModel->rowCount() == 0)
        emit disableSelectAllCheckBox(true);
    emit disableToolbarExportBtn(true);
    m_ui->removeSiteBtn->setEnabled(false);
    m_ui->map->blockSignals(mapBlocked);
    m_ui->dataTree->blockSignals(treeBlocked);
    m_ui->sitesCombo->blockSignals(comboBlocked);
}

void CSAMTDataTab::refreshUI() {
    const bool mapBlocked = m_ui->map->blockSignals(true);
    const bool treeBlocked = m_ui->dataTree->blockSignals(true);
    const bool comboBlocked = m_ui->sitesCombo->blockSignals(true);
    // With entries, the side panel and (for exactly one entry) the header follow them; with none,
    // the whole page is cleared.
    if (!m_plotGroups.isEmpty()) {
        updateDialogProcessSite();
        if (m_plotGroups.size() == 1)
            updatePlotHeader(m_plotGroups.firstKey(), true);
    } else {
        clearSelection();
    }
    m_ui->map->blockSignals(mapBlocked);
    m_ui->dataTree->blockSignals(treeBlocked);
    m_ui->sitesCombo->blockSignals(comboBlocked);
    if (m_plotGroups.isEmpty()) {
        emit disableToolbarExportBtn(true);
        m_ui->removeSiteBtn->setEnabled(false);
    } else {
        emit disableToolbarExportBtn(false);
        m_ui->removeSiteBtn->setEnabled(true);
    }
    m_plot->zoomToFullView();
}

void CSAMTDataTab::updateDialogProcessSite() {
    // The side panel shows a site only when exactly one fingerprint is plotted, and is disabled
    // while a stack editor is open on that site.
    const QSharedPointer<CSAMTProcessSite> site = m_plotGroups.size() == 1
                                                      ? getSite(m_plotGroups.firstKey().siteId)
                                                      : QSharedPointer<CSAMTProcessSite>();
    if (!site) {
        m_siteEditor->clearFields();
        m_siteEditor->setEnabled(false);
        return;
    }
    m_siteEditor->setSite(site, m_plotGroups.firstKey().workbenchId, false);
    m_siteEditor->setEnabled(!m_openEditors.contains(site->getUuid()));
}

void CSAMTDataTab::changeSearchBarText(QVariant searchData) {
    m_ui->dataTree->setFilter(QVariant(searchData.toString()));
    // A new search text drops the selection, as a group change does; a filter change below keeps
    // it.
    clearSelection();
    if (m_proxyModel->rowCount() == 0)
        emit disableSelectAllCheckBox(true);
}

void CSAMTDataTab::changeProcGroupData(QVariant currentData) {
    m_ui->dataTree->setFilter(currentData);
    clearSelection();
    if (m_proxyModel->rowCount() == 0)
        emit disableSelectAllCheckBox(true);
}

void CSAMTDataTab::changeProcFilterData(QVariant currentData) {
    m_ui->dataTree->setFilter(currentData);
    if (m_proxyModel->rowCount() == 0)
        emit disableSelectAllCheckBox(true);
}

void CSAMTDataTab::reconstructMap() {
    // The selected map item's id is taken before the rebuild and selected again after it.
    const QString selected = m_ui->map->getIdOfSelectedItem();
    m_ui->map->reconstructMap();
    m_ui->map->selectItemById(selected);
}

void CSAMTDataTab::cancelCsamtProcFutures() {
    // The flag makes addSiteToPlot skip waits, plotOutput drop answers and setSitesSelected stop;
    // every CSAMT site is asked to cancel and a running wait ends.
    m_cancelRequested = true;
    for (const auto& site : m_dataModel->getSites<CSAMTProcessSite>(PSITE_CSAMT))
        site->cancelCsamtProcFutures();
    if (m_waitLoop)
        m_waitLoop->quit();
}

// ---- workbenches and the stack editor ----

void CSAMTDataTab::deleteWorkbench(SiteFingerprint fingerprint) {
    // A workbench cannot be deleted while its site is open in a stack editor.
    if (m_openEditors.contains(fingerprint.siteId)) {
        QMessageBox(QMessageBox::Warning, tr("Currently Editing"),
                    tr("Cannot delete workbench in a site that is open in the editor."), QMessageBox::Ok,
                    this)
            .exec();
        return;
    }
    // ID 0 cannot be deleted from the tree.
    if (fingerprint.workbenchId == 0) {
        qWarning() << "Deleting whole site or unedited wb(ID 0) is not allowed from site tree";
        return;
    }
    {
        // Gone before the drawing below: the page (and with it every child of the tab) may be
        // deleted inside its wait for a result, and a box on this stack must not be one of them.
        QMessageBox question(QMessageBox::Question, tr("Delete"),
                             tr("Are you sure you want to delete the selected workbench?"),
                             QMessageBox::Yes | QMessageBox::No, this);
        // The box goes out of scope before removeWorkbench may wait for a result, inside which the
        // tab and its children can be deleted.
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    const auto site = getSite(fingerprint.siteId);
    StackRejectionModel* model = site ? site->getMaskModel(CsamtE) : nullptr;
    if (!model)
        return;
    // The new active workbench is 0 when the active one is deleted, otherwise unchanged; with
    // current 3, deleting 3 gives 0 and deleting 5 keeps 3.
    const unsigned current = model->getCurrentWBID();
    // Drawing waits for results in a nested loop, in which the project page may close; the
    // removal still reaches the mask file (the site is held here), the tab is left alone.
    const QPointer<CSAMTDataTab> alive(this);
    removeWorkbench(fingerprint, current == fingerprint.workbenchId ? 0u : current);
    if (alive)
        addSiteToPlot({fingerprint.siteId, model->getCurrentWBID()}, true);
    // Saved even when the tab is gone, because the local site pointer keeps the model alive.
    model->save();
    if (alive)
        refreshUI();
}

void CSAMTDataTab::removeWorkbench(SiteFingerprint fingerprint, uint32_t newActiveWb) {
    const auto site = getSite(fingerprint.siteId);
    if (!site)
        return;
    // The site is told first, then the tree is refreshed, then the plot and selections move from
    // the removed workbench to newActiveWb.
    site->removeWorkbench(fingerprint.workbenchId, CsamtE);
    m_ui->dataTree->siteDataChanged(fingerprint.siteId);
    updateWidgets(fingerprint, {fingerprint.siteId, newActiveWb});
}

void CSAMTDataTab::setActiveWorkbench(SiteFingerprint fingerprint) {
    const auto site = getSite(fingerprint.siteId);
    if (!site)
        return;
    // Only the site and its tree row change; nothing is redrawn here.
    site->setActiveWorkbench(fingerprint.workbenchId);
    m_ui->dataTree->siteDataChanged(fingerprint.siteId);
}

void CSAMTDataTab::updateWidgets(SiteFingerprint prev, SiteFingerprint cur) {
    // The previous fingerprint leaves the plot, the map and the tree before the current one is
    // added, highlighted.
    removeSiteFromPlot(prev);
    m_ui->map->setItemSelected(prev.siteId, false);
    m_ui->dataTree->setSiteSelected(prev, false);
    if (const auto site = getSite(cur.siteId)) {
        const QPointer<CSAMTDataTab> alive(this); // the tab may go inside a wait for a result
        addSiteToPlot(cur, true);
        if (!alive)
            return;
        m_ui->map->setItemSelected(cur.siteId, true);
        // Map metadata is refreshed only when the active workbench changed.
        if (prev.workbenchId != cur.workbenchId)
            m_ui->map->itemMetadataChanged(cur.siteId, site->getStatus(), site->getSiteName(),
                                           site->getNotes());
        m_ui->dataTree->setSiteSelected(cur, true);
        updatePlotHeader(cur, true);
    }
    refreshUI();
}

void CSAMTDataTab::launchStackEditor(SiteFingerprint fp) {
    const auto site = getSite(fp.siteId);
    if (!site) {
        qWarning() << "Invalid call. Trying to edit a site that does not exist";
        return;
    }
    // One editor per site id: a second request raises the open one instead of making another.
    if (StackRejectionDialog* open = m_openEditors.value(fp.siteId)) {
        open->raise();
        open->activateWindow();
    } else {
        auto* editor = new StackRejectionDialog(site, fp.workbenchId, this);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        m_openEditors.insert(fp.siteId, editor);
        // The editor reports its close, with the old and new active workbench, to
        // stackEditorClosed, which removes it from m_openEditors.
        connect(editor, &StackRejectionDialog::editorClosing, this, &CSAMTDataTab::stackEditorClosed);
        // Without a controller, the editor gets no output-update refreshes.
        if (m_siteController)
            connect(m_siteController, &CSAMTSiteController::sitesOutputUpdated, editor,
                    &StackRejectionDialog::refreshFreqResultPlot);
        editor->show();
    }
    m_ui->dataTree->setSiteOpen(fp.siteId, true);
    // The side panel stays disabled while the editor is open; updateDialogProcessSite keeps it so.
    m_siteEditor->setEnabled(false);
}

void CSAMTDataTab::stackEditorClosed(SiteFingerprint prevActiveFp, SiteFingerprint curActiveFp) {
    m_openEditors.remove(prevActiveFp.siteId);
    m_ui->dataTree->setSiteOpen(prevActiveFp.siteId, false);
    // No redraw while deleteSites closes editors of leaving sites, nor for a site the filters
    // hide.
    if (m_removingSites || !siteShown(curActiveFp.siteId))
        return;
    m_ui->dataTree->siteDataChanged(curActiveFp.siteId);
    updateWidgets(prevActiveFp, curActiveFp);
}

void CSAMTDataTab::itemStateChanged(SiteFingerprint fp, ItemStatus status, QString name, QString notes) {
    const auto site = getSite(fp.siteId);
    StackRejectionModel* model = site ? site->getMaskModel(CsamtE) : nullptr;
    if (!model)
        return;
    // Column 1 of the mask model holds the workbench status.
    model->setData(model->indexByID(fp.workbenchId, 1), int(status), Qt::EditRole);
    model->save();
    // Compared before saving, so a rename can be seen afterwards.
    const bool renamed = site->getSiteName() != name;
    site->save(status);
    {
        // The map is blocked while the tree refreshes, so a changed tree selection does not come
        // back as a map selection.
        const QSignalBlocker block(m_ui->map);
        m_ui->dataTree->siteDataChanged(fp.siteId);
        const QItemSelectionModel* selection = m_ui->dataTree->selectionModel();
        if (!selection || !selection->hasSelection())
            clearSelection();
    }
    // The map shows the active workbench only, so other workbenches do not change it.
    if (fp.workbenchId == model->getCurrentWBID())
        m_ui->map->itemMetadataChanged(fp.siteId, status, name, notes);
    if (renamed)
        updatePlotMetadata(fp);
}

void CSAMTDataTab::deleteSites(QModelIndex parent, int start, int last) {
    // Only top-level rows are sites; removals of child rows are ignored.
    if (parent.isValid())
        return;
    QStringList ids;
    // The ids are read now, while the rows still exist; this slot runs on rowsAboutToBeRemoved.
    for (int row = start; row <= last; ++row)
        ids << m_dataModel->index(row, 0).data(Qt::UserRole).toString();
    // A wait for a leaving site's result ends: nothing of that site is drawn any more.
    if (m_waitLoop && ids.contains(m_waitingSiteId))
        m_waitLoop->quit();
    // An editor open on a leaving site closes and saves its mask now, while the site's recordings
    // are still in the library; it is only forgotten here.
    m_removingSites = true;
    // m_removingSites makes stackEditorClosed skip its redraw for each editor closed here.
    for (const QString& id : ids) {
        if (StackRejectionDialog* editor = m_openEditors.value(id)) {
            editor->close();
            delete editor;
        }
    }
    m_removingSites = false;
    m_siteEditor->clearFields();
    m_ui->dataTree->setNoSelection();
    // Every workbench of a leaving site that the tree knows is taken off the plot.
    for (const QString& id : ids)
        for (const SiteFingerprint& fp : m_ui->dataTree->getAvailableWbFingerprintsList(id))
            removeSiteFromPlot(fp);
    // Workbenches plotted without a tree row of their own (select all) go as well.
    const auto keys = m_plotGroups.keys();
    for (const SiteFingerprint& fp : keys)
        if (ids.contains(fp.siteId))
            removeSiteFromPlot(fp);
}

void CSAMTDataTab::openMetaDataViewer(QString siteUUID) {
    if (const auto site = getSite(siteUUID)) {
        // Modal; it returns when the viewer closes.
        CSAMTSiteInfo viewer(site, this);
        viewer.exec();
    }
}

void CSAMTDataTab::runExport(const CSAMTSiteExport::Request& request) {
    // m_export.exportSites may be empty, in which case the user is told export is unavailable.
    if (!m_export.exportSites) {
        QMessageBox(QMessageBox::Information, tr("Export"),
                    tr("Exporting CSAMT sites is not available in this version."), QMessageBox::Ok, this)
            .exec();
        return;
    }
    m_export.exportSites(request);
}

void CSAMTDataTab::exportProcessSite(SiteFingerprint fingerprint) {
    const auto site = getSite(fingerprint.siteId);
    if (!site)
        return;
    // A request for one site with one workbench ID.
    runExport({{site, {fingerprint.workbenchId}}});
}

void CSAMTDataTab::exportSites(bool onlySelected) {
    if (onlySelected) {
        CSAMTSiteExport::Request request;
        // The request maps each site to its plotted workbench IDs, so two workbenches of one site
        // make one entry with both IDs.
        for (auto it = m_plotGroups.cbegin(); it != m_plotGroups.cend(); ++it)
            if (const auto site = getSite(it.key().siteId))
                request[site].append(it.key().workbenchId);
        runExport(request);
        return;
    }
    if (!m_export.exportAllSites) {
        // Without exportAllSites, this falls back to runExport with an empty request, which either
        // shows the unavailable message or passes the empty request on.
        runExport({});
        return;
    }
    m_export.exportAllSites(m_dataModel->getSites<CSAMTProcessSite>(PSITE_CSAMT));
}

void CSAMTDataTab::saveToCsv() {
    // m_selectedFp is set only when exactly one fingerprint was selected; otherwise the user is
    // told there is nothing to save.
    if (getSite(m_selectedFp.siteId)) {
        exportProcessSite(m_selectedFp);
        return;
    }
    QMessageBox(QMessageBox::Information, tr("Process Site not found"),
                tr("There is no selected process site to export.\nCannot save to CSV."), QMessageBox::Ok,
                this)
        .exec();
}
