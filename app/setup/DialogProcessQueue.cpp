/*
 * A window that queues processing runs: each run gets an id, a site folder, a row in the process
 * table, a ProcessTask and its own resistivity plotter, the last two kept in maps keyed by that
 * id. startProcess copies the parameters and calls startProcessing, which checks dipole lengths,
 * then creates the folder, the row, the task and the plotter in that order. Task status signals
 * drive statusUpdated: success emits newSiteProcessed with the results, while error or cancel
 * removes the row and plot and discards the task. Only the current process streams live results
 * through emitMTResults, switched on table changes and on show and close. Window geometry and
 * splitter state persist in QSettings.
 */
#include "setup/DialogProcessQueue.h"

#include "common/VeltropUtil.h"
#include "core/ProcessLayer.h"
#include "core/ProcessTable.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/ResistivityPlotterWidget.h"
#include "plots/TrayMessageHook.h"
#include "plots/VtCustomDblPlot.h"
#include "setup/ProcessSiteFolder.h"
#include "core/VtConstants.h"
#include "vtlib/engine/MTProcessing.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QtDebug>

namespace {
const char* kGroup = "QueueWindow";

// Packs the task's frequency bounds for each updateLiveOutput call.
FreqRangeStruct rangeOf(const ProcessTask* task) {
    FreqRangeStruct r;
    r.upper = task->upperFrequency();
    r.lower = task->lowerFrequency();
    return r;
}
} // namespace

DialogProcessQueue::DialogProcessQueue(SensorProxyModel* sensorModel, CalibrationModel* calibrationModel,
                                       QString projectPath, QWidget* parent)
    : QDialog(parent), m_sensorModel(sensorModel), m_calibrationModel(calibrationModel),
      m_projectPath(std::move(projectPath)) {
    setWindowTitle(tr("Processing Queue"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(9, 9, 9, 9);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_removeButton = new QPushButton(tr("Remove"), top);
    m_removeButton->setObjectName("removeButton");
    m_removeButton->setToolTip(tr("Cancel and remove current process"));
    m_removeButton->setIcon(QIcon(":/icons/fugue/minus-circle.png"));
    m_removeButton->setEnabled(false);
    m_removeButton->setFocusPolicy(Qt::NoFocus);
    topLayout->addWidget(m_removeButton);
    topLayout->addStretch();
    grid->addWidget(top, 0, 0);

    // The table sits above a plot area that gets stretch factor 2, so the plot takes the larger
    // share as the splitter grows; the area stays hidden until a row is selected.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_table = new ProcessTable(m_splitter);
    m_plotArea = new QWidget(m_splitter);
    auto* plotLayout = new QHBoxLayout(m_plotArea);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    m_plotArea->hide();
    m_splitter->addWidget(m_table);
    m_splitter->addWidget(m_plotArea);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setChildrenCollapsible(false);
    grid->addWidget(m_splitter, 1, 0);

    connect(m_table, &QTableWidget::itemSelectionChanged, this, &DialogProcessQueue::updateSelection);
    connect(m_table, &ProcessTable::stopProcessing, this, &DialogProcessQueue::beginCancel);
    // Remove cancels the process of the first selected row, which is found through the id stored
    // on that row's SiteName cell.
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        const QList<QTableWidgetItem*> selected = m_table->selectedItems();
        if (selected.isEmpty())
            return;
        const QTableWidgetItem* name = m_table->item(selected.first()->row(), ProcessTable::SiteName);
        if (name)
            beginCancel(name->data(ProcessTable::ProcessIdRole).toString());
    });
    connect(m_table, &ProcessTable::currentProcessChanged, this, &DialogProcessQueue::switchCurrentProcess);

    // loadSizeState restores the splitter, so it must run after the splitter is built; the dialog
    // stays hidden until a run starts.
    loadSizeState();
    hide();
    m_table->setFocus();
}

DialogProcessQueue::~DialogProcessQueue() {
    // The tasks are children; deleting them here, before the plots and the table go, lets each
    // destructor stop its worker while everything it reports to still exists.
    for (ProcessTask* task : m_tasks)
        task->disconnect(this);
    qDeleteAll(m_tasks);
    m_tasks.clear();
}

