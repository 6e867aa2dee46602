#include "xpeditor/CrossPowerEditorWindow.h"

#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "plots/DblGraphDataSources.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/PolarGraphDataSources.h"
#include "plots/PolarSelector.h"
#include "plots/VtDblPlot.h"
#include "sites/CPFinalResults.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "sites/RobustMaskData.h"
#include "sites/VTMask.h"
#include "vtlib/base/VtException.h"
#include "xpeditor/CentralWidget.h"
#include "xpeditor/CrossPowerProgressBar.h"
#include "xpeditor/CrosspowerController.h"
#include "xpeditor/CrosspowerDataInterface.h"
#include "xpeditor/FilterResultTypes.h"
#include "xpeditor/PolarSelectorView.h"
#include "xpeditor/RobustThread.h"
#include "xpeditor/RunMPThresholdThread.h"
#include "xpeditor/TimeBasedEditingPlot.h"
#include "xpeditor/TimeBasedEditingView.h"
#include "xpeditor/WorkBenchManager.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const QString kSettingsGroup = QStringLiteral("CrossPowerEditorWindow");

// The frequency test of calculateResults and updateResultsForFreq: a damaged file can carry a
// NaN or infinite frequency as well as one at or below 0.
void checkFrequency(double freq, int line) {
    if (std::isfinite(freq) && freq > 0.0)
        return;
    const QString message = CrossPowerEditorWindow::tr("Invalid frequency %1 found. Possibly data corruption file.\n"
                                                       "Cannot continue.")
                                .arg(QString::number(freq, 'g', 6));
    throw VtException(message.toStdString(), ("CrossPowerEditorWindow.cpp:" + std::to_string(line)),
                      VtExceptionType(13));
}

void reportException(const VtException& e) {
    VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                 QString::fromStdString(e.location), e.type);
}

GraphDataSources sourcesOf(const QVector<double>* keys, const QVector<double>* values,
                           const QVector<double>* errors = nullptr, const QVector<double>* opacities = nullptr) {
    GraphDataSources s;
    s.keys = keys;
    s.values = values;
    s.errors = errors;
    s.opacities = opacities;
    return s;
}
} // namespace

CrossPowerEditorWindow::CrossPowerEditorWindow(QSharedPointer<MTProcessSite> site, unsigned int workbenchId,
                                               QWidget* parent)
    : QMainWindow(parent), m_site(std::move(site)) {
    registerFilterResultTypes();
    qRegisterMetaType<SiteFingerprint>("SiteFingerprint");
    qRegisterMetaType<OutputMode>("OutputMode");
    qRegisterMetaType<MPMaskRange>("MPMaskRange");
    qRegisterMetaType<CopyDirection>("CopyDirection");

    m_mask = m_site->getMask();
    m_initialFp = SiteFingerprint{m_site->getUuid(), workbenchId};

    m_controller = new CrosspowerController(this);
    m_cache = new CrosspowerDataInterface(m_site->getPath(QStringLiteral("xp.bin")), this);

    m_mapper = m_site->getMapper();
    m_workbenchProxy = m_site->getWorkbenchView();
    m_outputs = &m_site->getOutputContainer();
    m_siteHasHz = m_site->procmetaHandler().getData().hzType != HZ_NONE;

    initializeProxyModels();
    m_siteFolder = m_site->getPath(QString());

    m_workbenchProxy->select(m_workbenchProxy->indexByID(workbenchId), QModelIndex());
    m_outputMode = m_mapper->currentOutputMode();

    const QModelIndex wb = m_workbenchProxy->getSelectedIndex();
    m_params = m_site->finalResultsParams(wb);
    m_params.rotationAngle = m_mapper->rotationAngle();
    m_params.rotation = MtRotation(m_mapper->rotation());
    m_results = new CPFinalResults((*m_outputs)[workbenchId], m_mask, m_params, this);
    m_results->setSelectedFrequency(kInf);

    buildGraphProperties(m_site->procmetaHandler().getData().referenceType == REFERENCE_ELECTRIC);

    m_startTime = m_site->getStartTime(Qt::UTC).toTimeSpec(Qt::UTC);
    m_endTime = m_site->getStopTime(Qt::UTC).toTimeSpec(Qt::UTC);
    if (m_site->procmetaHandler().getData().localTime != 0) {
        m_startTime = m_startTime.toTimeZone(m_site->getTimeZone());
        m_endTime = m_endTime.toTimeZone(m_site->getTimeZone());
    }
    const QString subtitle =
        m_startTime.toString(QStringLiteral("MMM dd hh:mm:ss")) + tr(" to ") +
        m_endTime.toString(QStringLiteral("MMM dd hh:mm:ss ")) + m_site->procmetaHandler().getData().localTimeText +
        QStringLiteral(" (") + VeltropUtil::getDurationStr(m_startTime.secsTo(m_endTime), false) +
        QStringLiteral(")");

    m_resultsPlot = new VtDblPlot(nullptr, false, true, FrequencyDescending, AmplitudeOhmM, Phase);
    m_resultsPlot->titleEditable = true;
    m_resultsPlot->toggleErrorBars(true);
    m_resultsPlot->setTitle(m_site->getName());
    m_resultsPlot->setSubTitle(subtitle);
    // Between the docks on a laptop the plot may get less than its layout floor (500 px), which
    // drew it beyond the pane's right edge; the floor becomes the widget's minimum instead.
    setPlotLayoutFloor(m_resultsPlot, QSize(320, 320));

    m_central = new CentralWidget(m_resultsPlot, this);
    setCentralWidget(m_central);

    populateDockWidgets();
    createMenus();
    setupStatusBar();

    m_clipboard = new FreqMaskClipboard;
    setCopyActionsEnabled(false);

    m_maskChangeTimer = new QTimer(this);
    m_maskChangeTimer->setSingleShot(true);
    m_maskChangeTimer->setInterval(0);
    connect(m_maskChangeTimer, &QTimer::timeout, this, &CrossPowerEditorWindow::flushMaskChanges);

    refreshResultsPlot(true);
    m_resultsPlot->zoomToFullView();

    initConnections();
    setUnifiedTitleAndToolBarOnMac(true);
    setDockOptions(QMainWindow::AnimatedDocks);
    restoreSettings();
}

