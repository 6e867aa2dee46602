/*
 * Main window of the cross-power editor for one MT site, opened on one workbench. The constructor
 * takes the site's mask, mapper, workbench proxy and output container and builds CPFinalResults
 * for the workbench. It then sets up the results plot inside a CentralWidget, three docks fed by
 * proxies over the mapper's model, the menus, the status bar and the signal wiring. A frequency
 * picked on the plot goes to the cache, which answers through crosspowersReady. Closing or
 * destroying the window runs finishEditing once: it stops any filter run, writes the plot caches
 * and the mask, emits editorClosing and stores the geometry and dock layout.
 */
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/CrossPowerEditorWindowHelpers.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/DblGraphDataSources.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/PolarGraphDataSources.h"
#include "plots/PolarSelector.h"
#include "plots/VtAxisRect.h"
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
#include <QCloseEvent>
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
// One group name for restoreSettings and writeSettings, so both read and write the same keys.
const QString kSettingsGroup = QStringLiteral("CrossPowerEditorWindow");
} // namespace

using namespace xpwindow;

namespace xpwindow {

// Only finite, positive frequencies pass. Zero, negative values, NaN and infinity throw a type-13
// VtException whose location names this file and the line the caller passed in.
void checkFrequency(double freq, int line) {
    if (std::isfinite(freq) && freq > 0.0)
        return;
    const QString message = CrossPowerEditorWindow::tr("Invalid frequency %1 found. Possibly data corruption file.\n"
                                                       "Cannot continue.")
                                .arg(QString::number(freq, 'g', 6));
    throw VtException(message.toStdString(), ("CrossPowerEditorWindow.cpp:" + std::to_string(line)),
                      VtExceptionType(13));
}

// Shows a caught VtException through the application's handler with its message, location and
// type.
void reportException(const VtException& e) {
    VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                 QString::fromStdString(e.location), e.type);
}

// Bundles four series pointers without copying any data, so the vectors must outlive the returned
// struct.
GraphDataSources sourcesOf(const QVector<double>* keys, const QVector<double>* values, const QVector<double>* errors,
                           const QVector<double>* opacities) {
    GraphDataSources s;
    s.keys = keys;
    s.values = values;
    s.errors = errors;
    s.opacities = opacities;
    return s;
}

} // namespace xpwindow