// Example: a magnetic reference with a remote gives "Magnetic Remote".
QString DialogProcessQueue::referenceText(const ProcParams& params) {
    QString text;
    if (params.referenceType == REFERENCE_ELECTRIC)
        text = "Electric";
    else if (params.referenceType == REFERENCE_MAGNETIC)
        text = "Magnetic";
    if (params.hasRemote)
        text += " Remote";
    return text;
}

void DialogProcessQueue::startProcess(const ProcParams& params) {
    m_setup = params;
    startProcessing();
}

void DialogProcessQueue::startProcessing() {
    for (ProcessingComponents c : {Ex, Ey}) {
        // Only the components that are present are checked; a dipole length that is zero, negative
        // or NaN fails !(x > 0) and stops the run before any folder is made.
        if (m_setup.channels.contains(c) && !(m_setup.channels.value(c).dipoleLength > 0)) {
            ProcessSiteFolder::showDipoleError(this);
            return;
        }
    }
    // The folder comes first, so a folder failure leaves no row or task; a failed task setup
    // removes the row just added for it.
    const QString id = ProcessSiteFolder::newProcessId();
    const QString path = createProcessSiteDirectory(id);
    if (path.isEmpty()) {
        ProcessSiteFolder::showFolderError(this, ProcessSiteFolder::sitePath(m_projectPath, id));
        return;
    }
    setupProcessTable(id);
    if (!setupProcessTask(id, path)) {
        m_table->removeProcess(id);
        return;
    }
    // The task was just inserted by setupProcessTask; show and raise bring the queue forward, and
    // updateSelection then shows the plot of the row selected in setupProcessTable.
    m_tasks.value(id)->startProcessing();
    m_removeButton->setEnabled(true);
    emit processSetupFinished();
    show();
    raise();
    updateSelection();
}

QString DialogProcessQueue::createProcessSiteDirectory(const QString& id) {
    return ProcessSiteFolder::create(m_projectPath, id);
}

void DialogProcessQueue::setupProcessTable(const QString& id) {
    // The two empty strings fill the time columns until the task reports. The row is selected with
    // the table's signals blocked, so updateSelection cannot run before the task and plotter
    // exist.
    m_table->addRow(id, m_setup.siteName, referenceText(m_setup), ProcessTable::statusText(PROCESS_INITIALIZING),
                    QString(), QString());
    const QSignalBlocker blocker(m_table);
    m_table->selectRow(m_table->rowCount() - 1);
}

bool DialogProcessQueue::setupProcessTask(const QString& id, const QString& path) {
    m_setup.uuid = id;
    // The task is parented to the dialog; if construction leaves it in the error state, it is
    // deleted at once with nothing connected.
    auto* task = new ProcessTask(path, m_setup, m_sensorModel, m_calibrationModel, this);
    if (task->status() == PROCESS_ERROR) {
        delete task;
        return false;
    }
    // The table gets progress, times and status directly; the dialog also listens to status for
    // completion handling and to seconds processed for the plot subtitle.
    connect(task, &ProcessTask::updateProgress, m_table, &ProcessTable::updateProgress);
    connect(task, &ProcessTask::updateRemainingTime, m_table, &ProcessTable::updateRemainingTime);
    connect(task, &ProcessTask::updateStatus, m_table, &ProcessTable::updateStatus);
    connect(task, &ProcessTask::updateElapsedTime, m_table, &ProcessTable::updateElapsedTime);
    connect(task, &ProcessTask::updateStatus, this, &DialogProcessQueue::statusUpdated);
    connect(task, &ProcessTask::updateSecondsProcessed, this, &DialogProcessQueue::updateSecondsProcessed);
    m_tasks.insert(id, task);
    // The plotter is created last because it reads the task's layer and parameters.
    setupProcessPlotter(id, task);
    return true;
}