CrossPowerEditorWindow::~CrossPowerEditorWindow() {
    // A filter thread reads the cache and reports to this window: it ends before they go, and
    // the run ends as after Cancel, so the site's mask model speaks again.
    if (m_filterThread) {
        QMetaObject::invokeMethod(m_filterThread, "stop", Qt::DirectConnection);
        m_filterThread->wait();
    }
    if (m_filterRun)
        endFilterRun();
    m_maskChangeTimer->stop();

    save();
    const SiteFingerprint current{m_site->getUuid(), selectedWorkbenchId()};
    emit editorClosing(m_initialFp, current);
    writeSettings();
    unsetCursor();
    // The docked editors hold the proxies; they go first.
    delete m_wbDock;
    delete m_polarDock;
    delete m_timeDock;
    delete m_robustProxy;
    delete m_mpProxy;
    delete m_timeProxy;
    delete m_clipboard;
}

void CrossPowerEditorWindow::initializeProxyModels() {
    initializeProxyModel(m_robustProxy, CPRobustFilter);
    initializeProxyModel(m_mpProxy, CPMagPhaseMask);
    initializeProxyModel(m_timeProxy, CPTimeMask);
}

void CrossPowerEditorWindow::initializeProxyModel(CPProxyModel*& proxy, CPViewType type) {
    proxy = new CPProxyModel(m_mapper, type);
    proxy->setSourceModel(m_mapper->model());
}

void CrossPowerEditorWindow::buildGraphProperties(bool electricReference) {
    QCPScatterStyle current(QCPScatterStyle::ssPlusSquare, 6);
    QCPScatterStyle base(QCPScatterStyle::ssSquare, 6);
    if (electricReference) {
        current = QCPScatterStyle(QCPScatterStyle::ssDisc, 6);
        base = QCPScatterStyle(QCPScatterStyle::ssCircle, 6);
    }
    m_graphs = {GraphProperties(tr("XY"), GraphXY, current, true),
                GraphProperties(tr("YX"), GraphYX, current, true),
                GraphProperties(tr("Tmag/phase"), GraphTipper, current, true),
                GraphProperties(tr("XY base"), GraphXY, base, false),
                GraphProperties(tr("YX base"), GraphYX, base, false),
                GraphProperties(tr("XY Total"), GraphXYTotal, false),
                GraphProperties(tr("YX Total"), GraphYXTotal, false)};
}

void CrossPowerEditorWindow::populateDockWidgets() {
    QDir projectDir(m_siteFolder);
    projectDir.cdUp();
    projectDir.cdUp();
    const QString projectFolder = projectDir.absolutePath();
    const auto features =
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

    m_wbDock = new QDockWidget(tr("Workbench manager"), this);
    m_wbDock->setObjectName(QStringLiteral("workBenchManagerDockWindow"));
    m_wbDock->setFeatures(features);
    m_wbDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_workBenchManager = new WorkBenchManager(m_workbenchProxy, m_robustProxy, m_mpProxy, m_timeProxy, projectFolder,
                                              m_siteHasHz, m_wbDock);
    m_workBenchManager->setObjectName(QStringLiteral("WorkBenchManager"));
    m_wbDock->setWidget(m_workBenchManager);
    addDockWidget(Qt::LeftDockWidgetArea, m_wbDock, Qt::Horizontal);

    m_polarDock = new QDockWidget(tr("Polar Editor (Magnitude/Phase)"), this);
    m_polarDock->setObjectName(QStringLiteral("polarEditorDockWindow"));
    m_polarDock->setFeatures(features);
    m_polarDock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_polarEditor = new PolarSelectorView(m_mpProxy, m_polarDock);
    m_polarEditor->setObjectName(QStringLiteral("PolarEditor"));
    m_polarDock->setWidget(m_polarEditor);
    addDockWidget(Qt::RightDockWidgetArea, m_polarDock, Qt::Vertical);

    m_timeDock = new QDockWidget(tr("Time Editor"), this);
    m_timeDock->setObjectName(QStringLiteral("timeEditorDockWindow"));
    m_timeDock->setFeatures(features);
    m_timeDock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_timeEditor = new TimeBasedEditingView(m_timeProxy, m_timeDock, DateTimeGps, AmplitudeOhmM, Phase);
    m_timeEditor->setObjectName(QStringLiteral("TimeBasedEditingView"));
    m_timeDock->setWidget(m_timeEditor);
    addDockWidget(Qt::RightDockWidgetArea, m_timeDock, Qt::Vertical);

    const bool wbEditable = m_workBenchManager->getSelectedIndex() != 0;
    m_polarEditor->setPolarViewEditable(wbEditable && !selectedRowIsZero(m_mpProxy));
    m_timeEditor->setTimeViewEditable(wbEditable && !selectedRowIsZero(m_timeProxy));

    splitDockWidget(m_polarDock, m_timeDock, Qt::Vertical);
    setupEventHandling();
}

void CrossPowerEditorWindow::setupEventHandling() {
    installEventFilter(m_controller);
    m_timeEditor->installEventFilter(m_controller);
    m_workBenchManager->setController(m_controller);
    m_polarEditor->setController(m_controller);
    connect(m_controller, &CrosspowerController::nextFreqRequested, this, &CrossPowerEditorWindow::nextFreqRequested,
            Qt::QueuedConnection);
    connect(m_controller, &CrosspowerController::prevFreqRequested, this, &CrossPowerEditorWindow::prevFreqRequested,
            Qt::QueuedConnection);
}

void CrossPowerEditorWindow::createMenus() {
    auto* bar = new QMenuBar(this);
    QMenu* edit = bar->addMenu(tr("&Edit"));
    m_copyAction = edit->addAction(tr("Copy frequency masks"));
    m_copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(m_copyAction, &QAction::triggered, this, &CrossPowerEditorWindow::copyFreqMasks);
    m_pasteAction = edit->addAction(tr("Paste frequency masks"));
    m_pasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(m_pasteAction, &QAction::triggered, this, &CrossPowerEditorWindow::pasteFreqMasks);

    QMenu* window = bar->addMenu(tr("&Window"));
    window->addAction(m_wbDock->toggleViewAction());
    window->addAction(m_polarDock->toggleViewAction());
    window->addAction(m_timeDock->toggleViewAction());
    window->addSeparator();
    QAction* restore = window->addAction(tr("Restore window positions"));
    connect(restore, &QAction::triggered, this, &CrossPowerEditorWindow::restoreDockWidgets);

    QMenu* tools = bar->addMenu(tr("&Tools"));
    QMenu* polar = tools->addMenu(tr("&Polar Editor"));
    m_exclusiveAction = polar->addAction(tr("Exclusive range copying"));
    m_exclusiveAction->setCheckable(true);
    m_exclusiveAction->setChecked(false);
    m_exclusiveAction->setToolTip(tr("Only copy the range of the current editing mode (XY or YX) when copying between "
                                     "adjacent frequencies using the keyboard shortcuts"));
    polar->setToolTipsVisible(true);
    connect(m_exclusiveAction, &QAction::toggled, this, &CrossPowerEditorWindow::setExclusivePolarEdit);
    setMenuBar(bar);
}

