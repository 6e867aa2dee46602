/*
 * Builds the PNT tab: the site tree beside the status panel at the top of a vertical splitter,
 * with the pair plot below. It routes the tree's, panel's and plot's signals to handlers keyed by
 * uuid. m_sites maps each uuid to its site and is where every action looks sites up.
 * m_currentSiteId records which site the plot last drew in full, so a repeat request for it only
 * reloads data. Processing feeds in through updateSiteProgress, updateLiveResults and
 * finishAndSave, while m_cancelled lets a finish that arrives after a cancel be ignored. Splitter
 * layouts persist in QSettings under the PNTSiteTab group.
 */
#include "pnt/PNTSiteTab.h"

#include "plots/PlotLayoutFloor.h"
#include "plots/VtGraph.h"
#include "plots/VtPntPlot.h"
#include "pnt/PNTProcSiteTree.h"
#include "pnt/PntPlotHelpers.h"
#include "pnt/PntReferenceLevels.h"
#include "recordings/ChannelDataItem.h"
#include "sitebrowser/SitePanelWidth.h"
#include "sites/DialogProcessSite.h"
#include "sites/PNTProcessSite.h"
#include "sites/ProcessSiteInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Recording and channel columns the reference rule and the toolbar read.
constexpr int kRecReceiverType = 21;
constexpr int kChanType = 1;
constexpr int kChanSensorTypeName = 5;
constexpr int kChanBoardModule = 15;
constexpr int kChanGain = 18;
constexpr int kChanPreAmp = 19;
constexpr int kChanLowPass = 31;
// Receiver type value for which the plot's validator guide controls are shown.
constexpr int kReceiverPntJig = 11;

// Gathers what PntReferenceLevels::choose reads for one channel. The calibration file and dipole
// length come from the process info, the rest from columns of the channel's model row. Without a
// channel item those fields stay default QVariants.
PntReferenceLevels::ChannelValues referenceValues(const ChannelProcessInfo& info) {
    PntReferenceLevels::ChannelValues v;
    v.sensorCalFile = info.sensorCalFile;
    v.dipoleLength = info.dipoleLength;
    if (const ChannelDataItem* item = info.channelItem) {
        v.channelType = item->data(kChanType, Qt::DisplayRole);
        v.sensorTypeName = item->data(kChanSensorTypeName, Qt::DisplayRole);
        v.gain = item->data(kChanGain, Qt::DisplayRole);
        v.preAmp = item->data(kChanPreAmp, Qt::DisplayRole);
        v.lowPassFilter = item->data(kChanLowPass, Qt::DisplayRole);
        v.boardModule = item->data(kChanBoardModule, Qt::DisplayRole);
    }
    return v;
}
} // namespace

PNTSiteTab::PNTSiteTab(SensorProxyModel* sensorModel, QList<QSharedPointer<PNTProcessSite>> sites,
                       QWidget* parent)
    : QWidget(parent), m_sensorModel(sensorModel) {
    setObjectName(QStringLiteral("PNTSiteTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_mainSplitter = new QSplitter(Qt::Vertical, this);
    m_mainSplitter->setChildrenCollapsible(false);
    m_mainSplitter->setContentsMargins(10, 0, 10, 10);
    layout->addWidget(m_mainSplitter);

    auto* upper = new QWidget(m_mainSplitter);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    m_treeSplitter = new QSplitter(Qt::Horizontal, upper);
    m_tree = new PNTProcSiteTree(m_treeSplitter);
    m_panel = new DialogProcessSite(DialogProcessSite::TabPNT, m_treeSplitter);
    // As the splitter grows, the list gets four parts of the width for the panel's one.
    m_treeSplitter->setStretchFactor(0, 4);
    m_treeSplitter->setStretchFactor(1, 1);
    // The panel scrolls, so the divider could squeeze its status choices and buttons: it keeps the
    // width its content asks for, a vertical scroll bar included; the list takes the rest.
    m_panel->setMinimumWidth(sitePanelWidth(m_panel));
    upperLayout->addWidget(m_treeSplitter);
    m_mainSplitter->addWidget(upper);

    m_plot = new VtPntPlot(LayoutProjectLibrary, m_mainSplitter);
    m_plot->focusEffectEnabled = false;
    m_plot->enableRightLeftShortcutKeys(AxisOrder(1));
    // Laid out for the room the splitter gives it, so both axis rects show whole on a small screen.
    setPlotLayoutFloor(m_plot, QSize(300, 280));
    m_mainSplitter->addWidget(m_plot);
    // Without a stored layout the plot, not the short site list, gets most of the height.
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 2);

    // Stored splitter states are restored after the stretch factors are set, so a saved layout
    // overrides those defaults.
    loadSettings();
    // Null sites are skipped. Sites loaded here are listed as existing, so they show Finished with
    // progress 100.
    for (const QSharedPointer<PNTProcessSite>& site : sites) {
        if (!site)
            continue;
        m_tree->addSite(site, true);
        m_sites.insert(site->getUuid(), site);
    }
    setupConnections();
}

PNTSiteTab::~PNTSiteTab() {
    // Saved here as well as through the public slot, so the layout persists whenever the tab is
    // destroyed.
    saveSettings();
    // The graphs point into the sites' outputs; they go before the sites do.
    m_plot->clearGraphs();
}

void PNTSiteTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the show has settled, as drawing fits the plot to its height.
    QTimer::singleShot(0, this, &PNTSiteTab::showFirstSite);
}

