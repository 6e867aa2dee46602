/*
 * The MT page of processed sites: a filter tool bar over a tree of sites and their workbenches, a
 * panel for one site's fields, a map, and a two-pane plot with a chooser of the highlighted entry.
 * Selections from the tree, the map or the select-all box all end in m_plotted, which maps a
 * site-and-workbench fingerprint to its plot group; the chooser holds the same fingerprints as
 * item data. refreshUI derives the panel, title, tipper state and buttons from m_plotted. Editors,
 * exports and the coherence viewer go through m_services, and each reports "not available" when it
 * is absent. Open editors are kept by site id in m_editors, and while one is open its site's panel
 * stays disabled and the site cannot be deleted.
 */
#include "sitebrowser/ProcessSiteTab.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "common/WaitCursor.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "filters/ProcessFilterModel.h"
#include "filters/ProcessGroupModel.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "maps/ProcSiteMap.h"
#include "plots/MTProcessOutput.h"
#include "plots/OutputMode.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/ResultRotation.h"
#include "plots/SiteGraphData.h"
#include "plots/VtCustomDblPlot.h"
#include "sitebrowser/FirstSiteSelection.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTabServices.h"
#include "sitebrowser/SitePanelWidth.h"
#include "sites/CPProxyModel.h"
#include "sites/DialogProcessSite.h"
#include "sites/MaskItemRole.h"
#include "sites/ProcessSiteInfo.h"
#include "sites/VTMask.h"
#include "vtlib/base/VtException.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
// Settings group of the three splitter states that loadSettings reads and saveSettings writes.
const char* kGroup = "ProcessSiteManager";

// Modal yes/no question with No as the default button, so pressing Enter alone never confirms.
// Callers compare the result with QMessageBox::Yes.
int askYesNo(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return VtExceptionHandler::presenter()->execBox(box);
}

// Shown through the same presenter as askYesNo. The only button is Ok, and the result is not used.
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    VtExceptionHandler::presenter()->execBox(box);
}

// Text for a mask write the site refused. It names the site's "mask" path and the reason the site
// returned; itemStateChanged and setActiveWorkbench hand it to the panel's saveFailed.
QString maskFailure(const MTProcessSite& site, const QString& reason) {
    return ProcessSiteTab::tr("Orvanta could not write the mask file %1.\n\n%2")
        .arg(site.getPath(QStringLiteral("mask")), reason);
}

// Leaves out the year and puts the clock label in brackets after the time, so both ends of a run
// read in the same clock.
QString timeText(const QDateTime& t, const QString& clock) {
    return t.toString("MMM dd hh:mm:ss") + " (" + clock + ")";
}
} // namespace