void CrossPowerEditorWindow::setupStatusBar() {
    m_statusBar = new QStatusBar(this);
    m_progressBar = new CrossPowerProgressBar(m_statusBar);
    m_progressBar->hide();
    m_cancelButton = new QToolButton(m_statusBar);
    m_cancelButton->setIcon(QIcon(QStringLiteral(":/icons/fugue/cross.png")));
    m_cancelButton->setToolTip(tr("Cancel"));
    m_cancelButton->setCursor(Qt::ArrowCursor);
    m_cancelButton->hide();
    connect(m_cancelButton, &QToolButton::clicked, this, &CrossPowerEditorWindow::maskFilterThreadFinished);
    m_statusBar->addPermanentWidget(m_progressBar);
    m_statusBar->addPermanentWidget(m_cancelButton);
    setStatusBar(m_statusBar);
}

void CrossPowerEditorWindow::connectCacheToWindow() {
    connect(m_cache, &CrosspowerDataInterface::crosspowersReady, this,
            QOverload<double>::of(&CrossPowerEditorWindow::updateNewFrequency), Qt::UniqueConnection);
}

void CrossPowerEditorWindow::initConnections() {
    connect(m_resultsPlot, &VtPlot::newPointSelected, m_cache, &CrosspowerDataInterface::frequencyChanged);
    connect(m_resultsPlot, &VtPlot::pointSelectionCleared, this, &CrossPowerEditorWindow::frequencySelectionCleared);
    connectCacheToWindow();
    connect(m_mask, &VTMask::maskDataChanged, this, &CrossPowerEditorWindow::maskDataChanged);
    connect(m_mask, &VTMask::selectionChanged, this, &CrossPowerEditorWindow::selectionChanged);
    connect(m_polarEditor, &PolarSelectorView::xyClicked, m_timeEditor, &TimeBasedEditingView::polarXyClicked);
    connect(m_polarEditor, &PolarSelectorView::yxClicked, m_timeEditor, &TimeBasedEditingView::polarYxClicked);
    connect(m_polarEditor, &PolarSelectorView::updatePolarItemInTimePlot, m_timeEditor,
            QOverload<MPMaskRange, CurveType, bool>::of(&TimeBasedEditingView::updatePolarItemInTimePlot));
    connect(m_workBenchManager, &WorkBenchManager::addRobust, this, &CrossPowerEditorWindow::robustAdded);
    connect(m_workBenchManager, &WorkBenchManager::mpThresholdsSet, this,
            &CrossPowerEditorWindow::applyMPMaskRangeToAllFrequencies);
    connect(m_workBenchManager, &WorkBenchManager::workbenchDeleted, this,
            &CrossPowerEditorWindow::deleteWorkbenchPlotcache);
    connect(m_workbenchProxy, &CPProxyModel::selectionChanged, this,
            &CrossPowerEditorWindow::workBenchSelectionChanged);
    connect(m_mpProxy, &CPProxyModel::selectionChanged, this, &CrossPowerEditorWindow::mpMaskSelectionChanged);
    connect(m_timeProxy, &CPProxyModel::selectionChanged, this, &CrossPowerEditorWindow::timeMaskSelectionChanged);
    connect(m_controller, &CrosspowerController::copyMpFreqMaskToAdjacent, this,
            &CrossPowerEditorWindow::copyMpFreqMaskToAdjacent);
    connect(m_controller, &CrosspowerController::copyTimeFreqMaskToAdjacent, this,
            &CrossPowerEditorWindow::copyTimeFreqMaskToAdjacent);
    connect(m_controller, &CrosspowerController::copyAllFreqMaskToAdjacent, this,
            &CrossPowerEditorWindow::copyAllFreqMaskToAdjacent);
    connect(this, &CrossPowerEditorWindow::frequencyUpdated, m_controller, &CrosspowerController::frequencyUpdated);
    connect(m_central, &CentralWidget::copyMpFreqMaskToAdjacent, this,
            &CrossPowerEditorWindow::copyMpFreqMaskToAdjacent);
    connect(m_central, &CentralWidget::copyTimeFreqMaskToAdjacent, this,
            &CrossPowerEditorWindow::copyTimeFreqMaskToAdjacent);
    connect(m_central, &CentralWidget::copyAllFreqMaskToAdjacent, this,
            &CrossPowerEditorWindow::copyAllFreqMaskToAdjacent);
    connect(m_polarEditor, &PolarSelectorView::logScaleChangeRequest, this, &CrossPowerEditorWindow::setLogScale);
}

void CrossPowerEditorWindow::restoreSettings() {
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    if (settings.contains(QStringLiteral("geometry"))) {
        setGeometry(settings.value(QStringLiteral("geometry")).toRect());
        if (!VeltropUtil::pointExistsInScreenGeometry(pos()))
            move(0, 0);
    } else if (const QScreen* screen = (parentWidget() ? parentWidget()->window() : this)->screen()) {
        // The editor opens maximised: its own size wish is a strip wider than a laptop's screen and
        // a third of its height. The screen's free area also serves where nothing maximises windows.
        const QRect area = screen->availableGeometry();
        setGeometry(area);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (!restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0)) {
        // The docks start at what their fields need; the results plot between them takes the rest.
        resizeDocks({m_wbDock, m_polarDock}, {m_wbDock->minimumSizeHint().width(), m_polarDock->minimumSizeHint().width()},
                    Qt::Horizontal);
    }
    settings.endGroup();
}