CrossPowerEditorWindow::CrossPowerEditorWindow(QSharedPointer<MTProcessSite> site, unsigned int workbenchId,
                                               QWidget* parent)
    : QMainWindow(parent), m_site(std::move(site)) {
    // Registering these types lets them be passed as arguments of queued signal connections.
    registerFilterResultTypes();
    qRegisterMetaType<SiteFingerprint>("SiteFingerprint");
    qRegisterMetaType<OutputMode>("OutputMode");
    qRegisterMetaType<MPMaskRange>("MPMaskRange");
    qRegisterMetaType<CopyDirection>("CopyDirection");

    m_mask = m_site->getMask();
    // Records the site and workbench the window opened with. finishEditing sends this together
    // with the workbench selected at closing, so the receiver can tell whether the selection
    // moved.
    m_initialFp = SiteFingerprint{m_site->getUuid(), workbenchId};

    m_controller = new CrosspowerController(this);
    m_cache = new CrosspowerDataInterface(m_site->getPath(QStringLiteral("xp.bin")), this);

    m_mapper = m_site->getMapper();
    m_workbenchProxy = m_site->getWorkbenchView();
    m_outputs = &m_site->getOutputContainer();
    m_siteHasHz = m_site->procmetaHandler().getData().hzType != HZ_NONE;

    // The proxies must exist before populateDockWidgets, which hands them to the dock editors.
    initializeProxyModels();
    m_siteFolder = m_site->getPath(QString());

    // The workbench is selected before the output mode and final-result parameters are read,
    // because both are taken from the current selection.
    m_workbenchProxy->select(m_workbenchProxy->indexByID(workbenchId), QModelIndex());
    m_outputMode = m_mapper->currentOutputMode();

    const QModelIndex wb = m_workbenchProxy->getSelectedIndex();
    m_params = m_site->finalResultsParams(wb);
    m_params.rotationAngle = m_mapper->rotationAngle();
    m_params.rotation = MtRotation(m_mapper->rotation());
    // kInf marks that no frequency is chosen yet; hasSelectedFrequency likewise treats a
    // non-finite value as no selection.
    m_results = new CPFinalResults((*m_outputs)[workbenchId], m_mask, m_params, this);
    m_results->setSelectedFrequency(kInf);

    buildGraphProperties(m_site->procmetaHandler().getData().referenceType == REFERENCE_ELECTRIC);

    m_startTime = m_site->getStartTime(Qt::UTC).toTimeSpec(Qt::UTC);
    m_endTime = m_site->getStopTime(Qt::UTC).toTimeSpec(Qt::UTC);
    // When the site records local time, the run is shown in the site's time zone; otherwise it
    // stays in UTC.
    if (m_site->procmetaHandler().getData().localTime != 0) {
        m_startTime = m_startTime.toTimeZone(m_site->getTimeZone());
        m_endTime = m_endTime.toTimeZone(m_site->getTimeZone());
    }
    // The subtitle joins the start and end times, the site's time label and the run's duration in
    // brackets.
    m_timeSubtitle = m_startTime.toString(QStringLiteral("MMM dd hh:mm:ss")) + tr(" to ") +
                     m_endTime.toString(QStringLiteral("MMM dd hh:mm:ss ")) +
                     m_site->procmetaHandler().getData().localTimeText + QStringLiteral(" (") +
                     VeltropUtil::getDurationStr(m_startTime.secsTo(m_endTime), false) + QStringLiteral(")");

    m_resultsPlot = new VtDblPlot(nullptr, false, true, FrequencyDescending, AmplitudeOhmM, Phase);
    // A frequency whose segments are all masked has no result.
    for (VtAxisRect* rect : {m_resultsPlot->topRect, m_resultsPlot->bottomRect})
        rect->missingValueText = tr("masked");
    m_resultsPlot->titleEditable = true;
    m_resultsPlot->toggleErrorBars(true);
    m_resultsPlot->setTitle(m_site->getName());
    m_resultsPlot->setSubTitle(m_timeSubtitle);
    m_shownSubtitle = m_timeSubtitle;
    // Between the docks on a laptop the plot may get less than its layout floor (500 px), which
    // drew it beyond the pane's right edge; the floor becomes the widget's minimum instead.
    setPlotLayoutFloor(m_resultsPlot, QSize(320, 320));

    m_central = new CentralWidget(m_resultsPlot, this);
    setCentralWidget(m_central);

    // The docks need the central widget already in place, and the time editor they create is used
    // just below.
    populateDockWidgets();
    // The segments' times carry the site's offset from UTC (CPFinalResults::segmentTime): the
    // axis names the clock its ticks are in, the subtitle's.
    m_timeEditor->plot()->setAxisLabel(BottomRect, XAxis, tr("Time & date"),
                                       m_site->procmetaHandler().getData().localTimeText);
    // Until a frequency is chosen the time axis spans the site's run, not the start of the epoch.
    const QDateTime start = m_site->getStartTime(Qt::UTC);
    const QDateTime stop = m_site->getStopTime(Qt::UTC);
    // Start times at or before the epoch, or invalid ones, leave the time axis as it is.
    if (start.isValid() && stop.isValid() && start.toSecsSinceEpoch() > 0)
        setTimeAxisSpan(m_results->segmentTime(double(start.toSecsSinceEpoch())),
                        m_results->segmentTime(double(stop.toSecsSinceEpoch())));
    createMenus();
    setupStatusBar();

    // The clipboard starts empty, so copy and paste stay disabled. This call must follow
    // createMenus, which creates both actions.
    m_clipboard = new FreqMaskClipboard;
    setCopyActionsEnabled(false);

    // A single-shot, zero-interval timer runs flushMaskChanges on the next event-loop pass after
    // it is started. finishEditing stops it so no flush runs after the files are written.
    m_maskChangeTimer = new QTimer(this);
    m_maskChangeTimer->setSingleShot(true);
    m_maskChangeTimer->setInterval(0);
    connect(m_maskChangeTimer, &QTimer::timeout, this, &CrossPowerEditorWindow::flushMaskChanges);

    // The plot is filled before zoomToFullView, so the full view covers the results.
    refreshResultsPlot(true);
    m_resultsPlot->zoomToFullView();

    initConnections();
    setUnifiedTitleAndToolBarOnMac(true);
    setDockOptions(QMainWindow::AnimatedDocks);
    // restoreSettings runs last: restoreState finds docks by object name, so every dock must exist
    // first.
    restoreSettings();
    setWindowTitle(tr("%1 - Cross-Power Editor").arg(m_site->getName()));
}