void DialogProcessQueue::setupProcessPlotter(const QString& id, ProcessTask* task) {
    auto* plot = new ResistivityPlotterWidget(int16_t(m_setup.referenceType), LayoutProjectLibrary, m_plotArea);
    plot->hide();
    // The plot's own layout floor (500 px) is taller than the room below the table at 800 x 600:
    // its phase half would be cut at the window's bottom. The floor becomes the widget's minimum,
    // which the splitter honours.
    setPlotLayoutFloor(plot->plot, QSize(300, 280));
    const ProcessLayer* layer = task->layer();
    // The span is shifted into the site's time here: the plotter's offset is unsigned, and an offset
    // west of Greenwich would wrap round to a date 136 years on.
    const qint64 offset = m_setup.localTime ? m_setup.utcOffset : 0;
    // Example: a start of 1,000,000 with an offset of -18,000 s gives 982,000; the sum is done in
    // 64 bits before the cast back.
    const auto shifted = [offset](uint t) { return uint(qint64(t) + offset); };
    plot->initialize(m_setup.processType == PROCESS_WHITE_NOISE ? OutputImpedance : OutputResistivity,
                     m_setup.siteName, shifted(layer ? layer->startTime : m_setup.startTime),
                     shifted(layer ? layer->stopTime : m_setup.stopTime), m_setup.localTime ? "Local Time" : "GPS", 0,
                     task->params().hzType != HZ_NONE);
    m_plotters.insert(id, plot);

    // The plotter is looked up by id on each signal, so one already deleted by
    // removeProcessQueueRow is skipped; with the plot as the context object, the connection also
    // ends when the plot is destroyed.
    connect(task, &ProcessTask::updateProgress, plot, [this](QString processId, int progress) {
        if (ResistivityPlotterWidget* p = m_plotters.value(processId))
            p->setProgress(progress);
    });
    // Live results are drawn only for the current process, even while other tasks still emit them.
    connect(task, &ProcessTask::updateMTResult, plot, [this, task](QString processId, MTResultMap result) {
        if (processId != m_currentProcess)
            return;
        if (ResistivityPlotterWidget* p = m_plotters.value(processId)) {
            if (task->layer())
                p->setOverlapInflations(task->layer()->overlapInflations());
            p->updateLiveOutput(result, rangeOf(task), task->params().processType);
        }
    });
    // Closing a plotter cancels its task.
    connect(plot, &ResistivityPlotterWidget::closePlotter, task, &ProcessTask::cancelProcessing);

    // The new run becomes current and the previous current task stops streaming; the new task's
    // own flag is not changed here.
    if (ProcessTask* previous = m_tasks.value(m_currentProcess))
        previous->emitMTResults = false;
    m_currentProcess = id;
}

void DialogProcessQueue::switchCurrentProcess(const QString& id) {
    ProcessTask* old = m_tasks.value(m_currentProcess);
    ProcessTask* next = m_tasks.value(id);
    // Both the old and the new id must still have a task; otherwise the current process stays as
    // it is.
    if (!old || !next)
        return;
    old->emitMTResults = false;
    m_currentProcess = id;
    next->emitMTResults = true;
    if (ResistivityPlotterWidget* p = m_plotters.value(id))
        p->setDefaultGeoMode(next->params().processType);
    // Redraws from the layer's accumulated output, so the selected plot catches up on results it
    // missed while not current.
    redrawFromTask(id);
}

void DialogProcessQueue::redrawFromTask(const QString& id) {
    ProcessTask* task = m_tasks.value(id);
    ResistivityPlotterWidget* p = m_plotters.value(id);
    if (!task || !p || !task->layer())
        return;
    p->setOverlapInflations(task->layer()->overlapInflations());
    p->updateLiveOutput(task->layer()->procOutput(), rangeOf(task), task->params().processType);
}

bool DialogProcessQueue::isProcessing() const {
    for (const ProcessTask* task : m_tasks)
        if (task->isRunning())
            return true;
    return false;
}