void CrossPowerEditorWindow::writeSettings() {
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(QStringLiteral("geometry"), geometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.endGroup();
}

void CrossPowerEditorWindow::bringWindowToFront() {
    if (isActiveWindow())
        return;
    if (!isMaximized())
        raise();
    activateWindow();
}

void CrossPowerEditorWindow::save() {
    if (!m_site->isAccessible()) {
        QMessageBox box(QMessageBox::Critical, tr("Unable to save"),
                        tr("Orvanta could not access the file %1").arg(m_site->getPath(QStringLiteral("xp.bin"))),
                        QMessageBox::Ok);
        box.exec();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const unsigned id = selectedWorkbenchId();
    if (id != 0)
        m_outputs->insert(id, m_results->output());
    QStringList failed;
    for (auto it = m_outputs->begin(); it != m_outputs->end(); ++it) {
        // A workbench that never had results (opened with an unknown id) has nothing to write.
        if (it.value().frequencies.isEmpty() || it.value().resultHandler.results.empty())
            continue;
        const QString path = MTProcessSite::getPlotCacheFileName(m_siteFolder, int(it.key()));
        bool saved = false;
        try {
            saved = it.value().save(path);
        } catch (const std::exception&) {
            saved = false;
        }
        if (!saved)
            failed << QFileInfo(path).fileName();
    }
    if (m_site->maskFileWritable()) {
        bool saved = false;
        try {
            saved = m_mask->save();
        } catch (const std::exception&) {
            saved = false;
        }
        if (!saved)
            failed << QFileInfo(m_mask->maskFilePath()).fileName();
    }
    QApplication::restoreOverrideCursor();
    if (!failed.isEmpty()) {
        // The closing goes on; the user learns once what was not written.
        QMessageBox box(QMessageBox::Warning, tr("Unable to save"),
                        tr("Orvanta could not write these files of the site %1:\n%2")
                            .arg(m_site->getName(), failed.join(QStringLiteral("\n"))),
                        QMessageBox::Ok);
        box.exec();
    }
}

void CrossPowerEditorWindow::restoreDockWidgets() {
    for (QDockWidget* dock : {m_wbDock, m_polarDock, m_timeDock}) {
        dock->show();
        dock->setFloating(false);
    }
}

void CrossPowerEditorWindow::setExclusivePolarEdit(bool tf) {
    m_exclusivePolarEdit = tf;
}

void CrossPowerEditorWindow::setCopyActionsEnabled(bool enable) {
    m_copyAction->setEnabled(enable);
    m_pasteAction->setEnabled(enable);
}

void CrossPowerEditorWindow::disableInputs(bool tf) {
    m_workBenchManager->setDisabled(tf);
    m_polarEditor->setDisabled(tf);
    m_timeEditor->setDisabled(tf);
    m_resultsPlot->setDisabled(tf);
    m_central->disableButtons(tf);
}

bool CrossPowerEditorWindow::selectedRowIsZero(const CPProxyModel* proxy) const {
    const QModelIndex i = proxy->getSelectedIndex();
    return !i.isValid() || i.row() == 0;
}

bool CrossPowerEditorWindow::hasSelectedFrequency() const {
    const double x = m_resultsPlot->getSelectedX();
    return std::isfinite(x);
}

unsigned CrossPowerEditorWindow::selectedWorkbenchId() const {
    return m_workbenchProxy->getSelectedIndex().data(WorkbenchIdRole).toUInt();
}

void CrossPowerEditorWindow::showStatus(const QString& text) {
    m_statusBar->showMessage(text, 0);
}

// ---------------------------------------------------------------------------------------------
// Frequency selection and result refresh

void CrossPowerEditorWindow::updateNewFrequency(double freq) {
    updateNewFrequency(freq, true);
}

void CrossPowerEditorWindow::updateNewFrequency(double freq, bool doRefreshData) {
    setCopyActionsEnabled(!selectedRowIsZero(m_workbenchProxy) && !selectedRowIsZero(m_timeProxy) &&
                          !selectedRowIsZero(m_mpProxy));
    m_mask->selectFreq(freq);
    m_results->setSelectedFrequency(freq);
    m_records = m_cache->getCrosspowersByFreq(freq, doRefreshData);
    m_results->updateCurrentCpOutput(freq, m_records, m_mapper->currentOutputMode());
    calculateResults(freq);
    if (doRefreshData)
        updateUIElements(freq);
    emit frequencyUpdated();
}

void CrossPowerEditorWindow::calculateResults(const double& freq) {
    checkFrequency(freq, __LINE__);
    const QVector<double> times = m_results->segmentTimes;
    m_mask->refreshMasksForFreq(freq, times, m_results->segmentResults(), m_records.size(),
                                m_mapper->currentOutputMode(), QModelIndex());
    m_results->maskResults(freq, m_records);
    ++m_recomputeCount;
}

void CrossPowerEditorWindow::updateResultsForFreq(double freq, const QModelIndex& index) {
    checkFrequency(freq, __LINE__);
    const std::vector<CrossPowerOut_t> records = m_cache->getCrosspowersByFreq(freq, true);
    m_results->updateCurrentCpOutput(freq, records, m_outputMode);
    m_mask->refreshMasksForFreq(freq, m_results->segmentTimes, m_results->segmentResults(), records.size(),
                                m_outputMode, index);
    m_results->maskResults(freq, records);
}

void CrossPowerEditorWindow::updateUIElements(double freq) {
    refreshResultsPlot(false);
    refreshSecondaryPlots(freq, true);
    m_polarEditor->selectedFrequencyChanged(freq, m_results->xyDefaultRange, m_results->yxDefaultRange);
    m_timeEditor->selectedFrequencyChanged(freq);
    const CurveType curve = m_polarEditor->getCurrentCurveType();
    if ((curve == CurveXY || curve == CurveYX) && !selectedRowIsZero(m_workbenchProxy))
        m_timeEditor->plot()->updatePolarItemInTimePlot(m_polarEditor->getCurrentCurveRanges(), curve, false);
    m_polarEditor->polarPlot()->drawGrid(true);
    m_polarEditor->polarPlot()->zoomToFullView(true);
    m_timeEditor->plot()->zoomToFullView();
    if (std::isfinite(freq))
        showStatus(getStatusText(freq, 0));
}

QString CrossPowerEditorWindow::getStatusText(double freq, unsigned int count) {
    if (freq == 0.0)
        freq = m_resultsPlot->getSelectedX();
    if (count == 0)
        count = unsigned(std::isfinite(freq) && freq > 0.0 ? m_cache->getCrosspowersByFreq(freq, false).size() : 0);
    return tr("Frequency: %1 Crosspower Count: %2").arg(QString::number(freq, 'g')).arg(count);
}

void CrossPowerEditorWindow::refreshResultsPlot(bool create) {
    if (create)
        createResultPlotGraphs();
    else
        m_resultsPlot->reloadData(false);
    const bool tipper = m_outputMode == OutputTipper;
    const QString label = tipper ? tr("Magnitude") : tr("Amplitude");
    const QString unit = tipper ? QString() : QStringLiteral("\u03A9\u00B7") + tr("m");
    m_resultsPlot->setAxisLabel(TopRect, YAxis, label, unit);
    m_timeEditor->plot()->setAxisLabel(TopRect, YAxis, label, unit);
    const bool units = m_mapper->currentOutputMode() == OutputResistivity;
    m_resultsPlot->setShowUnits(0, units, YAxis);
    m_timeEditor->plot()->setShowUnits(0, units, YAxis);
}

void CrossPowerEditorWindow::createResultPlotGraphs() {
    if (m_outputMode == OutputNone) {
        qWarning() << "Trying to create results plot grapsh with unknown current output mode.";
        return;
    }
    m_resultsPlot->clearGraphs();
    const MTProcessOutput& o = m_results->output();
    const QVector<double>* f = &o.frequencies;
    switch (m_outputMode) {
    case OutputResistivity:
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.rhoXY, &o.rhoErrXY), sourcesOf(f, &o.phaseXY, &o.phaseErrXY)},
                                   m_graphs[0]);
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.rhoYX, &o.rhoErrYX), sourcesOf(f, &o.phaseYX, &o.phaseErrYX)},
                                   m_graphs[1]);
        break;
    case OutputImpedance:
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.impXY, &o.impErrXY), sourcesOf(f, &o.phaseXY, &o.phaseErrXY)},
                                   m_graphs[0]);
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.impYX, &o.impErrYX), sourcesOf(f, &o.phaseYX, &o.phaseErrYX)},
                                   m_graphs[1]);
        break;
    case OutputTipper: {
        GraphProperties tzx = m_graphs[0];
        tzx.name = tr("Tzx");
        GraphProperties tzy = m_graphs[1];
        tzy.name = tr("Tzy");
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.tzxMag), sourcesOf(f, &o.tzxPhase)}, tzx);
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.tzyMag), sourcesOf(f, &o.tzyPhase)}, tzy);
        m_resultsPlot->addDblGraph({sourcesOf(f, &o.tipperMag), sourcesOf(f, &o.tipperPhase)}, m_graphs[2]);
        break;
    }
    default:
        qDebug() << "ERROR: unsupported mode";
    }
}