// The proxy keeps only MT rows. The tree, the map and siteVisible all go through it, so a filter
// hides a site in all three at once.
ProcessSiteTab::ProcessSiteTab(SensorProxyModel* sensors, ProcessDataModel* model, ProcessSiteLoader* loader,
                               const QString& projectFolder, QWidget* parent)
    : QWidget(parent), m_projectFolder(projectFolder), m_sensors(sensors), m_model(model), m_loader(loader) {
    // Registers the name at run time so SiteFingerprint can travel in queued signals; the chooser
    // also stores fingerprints as QVariant item data.
    qRegisterMetaType<SiteFingerprint>("SiteFingerprint");
    m_proxy = new ProcessDataProxyModel(model, this);
    m_proxy->setTechniqueFilter(ProcessDataProxyModel::MT);
    setObjectName("ProcessSiteTab");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* treeBox = new QWidget(this);
    auto* treeGrid = new QGridLayout(treeBox);
    treeGrid->setContentsMargins(0, 0, 0, 0);
    treeGrid->setHorizontalSpacing(3);
    treeGrid->setVerticalSpacing(1);

    // The sites folder is created when missing, before the filter model is built on a path inside
    // it.
    const QString sitesFolder = projectFolder + QDir::separator() + PROCESS_SITES_DIR;
    m_groupModel = new ProcessGroupModel(sitesFolder + QDir::separator() + "groups", this);
    if (!QDir(sitesFolder).exists())
        QDir().mkpath(sitesFolder);
    m_filterModel = new ProcessFilterModel(sitesFolder + QDir::separator() + "filters", this);

    // Built without a parent; adding it to the grid makes treeBox its parent. The destructor
    // deletes it explicitly, ahead of the widget's own child cleanup.
    m_toolbar = new ProcessSiteFilterToolbar(m_groupModel, m_filterModel, model, PSITE_MT, false);
    treeGrid->addWidget(m_toolbar, 0, 0);
    connect(m_toolbar, &ProcessSiteFilterToolbar::selectAllDataChanged, this,
            &ProcessSiteTab::setSitesSelected);
    connect(m_toolbar, &ProcessSiteFilterToolbar::exportBtnClicked, this,
            qOverload<>(&ProcessSiteTab::exportSelectedSites));
    connect(m_toolbar, &FilterToolbar::groupDataChanged, this, &ProcessSiteTab::changeProcGroupData);
    connect(m_toolbar, &FilterToolbar::searchDataChanged, this, &ProcessSiteTab::changeSearchBarText);
    connect(m_toolbar, &FilterToolbar::filterDataChanged, this, &ProcessSiteTab::changeProcFilterData);
    connect(this, &ProcessSiteTab::disableSelectAllCheckBox, m_toolbar,
            &ProcessSiteFilterToolbar::disableSelectAllBox);
    connect(this, &ProcessSiteTab::disableToolbarExportBtn, m_toolbar,
            &ProcessSiteFilterToolbar::disableExportButton);

    m_tree = new ProcessDataTree(this);
    // The tree shows m_proxy's rows and takes its groups from m_groupModel, the same group model
    // the tool bar and map use.
    m_tree->initialize(m_groupModel, model, m_proxy);
    treeGrid->addWidget(m_tree, 1, 0, 1, 1);
    treeGrid->setColumnStretch(0, 1);
    m_tree->resizeColumnsToContents();

    // The panel needs at least the width sitePanelWidth computes; the 4:1 stretch below gives any
    // extra room mostly to the tree.
    m_sitePanel = new DialogProcessSite(DialogProcessSite::TabMT, this);
    m_sitePanel->setMinimumWidth(sitePanelWidth(m_sitePanel));
    m_topSplitter = new QSplitter(Qt::Horizontal, this);
    m_topSplitter->addWidget(treeBox);
    m_topSplitter->addWidget(m_sitePanel);
    m_topSplitter->setStretchFactor(0, 4);
    m_topSplitter->setStretchFactor(1, 1);

    m_map = new ProcSiteMap(this);
    m_map->setTechniqueFilter(1);
    m_map->setDataProxyModel(m_proxy);
    m_map->setProjectFolder(projectFolder);
    m_map->setGroupModel(m_groupModel);
    // Archives given to the map go to the loader together with the ids already in the model, so
    // the loader can refuse sites that are present already. Nothing happens without a loader.
    connect(m_map, &ProcSiteMap::addCompressedSites, this, [this](QStringList paths) {
        if (m_loader)
            m_loader->addArchivedSites(paths, m_model->siteIds(), this);
    });
    // The plain export request uses the parameterless overload, which exports with type 2; the KML
    // and CSV requests below pass their own fixed types.
    connect(m_map, &Map::exportSelected, this, qOverload<>(&ProcessSiteTab::exportSelectedSites));
    connect(m_map, &Map::exportKML, this, [this] { exportSelectedSites(7); });
    connect(m_map, &Map::exportCSV, this, [this] { exportSelectedSites(6); });

    m_plot = new VtCustomDblPlot(this, true, FrequencyDescending, AmplitudeOhmM, Phase);
    // Laid out for the room the splitters give it: with a floor above that room a grown window
    // drew the plot past its bottom edge, frequency axis and all.
    setPlotLayoutFloor(m_plot, QSize(300, 280));
    m_plot->setupPredefinedToolbar(true, true);
    m_plot->toolbarWraps = true;
    m_plot->enableOverlaying(true);
    m_plot->enableRightLeftShortcutKeys(Descending);
    m_plot->toggleErrorBars(true);
    m_plot->setTipperEnabled(false);
    connect(m_plot, &VtCustomDblPlot::geoModeChanged, this, &ProcessSiteTab::newGeoModeRequested);
    connect(m_plot, &VtPlot::saveToCsvRequested, this, &ProcessSiteTab::saveToCsv);
    connect(m_plot, &VtCustomDblPlot::xxYYShowHideChanged, this, &ProcessSiteTab::plotDiagonalElements);

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName("highlightedSiteCombo");
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_removeButton = new QToolButton(this);
    m_removeButton->setObjectName("removeSiteButton");
    m_removeButton->setIcon(QIcon(":/icons/fugue/minus.png"));
    m_removeButton->setToolTip(tr("Remove site from plot"));
    m_removeButton->setEnabled(false);
    connect(m_chooser, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ProcessSiteTab::chooserIndexChanged);
    connect(m_removeButton, &QToolButton::clicked, this, &ProcessSiteTab::removeHighlightedSite);

    // The chooser heads the plot's tool bar: on a row of its own it would take the plot's height.
    QToolBar* plotTools = m_plot->toolbar;
    // With an empty tool bar value() gives nullptr, and insertWidget before nullptr appends, so
    // the label, chooser and button still land in this order.
    QAction* firstTool = plotTools->actions().value(0, nullptr);
    plotTools->insertWidget(firstTool, new QLabel(tr("Highlighted Site:"), this));
    plotTools->insertWidget(firstTool, m_chooser);
    plotTools->insertWidget(firstTool, m_removeButton);
    plotTools->insertSeparator(firstTool);
    auto* plotBox = new QWidget(this);
    auto* plotLayout = new QVBoxLayout(plotBox);
    // The splitter frames the box already; its height goes to the plot.
    plotLayout->setContentsMargins(0, 2, 0, 0);
    plotLayout->addWidget(m_plot);

    // Made without a parent; adding it to m_outerSplitter below reparents it.
    m_bottomSplitter = new QSplitter(Qt::Horizontal);
    m_bottomSplitter->addWidget(m_map);
    m_bottomSplitter->addWidget(plotBox);
    // The map takes a third of the width at first; the plot's own size wish would leave it a sliver.
    m_bottomSplitter->setStretchFactor(0, 1);
    m_bottomSplitter->setStretchFactor(1, 2);
    m_bottomSplitter->setChildrenCollapsible(true);

    m_outerSplitter = new QSplitter(Qt::Vertical, this);
    m_outerSplitter->setChildrenCollapsible(true);
    m_outerSplitter->addWidget(m_topSplitter);
    m_outerSplitter->addWidget(m_bottomSplitter);
    m_outerSplitter->setStretchFactor(0, 1);
    m_outerSplitter->setStretchFactor(1, 3);
    m_outerSplitter->setContentsMargins(10, 0, 10, 10);
    layout->addWidget(m_outerSplitter);

    // Runs after all splitters exist, since the stored states are restored into them. mapSignals
    // comes before the first select-all report, and FirstSiteSelection is created last, once the
    // tree is wired.
    loadSettings();
    mapSignals();
    emitSelectAllState();
    // The callback sends the first site's fingerprint down the same path as a tree selection, with
    // nothing deselected.
    new FirstSiteSelection(m_tree, this,
                           [this](const SiteFingerprint& fp) { sitesTreeSelectionChanged({fp}, {}); });
}

ProcessSiteTab::~ProcessSiteTab() {
    // Open editors save and go while the tab is whole; their closing report changes nothing here.
    m_tearingDown = true;
    forceCloseEditorWindows();
    // Layouts are saved before the tool bar is deleted; the splitters are still whole at this
    // point.
    saveSettings();
    delete m_toolbar;
    m_toolbar = nullptr;
}

void ProcessSiteTab::mapSignals() {
    connect(m_map, &Map::itemSelectionChanged, this, &ProcessSiteTab::mapSelectionChanged);
    connect(m_map, &Map::selectionCleared, this, &ProcessSiteTab::clearSelection);
    connect(m_sitePanel, &DialogProcessSite::itemStateChanged, this, &ProcessSiteTab::itemStateChanged);
    connect(m_sitePanel, &DialogProcessSite::itemDeleted, this, &ProcessSiteTab::itemDeleted);
    connect(m_sitePanel, &DialogProcessSite::editSite, this, &ProcessSiteTab::startEditing);
    connect(m_sitePanel, &DialogProcessSite::viewMetaData, this, &ProcessSiteTab::openMetaDataViewer);
    connect(m_sitePanel, &DialogProcessSite::viewCoherenceClicked, this,
            &ProcessSiteTab::openCoherenceViewer);
    connect(m_tree, &ProcessDataTree::sitesSelectionChanged, this,
            &ProcessSiteTab::sitesTreeSelectionChanged);
    connect(m_tree, &ProcessDataTree::newActiveWbRequested, this, &ProcessSiteTab::setActiveWorkbench);
    connect(m_tree, &ProcessDataTree::itemDeleteRequested, this, &ProcessSiteTab::itemDeleted);
    connect(m_tree, &ProcessDataTree::exportSelected, this, &ProcessSiteTab::exportProcessSite);
    connect(m_tree, &ProcessDataTree::editRequested, this, &ProcessSiteTab::startEditing);
    connect(m_tree, &ProcessDataTree::viewMetadataRequested, this, &ProcessSiteTab::openMetaDataViewer);
    connect(m_tree, &ProcessDataTree::viewCoherenceRequested, this, &ProcessSiteTab::openCoherenceViewer);
    connect(m_tree, &ProcessDataTree::validSelection, this, &ProcessSiteTab::enableDialogProcessSite);
}

