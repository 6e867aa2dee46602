/*
 * Runs a parallel noise test on one recording inside a dialog. The constructor builds an in-memory
 * PNT site from the recording's row and the parameters, lays out a progress bar above a PNT plot,
 * restores the geometry and starts a processing task. Averaged cross powers reported by the task
 * are loaded into the site's output and redrawn as they arrive. A finished run without cross-power
 * segments shows an error and closes the dialog. Because the plot's graphs point into the site's
 * output, the destructor removes the task first, then the graphs, and saves the geometry last.
 */
#include "pnt/DialogPNTPlot.h"

#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/ProcessLayer.h"
#include "core/ProcessTask.h"
#include "core/VtExceptionHandler.h"
#include "plots/VtPntPlot.h"
#include "pnt/DialogPNTSetup.h"
#include "pnt/PntPlotHelpers.h"
#include "sites/PNTProcessSite.h"
#include "vtlib/engine/MTProcessing.h"

#include <QComboBox>
#include <QProgressBar>
#include <QSettings>
#include <QVBoxLayout>

DialogPNTPlot::DialogPNTPlot(ProcParams params, const QModelIndex& recording, CalibrationModel* calibrations,
                             SensorProxyModel* sensors, QWidget* parent)
    : QDialog(parent), m_recording(recording), m_calibrations(calibrations), m_sensors(sensors),
      m_params(std::move(params)) {
    setObjectName(QStringLiteral("DialogPNTPlot"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_layout->addWidget(m_progress);

    // The site is named by the recording's file path, which is empty if the recording row is gone.
    m_site = QSharedPointer<PNTProcessSite>::create(recordingText(RecordingDataCol::FilePath), m_params);
    PntPlotHelpers::fillSiteFromParams(*m_site, m_params, recordingText(RecordingDataCol::InstrumentID));

    m_plot = new VtPntPlot(LayoutFieldQC, this);
    m_plot->focusEffectEnabled = false;
    m_plot->enableRightLeftShortcutKeys(AxisOrder(1));
    PntPlotHelpers::fillSelectors(m_plot, *m_site);
    m_layout->addWidget(m_plot, 1);
    setWindowTitle(getTitle());

    loadSettings();
    setupProcess();
    // A channel change asks for a full redraw of the new pair, not just a data reload.
    connect(m_plot, &VtPntPlot::channelSelectionChanged, this, [this] { updatePlotter(true); });
}

DialogPNTPlot::~DialogPNTPlot() {
    // Stops a running processing and waits for its thread before anything it reports to goes.
    delete m_task;
    m_task = nullptr;
    // The graphs point into the site's output: they go first.
    m_plot->clearGraphs();
    saveSettings();
}

// Reads a column's display text from the recording's row; the persistent index follows row moves
// and becomes invalid when the row is removed, which gives an empty string.
QString DialogPNTPlot::recordingText(int column) const {
    return m_recording.isValid()
               ? m_recording.sibling(m_recording.row(), column).data(Qt::DisplayRole).toString()
               : QString();
}

QString DialogPNTPlot::getTitle() const {
    return recordingText(RecordingDataCol::InstrumentID) + " - " +
           recordingText(RecordingDataCol::StationName) + " - " + tr("Parallel Processing ");
}

// This title, built from the channel pair now shown, becomes the CSV file name.
QString DialogPNTPlot::getShortTitle() const {
    return tr("Parallel Test") + " - " + recordingText(RecordingDataCol::InstrumentID) + " - " +
           recordingText(RecordingDataCol::StationName) + " - " + m_plot->channel1Combo->currentText() +
           "-" + m_plot->channel2Combo->currentText();
}

void DialogPNTPlot::setupProcess() {
    m_task = new ProcessTask(recordingText(RecordingDataCol::FilePath), m_params, m_sensors,
                             m_calibrations, this);
    // The task sends only averaged cross powers, which are all the plot draws from.
    m_task->emitMTResults = false;
    m_task->emitAvgCrossPowers = true;
    connect(m_task, &ProcessTask::updateProgress, this,
            [this](QString, int progress) { m_progress->setValue(progress); });
    connect(m_task, &ProcessTask::updateAvgCrosspowers, this, [this](QString, AvgCrossPowerMap out) {
        // Each report refreshes the output and the plot without a channel change, so once the pair
        // has been drawn only the data are reloaded.
        m_site->output.loadFromCrossPowers(out, {}, Estimator::SpectraType(2));
        updatePlotter(false);
    });
    connect(m_task, &ProcessTask::updateStatus, this, [this](QString, ProcessStatus status) {
        // Only finished runs are checked; success means the driver produced cross-power segments,
        // and a missing layer or driver counts as failure.
        if (status != PROCESS_DONE && status != PROCESS_DONE_PARTIALLY)
            return;
        const MTProcessing* driver = m_task->layer() ? m_task->layer()->driver() : nullptr;
        if (driver && !driver->crossPowerSegments.empty())
            return;
        VtExceptionHandler::getInstance()->showError(tr("Processing failed. No cross powers generated"),
                                                     QStringLiteral("plots/DialogPNTPlot:88"),
                                                     VtExceptionType(27));
        close();
    });
    connect(m_plot, &VtPlot::saveToCsvRequested, this, &DialogPNTPlot::saveCSV);
    m_task->startProcessing();
}

void DialogPNTPlot::updatePlotter(bool channelsChanged) {
    // Once the pair has been drawn, new results only reload the existing graphs; a full redraw
    // happens only on a channel change.
    if (m_plotBuilt && !channelsChanged) {
        m_plot->reloadData(true);
        return;
    }
    // The plot takes no empty curves: before the first results a channel change only picks the
    // pair that the first results then draw.
    if (m_site->output.getFrequencies().isEmpty())
        return;
    int c1 = -1, c2 = -1;
    // If the pair cannot be drawn, m_plotBuilt stays false, so the next results try a full draw
    // again.
    if (!PntPlotHelpers::drawPair(m_plot, *m_site, getTitle(), &c1, &c2))
        return;
    m_plot->zoomToFullView();
    m_plot->replot();
    m_plotBuilt = true;
}

void DialogPNTPlot::saveCSV() {
    QString name = getShortTitle();
    // Colons become dots because the title is used as a file name, and some file systems reject
    // colons.
    name.replace(':', '.');
    // Channels are identified by the combos' item data, not by their indexes.
    const int c1 = m_plot->channel1Combo->currentData().toInt();
    const int c2 = m_plot->channel2Combo->currentData().toInt();
    PntPlotHelpers::exportCsv(this, *m_site, c1, c2, name + ".csv");
}

void DialogPNTPlot::loadSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PNTWindow"));
    const bool known = settings.contains(QStringLiteral("maximized")) &&
                       settings.contains(QStringLiteral("position")) &&
                       settings.contains(QStringLiteral("size"));
    // If any of the three keys is missing, or the window was saved maximized, it opens maximized
    // and the saved size and position are not applied.
    if (!known || settings.value(QStringLiteral("maximized")).toBool()) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    resize(settings.value(QStringLiteral("size")).toSize());
    const QPoint position = settings.value(QStringLiteral("position")).toPoint();
    // A saved position off every current screen is ignored.
    if (VeltropUtil::pointExistsInScreenGeometry(position))
        move(position);
}

void DialogPNTPlot::saveSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PNTWindow"));
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.setValue(QStringLiteral("position"), pos());
    settings.setValue(QStringLiteral("size"), size());
}