void CrossPowerEditorWindow::refreshSecondaryPlots(const double& freq, bool create) {
    if (std::isinf(freq) || freq == 0.0)
        return;
    m_xyOpacity = m_mask->xyPointOpacity(freq);
    m_yxOpacity = m_mask->yxPointOpacity(freq);
    const int n = m_results->segmentTimes.size();
    for (QVector<double>* v : {&m_xyOpacity, &m_yxOpacity})
        if (v->size() != n)
            v->fill(1.0, n);
    const bool linear = m_polarScale == 1;
    m_xyPolarMag = linear ? m_results->xyMagnitudes : m_results->xyScaledMagnitudes;
    m_yxPolarMag = linear ? m_results->yxMagnitudes : m_results->yxScaledMagnitudes;
    m_xyPolarCentroid = linear ? m_results->xyCentroidMag : m_results->xyScaledCentroid;
    m_yxPolarCentroid = linear ? m_results->yxCentroidMag : m_results->yxScaledCentroid;
    if (create) {
        createPolarPlotGraphs();
        createTimeBasedPlotGraphs();
    } else {
        m_polarEditor->polarPlot()->reloadData(false);
        m_timeEditor->plot()->reloadData(false);
    }
    if (!m_results->xyCentroidMag.isEmpty())
        m_timeEditor->updateCentroids(m_results->xyCentroidMag.first(), m_results->xyCentroidPhase.first(),
                                      m_results->yxCentroidMag.first(), m_results->yxCentroidPhase.first(), false);
}

void CrossPowerEditorWindow::createPolarPlotGraphs() {
    PolarSelector* polar = m_polarEditor->polarPlot();
    polar->clearGraphs(false, true);
    const auto polarSources = [](const QVector<double>* mag, const QVector<double>* phase,
                                 const QVector<double>* opacity) {
        PolarGraphDataSources s;
        s.magnitudes = mag;
        s.phases = phase;
        s.opacities = opacity;
        return s;
    };
    polar->addGraph(polarSources(&m_xyPolarMag, &m_results->xyPhases, nullptr), m_graphs[3], false);
    polar->addGraph(polarSources(&m_yxPolarMag, &m_results->yxPhases, nullptr), m_graphs[4], false);
    polar->addGraph(polarSources(&m_xyPolarMag, &m_results->xyPhases, &m_xyOpacity), m_graphs[0], false);
    polar->addGraph(polarSources(&m_yxPolarMag, &m_results->yxPhases, &m_yxOpacity), m_graphs[1], false);
    polar->addGraph(polarSources(&m_xyPolarCentroid, &m_results->xyCentroidPhase, nullptr), m_graphs[5], false);
    polar->addGraph(polarSources(&m_yxPolarCentroid, &m_results->yxCentroidPhase, nullptr), m_graphs[6], false);
}

void CrossPowerEditorWindow::createTimeBasedPlotGraphs() {
    TimeBasedEditingPlot* plot = m_timeEditor->plot();
    plot->clearGraphs();
    const QVector<double>* t = &m_results->segmentTimes;
    plot->addDblGraph({sourcesOf(t, &m_results->xyMagnitudes), sourcesOf(t, &m_results->xyPhases)}, m_graphs[3]);
    plot->addDblGraph({sourcesOf(t, &m_results->yxMagnitudes), sourcesOf(t, &m_results->yxPhases)}, m_graphs[4]);
    plot->addDblGraph({sourcesOf(t, &m_results->xyMagnitudes, nullptr, &m_xyOpacity),
                       sourcesOf(t, &m_results->xyPhases, nullptr, &m_xyOpacity)},
                      m_graphs[0]);
    plot->addDblGraph({sourcesOf(t, &m_results->yxMagnitudes, nullptr, &m_yxOpacity),
                       sourcesOf(t, &m_results->yxPhases, nullptr, &m_yxOpacity)},
                      m_graphs[1]);
    if (t->isEmpty())
        return;
    const double t0 = t->first();
    const double t1 = t->last();
    const double margin = t->size() == 1 ? 10.0 : 0.1 * (t1 - t0);
    plot->setDataRangeLimit(t0 - margin, t1 + margin, XAxis);
}

void CrossPowerEditorWindow::maskDataChanged(double freq) {
    // A drag reports a change per mouse move: recompute each frequency once per event-loop pass.
    m_pendingMaskChanges.insert(freq);
    if (!m_maskChangeTimer->isActive())
        m_maskChangeTimer->start();
}