void DialogProcessQueue::beginCancel(const QString& id) {
    ProcessTask* task = m_tasks.value(id);
    if (!task)
        return;
    // Cancelling takes effect later: the row, plot and task stay until the task reports
    // PROCESS_CANCELLED to statusUpdated, while the plot's progress is set to -1 at once.
    task->cancelProcessing();
    if (ResistivityPlotterWidget* p = m_plotters.value(id))
        p->setProgress(-1);
    // The folder goes only once the run has ended as cancelled: a run that finishes in the
    // moment of the click is done and saves its site there.
}

bool DialogProcessQueue::ProcessSiteExists(QString name) const {
    return QFileInfo::exists(ProcessSiteFolder::sitePath(m_projectPath, name));
}

void DialogProcessQueue::hideResistivityPlot() {
    for (ResistivityPlotterWidget* p : m_plotters)
        p->hide();
}

void DialogProcessQueue::updateSelection() {
    // All plots are hidden first, so at most the selected process's plot is visible afterwards.
    hideResistivityPlot();
    m_removeButton->setEnabled(false);
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    // With no selection, or a mode other than single selection, Remove stays disabled and the plot
    // area keeps its current visibility.
    if (m_table->selectionMode() != QAbstractItemView::SingleSelection || selected.isEmpty())
        return;
    const QTableWidgetItem* name = m_table->item(selected.first()->row(), ProcessTable::SiteName);
    if (!name)
        return;
    const QString id = name->data(ProcessTable::ProcessIdRole).toString();
    m_plotArea->show();
    if (ResistivityPlotterWidget* p = m_plotters.value(id)) {
        m_plotArea->layout()->addWidget(p);
        p->show();
    }
    setRemoveBtnState();
}

void DialogProcessQueue::setRemoveBtnState() {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (m_table->selectionMode() != QAbstractItemView::SingleSelection || selected.isEmpty())
        return;
    const QTableWidgetItem* name = m_table->item(selected.first()->row(), ProcessTable::SiteName);
    const ProcessTask* task = name ? m_tasks.value(name->data(ProcessTable::ProcessIdRole).toString()) : nullptr;
    // Finished tasks have already been taken out of m_tasks, so their rows count as not running
    // and Remove stays off.
    const bool running = task && task->isRunning();
    m_removeButton->setEnabled(running);
    // The table's own "Remove" action is its only QAction child.
    if (auto* action = m_table->findChild<QAction*>())
        action->setEnabled(running);
}

void DialogProcessQueue::removeProcessQueueRow(QString uuid) {
    m_table->removeProcess(uuid);
    // The plot is deleted at once; the task is dealt with separately by discardTask. The plot area
    // hides when the last row is gone.
    if (ResistivityPlotterWidget* p = m_plotters.take(uuid))
        delete p;
    updateSelection();
    if (m_table->rowCount() == 0)
        m_plotArea->hide();
}

void DialogProcessQueue::discardTask(const QString& id) {
    if (ProcessTask* task = m_tasks.take(id)) {
        if (m_currentProcess == id)
            task->emitMTResults = false;
        // Taken from the map first so no later lookup finds it; deleteLater is used because this
        // runs inside the task's own status signal.
        task->deleteLater();
    }
}

void DialogProcessQueue::statusUpdated(QString id, ProcessStatus val) {
    const ProcessTask* task = m_tasks.value(id);
    // The name is read now, before the task may be discarded below.
    const QString name = task ? task->params().siteName : QString();
    switch (val) {
    case PROCESS_DONE:
    case PROCESS_DONE_PARTIALLY:
        if (ResistivityPlotterWidget* p = m_plotters.value(id))
            p->setProgress(-1);
        // taskFinished takes the task out of m_tasks, so setRemoveBtnState at the end treats the
        // row as not running.
        taskFinished(id);
        // A site that could not be stored has said so and left the queue: it is not complete.
        if (m_table->getItem(id, ProcessTable::SiteName))
            TrayMessageHook::push(tr("Processing Complete"), tr("Processing of %1 is complete").arg(name));
        break;
    case PROCESS_ERROR:
        TrayMessageHook::push(tr("Processing Aborted"), tr("Processing of %1 was aborted").arg(name));
        removeProcessQueueRow(id);
        discardTask(id);
        break;
    case PROCESS_CANCELLED:
        TrayMessageHook::push(tr("Processing Canceled"), tr("Processing of %1 was canceled").arg(name));
        // Only an empty folder goes: the calibration files arrive at the end of a run.
        if (task)
            QDir().rmdir(task->siteFolder());
        removeProcessQueueRow(id);
        discardTask(id);
        break;
    default:
        break;
    }
    setRemoveBtnState();
}