// Selects row 0, in the tree's sorted order, only while the tab is visible, nothing is plotted or
// selected, and the list has rows. setCurrentItem emits currentItemChanged, which reaches
// selectSite through the tree's itemSelectionRequested.
void PNTSiteTab::showFirstSite() {
    if (!isVisible() || !m_currentSiteId.isEmpty() || !m_tree->getSelectedSite().isEmpty() ||
        m_tree->topLevelItemCount() == 0)
        return;
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// Keys are read only if present, so a first run keeps the constructor's stretch-factor split.
void PNTSiteTab::loadSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PNTSiteTab"));
    if (settings.contains(QStringLiteral("verticalSplitterLayout")))
        m_mainSplitter->restoreState(settings.value(QStringLiteral("verticalSplitterLayout")).toByteArray());
    if (settings.contains(QStringLiteral("treeSiteEditingSplitter")))
        m_treeSplitter->restoreState(settings.value(QStringLiteral("treeSiteEditingSplitter")).toByteArray());
}

void PNTSiteTab::saveSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PNTSiteTab"));
    if (m_mainSplitter)
        settings.setValue(QStringLiteral("verticalSplitterLayout"), m_mainSplitter->saveState());
    if (m_treeSplitter)
        settings.setValue(QStringLiteral("treeSiteEditingSplitter"), m_treeSplitter->saveState());
}

// Cancel and delete from the tree's menu and from the panel end in the same confirming handlers.
// The panel's delete carries a fingerprint, of which only siteId is used.
void PNTSiteTab::setupConnections() {
    connect(m_tree, &PNTProcSiteTree::itemCancelProcessRequested, this, &PNTSiteTab::cancelSite);
    connect(m_panel, &DialogProcessSite::siteCanceled, this, &PNTSiteTab::cancelSite);
    connect(m_tree, &PNTProcSiteTree::itemDeleteRequested, this, &PNTSiteTab::deleteSite);
    connect(m_panel, &DialogProcessSite::itemDeleted, this,
            [this](SiteFingerprint f) { deleteSite(f.siteId); });
    connect(m_tree, &PNTProcSiteTree::itemSelectionRequested, this,
            [this](const QString& id) { selectSite(m_sites.value(id)); });
    // Changes to the channel combos or the validator lines redraw the selected site with
    // channelsChanged true, which skips updatePlotter's same-site reload path and rebuilds the
    // graphs.
    auto replotSelected = [this] { updatePlotter(m_sites.value(m_tree->getSelectedSite()), true); };
    connect(m_plot, &VtPntPlot::channelSelectionChanged, this, replotSelected);
    connect(m_plot, &VtPntPlot::validatorLinesToggled, this, replotSelected);
    connect(m_panel, &DialogProcessSite::itemStateChanged, this, &PNTSiteTab::itemStateChanged);
    connect(m_plot, &VtPlot::saveToCsvRequested, this, &PNTSiteTab::saveCSV);
    connect(m_tree, &PNTProcSiteTree::itemSaveCSVRequested, this, &PNTSiteTab::saveCSV);
    connect(m_panel, &DialogProcessSite::viewMetaData, this, &PNTSiteTab::openMetaDataViewer);
    connect(m_tree, &PNTProcSiteTree::itemViewSiteInfoRequested, this, &PNTSiteTab::openMetaDataViewer);
}

// The row is added and selected before the site enters m_sites, which works because selectSite
// takes the site pointer directly. For an existing site the row is not selected, yet the panel and
// plot still switch to it.
void PNTSiteTab::newSiteAdded(QSharedPointer<PNTProcessSite> site, bool isExisting) {
    if (!site)
        return;
    m_tree->addSite(site, isExisting);
    selectSite(site, isExisting);
    m_sites.insert(site->getUuid(), site);
}