void CrossPowerEditorWindow::flushMaskChanges() {
    const std::set<double> pending = std::move(m_pendingMaskChanges);
    m_pendingMaskChanges.clear();
    for (double freq : pending)
        recomputeFrequency(freq);
}

void CrossPowerEditorWindow::recomputeFrequency(double freq) {
    try {
        if (freq == m_resultsPlot->getSelectedX()) {
            calculateResults(freq);
        } else {
            // An edit of a frequency that is not shown (a copy's target before it is selected).
            updateResultsForFreq(freq, QModelIndex());
            if (hasSelectedFrequency()) {
                const double x = m_resultsPlot->getSelectedX();
                m_records = m_cache->getCrosspowersByFreq(x, false);
                m_results->updateCurrentCpOutput(x, m_records, m_mapper->currentOutputMode());
                calculateResults(x);
            }
        }
    } catch (const VtException& e) {
        reportException(e);
        return;
    }
    refreshResultsPlot(false);
    refreshSecondaryPlots(freq, false);
    m_timeEditor->plot()->replot();
    m_polarEditor->polarPlot()->replot();
}

void CrossPowerEditorWindow::setCalculatorRotation(double angle, int type) {
    m_params.rotationAngle = angle;
    m_params.rotation = MtRotation(type);
    m_results->setupParams(m_params);
}

void CrossPowerEditorWindow::selectionChanged(QModelIndex newIndex, QModelIndex prevIndex) {
    m_selectionSeen = true;
    m_progressBar->show();
    m_clipboard->clear();
    setCursor(Qt::WaitCursor);
    const double x = m_resultsPlot->getSelectedX();

    bool ok = false;
    const unsigned mode = newIndex.data(OutputModeRole).toUInt(&ok);
    m_outputMode = ok ? OutputMode(mode) : OutputResistivity;
    const unsigned newId = newIndex.data(WorkbenchIdRole).toUInt();
    const unsigned prevId = prevIndex.data(WorkbenchIdRole).toUInt();

    try {
        if (newId == prevId && prevIndex.isValid()) {
            QList<double> before = m_mask->getEditedFrequenciesFromIdx(prevIndex);
            QList<double> after = m_mask->getEditedFrequenciesFromIdx(newIndex);
            if (before.isEmpty() && after.isEmpty()) {
                m_progressBar->hide();
                unsetCursor();
                disableInputs(false);
                return;
            }
            std::set<double> freqs = createSetFromLists(before, after);
            refreshResultsForFreqs(freqs);
        } else {
            if (prevIndex.isValid())
                m_outputs->insert(prevId, m_results->output());
            bool created = false;
            if (!m_outputs->contains(newId)) {
                m_outputs->insert(newId, m_outputs->contains(0) ? m_outputs->value(0) : MTProcessOutput());
                created = true;
            }
            m_results->setProcOutput(m_outputs->value(newId));
            setCalculatorRotation(newIndex.data(RotationRole).toDouble(), newIndex.data(RotationTypeRole).toInt());
            // A new workbench starts as a copy of workbench 0's results: they are right only
            // when its rotation is workbench 0's.
            const QModelIndex unedited = m_mask->getIndexByWorkbenchId(0);
            const double angle = newIndex.data(RotationRole).toDouble();
            const bool rotationDiffers = angle != unedited.data(RotationRole).toDouble() ||
                                         newIndex.data(RotationTypeRole).toInt() !=
                                             unedited.data(RotationTypeRole).toInt();
            if (created && rotationDiffers)
                refreshResultsForAllFreqs(x);
        }

        const bool modeChanged = m_outputMode != OutputMode(prevIndex.data(OutputModeRole).toUInt());
        {
            const QSignalBlocker blocker(m_resultsPlot);
            refreshResultsPlot(modeChanged);
            if (std::isfinite(x)) {
                updateResultsForFreq(x, QModelIndex());
                m_records = m_cache->getCrosspowersByFreq(x, false);
                m_resultsPlot->reloadData(false);
                m_resultsPlot->selectPointOnX(x, true);
                m_polarEditor->setFreqDefaultRanges(m_results->xyDefaultRange, m_results->yxDefaultRange);
            }
        }
        m_polarEditor->polarPlot()->drawGrid(false);
        refreshSecondaryPlots(x, modeChanged);
    } catch (const VtException& e) {
        reportException(e);
    }
    m_progressBar->hide();
    unsetCursor();
}

std::set<double> CrossPowerEditorWindow::createSetFromLists(QList<double>& a, QList<double>& b) {
    std::set<double> out(a.begin(), a.end());
    out.insert(b.begin(), b.end());
    return out;
}

void CrossPowerEditorWindow::refreshResultsForAllFreqs(double skip) {
    m_progressBar->setLabel(tr("Updating Results"));
    m_progressBar->setRange(0, int(m_cache->frequencyCount()));
    const QVector<double> freqs = m_results->output().frequencies;
    for (int i = 0; i < freqs.size(); ++i) {
        const double f = freqs[i];
        if (f == skip)
            continue;
        updateResultsForFreq(f, QModelIndex());
        m_progressBar->setValue(i);
        showStatus(getStatusText(f, 0));
    }
    showStatus(std::isinf(skip) ? QString() : getStatusText(skip, 0));
    disableInputs(false);
}

void CrossPowerEditorWindow::refreshResultsForFreqs(std::set<double>& freqs) {
    m_progressBar->setLabel(tr("Updating Results"));
    m_progressBar->setRange(0, int(freqs.size()));
    int done = 0;
    const double current = m_resultsPlot->getSelectedX();
    for (double f : freqs) {
        if (std::isfinite(current) && f == current)
            continue;
        updateResultsForFreq(f, QModelIndex());
        m_progressBar->setValue(done++);
        showStatus(getStatusText(f, 0));
    }
    disableInputs(false);
    showStatus(std::isfinite(current) ? getStatusText(current, 0) : QString());
}

void CrossPowerEditorWindow::frequencySelectionCleared() {
    setCopyActionsEnabled(false);
    m_timeEditor->frequencySelectionCleared();
    m_polarEditor->frequencySelectionCleared();
    m_results->setSelectedFrequency(kInf);
    showStatus(QString());
}

void CrossPowerEditorWindow::nextFreqRequested() {
    if (!m_filterRun)
        m_resultsPlot->selectNextX();
}

void CrossPowerEditorWindow::prevFreqRequested() {
    if (!m_filterRun)
        m_resultsPlot->selectPrevX();
}

void CrossPowerEditorWindow::setLogScale(int scale) {
    m_polarScale = scale;
    if (hasSelectedFrequency())
        updateNewFrequency(m_resultsPlot->getSelectedX(), true);
}