void DialogProcessQueue::taskFinished(const QString& id) {
    ProcessTask* task = m_tasks.take(id);
    if (!task) {
        qWarning() << "Task trying to finish is not found, cannot create processed site in "
                      "DialogProcessQueue::taskFinished";
        return;
    }
    ProcessLayer* layer = task->layer();
    // Copied by value, so the emitted map does not depend on the layer after the task is deleted.
    const std::map<double, CrossPowerAvgOut> output = layer ? layer->procOutput() : std::map<double, CrossPowerAvgOut>();
    if (ResistivityPlotterWidget* p = m_plotters.value(id)) {
        if (layer)
            p->setOverlapInflations(layer->overlapInflations());
        p->updateLiveOutput(output, rangeOf(task), task->params().processType);
    }
    ProcessSiteFolder::copyCalibrationFiles(task->params(), task->siteFolder());
    static const SegmentMap noSegments;
    static const RobustList noRobust;
    const MTProcessing* driver = layer ? layer->driver() : nullptr;
    emit newSiteProcessed(task->siteFolder(), task->params(), output, driver ? driver->crossPowerSegments : noSegments,
                          driver ? driver->robustResults : noRobust);
    task->emitMTResults = false;
    // Still inside the task's own status signal: it goes when control is back in the event loop.
    task->deleteLater();
}

void DialogProcessQueue::updateSecondsProcessed(QString processID, int duration) {
    if (ResistivityPlotterWidget* p = m_plotters.value(processID))
        p->setPlotSubtitle(duration);
}

void DialogProcessQueue::updateSiteName(QString uuid, QString name) {
    // Unknown ids are ignored; otherwise both the table row and the plot title take the new name.
    ResistivityPlotterWidget* p = m_plotters.value(uuid);
    if (!p)
        return;
    m_table->updateSiteName(uuid, name);
    p->setPlotTitle(name);
}

void DialogProcessQueue::showEvent(QShowEvent* event) {
    // Showing the window turns streaming back on for the current process and redraws what built up
    // while hidden; closeEvent turns it off again.
    if (ProcessTask* task = m_tasks.value(m_currentProcess)) {
        task->emitMTResults = true;
        redrawFromTask(m_currentProcess);
    }
    QDialog::showEvent(event);
}

void DialogProcessQueue::closeEvent(QCloseEvent* event) {
    saveSizeState();
    if (ProcessTask* task = m_tasks.value(m_currentProcess))
        task->emitMTResults = false;
    QDialog::closeEvent(event);
}

void DialogProcessQueue::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Geometry is saved on every resize as well as on close.
    saveSizeState();
}

void DialogProcessQueue::loadSizeState() {
    QSettings settings;
    settings.beginGroup(kGroup);
    // All four keys must be present, or the default 800 x 600 is used; the saved position is
    // applied only if it lies on a current screen, and full screen is restored as maximized.
    const bool complete = settings.contains("size") && settings.contains("position") &&
                          settings.contains("maximized") && settings.contains("fullscreen");
    if (!complete) {
        resize(800, 600);
        return;
    }
    resize(settings.value("size").toSize());
    const QPoint position = settings.value("position").toPoint();
    if (VeltropUtil::pointExistsInScreenGeometry(position))
        move(position);
    if (settings.value("maximized").toBool() || settings.value("fullscreen").toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
    if (settings.contains("splitterSize"))
        m_splitter->restoreState(settings.value("splitterSize").toByteArray());
}

void DialogProcessQueue::saveSizeState() {
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue("size", size());
    settings.setValue("position", pos());
    settings.setValue("maximized", isMaximized());
    settings.setValue("fullscreen", isFullScreen());
    settings.setValue("splitterSize", m_splitter->saveState());
}