void ProcessSiteTab::emitSelectAllState() {
    // An empty tree, such as one whose filter hides every row, leaves nothing to select, so the
    // box is disabled.
    emit disableSelectAllCheckBox(m_tree->model()->rowCount() == 0);
}

// ---------------------------------------------------------------- frame

QSharedPointer<MTProcessSite> ProcessSiteTab::getSite(QString id) const {
    // indexOfSite may give any column of the site's row. The shared pointer sits in
    // ConcreteSiteColumn under Qt::UserRole, and an unknown id gives a null pointer.
    const QModelIndex index = m_model->indexOfSite(id);
    if (!index.isValid())
        return {};
    const QModelIndex cell =
        index.column() == ConcreteSiteColumn ? index : index.sibling(index.row(), ConcreteSiteColumn);
    return cell.data(Qt::UserRole).value<QSharedPointer<MTProcessSite>>();
}

bool ProcessSiteTab::siteVisible(const QString& siteId) const {
    // An id the model does not know gives an invalid source index, which maps to an invalid proxy
    // index, so the answer is false.
    return m_proxy->mapFromSource(m_model->indexOfSite(siteId)).isValid();
}

void ProcessSiteTab::changeSearchBarText(const QVariant& value) {
    // The search text is passed as a string QVariant, whatever type the tool bar sent.
    m_tree->setFilter(QVariant(value.toString()));
    clearSelection();
    emitSelectAllState();
}

// A group change clears the plot and the selection, since the selected entries may no longer be
// shown; a filter change below keeps them.
void ProcessSiteTab::changeProcGroupData(const QVariant& value) {
    m_tree->setFilter(value);
    clearSelection();
    emitSelectAllState();
}

void ProcessSiteTab::changeProcFilterData(const QVariant& value) {
    m_tree->setFilter(value);
    emitSelectAllState();
}

void ProcessSiteTab::enableDialogProcessSite(bool enable) {
    m_sitePanel->setEnabled(enable);
}

void ProcessSiteTab::loadSettings() {
    QSettings settings;
    settings.beginGroup(kGroup);
    // Without stored states the outer and bottom splitters split 1:2. The top splitter keeps its
    // 4:1 stretch factors when it has no stored state.
    if (settings.contains("verticalSplitterLayout"))
        m_outerSplitter->restoreState(settings.value("verticalSplitterLayout").toByteArray());
    else
        m_outerSplitter->setSizes({1000, 2000}); // the plot's two panes need the height more than the tree
    if (settings.contains("bottomLayout"))
        m_bottomSplitter->restoreState(settings.value("bottomLayout").toByteArray());
    else
        m_bottomSplitter->setSizes({1000, 2000});
    if (settings.contains("treeSiteEditingSplitter"))
        m_topSplitter->restoreState(settings.value("treeSiteEditingSplitter").toByteArray());
}

void ProcessSiteTab::saveSettings() {
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue("verticalSplitterLayout", m_outerSplitter->saveState());
    settings.setValue("bottomLayout", m_bottomSplitter->saveState());
    settings.setValue("treeSiteEditingSplitter", m_topSplitter->saveState());
}

void ProcessSiteTab::closeEvent(QCloseEvent* event) {
    // Saved here and in the destructor, so the layout persists whether the tab is closed or
    // destroyed.
    saveSettings();
    QWidget::closeEvent(event);
}

// Called in pairs, true then false, around programmatic changes, so the map, tree and chooser do
// not report those changes back as user selections.
void ProcessSiteTab::blockWidgetSignals(bool block) {
    m_map->blockSignals(block);
    m_tree->blockSignals(block);
    m_chooser->blockSignals(block);
}

// ---------------------------------------------------------------- plots

QString ProcessSiteTab::csvNameFor(const QString& title) {
    // Colons are not allowed in Windows file names: a title "A: wb1" becomes "A- wb1.csv", and an
    // empty title gives ".csv".
    QString name = title;
    name.replace(':', '-');
    return name + ".csv";
}

// Adds one site-and-workbench entry as a plot group and a chooser item. A null site or an entry
// already plotted is ignored. highlight makes the new group the highlighted one and the chooser's
// current item. The single-site title is left to updatePlotHeader.
void ProcessSiteTab::addSiteToPlot(QSharedPointer<MTProcessSite> site, unsigned int wbId, bool highlight,
                                   bool showDiagonal) {
    if (!site)
        return;
    const SiteFingerprint fp{site->getUuid(), wbId};
    if (m_plotted.contains(fp))
        return;
    const MTProcessOutput& output = site->getOutputByID(wbId);
    const QString groupName = site->getName() + ": " + site->getWbName(wbId);
    const ProcmetaData& meta = site->procmetaHandler().getData();
    // Sites with a magnetic reference are drawn as plus-squares and all others as discs, both of
    // size 6. Clearing pen and brush here leaves the drawing to addMultiDblGraphsToGroup, which
    // receives this style.
    QCPScatterStyle style(meta.referenceType == REFERENCE_MAGNETIC ? QCPScatterStyle::ssPlusSquare
                                                                   : QCPScatterStyle::ssDisc,
                          6);
    style.setPen(Qt::NoPen);
    style.setBrush(Qt::NoBrush);
    const int group = m_plot->addGroup(groupName, style, 1.0);
    if (group == -1) {
        qWarning() << "Failed to add the group...";
        return;
    }
    SiteGraphData data;
    // The last argument is true for a site without tipper data (hzType HZ_NONE).
    MTProcessSite::getGraphData(data, output, site->getFrequencyRange(), m_plot->phaseUnit,
                                meta.hzType == HZ_NONE);
    // Recorded whether or not the graphs below are added, so a later removeSiteFromPlot still
    // removes the group.
    m_plotted.insert(fp, group);
    if (m_plot->addMultiDblGraphsToGroup(data, group, highlight, style, showDiagonal)) {
        // With the chooser's signals held back, adding an item or moving the current index does
        // not reach chooserIndexChanged; the highlight is set directly here instead.
        const QSignalBlocker blocker(m_chooser);
        m_chooser->addItem(groupName, QVariant::fromValue(fp));
        if (highlight) {
            m_plot->setGroupIdxHighlighted(group, true);
            m_chooser->setCurrentIndex(m_chooser->count() - 1);
        }
    } else {
        qWarning() << "Add data for site" << groupName << "failed.";
    }
    if (m_chooser->count() > 1) {
        m_plot->setTitle(tr("Multiple Results"));
        m_plot->setSubTitle(tr("Selected Sites: %1").arg(m_chooser->count()));
    }
}