// For a new site the row is selected with signals blocked, so no itemSelectionRequested loops back
// here. The panel gets whether the selected row's progress differs from 100; a freshly added row
// is at 0. fillSelectors runs before updatePlotter, which reads the plot's channel choices.
void PNTSiteTab::selectSite(QSharedPointer<PNTProcessSite> site, bool isExisting) {
    if (!site)
        return;
    if (!isExisting)
        m_tree->setSiteSelected(site->getUuid(), true);
    m_panel->setSite(site, m_tree->getSelectedSiteProgress() != 100);
    PntPlotHelpers::fillSelectors(m_plot, *site);
    updatePlotter(site, false);
}

// For the site already drawn with unchanged channels, only the data bound to the graphs is
// reloaded. Live results refresh this way without rebuilding the graphs or resetting the zoom.
void PNTSiteTab::updatePlotter(QSharedPointer<PNTProcessSite> site, bool channelsChanged) {
    if (!site)
        return;
    const QString id = site->getUuid();
    if (id == m_currentSiteId && !channelsChanged) {
        m_plot->reloadData(true);
        return;
    }
    // Nothing is drawn while the output has neither a frequency count nor frequencies.
    // m_currentSiteId stays as it was, so the next call tries a full draw.
    if (site->output.getNumberOfFrequencies() == 0 && site->output.getFrequencies().isEmpty())
        return;
    int c1 = -1, c2 = -1;
    // drawPair rejects a missing or out-of-range channel choice, and the plot id is then left
    // unchanged.
    if (!PntPlotHelpers::drawPair(m_plot, *site, site->getSiteName(), &c1, &c2))
        return;

    // The receiver type of the first channel's recording decides whether the validator guide
    // actions are visible.
    const bool jig = site->getRecData(ProcessingComponents(c1), kRecReceiverType, Qt::DisplayRole).toInt() ==
                     kReceiverPntJig;
    if (m_plot->validatorGuidesAction)
        m_plot->validatorGuidesAction->setVisible(jig);
    if (m_plot->validatorSeparatorAction)
        m_plot->validatorSeparatorAction->setVisible(jig);

    drawReferenceCurves(site, c1, c2);
    m_plot->zoomToFullView();
    m_plot->replot();
    // Set only after a full draw, so a later call for the same site takes the reload path.
    m_currentSiteId = id;
}

// choose gets the guide checkbox state (false when there is no box) and both channels' values. An
// invalid pair draws no reference curves.
void PNTSiteTab::drawReferenceCurves(const QSharedPointer<PNTProcessSite>& site, int channel1, int channel2) {
    const bool checked = m_plot->validatorGuidesBox && m_plot->validatorGuidesBox->isChecked();
    const PntReferenceLevels::Pair pair = PntReferenceLevels::choose(
        checked, referenceValues(site->getChannelInfo(ProcessingComponents(channel1))),
        referenceValues(site->getChannelInfo(ProcessingComponents(channel2))));
    if (!pair.isValid())
        return;
    const QVector<double>* f = &PntReferenceLevels::PNT_REF_FREQUENCIES;
    // Adds two dashed line graphs, nominal then acceptable, on the fixed reference frequency
    // vector. A graph the plot does not create is skipped.
    for (auto [name, values, type] : {std::make_tuple("nominal", pair.nominal, GraphNominal),
                                      std::make_tuple("acceptable", pair.acceptable, GraphAcceptable)}) {
        VtGraph* graph =
            m_plot->addGraph(TopRect, {f, values}, GraphProperties(QString::fromLatin1(name), type, false));
        if (!graph)
            continue;
        graph->selectGraph(QCPGraph::lsLine);
        QPen pen = graph->pen();
        pen.setStyle(Qt::DashLine);
        graph->setPen(pen);
    }
}

// Live cross powers replace the site's output. An unknown uuid is ignored. The plot redraws only
// when this site is the selected one.
void PNTSiteTab::updateLiveResults(QString uuid, std::map<double, MatrixMT> avgCrossPowerDump) {
    const QSharedPointer<PNTProcessSite> site = m_sites.value(uuid);
    if (!site)
        return;
    site->output.loadFromCrossPowers(avgCrossPowerDump, {}, Estimator::SpectraType(2));
    if (m_tree->getSelectedSite() == uuid)
        updatePlotter(site, false);
}

// At 100 the tree swaps its bar for Finished, and then the panel is told the site has finished.
void PNTSiteTab::updateSiteProgress(QString uuid, int progress) {
    m_tree->progressUpdated(uuid, progress);
    if (progress == 100)
        m_panel->siteFinishedProcess(uuid);
}