// ---------------------------------------------------------------------------------------------
// Mask copying and filter runs

void CrossPowerEditorWindow::updateCopyActions(const CPProxyModel*, const QModelIndex& newIndex) {
    setCopyActionsEnabled(newIndex.isValid() && newIndex.row() != 0 && hasSelectedFrequency());
}

double CrossPowerEditorWindow::getAdjacentFreq(CopyDirection direction) const {
    const double x = m_resultsPlot->getSelectedX();
    if (std::isinf(x))
        return -1;
    const QVector<double>& freqs = m_results->output().frequencies;
    const int i = freqs.indexOf(x);
    if (i < 0) {
        qWarning() << "Not able to determine the index of the selected frequncy in "
                      "CrossPowerEditorWindow::getIdxOfAdjacentFreq";
        return -1;
    }
    const int target = direction == CopyNext ? i - 1 : i + 1;
    return target >= 0 && target < freqs.size() ? freqs[target] : -1;
}

bool CrossPowerEditorWindow::copyMpRangesToFreq(const MPMaskRange& xy, const MPMaskRange& yx, double freq) {
    if (m_filterRun || selectedRowIsZero(m_mpProxy))
        return false;
    const QSignalBlocker blocker(m_mask);
    if (m_exclusivePolarEdit) {
        const CurveType curve = m_polarEditor->getCurrentCurveType();
        if (curve == CurveXY)
            m_mpProxy->modifyMaskData(CurveXY, QVariant::fromValue(xy), freq);
        else if (curve == CurveYX)
            m_mpProxy->modifyMaskData(CurveYX, QVariant::fromValue(yx), freq);
    } else {
        m_mpProxy->modifyMaskData(CurveXY, QVariant::fromValue(xy), freq);
        m_mpProxy->modifyMaskData(CurveYX, QVariant::fromValue(yx), freq);
    }
    return true;
}

bool CrossPowerEditorWindow::copyTimeRangesToFreq(QList<TimeMaskRange> ranges, double freq) {
    if (m_filterRun || selectedRowIsZero(m_timeProxy))
        return false;
    const QVariant stored = m_timeProxy->getMaskData(CurveXY, freq);
    if (stored.isValid() && stored.canConvert<QList<TimeMaskRange>>()) {
        for (const TimeMaskRange& r : stored.value<QList<TimeMaskRange>>())
            if (!ranges.contains(r))
                ranges.append(r);
        std::stable_sort(ranges.begin(), ranges.end(), VeltropUtil::compareTimeMaskRange);
    }
    const QSignalBlocker blocker(m_mask);
    if (!ranges.isEmpty())
        m_timeProxy->modifyMaskData(CurveXY, QVariant::fromValue(ranges), freq);
    return true;
}

void CrossPowerEditorWindow::copyToAdjacent(CopyDirection direction, bool magPhase, bool time) {
    // A filter run holds the mask model silent and the inputs disabled: nothing is copied then.
    if (m_filterRun || selectedRowIsZero(m_workbenchProxy))
        return;
    const double target = getAdjacentFreq(direction);
    if (target == -1)
        return;
    bool copied = false;
    if (magPhase)
        copied = copyMpRangesToFreq(m_polarEditor->getCurrentRangesInRad(CurveXY),
                                    m_polarEditor->getCurrentRangesInRad(CurveYX), target) ||
                 copied;
    if (time)
        copied = copyTimeRangesToFreq(m_timeEditor->getTimeRanges(), target) || copied;
    if (!copied)
        return;
    if (direction == CopyNext)
        m_resultsPlot->selectNextX();
    else
        m_resultsPlot->selectPrevX();
}

void CrossPowerEditorWindow::copyMpFreqMaskToAdjacent(CopyDirection direction) {
    copyToAdjacent(direction, true, false);
}

void CrossPowerEditorWindow::copyTimeFreqMaskToAdjacent(CopyDirection direction) {
    copyToAdjacent(direction, false, true);
}

void CrossPowerEditorWindow::copyAllFreqMaskToAdjacent(CopyDirection direction) {
    copyToAdjacent(direction, true, true);
}

void CrossPowerEditorWindow::copyFreqMasks() {
    if (m_filterRun || !hasSelectedFrequency() || selectedRowIsZero(m_workbenchProxy))
        return;
    m_clipboard->xy = m_polarEditor->getCurrentRangesInRad(CurveXY);
    m_clipboard->yx = m_polarEditor->getCurrentRangesInRad(CurveYX);
    m_clipboard->timeRanges = m_timeEditor->getTimeRanges();
    m_clipboard->hasContent = true;
}

void CrossPowerEditorWindow::pasteFreqMasks() {
    if (m_filterRun || !m_clipboard->hasContent || !hasSelectedFrequency() || selectedRowIsZero(m_workbenchProxy))
        return;
    const double x = m_resultsPlot->getSelectedX();
    const bool mp = copyMpRangesToFreq(m_clipboard->xy, m_clipboard->yx, x);
    const bool time = copyTimeRangesToFreq(m_clipboard->timeRanges, x);
    if (mp || time) {
        try {
            updateNewFrequency(x, true);
        } catch (const VtException& e) {
            reportException(e);
        }
    }
}

void CrossPowerEditorWindow::workBenchSelectionChanged(QModelIndex newIndex, QModelIndex) {
    updateCopyActions(m_workbenchProxy, newIndex);
    if (selectedRowIsZero(m_workbenchProxy) || selectedRowIsZero(m_mpProxy))
        m_timeEditor->plot()->removePolarPlotItems();
    const bool units = m_mapper->currentOutputMode() != OutputImpedance;
    m_resultsPlot->setShowUnits(0, units, YAxis);
    m_timeEditor->plot()->setShowUnits(0, units, YAxis);
}

void CrossPowerEditorWindow::mpMaskSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex) {
    updateCopyActions(m_mpProxy, newIndex);
    m_polarEditor->maskSelectionChanged(newIndex, prevIndex);
}

void CrossPowerEditorWindow::timeMaskSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex) {
    if (!m_results->xyCentroidMag.isEmpty())
        m_timeEditor->updateCentroids(m_results->xyCentroidMag.first(), m_results->xyCentroidPhase.first(),
                                      m_results->yxCentroidMag.first(), m_results->yxCentroidPhase.first(), false);
    updateCopyActions(m_timeProxy, newIndex);
    m_timeEditor->maskSelectionchanged(newIndex, prevIndex);
}

