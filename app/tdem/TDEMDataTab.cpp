/*
 * Drives the TDEM page: a site tree, a map, the filter toolbar, the site panel and three plots
 * (the stacked waveform with receiver on top and transmitter current below, decay, and
 * resistivity). The tree, map and select-all all turn their choices into lists of SiteFingerprint
 * (site id plus workbench id) for selectionChanged. That method removes deselected entries,
 * recomputes and draws selected ones, then calls refreshUI. Each drawn fingerprint owns entries in
 * parallel maps (site, plot group per plot, colour, data ranges), which addSiteToPlot and
 * removeSiteFromPlot keep in step. Stack editors are tracked per site id; while one is open, the
 * site panel is disabled and workbench deletion refused, and closing it recalculates and redraws.
 */
#include "tdem/TDEMDataTab.h"

#include "ui_TDEMDataTab.h"

#include "common/RecordingDataCol.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "core/MessageBoxPresenter.h"
#include "csamt/StackRejectionModel.h"
#include "filters/ProcessFilterModel.h"
#include "filters/ProcessGroupModel.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "plots/GraphProperties.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/VtBaseDblPlot.h"
#include "plots/VtSinglePlot.h"
#include "sitebrowser/FirstSiteSelection.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sites/DialogProcessSite.h"
#include "sites/SiteMapBridge.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMStackRejectionDialog.h"
#include "tdem/TdemSiteTexts.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QtDebug>

#include <algorithm>

namespace RC = RecordingDataCol;