void PNTSiteTab::finishAndSave(QString id, ProcParams params,
                               std::map<double, std::vector<CrossPowerOut_t>> cpDump) {
    // The user stopped this run; a finish that crossed the cancel has nothing to report.
    if (m_cancelled.remove(id))
        return;
    const QSharedPointer<PNTProcessSite> site = m_sites.value(id);
    // A successful save ends here. A failed save, or a site missing from m_sites, falls through to
    // the error message.
    if (site && site->finishAndSave(params, cpDump))
        return;
    // A finish can race a cancel: without the site, its name comes from the parameters.
    QString name = site ? site->getSiteName() : params.siteName;
    if (name.isEmpty())
        name = id;
    QMessageBox box(QMessageBox::Critical, tr("Invalid Site"),
                    tr("Processing failed for site %1. No cross powers generated").arg(name),
                    QMessageBox::Ok);
    box.exec();
    // When the site is not in m_sites, only the message is shown.
    if (!site)
        return;
    // A failed site is dropped from the map and its row, plot and panel are cleared; its files are
    // not deleted.
    m_sites.remove(id);
    deleteUIData(id);
}

// Same clean-up as a failed finish, with no message or confirmation.
void PNTSiteTab::removeInvalidSite(QString uuid) {
    m_sites.remove(uuid);
    deleteUIData(uuid);
}

// After the user confirms, the files are deleted and the id is recorded in m_cancelled before the
// request is emitted. A finish that arrives later is then discarded by finishAndSave.
void PNTSiteTab::cancelSite(QString uuid) {
    if (QMessageBox::question(
            this, tr("Cancel"),
            tr("Are you sure you want to cancel the selected in-progress PNT processing? This "
               "cannot be undone."),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (const QSharedPointer<PNTProcessSite> site = m_sites.value(uuid))
        site->deleteAllFiles();
    m_sites.remove(uuid);
    m_cancelled.insert(uuid);
    deleteUIData(uuid);
    // Emitted last; stopping the run itself is left to the signal's receivers.
    emit siteCancelRequested(uuid);
}

// Unlike a cancel, the id is not recorded in m_cancelled and no signal goes out.
void PNTSiteTab::deleteSite(QString uuid) {
    if (QMessageBox::question(
            this, tr("Delete"),
            tr("Are you sure you want to delete the selected PNT site? This cannot be undone."),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    deleteUIData(uuid);
    if (const QSharedPointer<PNTProcessSite> site = m_sites.value(uuid))
        site->deleteAllFiles();
    m_sites.remove(uuid);
}

// Empties the plot and the panel whichever site they show, then removes that uuid's row.
void PNTSiteTab::deleteUIData(QString uuid) {
    m_plot->setChannels({});
    m_plot->clearGraphs();
    m_plot->setTitle(QString());
    m_plot->replot();
    m_tree->deleteSite(uuid);
    m_panel->clearFields();
}

// Saves the site, then copies the name and status into the row and the plot title. An unknown id
// only logs a warning.
void PNTSiteTab::itemStateChanged(SiteFingerprint uuid, ItemStatus status, QString name, QString notes) {
    const QSharedPointer<PNTProcessSite> site = m_sites.value(uuid.siteId);
    if (!site) {
        qWarning() << "Cannot save site - invalid uuid";
        return;
    }
    site->save(status, name, notes);
    m_tree->setSiteName(uuid.siteId, name);
    m_tree->setSiteStatus(uuid.siteId, status);
    m_plot->setTitle(name);
    m_plot->replot();
}

// For example, site A1 with combo texts Ex:1 and Hy gives "PNT - A1 - Ex.1-Hy.csv": colons, which
// Windows file names cannot hold, become dots.
QString PNTSiteTab::proposedCsvName(const QString& siteName) const {
    QString name = "PNT - " + siteName + " - " + m_plot->channel1Combo->currentText() + "-" +
                   m_plot->channel2Combo->currentText();
    name.replace(':', '.');
    return name + ".csv";
}

// Exports the selected site whichever control asked, plot or tree menu, using the combos' current
// UserRole channel indices. With nothing selected, nothing is exported.
void PNTSiteTab::saveCSV() {
    const QSharedPointer<PNTProcessSite> site = m_sites.value(m_tree->getSelectedSite());
    if (!site)
        return;
    const int c1 = m_plot->channel1Combo->currentData().toInt();
    const int c2 = m_plot->channel2Combo->currentData().toInt();
    PntPlotHelpers::exportCsv(this, *site, c1, c2, proposedCsvName(site->getSiteName()));
}

// Opens a modal viewer for the site; an unknown uuid does nothing.
void PNTSiteTab::openMetaDataViewer(QString siteUUID) {
    const QSharedPointer<PNTProcessSite> site = m_sites.value(siteUUID);
    if (!site)
        return;
    ProcessSiteInfo viewer(site, this);
    viewer.exec();
}