CrossPowerEditorWindow::~CrossPowerEditorWindow() {
    // A window deleted without being closed still saves; no box can be shown from here.
    const QString failure = finishEditing();
    if (!failure.isEmpty())
        qWarning() << "the cross-power editor went without saving:" << failure;
    unsetCursor();
    // The docked editors hold the proxies; they go first.
    delete m_wbDock;
    delete m_polarDock;
    delete m_timeDock;
    delete m_robustProxy;
    delete m_mpProxy;
    delete m_timeProxy;
    // The clipboard was created without a parent, so nothing else deletes it.
    delete m_clipboard;
}

void CrossPowerEditorWindow::closeEvent(QCloseEvent* event) {
    // Saved and reported while the opener is whole: the deferred delete of this window may come
    // only with the opener's own destruction.
    const bool first = !m_finished;
    const QString failure = finishEditing();
    QMainWindow::closeEvent(event);
    if (first && !failure.isEmpty()) {
        // The window is hidden before the modal box, so the closed editor does not stay visible
        // behind the message.
        hide();
        reportSaveFailure(failure);
    }
}

void CrossPowerEditorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_columnSplitPending)
        return;
    m_columnSplitPending = false;
    // The polar editor starts at the height of a circle that can be worked on; the time editor
    // below it takes the rest of the column. Split before the window has its height, the column
    // was shared by the docks' hints instead.
    const int column = m_polarDock->height() + m_timeDock->height();
    const int polar = std::min(m_polarDock->sizeHint().height(), column - m_timeDock->minimumSizeHint().height());
    resizeDocks({m_polarDock, m_timeDock}, {polar, column - polar}, Qt::Vertical);
}

QString CrossPowerEditorWindow::finishEditing() {
    if (m_finished)
        return QString();
    m_finished = true;
    // A filter thread reads the cache and reports to this window: it ends before they go, and
    // the run ends as after Cancel, so the site's mask model speaks again.
    if (m_filterThread) {
        // DirectConnection runs stop immediately in this thread instead of queuing it to the
        // worker. wait then blocks until the thread's run returns.
        QMetaObject::invokeMethod(m_filterThread, "stop", Qt::DirectConnection);
        m_filterThread->wait();
    }
    if (m_filterRun)
        endFilterRun();
    m_maskChangeTimer->stop();

    const QString failure = writeSiteFiles();
    // The selection at closing time, which may differ from m_initialFp.
    const SiteFingerprint current{m_site->getUuid(), selectedWorkbenchId()};
    emit editorClosing(m_initialFp, current);
    writeSettings();
    return failure;
}

void CrossPowerEditorWindow::initializeProxyModels() {
    initializeProxyModel(m_robustProxy, CPRobustFilter);
    initializeProxyModel(m_mpProxy, CPMagPhaseMask);
    initializeProxyModel(m_timeProxy, CPTimeMask);
}

void CrossPowerEditorWindow::initializeProxyModel(CPProxyModel*& proxy, CPViewType type) {
    // proxy is a reference to the member pointer, so the new proxy is stored in the window's own
    // field.
    proxy = new CPProxyModel(m_mapper, type);
    proxy->setSourceModel(m_mapper->model());
}

void CrossPowerEditorWindow::buildGraphProperties(bool electricReference) {
    // Squares mark a magnetic reference and discs or circles an electric one; the filled shape is
    // for current results and the outline for base results.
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
    // Two levels up from the site folder; for example, /data/P/S/site1 gives /data/P.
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

    // A workbench manager index of 0, or a mask selection that is missing or at row 0, opens the
    // polar and time editors read-only.
    const bool wbEditable = m_workBenchManager->getSelectedIndex() != 0;
    m_polarEditor->setPolarViewEditable(wbEditable && !selectedRowIsZero(m_mpProxy));
    m_timeEditor->setTimeViewEditable(wbEditable && !selectedRowIsZero(m_timeProxy));

    // Both docks are already on the right; this stacks the time editor under the polar editor.
    splitDockWidget(m_polarDock, m_timeDock, Qt::Vertical);
    setupEventHandling();
}

void CrossPowerEditorWindow::setupEventHandling() {
    installEventFilter(m_controller);
    m_timeEditor->installEventFilter(m_controller);
    m_workBenchManager->setController(m_controller);
    m_polarEditor->setController(m_controller);
    // Queued, so the frequency change runs after the controller's event filter has returned.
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
    // The cancel button ends a filter run through the same slot that a finished filter thread
    // triggers.
    connect(m_cancelButton, &QToolButton::clicked, this, &CrossPowerEditorWindow::maskFilterThreadFinished);
    m_statusBar->addPermanentWidget(m_progressBar);
    m_statusBar->addPermanentWidget(m_cancelButton);
    setStatusBar(m_statusBar);
}