namespace {

// Builds project/PROCESS_SITES_DIR/file with the platform separator.
QString joinPath(const QString& project, const QString& file) {
    return project + QDir::separator() + PROCESS_SITES_DIR + QDir::separator() + file;
}

bool isZero(double value) {
    return isEqual(value, 0, 0);
}

// A null series counts as all zero, and so does an empty one, since all_of holds on an empty
// range.
bool allZero(const QVector<double>* series) {
    return !series || std::all_of(series->cbegin(), series->cend(), isZero);
}

// Returns the union of two ranges: (1,5) and (3,9) give (1,9).
QPair<double, double> widened(const QPair<double, double>& a, const QPair<double, double>& b) {
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

// The four %n are filled in the order loop length, loop width, loop turns, Tx current.
// checkSiteMetadata picks which of the three messages applies.
const QString kOverrideMessage = QStringLiteral(
    "The following components are missing\nand must be entered to the TDEM recording:\n%1%2%3%4");
const QString kJexMessage = QStringLiteral(
    "The following components are missing\nand must be entered to the JEX recording:\n%1%2%3%4");
const QString kNoJexMessage = QStringLiteral("The following components are missing\nand must be entered to the TDEM "
                                             "recording\nor import the relevant JeX recording:\n%1%2%3%4");

// Plot updates off, and the wait cursor once set, until the scope ends, however it ends.
class DrawingScope {
public:
    explicit DrawingScope(QList<QWidget*> plots) : m_plots(std::move(plots)) {
        for (QWidget* plot : m_plots)
            plot->setUpdatesEnabled(false);
    }
    ~DrawingScope() {
        for (QWidget* plot : m_plots)
            plot->setUpdatesEnabled(true);
        if (m_waiting)
            QGuiApplication::restoreOverrideCursor();
    }
    // setOverrideCursor pushes onto a stack, so the cursor is pushed at most once and the
    // destructor pops it at most once.
    void wait() {
        if (!m_waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_waiting = true;
    }

private:
    QList<QWidget*> m_plots;
    bool m_waiting = false;
};

} // namespace

TDEMDataTab::TDEMDataTab(ProcessDataModel* model, const QString& projectPath, QWidget* parent)
    : QWidget(parent), ui(new Ui::TDEMDataTab), m_dataModel(model) {
    m_proxyModel = new ProcessDataProxyModel(m_dataModel, this);
    ui->setupUi(this);
    m_proxyModel->setTechniqueFilter(4);
    // The group and filter files sit in the project's process sites folder with TDEM-specific
    // names.
    m_groupModel = new ProcessGroupModel(joinPath(projectPath, GROUPS_FILE + "_tdem"), this);
    m_filterModel = new ProcessFilterModel(joinPath(projectPath, QStringLiteral("filters_tdem")), this);
    ui->dataTree->initialize(m_groupModel, m_dataModel, m_proxyModel);
    ui->dataTree->resizeColumnsToContents();

    m_filterToolbar = new ProcessSiteFilterToolbar(m_groupModel, m_filterModel, m_dataModel, PSITE_TDEM, false);
    ui->gridLayout_3->addWidget(m_filterToolbar);
    m_siteDialog = new DialogProcessSite(DialogProcessSite::TabTDEM, this);
    ui->gridLayout->addWidget(m_siteDialog);

    m_waveformPlot = new VtBaseDblPlot(ui->stackedWaveformTab, false, true);
    m_waveformPlot->setup(LinearX, LinearY, LinearY);
    // Below its layout floor the plot draws past its bottom edge, which a laptop's page reached;
    // a lower floor that is also the widget's minimum keeps the current plot whole.
    setPlotLayoutFloor(m_waveformPlot, QSize(300, 280));
    m_decayPlot = new VtSinglePlot(FrequencyAscending, AmplitudeMvNt, true, false, ui->decayTab);
    m_rhoPlot = new VtSinglePlot(FrequencyAscending, AmplitudeOhmM, true, false, ui->resistivityTab);
    for (VtSinglePlot* plot : {m_decayPlot, m_rhoPlot}) {
        setPlotLayoutFloor(plot, QSize(300, 280));
        // The keys are times after the turn-off in milliseconds, not the frequencies of the axis type.
        plot->setAxisLabel(XAxis, tr("Time"), QStringLiteral("ms"));
    }
    for (VtPlot* plot : {static_cast<VtPlot*>(m_waveformPlot), static_cast<VtPlot*>(m_decayPlot),
                         static_cast<VtPlot*>(m_rhoPlot)})
        plot->enableRightLeftShortcutKeys(AxisOrder(0));
    m_rhoPlot->setNoDataWarningText(tr("Cannot calculate this plot without a value\nfor the transmitter current. "
                                       "Either import\ncorresponding JEX data or manually enter the\ncurrent value "
                                       "transmitted during on-time."));
    // The warning runs to five lines; the plot's own large label would be cut at the sides.
    QFont warningFont = m_rhoPlot->noDataLabel->font();
    warningFont.setPixelSize(16);
    m_rhoPlot->noDataLabel->setFont(warningFont);
    m_waveformPlot->enableOverlaying(true);
    m_decayPlot->enableOverlaying(true);
    m_rhoPlot->enableOverlaying(true);
    ui->stackedWaveformTabLayout->addWidget(m_waveformPlot);
    ui->decayTabLayout->addWidget(m_decayPlot);
    ui->resistivityTabLayout->addWidget(m_rhoPlot);
    // The colour buffer must be filled before the first site is drawn.
    populateColourBuffer();

    ui->map->setProjectFolder(projectPath);
    ui->map->setTechniqueFilter(4);
    ui->map->setDataProxyModel(m_proxyModel);
    ui->map->setGroupModel(m_groupModel);

    ui->treemapSplitter->setStretchFactor(0, 1);
    ui->treemapSplitter->setStretchFactor(1, 4);
    ui->treesiteSplitter->setStretchFactor(0, 1);
    ui->treesiteSplitter->setStretchFactor(1, 1);
    ui->mapplotSplitter->setStretchFactor(0, 1);
    ui->mapplotSplitter->setStretchFactor(1, 2);
    // The map's own size wish would leave the plots a third of the width and the site list a few
    // rows: start with the plots at two thirds of the width and the list at a quarter of the height.
    ui->mapplotSplitter->setSizes({1000, 2000});
    ui->treemapSplitter->setSizes({1000, 3000});
    initConnections();
    updateExportButton();
    // The callback selects one fingerprint and deselects nothing, through the same path as a tree
    // selection.
    new FirstSiteSelection(ui->dataTree, this, [this](const SiteFingerprint& fp) { selectionChanged({fp}, {}); });
}

// The editors are copied and the map emptied before any closes, so the loop never walks a map that
// closing changes.
TDEMDataTab::~TDEMDataTab() {
    // Open editors close (and save their masks) now, while the tab is whole, and report to nobody.
    const auto editors = m_openEditors;
    m_openEditors.clear();
    for (QWidget* editor : editors) {
        disconnect(editor, nullptr, this, nullptr);
        editor->close();
        delete editor;
    }
    // The graphs point into the sites' outputs.
    m_waveformPlot->clearGraphs();
    m_decayPlot->clearGraphs();
    m_rhoPlot->clearGraphs();
    // The form is deleted last, after the graphs no longer point into site data.
    delete ui;
}

void TDEMDataTab::initConnections() {
    // Sites are dropped from the plots while their rows still exist, so deleteSites can still read
    // their ids. The map is rebuilt only after the rows are gone.
    connect(m_dataModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TDEMDataTab::deleteSites);
    connect(m_dataModel, &QAbstractItemModel::rowsRemoved, this, &TDEMDataTab::reconstructMap);
    connect(ui->dataTree, &ProcessDataTree::sitesSelectionChanged, this, &TDEMDataTab::selectionChanged);
    connect(ui->dataTree, &ProcessDataTree::editRequested, this, &TDEMDataTab::launchStackEditor);
    connect(ui->dataTree, &ProcessDataTree::newActiveWbRequested, this, &TDEMDataTab::setActiveWorkbench);
    connect(ui->dataTree, &ProcessDataTree::itemDeleteRequested, this, &TDEMDataTab::deleteWorkbench);
    connect(ui->dataTree, &ProcessDataTree::exportSelected, this, &TDEMDataTab::exportProcessSite);
    connect(ui->dataTree, &ProcessDataTree::viewRecordingRequested, this, &TDEMDataTab::viewRecordingRequested);
    connect(m_siteDialog, &DialogProcessSite::editSite, this, &TDEMDataTab::launchStackEditor);
    connect(m_siteDialog, &DialogProcessSite::itemStateChanged, this, &TDEMDataTab::itemStateChanged);
    connect(ui->map, &Map::itemSelectionChanged, this, &TDEMDataTab::mapSelectionChanged);
    connect(ui->map, &Map::selectionCleared, this, [this] { mapSelectionChanged({}); });
    connect(ui->map, &Map::exportSelected, this, [this] { exportSites(true); });
    connect(m_filterToolbar, &FilterToolbar::groupDataChanged, this, &TDEMDataTab::changeProcGroupData);
    connect(m_filterToolbar, &ProcessSiteFilterToolbar::selectAllDataChanged, this, &TDEMDataTab::setSitesSelected);
    connect(m_filterToolbar, &ProcessSiteFilterToolbar::exportBtnClicked, this, [this] { exportSites(true); });
    connect(this, &TDEMDataTab::disableSelectAllCheckBox, m_filterToolbar,
            &ProcessSiteFilterToolbar::disableSelectAllBox);
    // Without the writers an enabled button would promise what cannot be done.
    connect(this, &TDEMDataTab::disableToolbarExportBtn, m_filterToolbar,
            [this](bool disable) { m_filterToolbar->disableExportButton(disable || !m_export.isSet()); });
}

void TDEMDataTab::setExportHandler(const TDEMSiteExport& handler) {
    m_export = handler;
    updateExportButton();
}

// The button is found by its visible text among the toolbar's children. It is enabled only when a
// handler is set and at least one entry is drawn.
void TDEMDataTab::updateExportButton() {
    const QString exportText = tr("Export Selected");
    for (QPushButton* button : m_filterToolbar->findChildren<QPushButton*>()) {
        if (button->text() != exportText)
            continue;
        if (!m_export.isSet()) {
            button->setEnabled(false);
            button->setToolTip(tr("Exporting TDEM sites is not available yet."));
        } else {
            button->setToolTip(tr("Export the drawn TDEM workbenches as USF text"));
            button->setEnabled(!m_plottedSites.isEmpty());
        }
    }
}

// ---- look-ups ----

QSharedPointer<TDEMProcessSite> TDEMDataTab::getSite(const QString& siteId) const {
    // The site sits in the UserRole of ConcreteSiteColumn. It may be stored as a TDEM pointer or
    // as a StackedProcessSite pointer; objectCast gives null when the latter is not a TDEM site.
    const QModelIndex row = m_dataModel->indexOfSite(siteId);
    if (!row.isValid())
        return {};
    const QVariant value = row.sibling(row.row(), ConcreteSiteColumn).data(Qt::UserRole);
    if (value.canConvert<QSharedPointer<TDEMProcessSite>>())
        return value.value<QSharedPointer<TDEMProcessSite>>();
    return value.value<QSharedPointer<StackedProcessSite>>().objectCast<TDEMProcessSite>();
}

QString TDEMDataTab::workbenchName(const QSharedPointer<TDEMProcessSite>& site, unsigned workbenchId) const {
    // Returns an empty name when the site or its mask model is missing, or the id is unknown.
    StackRejectionModel* model = site ? site->getStackMaskModel(TdemChan) : nullptr;
    return model ? model->indexByID(workbenchId, 0).data(Qt::DisplayRole).toString() : QString();
}

// ---- drawing ----

void TDEMDataTab::populateColourBuffer() {
    // Drawn entries take colours from the front and removed ones return them to the front. With
    // all seven in use, the buffer is refilled, so an eighth entry repeats the first colours.
    m_colourBuffer = {Qt::red, Qt::blue, Qt::green, Qt::cyan, Qt::magenta, Qt::yellow, Qt::lightGray};
}

void TDEMDataTab::updatePlotHeader(SiteFingerprint fingerprint) {
    Q_UNUSED(fingerprint)
}

void TDEMDataTab::setSubTitles(const QString& text) {
    m_waveformPlot->setSubTitle(text);
    m_decayPlot->setSubTitle(text);
    m_rhoPlot->setSubTitle(text);
}

// Only shows the warning and never hides it; callers hide it first. The turns value is read as an
// unsigned number before the zero test.
void TDEMDataTab::checkForRHOProcessing(QString message, ProcessingComponents component,
                                        QSharedPointer<TDEMProcessSite> site) {
    if (!site)
        return;
    const auto value = [&](int column) { return site->getRecData(component, column, 0).toDouble(); };
    const bool noLength = isZero(value(RC::TxLoopLength));
    const bool noWidth = isZero(value(RC::TxLoopWidth));
    const bool noTurns = isZero(double(site->getRecData(component, RC::TxLoopTurns, 0).toUInt()));
    const bool noCurrent = isZero(value(RC::TxCurrent));
    if (!noLength && !noWidth && !noTurns && !noCurrent)
        return;
    m_rhoPlot->setNoDataWarningText(message.arg(noLength ? QStringLiteral("-> Loop length\n") : QString(),
                                                 noWidth ? QStringLiteral("-> Loop width\n") : QString(),
                                                 noTurns ? QStringLiteral("-> Loop turns\n") : QString(),
                                                 noCurrent ? QStringLiteral("-> Tx Current\n") : QString()));
    m_rhoPlot->setNoDataWarningVisible(true);
}

// With the override flag set, the TDEM recording's own values are checked. Otherwise a site with
// JEX data is checked against the JEX recording, and a site without it is checked against the TDEM
// values with a message that also suggests importing JEX data.
void TDEMDataTab::checkSiteMetadata(const QSharedPointer<TDEMProcessSite>& site) {
    if (site->getRecData(TdemChan, RC::OverrideTxMetadata, 0).toBool())
        checkForRHOProcessing(kOverrideMessage, TdemChan, site);
    else if (TdemSiteTexts::hasJex(*site))
        checkForRHOProcessing(kJexMessage, JexChan, site);
    else
        checkForRHOProcessing(kNoJexMessage, TdemChan, site);
}

// Gates are placed on the receiver waveform of the same workbench.
void TDEMDataTab::addTimeGatesOf(const SiteFingerprint& fingerprint, const QSharedPointer<TDEMProcessSite>& site) {
    const QVector<double> boundaries = site->getData(TDEMProcessSite::TimeGates, fingerprint.workbenchId);
    const std::vector<double> gates =
        TDEMProcessSite::drawnTimeGates(std::vector<double>(boundaries.cbegin(), boundaries.cend()));
    if (gates.empty())
        return;
    const GraphDataSources rx = site->getRxWaveformData(fingerprint.workbenchId);
    m_waveformPlot->addTimeGates(gates, rx.keys, rx.values);
}

// Adds one fingerprint to all three plots, taking a colour and creating a group per plot, then
// widens every axis limit over all drawn entries. Time gates are kept only while exactly one entry
// is drawn. A fingerprint already drawn, or one whose site is gone, changes nothing.
void TDEMDataTab::addSiteToPlot(SiteFingerprint fingerprint, bool zoom) {
    if (m_plottedSites.contains(fingerprint))
        return;
    const QSharedPointer<TDEMProcessSite> site = getSite(fingerprint.siteId);
    if (!site)
        return;
    const unsigned wb = fingerprint.workbenchId;
    const QString wbName = workbenchName(site, wb);

    // The warning is re-evaluated for the site being added, so with several entries it reflects
    // the last one added.
    m_rhoPlot->setNoDataWarningVisible(false);
    checkSiteMetadata(site);

    const QString freq = TdemSiteTexts::frequencyText(*site);
    const QString label = freq.isEmpty() ? site->getSiteName() + " - " + wbName
                                         : site->getSiteName() + " - " + freq + " Hz - " + wbName;
    const QCPScatterStyle style(QCPScatterStyle::ssDisc, 6);
    const int waveformGroup = m_waveformPlot->addGroup(label, style, 1.0);
    // Only the waveform group result is checked. On failure, no colour has been taken yet.
    if (waveformGroup == -1) {
        qWarning() << "Failed to add the group...";
        return;
    }
    if (m_colourBuffer.isEmpty())
        populateColourBuffer();
    const Qt::GlobalColor colour = m_colourBuffer.takeFirst();
    m_siteColours.insert(fingerprint, colour);
    GraphProperties properties(QString(), GraphType(9), true);
    properties.color = colour;
    properties.highlighted = true;
    properties.showErrorBars = true;
    const auto named = [&properties](const QString& name) {
        GraphProperties p = properties;
        p.name = name;
        return p;
    };
    m_waveformGroups.insert(fingerprint, waveformGroup);
    m_decayGroups.insert(fingerprint, m_decayPlot->addGroup(label, style, 1.0));
    m_rhoGroups.insert(fingerprint, m_rhoPlot->addGroup(label, style, 1.0));

    // This is tested before the entry is inserted: the first entry names itself, and any later one
    // sets "Multiple sites".
    const QString subtitle = m_plottedSites.isEmpty() ? label : tr("Multiple sites");
    const QString squared = QString(QChar(0x00B2));
    const QString omega = QString(QChar(0x03A9));
    m_waveformPlot->addGraphToGroup(m_waveformGroups.value(fingerprint, 0), TopRect, site->getRxWaveformData(wb),
                                    named(QStringLiteral("TDEM Waveform [V]")));
    m_waveformPlot->setAxisLabel(TopRect, YAxis, tr("Stacked Voltage"), QStringLiteral("V"));
    m_waveformPlot->setTitle(QStringLiteral("Stacked Waveform"));
    m_waveformPlot->setSubTitle(subtitle);
    m_waveformPlot->setAxisLabel(TopRect, XAxis, tr("Time"), QStringLiteral("s"));
    const bool jex = TdemSiteTexts::hasJex(*site);
    // The transmitter current is drawn in the bottom panel only for sites with JEX data.
    if (jex) {
        m_waveformPlot->addGraphToGroup(m_waveformGroups.value(fingerprint, 0), BottomRect, site->getTxWaveformData(),
                                        named(QStringLiteral("JEX Waveform [A]")));
        m_waveformPlot->setAxisLabel(BottomRect, YAxis, tr("Current"), QStringLiteral("A"));
        m_waveformPlot->setAxisLabel(BottomRect, XAxis, tr("Time"), QStringLiteral("s"));
    }
    m_decayPlot->addGraphToGroup(m_decayGroups.value(fingerprint), site->getDecayData(wb),
                                 named(QStringLiteral("Decay curve [V/m%1]").arg(squared)));
    m_decayPlot->setTitle(QStringLiteral("Decay"));
    m_decayPlot->setSubTitle(subtitle);
    m_decayPlot->setAxisLabel(YAxis, tr("Voltage"), QStringLiteral("V/m%1").arg(squared));
    m_decayPlot->setAxisLabel(XAxis, tr("Time"), QStringLiteral("ms"));
    m_rhoPlot->addGraphToGroup(m_rhoGroups.value(fingerprint), site->getResistivityData(wb),
                               named(QStringLiteral("RHO [%1.m]").arg(omega)));
    m_rhoPlot->setTitle(QStringLiteral("Resistivity"));
    m_rhoPlot->setSubTitle(subtitle);
    m_rhoPlot->setAxisLabel(YAxis, tr("Resistivity"), QStringLiteral("%1.m").arg(omega));
    m_rhoPlot->setAxisLabel(XAxis, tr("Time"), QStringLiteral("ms"));

    using R = TDEMProcessSite;
    // Each drawn entry's own ranges are kept, so widening over them reads no series again.
    QVector<QPair<double, double>> own(R::ResistivityRange + 1);
    for (int type = 0; type < own.size(); ++type)
        own[type] = site->getDataRange(R::TDEMDataTypeRanges(type), wb);
    // Unions this entry's range with those of every entry already drawn. A decay time range of
    // (0.01,5) already drawn and (0.02,10) new gives (0.01,10).
    const auto range = [&](R::TDEMDataTypeRanges type) {
        QPair<double, double> r = own.at(type);
        for (auto it = m_entryRanges.cbegin(); it != m_entryRanges.cend(); ++it)
            r = widened(r, it.value().at(type));
        return r;
    };
    const QPair<double, double> txRange = range(R::TxWaveformRange);
    m_plottedSites.insert(fingerprint, site);
    m_entryRanges.insert(fingerprint, own);
    m_waveformPlot->setDataRangeLimit(TopRect, range(R::RxWaveformTimeRange), XAxis);
    m_waveformPlot->setDataRangeLimit(TopRect, range(R::RxWaveformRange), YAxis);
    m_waveformPlot->setDataRangeLimit(BottomRect, range(R::TxWaveformTimeRange), XAxis);
    m_waveformPlot->setDataRangeLimit(BottomRect, txRange, YAxis);
    m_decayPlot->setDataRangeLimit(range(R::DecayTimeRange), XAxis);
    m_decayPlot->setDataRangeLimit(range(R::DecayRange), YAxis);
    m_rhoPlot->setDataRangeLimit(range(R::DecayTimeRange), XAxis);
    m_rhoPlot->setDataRangeLimit(range(R::ResistivityRange), YAxis);

    // A second entry removes the gates. A single entry draws them and raises the current axis to
    // 1.5 times the higher of the gate top and the current maximum: a current range of (0,4) with
    // a gate top of 6 gives (0,9).
    if (m_plottedSites.size() > 1) {
        m_waveformPlot->removeTimeGates();
    } else {
        addTimeGatesOf(fingerprint, site);
        m_waveformPlot->setDataRangeLimit(
            BottomRect, {txRange.first, 1.5 * std::max(m_waveformPlot->timeGateTop, txRange.second)}, YAxis);
    }
    // selectionChanged passes false and zooms once in refreshUI after all additions.
    if (zoom) {
        m_waveformPlot->zoomToFullView();
        m_decayPlot->zoomToFullView();
        m_rhoPlot->zoomToFullView();
    }
}

// Gates are removed first and restored below only when exactly one entry is left.
void TDEMDataTab::removeSiteFromPlot(SiteFingerprint fingerprint) {
    if (!m_plottedSites.contains(fingerprint))
        return;
    m_waveformPlot->removeTimeGates();
    // The freed colour goes to the front, so the next entry added reuses it.
    m_colourBuffer.prepend(m_siteColours.take(fingerprint));
    if (m_waveformGroups.contains(fingerprint))
        m_waveformPlot->removeGroup(m_waveformGroups.take(fingerprint));
    if (m_decayGroups.contains(fingerprint))
        m_decayPlot->removeGroup(m_decayGroups.take(fingerprint));
    if (m_rhoGroups.contains(fingerprint))
        m_rhoPlot->removeGroup(m_rhoGroups.take(fingerprint));
    m_plottedSites.remove(fingerprint);
    m_entryRanges.remove(fingerprint);

    // A single remaining entry shows its own warning, whatever legend items the overlay kept.
    if (m_plottedSites.size() == 1) {
        m_rhoPlot->setNoDataWarningVisible(false);
        checkSiteMetadata(m_plottedSites.first());
    } else if (m_rhoPlot->getWarningLegendItemsCount() == 1 && !m_plottedSites.isEmpty()) {
        if (const auto first = getSite(m_plottedSites.firstKey().siteId))
            checkSiteMetadata(first);
    } else if (!m_plottedSites.isEmpty() && m_rhoPlot->getWarningLegendItemsCount() == 0) {
        m_rhoPlot->setNoDataWarningVisible(false);
    }

    if (m_plottedSites.size() == 1) {
        const SiteFingerprint remaining = m_plottedSites.firstKey();
        const QSharedPointer<TDEMProcessSite> site = m_plottedSites.first();
        addTimeGatesOf(remaining, site);
        setSubTitles(site->getSiteName() + " - " + workbenchName(site, remaining.workbenchId));
    }
    // With nothing drawn, the colours are dropped; addSiteToPlot refills the buffer on the next
    // add.
    if (m_plottedSites.isEmpty()) {
        m_colourBuffer.clear();
        m_siteColours.clear();
        setSubTitles(QString());
        m_rhoPlot->setNoDataWarningVisible(false);
    }
}

// ---- selection ----

void TDEMDataTab::selectionChanged(QList<SiteFingerprint> selectedSites, QList<SiteFingerprint> deselectedSites) {
    {
        // The scope ends before refreshUI, so plot updates are back on and the cursor restored
        // before the final zoom and repaint.
        DrawingScope scope({m_waveformPlot, m_decayPlot, m_rhoPlot});
        for (const SiteFingerprint& fp : deselectedSites) {
            if (!ui->dataTree->containsSelected(fp))
                ui->map->setItemSelected(fp.siteId, false);
            removeSiteFromPlot(fp);
            ui->dataTree->setWorkbenchSelected(fp, false);
        }
        for (const SiteFingerprint& fp : selectedSites) {
            ui->map->setItemSelected(fp.siteId, true);
            ui->dataTree->setWorkbenchSelected(fp, true);
            // An entry already drawn only has its selection marks updated and is not recomputed.
            if (m_plottedSites.contains(fp))
                continue;
            // The wait cursor appears only when a computation is about to run.
            scope.wait();
            const QSharedPointer<TDEMProcessSite> site = getSite(fp.siteId);
            if (!site)
                continue;
            const GraphDataSources rho = site->getResistivityData(fp.workbenchId);
            // An empty or all-zero resistivity series makes the site drop its JEX cache before
            // recalculating.
            if (allZero(rho.keys) || allZero(rho.values))
                site->invalidateJEXCache();
            // A workbench that cannot be computed is reported and left out; the others are drawn.
            try {
                site->recalculateOutput(fp.workbenchId);
            } catch (const VtException& e) {
                VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                             QString::fromStdString(e.location), e.type);
                continue;
            }
            addSiteToPlot(fp, false);
        }
    }
    refreshUI();
}

void TDEMDataTab::mapSelectionChanged(QList<QPersistentModelIndex> selectedItems) {
    // The map yields sites, not workbenches. Each non-JEX site stands for its current workbench,
    // or 0 without a mask model.
    QList<SiteFingerprint> selected;
    for (const QPersistentModelIndex& item : selectedItems) {
        const QModelIndex first = item.sibling(item.row(), 0);
        if (item.data(NodeTypeRole).toInt() == JEXSiteNodeType)
            continue;
        const QString id = first.data(Qt::UserRole).toString();
        const QSharedPointer<TDEMProcessSite> site = getSite(id);
        if (!site)
            continue;
        StackRejectionModel* model = site->getStackMaskModel(TdemChan);
        selected.append({id, model ? model->getCurrentWBID() : 0u});
    }
    QList<SiteFingerprint> deselected;
    // Every drawn fingerprint missing from the map's choice is removed, including other
    // workbenches of a selected site.
    for (auto it = m_plottedSites.cbegin(); it != m_plottedSites.cend(); ++it)
        if (!selected.contains(it.key()))
            deselected.append(it.key());
    selectionChanged(selected, deselected);
}

// Only sites visible through the proxy take part. Each mask-model row gives a fingerprint from the
// UserRole of its column 0, and a site without a model gets only its map marker changed.
void TDEMDataTab::setSitesSelected(bool select) {
    QList<SiteFingerprint> selected;
    QList<SiteFingerprint> deselected;
    const auto sites = m_dataModel->getSites<TDEMProcessSite>(PSITE_TDEM);
    for (const auto& site : sites) {
        const QModelIndex row = m_dataModel->indexOfSite(site->getUuid());
        if (!row.isValid() || !m_proxyModel->mapFromSource(row).isValid())
            continue;
        ui->map->setItemSelected(site->getUuid(), select);
        StackRejectionModel* model = site->getStackMaskModel(TdemChan);
        const int rows = model ? model->rowCount() : 0;
        for (int r = 0; r < rows; ++r) {
            const SiteFingerprint fp{site->getUuid(), model->index(r, 0).data(Qt::UserRole).toUInt()};
            if (select && !m_plottedSites.contains(fp))
                selected.append(fp);
            else if (!select && m_plottedSites.contains(fp))
                deselected.append(fp);
        }
    }
    selectionChanged(selected, deselected);
}

void TDEMDataTab::refreshUI() {
    // Map and tree signals are blocked while their selection is adjusted here, so nothing
    // re-enters selectionChanged. The earlier block states are then restored.
    const bool mapBlocked = ui->map->blockSignals(true);
    const bool treeBlocked = ui->dataTree->blockSignals(true);
    ui->dataTree->clearFocus();
    if (m_plottedSites.size() == 1)
        updatePlotHeader(m_plottedSites.firstKey());
    if (!m_plottedSites.isEmpty()) {
        m_waveformPlot->zoomToFullView();
        m_decayPlot->zoomToFullView();
        m_rhoPlot->zoomToFullView();
    } else {
        clearSelection();
    }
    updateDialogProcessSite();
    ui->map->blockSignals(mapBlocked);
    ui->dataTree->blockSignals(treeBlocked);
    emit disableToolbarExportBtn(m_plottedSites.isEmpty());
}

// Clears the plots, tree, panel and map marks. The maps of drawn entries are not touched here.
void TDEMDataTab::clearSelection() {
    for (VtPlot* plot : {static_cast<VtPlot*>(m_waveformPlot), static_cast<VtPlot*>(m_decayPlot),
                         static_cast<VtPlot*>(m_rhoPlot)})
        plot->setTitle(QString());
    setSubTitles(QString());
    for (VtPlot* plot : {static_cast<VtPlot*>(m_waveformPlot), static_cast<VtPlot*>(m_decayPlot),
                         static_cast<VtPlot*>(m_rhoPlot)}) {
        plot->clearGraphs();
        plot->replot();
    }
    ui->dataTree->setNoSelection();
    ui->dataTree->clearSelection();
    m_siteDialog->clearFields();
    ui->map->clearSelection();
    emit disableSelectAllCheckBox(m_proxyModel->rowCount() == 0);
    emit disableToolbarExportBtn(true);
}

void TDEMDataTab::updateDialogProcessSite() {
    // The panel shows a site only when exactly one entry is drawn, and it stays disabled while
    // that site has an open editor.
    const QSharedPointer<TDEMProcessSite> site =
        m_plottedSites.size() == 1 ? getSite(m_plottedSites.firstKey().siteId) : QSharedPointer<TDEMProcessSite>();
    if (!site) {
        m_siteDialog->clearFields();
        m_siteDialog->setEnabled(false);
        return;
    }
    m_siteDialog->setSite(site, m_plottedSites.firstKey().workbenchId, false);
    m_siteDialog->setEnabled(!m_openEditors.contains(site->getUuid()));
}

void TDEMDataTab::changeProcGroupData(QVariant currentData) {
    ui->dataTree->setFilter(currentData);
    clearSelection();
    emit disableSelectAllCheckBox(m_proxyModel->rowCount() == 0);
}

void TDEMDataTab::reconstructMap() {
    // The selected marker's id is kept across the rebuild and selected again afterwards.
    const QString selected = ui->map->getIdOfSelectedItem();
    ui->map->reconstructMap();
    ui->map->selectItemById(selected);
}

// ---- workbenches and the stack editor ----

void TDEMDataTab::setActiveWorkbench(SiteFingerprint fingerprint) {
    const QSharedPointer<TDEMProcessSite> site = getSite(fingerprint.siteId);
    if (!site)
        return;
    site->setActiveWorkbench(fingerprint.workbenchId);
    ui->dataTree->siteDataChanged(fingerprint.siteId);
    ui->map->itemMetadataChanged(fingerprint.siteId, site->getStatus(), SiteMapBridge::markerName(*site), site->getNotes());
}

void TDEMDataTab::deleteWorkbench(SiteFingerprint fingerprint) {
    if (m_openEditors.contains(fingerprint.siteId)) {
        QMessageBox box(QMessageBox::Warning, tr("Currently Editing"),
                        tr("Cannot delete workbench in a site that is open in the editor."), QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
        return;
    }
    // Workbench 0 is never deleted from the tree.
    if (fingerprint.workbenchId == 0) {
        qWarning() << "Deleting whole site or unedited wb(ID 0) is not allowed from site tree";
        return;
    }
    const QSharedPointer<TDEMProcessSite> site = getSite(fingerprint.siteId);
    StackRejectionModel* model = site ? site->getStackMaskModel(TdemChan) : nullptr;
    if (!model) {
        qWarning() << "Trying to delete a workbench of an unknown TDEM site" << fingerprint.siteId;
        return;
    }
    QMessageBox question(QMessageBox::Question, tr("Delete"), tr("Are you sure you want to delete the selected workbench?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (VtExceptionHandler::presenter()->execBox(question) != QMessageBox::Yes)
        return;
    // Deleting the current workbench makes 0 the active one; otherwise the current one stays.
    // Current 3, deleting 3 gives 0; current 3, deleting 5 keeps 3.
    const unsigned current = model->getCurrentWBID();
    removeWorkbench(fingerprint, current == fingerprint.workbenchId ? 0u : current);
    // The site's current workbench after removal is drawn and zoomed, then the mask model is
    // saved.
    addSiteToPlot({fingerprint.siteId, model->getCurrentWBID()}, true);
    model->save();
    refreshUI();
}

void TDEMDataTab::removeWorkbench(SiteFingerprint fingerprint, uint32_t newActiveWb) {
    const QSharedPointer<TDEMProcessSite> site = getSite(fingerprint.siteId);
    if (!site) {
        qWarning() << "Trying to remove a workbench of an unknown TDEM site" << fingerprint.siteId;
        return;
    }
    site->removeWorkbench(fingerprint.workbenchId, TdemChan);
    ui->dataTree->siteDataChanged(fingerprint.siteId);
    // The panel names the workbench that stays; its fields are reloaded by the refresh below.
    if (m_siteDialog->shownSiteId() == fingerprint.siteId)
        m_siteDialog->setSite(site, newActiveWb, false);
    updateWidgets(fingerprint, {fingerprint.siteId, newActiveWb});
}

// Takes prev off the plots, map and tree, then draws and selects cur if its site still exists. The
// map marker is refreshed only when the workbench changed.
void TDEMDataTab::updateWidgets(SiteFingerprint prev, SiteFingerprint cur) {
    removeSiteFromPlot(prev);
    ui->map->setItemSelected(prev.siteId, false);
    ui->dataTree->setSiteSelected(prev, false);
    if (const QSharedPointer<TDEMProcessSite> site = getSite(cur.siteId)) {
        addSiteToPlot(cur, true);
        ui->map->setItemSelected(cur.siteId, true);
        if (prev.workbenchId != cur.workbenchId)
            ui->map->itemMetadataChanged(cur.siteId, site->getStatus(), SiteMapBridge::markerName(*site), site->getNotes());
        ui->dataTree->setSiteSelected(cur, true);
        updatePlotHeader(cur);
    }
    refreshUI();
}

void TDEMDataTab::launchStackEditor(SiteFingerprint fp) {
    const QSharedPointer<TDEMProcessSite> site = getSite(fp.siteId);
    if (!site) {
        qWarning() << "Invalid call. Trying to edit a site that does not exist";
        return;
    }
    // One editor per site: a second request raises the open one.
    if (QWidget* open = m_openEditors.value(fp.siteId)) {
        open->raise();
        open->activateWindow();
    } else {
        auto* editor = new TDEMStackRejectionDialog(site, fp.workbenchId, this);
        // The editor deletes itself when closed and reports through editorClosing to
        // stackEditorClosed.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        m_openEditors.insert(fp.siteId, editor);
        connect(editor, &TDEMStackRejectionDialog::editorClosing, this, &TDEMDataTab::stackEditorClosed);
        editor->show();
    }
    ui->dataTree->setSiteOpen(fp.siteId, true);
    m_siteDialog->setEnabled(false);
}

void TDEMDataTab::stackEditorClosed(SiteFingerprint prevActiveFp, SiteFingerprint curActiveFp) {
    // The editor entry goes first, so the site panel can be enabled again for this site.
    m_openEditors.remove(prevActiveFp.siteId);
    ui->dataTree->setSiteOpen(prevActiveFp.siteId, false);
    // While deleteSites runs, or when the site is no longer visible through the proxy, nothing is
    // redrawn.
    if (m_removingSites || !m_proxyModel->mapFromSource(m_dataModel->indexOfSite(curActiveFp.siteId)).isValid())
        return;
    ui->dataTree->siteDataChanged(curActiveFp.siteId);
    if (const QSharedPointer<TDEMProcessSite> site = getSite(curActiveFp.siteId)) {
        try {
            // A failed recalculation is reported, and the widgets are still updated below.
            site->recalculateOutput(curActiveFp.workbenchId);
        } catch (const VtException& e) {
            VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                         QString::fromStdString(e.location), e.type);
        }
    }
    updateWidgets(prevActiveFp, curActiveFp);
    ui->dataTree->setWorkbenchSelected(prevActiveFp, false);
    ui->dataTree->setWorkbenchSelected(curActiveFp, true);
}

void TDEMDataTab::itemStateChanged(SiteFingerprint fp, ItemStatus status, QString name, QString notes) {
    const QSharedPointer<TDEMProcessSite> site = getSite(fp.siteId);
    StackRejectionModel* model = site ? site->getStackMaskModel(TdemChan) : nullptr;
    if (!model) {
        qWarning() << "Trying to change the state of an unknown TDEM site" << fp.siteId;
        return;
    }
    // The status goes into the workbench's row of the mask model and is saved, then the site saves
    // it too.
    model->setData(model->indexByID(fp.workbenchId, StackRejectionModel::WbStatus), int(status), Qt::EditRole);
    model->save();
    site->save(status);
    // Name and notes live with the site for the session; a TDEM site has no metadata file.
    site->procmetaHandler().setSiteName(name);
    site->procmetaHandler().setNotes(notes);
    {
        const QSignalBlocker block(ui->map);
        ui->dataTree->siteDataChanged(fp.siteId);
        const QItemSelectionModel* selection = ui->dataTree->selectionModel();
        // If the tree refresh left nothing selected, the plots and panel are cleared to match.
        if (!selection || !selection->hasSelection())
            clearSelection();
    }
    // The map marker shows the current workbench, so only a change to that workbench updates it.
    if (fp.workbenchId == model->getCurrentWBID())
        ui->map->itemMetadataChanged(fp.siteId, status, SiteMapBridge::markerName(*site), site->getNotes());
    emit site->stateChangedEvent();
}

void TDEMDataTab::deleteSites(QModelIndex parent, int start, int last) {
    // Only top-level rows are sites. Their ids are read here because this slot runs before the
    // rows are removed.
    if (parent.isValid())
        return;
    QStringList ids;
    for (int row = start; row <= last; ++row)
        ids << m_dataModel->index(row, 0).data(Qt::UserRole).toString();
    // An editor open on a leaving site closes and saves its mask now, while the site's recordings
    // and folder are still there; a site built anew in its place (a transmitter re-link) reads it.
    m_removingSites = true;
    for (const QString& id : qAsConst(ids)) {
        if (QWidget* editor = m_openEditors.value(id)) {
            editor->close();
            delete editor;
        }
    }
    m_removingSites = false;
    m_siteDialog->clearFields();
    ui->dataTree->clearSelection();
    for (const QString& id : qAsConst(ids)) {
        for (const SiteFingerprint& fp : ui->dataTree->getAvailableWbFingerprintsList(id))
            removeSiteFromPlot(fp);
        // Workbenches drawn without a tree row of their own go as well.
        const auto keys = m_plottedSites.keys();
        for (const SiteFingerprint& fp : keys)
            if (fp.siteId == id)
                removeSiteFromPlot(fp);
    }
}

// A recording counts as open when it is the TDEM recording of a site with an open editor, or that
// site's JEX recording.
bool TDEMDataTab::recordingOpenInEditor(const QString& recId) const {
    for (auto it = m_openEditors.cbegin(); it != m_openEditors.cend(); ++it) {
        const QSharedPointer<TDEMProcessSite> site = getSite(it.key());
        if (!site)
            continue;
        if (site->getRecData(TdemChan, RC::UniqueID, 0).toString() == recId)
            return true;
        if (site->procmetaHandler().getData().hasRecData(JexChan) &&
            site->getRecData(JexChan, RC::UniqueID, 0).toString() == recId)
            return true;
    }
    return false;
}

// ---- metadata changes ----

void TDEMDataTab::refreshSelectedSite(QString recID, QList<QString> chanTags) {
    for (const QString& tag : chanTags) {
        // The site id is the recording id and channel tag joined by "_", so recording R1 and tag
        // Ch2 give R1_Ch2, named "<station> - Ch2".
        const QSharedPointer<TDEMProcessSite> site = getSite(recID + "_" + tag);
        if (!site)
            continue;
        // Renamed in memory only: the site's folder is the recording's channel folder.
        const QString station = site->getRecData(TdemChan, RC::StationName, Qt::DisplayRole).toString();
        site->procmetaHandler().setSiteName(QStringLiteral("%1 - %2").arg(station, tag));
        site->invalidateJEXCache();
        emit site->stateChangedEvent();
    }
    if (!m_plottedSites.isEmpty()) {
        const auto keys = m_plottedSites.keys();
        // Passing the same list as both deselected and selected removes every entry first, so each
        // is recomputed and drawn again.
        selectionChanged(keys, keys);
    }
}

void TDEMDataTab::invalidateJEXData(QString jexRecID) {
    // Every TDEM site whose JEX recording has this id drops its JEX cache.
    for (const auto& site : m_dataModel->getSites<TDEMProcessSite>(PSITE_TDEM)) {
        if (site->procmetaHandler().getData().hasRecData(JexChan) &&
            site->getRecData(JexChan, RC::UniqueID, 0).toString() == jexRecID)
            site->invalidateJEXCache();
    }
    if (!m_plottedSites.isEmpty()) {
        const auto keys = m_plottedSites.keys();
        selectionChanged(keys, keys);
    }
}

// ---- export ----

void TDEMDataTab::exportSites(bool onlySelected) const {
    if (!m_export.isSet()) {
        qWarning() << "Exporting TDEM sites is not available yet";
        return;
    }
    if (!onlySelected) {
        m_export.exportAllSites(m_dataModel->getSites<TDEMProcessSite>(PSITE_TDEM));
        return;
    }
    TDEMSiteExport::Request request;
    // Workbenches of one site are grouped under its site pointer: drawn (A,1), (A,2), (B,0) become
    // A:[1,2] and B:[0].
    for (auto it = m_plottedSites.cbegin(); it != m_plottedSites.cend(); ++it)
        request[getSite(it.key().siteId)].append(it.key().workbenchId);
    m_export.exportSites(request);
}

void TDEMDataTab::exportProcessSite(SiteFingerprint fingerprint) {
    if (!m_export.isSet()) {
        qWarning() << "Exporting TDEM sites is not available yet";
        return;
    }
    // Sends a request holding just this one site and workbench.
    m_export.exportSites({{getSite(fingerprint.siteId), {fingerprint.workbenchId}}});
}

void TDEMDataTab::saveToCsv() {}