void ProcessSiteTab::removeSiteFromPlot(SiteFingerprint fp) {
    if (m_plotted.contains(fp)) {
        // Read before removal so the code can tell whether the highlighted group is the one going
        // away.
        const int highlighted = m_plot->getHighlightedGroupIdx();
        const int group = m_plotted.take(fp);
        m_plot->removeGroup(group);
        const QSignalBlocker blocker(m_chooser);
        for (int i = 0; i < m_chooser->count(); ++i) {
            if (chooserFingerprint(i) == fp) {
                m_chooser->removeItem(i);
                break;
            }
        }
        // The first remaining chooser item takes over the highlight. For example, with A, B and C
        // plotted and B highlighted, removing B highlights A.
        if (group == highlighted && !m_plotted.isEmpty() && m_chooser->count() > 0) {
            m_chooser->setCurrentIndex(0);
            const SiteFingerprint first = chooserFingerprint(0);
            if (m_plotted.contains(first))
                m_plot->setGroupIdxHighlighted(m_plotted.value(first), true);
        }
    }
    // Only the multi-site header is set here; with fewer than two entries left, updatePlotHeader
    // called from refreshUI writes the single-site title.
    if (m_chooser->count() >= 2) {
        m_plot->setTitle(tr("Multiple Results"));
        m_plot->setSubTitle(tr("Selected Sites: %1").arg(m_chooser->count()));
    }
}

SiteFingerprint ProcessSiteTab::chooserFingerprint(int index) const {
    // An empty chooser's current index is -1, which gives an empty fingerprint that getSite cannot
    // find.
    return index < 0 ? SiteFingerprint() : m_chooser->itemData(index, Qt::UserRole).value<SiteFingerprint>();
}

// Reached only for changes made while the chooser's signals are not blocked. The plot's parameter
// is kept, since the header is updated with setGeoMode false.
void ProcessSiteTab::chooserIndexChanged(int index) {
    if (index < 0)
        return;
    const SiteFingerprint fp = chooserFingerprint(index);
    if (m_plotted.contains(fp))
        m_plot->setGroupIdxHighlighted(m_plotted.value(fp), true);
    updatePlotHeader(fp, false);
    m_plot->replot();
}

SiteFingerprint ProcessSiteTab::getFingerPrintFromGrpIdx(int groupIdx) const {
    // Linear search over the entries. A group index no entry holds, such as -1 when nothing is
    // highlighted, gives an empty fingerprint.
    for (auto it = m_plotted.cbegin(); it != m_plotted.cend(); ++it)
        if (it.value() == groupIdx)
            return it.key();
    return SiteFingerprint();
}

// Counts entries, not sites: a site plotted with two workbenches counts twice. A site that cannot
// be found counts in count but in neither tally.
ProcessSiteTab::SiteSummary ProcessSiteTab::getSiteSummary() const {
    SiteSummary summary;
    summary.count = m_plotted.size();
    for (auto it = m_plotted.cbegin(); it != m_plotted.cend(); ++it) {
        const QSharedPointer<MTProcessSite> site = getSite(it.key().siteId);
        if (!site)
            continue;
        if (site->procmetaHandler().getData().hzType != HZ_NONE)
            ++summary.withTipper;
        else
            ++summary.withoutTipper;
    }
    return summary;
}

// Tipper mode stays selectable while any entry has tipper data. The warning shows only in tipper
// mode when entries with and without tipper are mixed; for example, two with tipper and one
// without show it. With no tipper entries the plot leaves tipper mode for resistivity.
void ProcessSiteTab::setTipperWarning() {
    const SiteSummary summary = getSiteSummary();
    m_plot->setTipperEnabled(summary.withTipper > 0);
    const bool tipperMode = m_plot->getCurrentGeoMode() == OutputTipper;
    if (m_plot->tipperWarningAction)
        m_plot->tipperWarningAction->setVisible(summary.withTipper > 0 && summary.withoutTipper > 0 &&
                                                tipperMode);
    if (summary.withTipper == 0 && tipperMode) {
        m_plot->setGeoModeCmbIdx(OutputResistivity, false);
        m_plot->setTipperEnabled(false);
    }
}

void ProcessSiteTab::showGeoModeInfo() {
    showBox(this, QMessageBox::Information, QStringLiteral("Selected Site Changed"),
            QStringLiteral("The site you have selected uses a different geophysical parameter, this will "
                           "change the current plot view."));
}