void CrossPowerEditorWindow::connectCacheToWindow() {
    // UniqueConnection lets this run again without the slot being called twice per signal.
    connect(m_cache, &CrosspowerDataInterface::crosspowersReady, this,
            QOverload<double>::of(&CrossPowerEditorWindow::updateNewFrequency), Qt::UniqueConnection);
}

void CrossPowerEditorWindow::initConnections() {
    // A picked point goes to the cache rather than the window. The window updates only when the
    // cache emits crosspowersReady.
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
        // Saved geometry may lie on a screen that is no longer attached; if its top-left point
        // falls on no screen, the window is moved to the origin.
        if (!VeltropUtil::pointExistsInScreenGeometry(pos()))
            move(0, 0);
    } else if (const QScreen* screen = (parentWidget() ? parentWidget()->window() : this)->screen()) {
        // The editor opens maximised: its own size wish is a strip wider than a laptop's screen and
        // a third of its height. The screen's free area also serves where nothing maximises windows.
        const QRect area = screen->availableGeometry();
        setGeometry(area);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // restoreState fails when nothing was stored under version 0. The docks then get initial
    // widths, and the vertical split waits for showEvent, when the column has its real height.
    if (!restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0)) {
        // The docks start at what their fields need; the results plot between them takes the rest.
        resizeDocks({m_wbDock, m_polarDock}, {m_wbDock->minimumSizeHint().width(), m_polarDock->sizeHint().width()},
                    Qt::Horizontal);
        m_columnSplitPending = true;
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
    // A maximised window is only activated, not raised.
    if (!isMaximized())
        raise();
    activateWindow();
}

void CrossPowerEditorWindow::save() {
    const QString failure = writeSiteFiles();
    if (!failure.isEmpty())
        reportSaveFailure(failure);
}

void CrossPowerEditorWindow::reportSaveFailure(const QString& failure) {
    // An inaccessible site is shown as critical; other write failures as a warning.
    const QMessageBox::Icon icon = m_site->isAccessible() ? QMessageBox::Warning : QMessageBox::Critical;
    QMessageBox box(icon, tr("Unable to save"), failure, QMessageBox::Ok);
    VtExceptionHandler::presenter()->execBox(box);
}

QString CrossPowerEditorWindow::writeSiteFiles() {
    // When the site cannot be accessed, nothing is written and the message names the site's xp.bin
    // path.
    if (!m_site->isAccessible())
        return tr("Orvanta could not access the file %1").arg(m_site->getPath(QStringLiteral("xp.bin")));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const unsigned id = selectedWorkbenchId();
    // The selected workbench's current results replace its stored output before writing; id 0 is
    // not stored back.
    if (id != 0)
        m_outputs->insert(id, m_results->output());
    QStringList failed;
    // Each workbench's output goes to its own plot cache file, named from the site folder and the
    // workbench id.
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
    // The mask is saved only when the site reports its mask file as writable; otherwise it is
    // neither written nor listed as a failure.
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
    // The override cursor is restored on every path that set it; the early return above comes
    // before it was set.
    QApplication::restoreOverrideCursor();
    if (failed.isEmpty())
        return QString();
    // The closing goes on; the user learns once what was not written.
    return tr("Orvanta could not write these files of the site %1:\n%2")
        .arg(m_site->getName(), failed.join(QStringLiteral("\n")));
}

void CrossPowerEditorWindow::restoreDockWidgets() {
    for (QDockWidget* dock : {m_wbDock, m_polarDock, m_timeDock}) {
        dock->show();
        // Shows each dock, including any the user closed, and docks floating ones back into the
        // window.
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
    // No selection counts the same as row 0.
    return !i.isValid() || i.row() == 0;
}

bool CrossPowerEditorWindow::hasSelectedFrequency() const {
    const double x = m_resultsPlot->getSelectedX();
    return std::isfinite(x);
}

unsigned CrossPowerEditorWindow::selectedWorkbenchId() const {
    // The id comes from the selected row's WorkbenchIdRole. An invalid index gives an invalid
    // QVariant, whose toUInt is 0.
    return m_workbenchProxy->getSelectedIndex().data(WorkbenchIdRole).toUInt();
}

void CrossPowerEditorWindow::showStatus(const QString& text) {
    // Timeout 0 keeps the message until it is replaced or cleared.
    m_statusBar->showMessage(text, 0);
}