void CrossPowerEditorWindow::deleteWorkbenchPlotcache(uint32_t workbenchIndex) {
    m_outputs->remove(workbenchIndex);
    QFile::remove(MTProcessSite::getPlotCacheFileName(m_siteFolder, int(workbenchIndex)));
}

void CrossPowerEditorWindow::waitForPreviousFilterThread() {
    // Cancel restores the window at once while the stopped thread may still finish a
    // frequency: the editor never runs two filter threads.
    if (m_filterThread) {
        QMetaObject::invokeMethod(m_filterThread, "stop", Qt::DirectConnection);
        m_filterThread->wait();
    }
}

void CrossPowerEditorWindow::startFilterThread(QThread* thread, const QString& label, int steps) {
    m_filterThread = thread;
    m_runThread = thread;
    connect(thread, &QThread::finished, this, [this, thread] { filterThreadEnded(thread); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(this, SIGNAL(editorClosing(SiteFingerprint, SiteFingerprint)), thread, SLOT(stop()));
    connect(m_cancelButton, SIGNAL(clicked(bool)), thread, SLOT(stop()));
    m_progressBar->setLabel(label);
    setCursor(Qt::WaitCursor);
    m_progressBar->show();
    m_progressBar->reset();
    m_progressBar->setRange(0, steps);
    m_cancelButton->show();
    disableInputs(true);
    m_filterRun = true;
    thread->start(QThread::InheritPriority);
}

void CrossPowerEditorWindow::filterThreadEnded(QThread* thread) {
    // A thread that failed reported its error and emits no finishing signal: its end still
    // ends the run, as Cancel does.
    if (m_filterRun && m_runThread == thread)
        maskFilterThreadFinished();
}

void CrossPowerEditorWindow::robustAdded(QString robustName, RobustAlgorithm robustType, double threshold,
                                         double maxRejectRatio) {
    waitForPreviousFilterThread();
    m_mask->blockSignals(true);
    auto* thread = new RobustThread(robustName, m_cache, robustType, threshold, maxRejectRatio);
    connect(thread, &RobustThread::robustFinished, this, &CrossPowerEditorWindow::robustFinished);
    connect(thread, &RobustThread::frequencyUpdated, this, &CrossPowerEditorWindow::robustFreqUpdated);
    disconnect(m_cache, &CrosspowerDataInterface::crosspowersReady, this,
               QOverload<double>::of(&CrossPowerEditorWindow::updateNewFrequency));
    startFilterThread(thread, tr("Creating Robust Mask"), int(m_cache->frequencyCount()));
}

void CrossPowerEditorWindow::robustFreqUpdated(double freq, int numFreqProcessed, int totalFreqs) {
    m_progressBar->setValue(m_progressBar->value() + 1);
    showStatus(tr("Applying Robust algorithm to frequency: %1 (%2/%3)")
                   .arg(QString::number(freq, 'g', 6))
                   .arg(numFreqProcessed)
                   .arg(totalFreqs));
}

void CrossPowerEditorWindow::robustFinished(QString robustName, QMap<int, QVariant> results) {
    // A result that arrives after Cancel belongs to a run the user gave up.
    if (!m_filterRun)
        return;
    maskFilterThreadFinished();
    // The thread hands its flags per frequency as RobustResults and the algorithm as its enum;
    // the mask model takes a map of RobustMaskData and the algorithm as a number.
    if (results.value(0).canConvert<RobustResults>()) {
        QMap<double, RobustMaskData> perFrequency;
        for (const auto& entry : results.value(0).value<RobustResults>())
            perFrequency.insert(entry.first, entry.second);
        results.insert(0, QVariant::fromValue(perFrequency));
    }
    if (results.value(1).canConvert<RobustAlgorithm>())
        results.insert(1, int(results.value(1).value<RobustAlgorithm>()));
    addFilterRow(m_robustProxy, robustName, results);
}

void CrossPowerEditorWindow::applyMPMaskRangeToAllFrequencies(QString maskName, MPMaskRange xyRange,
                                                              MPMaskRange yxRange, OutputMode) {
    waitForPreviousFilterThread();
    m_mask->blockSignals(true);
    auto* thread = new RunMPThresholdThread(m_cache, xyRange, yxRange, maskName);
    connect(thread, &RunMPThresholdThread::thresholdCalcFinished, this, &CrossPowerEditorWindow::mpThreasholdFinished);
    connect(thread, &RunMPThresholdThread::modifyModelRange, this, &CrossPowerEditorWindow::mpThresholdUpdated);
    // The thread reports one step per frequency.
    startFilterThread(thread, tr("Calculating Magnitude/Phase Masks"), int(m_cache->frequencyCount()));
}

void CrossPowerEditorWindow::mpThresholdUpdated(double freq) {
    m_progressBar->setValue(m_progressBar->value() + 1);
    showStatus(getStatusText(freq, 0));
}

void CrossPowerEditorWindow::mpThreasholdFinished(QString maskName, QMap<int, QVariant> results) {
    if (!m_filterRun)
        return;
    maskFilterThreadFinished();
    addFilterRow(m_mpProxy, maskName, results);
}

void CrossPowerEditorWindow::addFilterRow(CPProxyModel* list, const QString& name, const QMap<int, QVariant>& data) {
    // A new mask over every frequency changes every result: when the model's selection change
    // has not recomputed them, they are recomputed here.
    m_selectionSeen = false;
    list->addRow(name, data);
    if (m_selectionSeen)
        return;
    try {
        const double x = m_resultsPlot->getSelectedX();
        refreshResultsForAllFreqs(x);
        if (std::isfinite(x))
            updateNewFrequency(x, true);
        else
            refreshResultsPlot(false);
    } catch (const VtException& e) {
        reportException(e);
    }
}

void CrossPowerEditorWindow::endFilterRun() {
    m_mask->blockSignals(false);
    m_filterRun = false;
    m_progressBar->hide();
    m_progressBar->reset();
    m_progressBar->setLabel(QString());
    m_cancelButton->hide();
}

void CrossPowerEditorWindow::maskFilterThreadFinished() {
    m_mask->blockSignals(false);
    showStatus(hasSelectedFrequency() ? getStatusText(m_resultsPlot->getSelectedX(), 0) : QString());
    endFilterRun();
    disconnect(m_cache, &CrosspowerDataInterface::crosspowersReady, this,
               QOverload<double>::of(&CrossPowerEditorWindow::updateNewFrequency));
    connectCacheToWindow();
    disableInputs(false);
    unsetCursor();
}