// With fewer than two chooser items the title names the site and workbench, and the subtitle gives
// times, duration and error-bar gaps. With setGeoMode the plot's parameter follows the entry: a
// workbench other than 0 brings the mode stored on it, while workbench 0 is chosen from the site's
// process type.
void ProcessSiteTab::updatePlotHeader(SiteFingerprint fp, bool setGeoMode) {
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    const QModelIndex wb = site->getWorkbenchView()->indexByID(fp.workbenchId);
    const QString wbName = wb.data(WorkbenchNameRole).toString();
    if (m_chooser->count() < 2) {
        m_plot->setTitle(site->getName() + " (" + wbName + ")");
        // In the clock the site was processed in, as the queue and the cross-power editor show it.
        const ProcmetaData& meta = site->procmetaHandler().getData();
        const bool local = meta.localTime != 0;
        const QString& clock = meta.localTimeText;
        // A site processed in local time reads its start and stop in Qt::TimeZone, and every other
        // site reads them in UTC. The clock label comes from the same metadata.
        const QDateTime start = site->getStartTime(local ? Qt::TimeZone : Qt::UTC);
        const QDateTime stop = site->getStopTime(local ? Qt::TimeZone : Qt::UTC);
        // secsTo gives the run length in seconds; a stop before the start gives a negative count.
        const QString duration = VeltropUtil::getDurationStr(start.secsTo(stop), false);
        QString subtitle = timeText(start, clock) + tr(" to ") + timeText(stop, clock) + ", " + duration;
        // Drawn without error bars, as the exports leave them out. On a small screen a list of
        // frequencies would take the plot's height: the subtitle's one line counts them and its
        // tool tip names them, as the exports do.
        const QStringList withoutErrors = site->getOutputByID(fp.workbenchId).withoutErrors();
        if (!withoutErrors.isEmpty())
            subtitle += "; " + (withoutErrors.size() == 1
                                    ? tr("no error bars at 1 frequency")
                                    : tr("no error bars at %1 frequencies").arg(withoutErrors.size()));
        m_plot->setSubTitle(subtitle);
        m_plot->subtitleToolTip = MTProcessOutput::withoutErrorBarsLine(withoutErrors);
    } else {
        m_plot->setTitle(tr("Multiple Results"));
        m_plot->setSubTitle(tr("Selected Sites: %1").arg(m_chooser->count()));
        m_plot->subtitleToolTip.clear();
    }
    if (!setGeoMode)
        return;
    const OutputMode current = m_plot->getCurrentGeoMode();
    if (fp.workbenchId != 0) {
        bool ok = false;
        // A value that is not a number gives mode 0. The info box appears only when an existing
        // mode is replaced, not when the plot had none.
        int value = wb.data(OutputModeRole).toInt(&ok);
        const OutputMode mode = OutputMode(ok ? value : 0);
        if (mode != current) {
            if (current != OutputNone)
                showGeoModeInfo();
            m_plot->setGeoModeCmbIdx(mode, false);
        }
    } else {
        // White-noise processing is shown as impedance and all other processing as resistivity.
        // m_processTypeChanged, set by sitesTreeSelectionChanged, decides whether the user is told
        // of the switch.
        const OutputMode target = site->procmetaHandler().getData().processType == PROCESS_WHITE_NOISE
                                      ? OutputImpedance
                                      : OutputResistivity;
        if (current == OutputNone) {
            if (m_processTypeChanged)
                showGeoModeInfo();
            m_plot->setGeoModeCmbIdx(target, false);
        } else if (m_processTypeChanged) {
            showGeoModeInfo();
            m_plot->setGeoModeCmbIdx(target, false);
        }
    }
    // Only workbench 0 lets the user change the parameter; other workbenches keep the mode stored
    // on them.
    if (m_plot->geoModeCombo)
        m_plot->geoModeCombo->setEnabled(fp.workbenchId == 0);
}

// Each entry is removed and added again, so its graphs are rebuilt for the new mode. The entry
// that was current stays highlighted. The keys are copied first because removeSiteFromPlot changes
// m_plotted during the loop.
void ProcessSiteTab::newGeoModeRequested() {
    const SiteFingerprint current = chooserFingerprint(m_chooser->currentIndex());
    const QList<SiteFingerprint> entries = m_plotted.keys();
    for (const SiteFingerprint& fp : entries) {
        removeSiteFromPlot(fp);
        addSiteToPlot(getSite(fp.siteId), fp.workbenchId, fp == current, m_plot->showXXYY);
    }
    setTipperWarning();
    m_plot->zoomToFullView();
}

// Only the highlighted entry is rebuilt with the new XX/YY setting; the other groups keep the
// graphs they had. An empty fingerprint means no entry holds the highlighted group.
void ProcessSiteTab::plotDiagonalElements() {
    const int highlighted = m_plot->getHighlightedGroupIdx();
    if (highlighted < 0)
        return;
    const SiteFingerprint fp = getFingerPrintFromGrpIdx(highlighted);
    if (fp.siteId.isEmpty())
        return;
    removeSiteFromPlot(fp);
    addSiteToPlot(getSite(fp.siteId), fp.workbenchId, true, m_plot->showXXYY);
    m_plot->replot();
}

void ProcessSiteTab::saveToCsv() {
    const SiteFingerprint fp = getFingerPrintFromGrpIdx(m_plot->getHighlightedGroupIdx());
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    // With nothing highlighted the fingerprint is empty and no site is found, so the user is told
    // instead of being shown a file dialog.
    if (!site || site->getUuid() != fp.siteId) {
        showBox(this, QMessageBox::Information, tr("Process Site not found"),
                tr("There is no selected process site to export.\nCannot save to CSV."));
        return;
    }
    // The name comes from the plot title: "Multiple Results" gives "Multiple Results.csv".
    const QString name = csvNameFor(m_plot->title ? m_plot->title->text() : QString());
    const QString path = VtFileDialog::getSaveFileName(QStringLiteral("ResistivityPlotterWidget"), nullptr,
                                                       tr("Select target CSV"), name, tr("CSV Files (*.csv)"),
                                                       nullptr, QFileDialog::Options(), ".csv");
    if (path.isEmpty())
        return;
    // Only the highlighted entry's workbench is written, even when several are plotted.
    MTProcessOutput& output = site->getOutputByID(fp.workbenchId);
    const std::map<double, MTOutParams> results = output.resultHandler.getMTResults();
    // What a reader of the table cannot see in it: the frame of XY and YX, and errors that are too narrow.
    std::vector<std::pair<std::string, std::string>> notes;
    const QString rotation = ResultRotation::degrees(results);
    // An unrotated table keeps the plain layout spreadsheets and scripts already read.
    if (!rotation.isEmpty() && rotation != QLatin1String("0"))
        notes.emplace_back("Rotation [Degrees]", rotation.toStdString());
    const QString warning = site->errorBarWarning();
    if (!warning.isEmpty())
        notes.emplace_back("Warning", warning.toStdString());
    // Their rows keep their values, with empty error fields; the EDI and PLT files leave them out.
    const QString withoutErrors = MTProcessOutput::withoutErrorsText(output.withoutErrors());
    if (!withoutErrors.isEmpty())
        notes.emplace_back("No error", withoutErrors.toStdString());
    bool written = false;
    // A thrown error and a false return both end in the same warning box; the error text goes only
    // to the log.
    try {
        // Phases and their variances in the unit the page shows them.
        written = MTResultFileHandler::saveToCsv(path.toStdString(), results, m_plot->phaseUnit,
                                                 site->getMinFrequency(), site->getMaxFrequency(),
                                                 site->procmetaHandler().getData().hzType != HZ_NONE, notes);
    } catch (const std::exception& e) {
        qWarning() << "Writing the MT results failed:" << e.what();
    }
    if (!written)
        showBox(this, QMessageBox::Warning, windowTitle(), tr("Error saving file ") + path);
}

// ---------------------------------------------------------------- selection

void ProcessSiteTab::sitesTreeSelectionChanged(const QList<SiteFingerprint>& selected,
                                               const QList<SiteFingerprint>& deselected) {
    if (!selected.isEmpty() && !deselected.isEmpty()) {
        const QSharedPointer<MTProcessSite> before = getSite(deselected.first().siteId);
        const QSharedPointer<MTProcessSite> after = getSite(selected.first().siteId);
        if (before && after)
            m_processTypeChanged = before->procmetaHandler().getData().processType !=
                                   after->procmetaHandler().getData().processType;
    }
    // A site stays marked on the map while the tree still has another of its workbenches selected.
    for (const SiteFingerprint& fp : deselected) {
        if (!m_tree->containsSelected(fp))
            m_map->setItemSelected(fp.siteId, false);
        removeSiteFromPlot(fp);
    }
    for (const SiteFingerprint& fp : selected) {
        m_map->setItemSelected(fp.siteId, true);
        addSiteToPlot(getSite(fp.siteId), fp.workbenchId, m_plotted.isEmpty(), m_plot->showXXYY);
    }
    refreshUI();
}

void ProcessSiteTab::mapSelectionChanged(const QList<QPersistentModelIndex>& items) {
    {
        // Clearing the tree with its signals blocked keeps the clearing from coming back as a
        // deselection through sitesTreeSelectionChanged.
        const QSignalBlocker blocker(m_tree);
        m_tree->setNoSelection();
    }
    QList<SiteFingerprint> chosen;
    for (const QPersistentModelIndex& item : items) {
        // Column 0 of the map's item holds the site id under Qt::UserRole.
        const QString id = item.sibling(item.row(), 0).data(Qt::UserRole).toString();
        const QSharedPointer<MTProcessSite> site = getSite(id);
        if (!site)
            continue;
        // A site chosen on the map brings its active workbench only.
        const SiteFingerprint fp{id, site->getActiveWorkbench()};
        addSiteToPlot(site, fp.workbenchId, m_plotted.isEmpty(), false);
        m_tree->setWorkbenchSelected(fp, true);
        chosen << fp;
    }
    // Entries the map did not choose go, including other workbenches of chosen sites. The keys are
    // copied because removal changes m_plotted.
    const QList<SiteFingerprint> entries = m_plotted.keys();
    for (const SiteFingerprint& fp : entries)
        if (!chosen.contains(fp))
            removeSiteFromPlot(fp);
    updatePlotHeader(chooserFingerprint(m_chooser->currentIndex()), true);
    refreshUI();
}

// Selects or clears every workbench of each site the filters show, and leaves hidden sites
// untouched. Plot updates stay off while the groups change, and the wait cursor lasts for the
// whole call. The parameter becomes resistivity on select and none on clear.
void ProcessSiteTab::setSitesSelected(bool select) {
    WaitCursor wait;
    m_plot->setUpdatesEnabled(false);
    for (const QSharedPointer<MTProcessSite>& site : m_model->getSites<MTProcessSite>(PSITE_MT)) {
        if (!siteVisible(site->getUuid()))
            continue;
        m_map->setItemSelected(site->getUuid(), select);
        CPProxyModel* view = site->getWorkbenchView();
        for (int row = 0; row < view->rowCount(); ++row) {
            const unsigned wb = view->index(row, 0).data(WorkbenchIdRole).toUInt();
            const SiteFingerprint fp{site->getUuid(), wb};
            if (select) {
                if (!m_plotted.contains(fp))
                    addSiteToPlot(site, wb, m_plotted.isEmpty(), false);
            } else {
                removeSiteFromPlot(fp);
            }
        }
    }
    m_plot->setGeoModeCmbIdx(select ? OutputResistivity : OutputNone, false);
    if (!select) {
        m_plot->setTitle(QString());
        m_plot->setSubTitle(QString());
    }
    setTipperWarning();
    m_tree->selectAllSites(select);
    // The tree's report is held back here, so the button follows the plot itself.
    m_removeButton->setEnabled(!m_plotted.isEmpty());
    updateDialogProcessStatus();
    m_plot->setUpdatesEnabled(true);
    if (m_plot->geoModeCombo)
        m_plot->geoModeCombo->setEnabled(true);
    m_plot->zoomToFullView();
    emit disableToolbarExportBtn(!m_tree->selectionModel()->hasSelection());
}

// Empties the plot, chooser, map, tree and panel with all three widgets' signals blocked, so none
// of them reports the clearing back. The groups are removed one by one before m_plotted is
// emptied, since removeSiteFromPlot is not used here.
void ProcessSiteTab::clearSelection() {
    blockWidgetSignals(true);
    m_tree->setNoSelection();
    m_sitePanel->clearFields();
    m_map->clearSelection();
    m_chooser->clear();
    m_plot->setTitle(QString());
    m_plot->setSubTitle(QString());
    m_plot->setGeoModeCmbIdx(OutputNone, true);
    for (int group : m_plotted)
        m_plot->removeGroup(group);
    m_plotted.clear();
    m_plot->replot();
    emitSelectAllState();
    emit disableToolbarExportBtn(true);
    m_removeButton->setEnabled(false);
    blockWidgetSignals(false);
}

void ProcessSiteTab::removeHighlightedSite() {
    const SiteFingerprint fp = chooserFingerprint(m_chooser->currentIndex());
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    removeSiteFromPlot(fp);
    // The tree's site row is deselected only when the removed workbench is the active one; the
    // workbench row is deselected either way.
    if (fp.workbenchId == site->getActiveWorkbench())
        m_tree->setSiteSelected(fp, false);
    m_tree->setWorkbenchSelected(fp, false);
    if (!m_tree->containsSelected(fp))
        m_map->setItemSelected(fp.siteId, false);
    refreshUI();
    if (m_chooser->count() > 0)
        updatePlotHeader(chooserFingerprint(m_chooser->currentIndex()), false);
}

// With entries left, the tipper state, panel and header are updated; with none, everything is
// cleared. clearSelection unblocks the widgets at its end, so they are blocked again to keep the
// pair with the final unblock.
void ProcessSiteTab::refreshUI() {
    blockWidgetSignals(true);
    if (!m_plotted.isEmpty()) {
        setTipperWarning();
        updateDialogProcessStatus();
        // With exactly one entry the header takes that entry's title and parameter.
        if (m_plotted.size() == 1)
            updatePlotHeader(m_plotted.firstKey(), true);
        else if (m_plot->getCurrentGeoMode() == OutputNone)
            // Entries that came several at once to an empty plot were added with nothing to show:
            // the highlighted one chooses the parameter, and choosing it draws them all.
            updatePlotHeader(chooserFingerprint(m_chooser->currentIndex()), true);
    } else {
        clearSelection();
        blockWidgetSignals(true);
    }
    blockWidgetSignals(false);
    emit disableToolbarExportBtn(m_plotted.isEmpty());
    m_removeButton->setEnabled(!m_plotted.isEmpty());
    m_plot->zoomToFullView();
}

void ProcessSiteTab::updateDialogProcessStatus() {
    // The panel edits only one entry at a time; with zero or several entries it is cleared and
    // disabled.
    if (m_plotted.size() != 1) {
        m_sitePanel->clearFields();
        m_sitePanel->setEnabled(false);
        return;
    }
    const SiteFingerprint fp = m_plotted.firstKey();
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    m_sitePanel->setSite(site, fp.workbenchId, false);
    // While an editor has the site open, the panel stays disabled.
    m_sitePanel->setEnabled(!m_editors.contains(fp.siteId));
}

// ---------------------------------------------------------------- operations

void ProcessSiteTab::notAvailable(const QString& what) {
    // Shown wherever m_services is missing or refuses a request.
    showBox(this, QMessageBox::Information, what, tr("%1 is not available in this version.").arg(what));
}

// An editor already open for the site is brought to the front instead of a second one being
// opened. Either way the tree marks the site as open and the panel is disabled until
// xprEditorClosed.
void ProcessSiteTab::startEditing(SiteFingerprint fp) {
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site) {
        qWarning() << "Invalid call. Trying to edit a site that does not exist";
        return;
    }
    if (QWidget* open = m_editors.value(fp.siteId)) {
        if (m_services)
            m_services->bringEditorToFront(open);
    } else {
        if (!m_services) {
            notAvailable(tr("The cross-power editor"));
            return;
        }
        QWidget* window = nullptr;
        {
            // The wait cursor lasts only while the editor opens.
            WaitCursor wait;
            window = m_services->openEditor(
                site, fp.workbenchId, this,
                [this](SiteFingerprint from, SiteFingerprint to) { xprEditorClosed(from, to); });
        }
        // The editor could not open; the services have told the user why.
        if (!window)
            return;
        m_editors.insert(fp.siteId, window);
    }
    m_tree->setSiteOpen(fp.siteId, true);
    m_sitePanel->setEnabled(false);
}

// The editor's report on closing, with the active workbench before and after editing. The site
// leaves m_editors first, so a later startEditing opens a new window. The map's metadata is
// refreshed only when the active workbench changed, and the mask is flushed whether or not the
// site is shown.
void ProcessSiteTab::xprEditorClosed(SiteFingerprint prevActiveFp, SiteFingerprint curActiveFp) {
    if (m_tearingDown) // the page's models may be gone already
        return;
    const QSharedPointer<MTProcessSite> site = getSite(curActiveFp.siteId);
    m_editors.remove(curActiveFp.siteId);
    m_tree->setSiteOpen(curActiveFp.siteId, false);
    if (!site)
        return;
    if (siteVisible(site->getUuid())) {
        if (prevActiveFp.workbenchId != curActiveFp.workbenchId)
            m_map->itemMetadataChanged(site->getUuid(), site->getStatus(), site->getName(), site->getNotes());
        m_tree->siteDataChanged(site->getUuid());
        updateWidgets(prevActiveFp, curActiveFp);
    }
    if (site->getMask())
        site->getMask()->flush();
}

// Moves the plot, map and tree selection from one fingerprint to the other. The target is
// highlighted and sets the plot's parameter.
void ProcessSiteTab::updateWidgets(SiteFingerprint from, SiteFingerprint to) {
    removeSiteFromPlot(from);
    m_map->setItemSelected(from.siteId, false);
    m_tree->setSiteSelected(from, false);
    if (const QSharedPointer<MTProcessSite> site = getSite(to.siteId)) {
        addSiteToPlot(site, to.workbenchId, true, false);
        m_map->setItemSelected(to.siteId, true);
        m_tree->setSiteSelected(to, true);
        updatePlotHeader(to, true);
    }
    refreshUI();
}

void ProcessSiteTab::forceCloseEditorWindows() {
    // The keys are copied, and each window is taken out of m_editors before it closes.
    const QStringList ids = m_editors.keys();
    for (const QString& id : ids) {
        // QPointer becomes null if closing already deleted the window, and deleting a null pointer
        // does nothing, so a window is never deleted twice.
        QPointer<QWidget> window = m_editors.take(id);
        // Closing saves and reports; the window then goes at once, not with a deferred delete
        // that may come only inside the tab's own destruction.
        if (window)
            window->close();
        delete window.data();
    }
}

// Saves the panel's fields into the site. When the save fails, the status the site still holds (if
// not negative) replaces the requested one, so the map shows what was stored; the queue row still
// gets the new name. A rename invalidates the proxy so its filter and order see the new name, and
// rebuilds the plot group, whose name carries the site name.
void ProcessSiteTab::itemStateChanged(SiteFingerprint fp, ItemStatus status, QString name, QString notes) {
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    const bool renamed = name != site->getName();
    const QString failure = site->save(fp.workbenchId, status, name, notes);
    if (!failure.isEmpty()) {
        m_sitePanel->saveFailed(maskFailure(*site, failure));
        const int stored = site->getWorkbenchStatus(fp.workbenchId);
        if (stored >= 0)
            status = ItemStatus(stored);
    }
    emit updateProcessQueueRowName(fp.siteId, name);
    if (renamed)
        m_proxy->invalidate();
    {
        // The map's signals are held while the tree refreshes. If the refresh leaves the tree with
        // no selection, the rest of the page is cleared to match.
        const QSignalBlocker blocker(m_map);
        m_tree->siteDataChanged(fp.siteId);
        if (!m_tree->selectionModel()->hasSelection())
            clearSelection();
    }
    // Only the active workbench's state is shown on the map.
    if (fp.workbenchId == site->getActiveWorkbench())
        m_map->itemMetadataChanged(fp.siteId, status, name, notes);
    if (renamed) {
        removeSiteFromPlot(fp);
        addSiteToPlot(site, fp.workbenchId, true, m_plot->showXXYY);
        updatePlotHeader(SiteFingerprint{fp.siteId, site->getActiveWorkbench()}, false);
        m_plot->replot();
    }
}

// Three outcomes. On success the tree and map show the new active workbench. A failure with text
// is a mask write the panel reports, after the tree is refreshed to what the site holds. A failure
// without text is only logged.
void ProcessSiteTab::setActiveWorkbench(SiteFingerprint fp) {
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    QString failure;
    if (site->setActiveWorkbench(fp.workbenchId, &failure)) {
        m_tree->siteDataChanged(fp.siteId);
        m_map->setItemSelected(fp.siteId, true);
        m_map->itemMetadataChanged(fp.siteId, site->getStatus(), site->getName(), site->getNotes());
    } else if (!failure.isEmpty()) {
        m_tree->siteDataChanged(fp.siteId);
        m_sitePanel->saveFailed(maskFailure(*site, failure));
    } else {
        qWarning() << "Unable to set active workbench id " << fp.workbenchId << " to site " << fp.siteId;
    }
}

void ProcessSiteTab::itemDeleted(SiteFingerprint fp) {
    // A site open in an editor cannot be deleted from here.
    if (m_editors.contains(fp.siteId)) {
        showBox(this, QMessageBox::Warning, tr("Currently Editing"),
                tr("Cannot delete a site that is open in the editor."));
        return;
    }
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    if (!site->isAccessible()) {
        showBox(nullptr, QMessageBox::Critical, tr("Unable to delete"),
                tr("Orvanta could not access the file %1").arg(site->getPath("xp.bin")));
        return;
    }
    const QModelIndex current = m_tree->currentIndex();
    // A child row in the tree with a workbench other than 0 deletes only that workbench. The new
    // active workbench is 0 when the deleted one was active, and otherwise stays the same: with 3
    // active, deleting 2 keeps 3, and deleting 3 gives 0.
    if (current.isValid() && current.parent().isValid() && fp.workbenchId != 0) {
        if (askYesNo(this, tr("Delete"), tr("Are you sure you want to delete the selected workbench?")) ==
            QMessageBox::Yes) {
            const unsigned active = site->getActiveWorkbench();
            removeWorkbench(site, fp, fp.workbenchId == active ? 0 : active);
            // The site's active workbench, as it stands after the removal, is plotted and
            // highlighted.
            addSiteToPlot(site, site->getActiveWorkbench(), true, false);
        }
        refreshUI();
        return;
    }
    // Every other case deletes the whole site. Its plotted workbenches are removed, its model row
    // is dropped, and the process queue is told to drop its row.
    if (askYesNo(this, tr("Delete"),
                 tr("Are you sure you want to delete the selected processed site and all of its workbenches? "
                    "This cannot be undone.")) != QMessageBox::Yes)
        return;
    m_sitePanel->clearFields();
    m_tree->setNoSelection();
    for (const SiteFingerprint& wb : m_tree->getAvailableWbFingerprintsList(fp.siteId))
        removeSiteFromPlot(wb);
    const QModelIndex row = m_model->indexOfSite(fp.siteId);
    if (row.isValid())
        m_model->removeRows(row.row(), 1);
    emit removeProcessQueueRow(fp.siteId);
    refreshUI();
}

// When the site refuses to remove the workbench, nothing on the page changes. Otherwise the panel
// and plot move to newWb.
void ProcessSiteTab::removeWorkbench(QSharedPointer<MTProcessSite> site, SiteFingerprint fp,
                                     unsigned int newWb) {
    const QString failure = site->removeWorkbench(fp.workbenchId);
    if (!failure.isEmpty()) {
        showBox(this, QMessageBox::Critical, tr("Unable to delete"),
                tr("Orvanta could not write the mask file %1. The workbench stays, with its results.\n\n%2")
                    .arg(site->getPath(QStringLiteral("mask")), failure));
        return;
    }
    m_tree->siteDataChanged(fp.siteId);
    m_sitePanel->setSite(site, newWb, false);
    updateWidgets(fp, SiteFingerprint{fp.siteId, newWb});
}

void ProcessSiteTab::sendExport(const QMap<QSharedPointer<MTProcessSite>, QList<unsigned>>& sites,
                                int type) const {
    // A missing service and a refused export give the same message. The const_cast is needed only
    // because notAvailable is not const.
    if (!m_services || !m_services->exportSites(m_projectFolder, type, sites))
        const_cast<ProcessSiteTab*>(this)->notAvailable(tr("The site export"));
}

void ProcessSiteTab::exportSelectedSites(int exType) {
    exportSites(true, exType);
}

void ProcessSiteTab::exportSelectedSites() {
    exportSelectedSites(2);
}

// With selectedOnly false, every MT site in the model goes to the service. Otherwise the plotted
// entries are grouped by site, and each workbench is listed once: entries (A,0), (A,2) and (B,0)
// give A with 0 and 2, and B with 0.
void ProcessSiteTab::exportSites(bool selectedOnly, int exportType) const {
    if (!selectedOnly) {
        if (!m_services || !m_services->exportAllSites(m_projectFolder, exportType,
                                                       m_model->getSites<MTProcessSite>(PSITE_MT)))
            const_cast<ProcessSiteTab*>(this)->notAvailable(tr("The site export"));
        return;
    }
    QMap<QSharedPointer<MTProcessSite>, QList<unsigned>> sites;
    QMap<QString, QSharedPointer<MTProcessSite>> byId;
    for (auto it = m_plotted.cbegin(); it != m_plotted.cend(); ++it) {
        // byId caches each lookup, including a failed one, so a site that cannot be found is
        // looked up only once.
        if (!byId.contains(it.key().siteId))
            byId.insert(it.key().siteId, getSite(it.key().siteId));
        const QSharedPointer<MTProcessSite> site = byId.value(it.key().siteId);
        if (!site)
            continue;
        QList<unsigned>& ids = sites[site];
        if (!ids.contains(it.key().workbenchId))
            ids << it.key().workbenchId;
    }
    sendExport(sites, exportType);
}

void ProcessSiteTab::exportProcessSite(SiteFingerprint fp) {
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    QMap<QSharedPointer<MTProcessSite>, QList<unsigned>> sites;
    // A site that cannot be found leaves the map empty, and the empty map still goes to the
    // service.
    if (site)
        sites.insert(site, {fp.workbenchId});
    sendExport(sites, 2);
}

void ProcessSiteTab::openMetaDataViewer(const QString& siteUUID) {
    const QSharedPointer<MTProcessSite> site = getSite(siteUUID);
    if (!site)
        return;
    // Modal: the call returns when the viewer closes.
    ProcessSiteInfo viewer(site, this);
    viewer.exec();
}

void ProcessSiteTab::openCoherenceViewer(SiteFingerprint fp) {
    const QSharedPointer<MTProcessSite> site = getSite(fp.siteId);
    if (!site)
        return;
    // A missing service and a refusal both show the same "not available" box.
    if (!m_services || !m_services->openCoherenceViewer(site, fp.workbenchId, this))
        notAvailable(tr("The coherence viewer"));
}
