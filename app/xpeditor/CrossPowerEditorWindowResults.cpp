// CrossPowerEditorWindow: frequency selection and result refresh.
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/CrossPowerEditorWindowHelpers.h"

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

using namespace xpwindow;

// Shorthand for a full change of frequency: the data is refreshed and the plots and editors are
// redrawn.
void CrossPowerEditorWindow::updateNewFrequency(double freq) {
    updateNewFrequency(freq, true);
}

// The order matters: the mask and results learn the frequency first, then m_records is fetched for
// it, and calculateResults masks against that record count. With doRefreshData false, both the
// cache refresh and the redraw are skipped. frequencyUpdated is emitted in either case, after the
// recompute.
void CrossPowerEditorWindow::updateNewFrequency(double freq, bool doRefreshData) {
    // Copy actions are enabled only when none of the three proxies reports selectedRowIsZero.
    setCopyActionsEnabled(!selectedRowIsZero(m_workbenchProxy) && !selectedRowIsZero(m_timeProxy) &&
                          !selectedRowIsZero(m_mpProxy));
    m_mask->selectFreq(freq);
    m_results->setSelectedFrequency(freq);
    // Kept as a member because calculateResults and recomputeFrequency reuse these records for the
    // selected frequency.
    m_records = m_cache->getCrosspowersByFreq(freq, doRefreshData);
    m_results->updateCurrentCpOutput(freq, m_records, m_mapper->currentOutputMode());
    calculateResults(freq);
    if (doRefreshData)
        updateUIElements(freq);
    emit frequencyUpdated();
}

// Requires m_records to already hold this frequency's crosspowers, because their count sizes the
// mask refresh. It passes an invalid index and the mapper's current mode, then counts the
// recompute in m_recomputeCount.
void CrossPowerEditorWindow::calculateResults(const double& freq) {
    checkFrequency(freq, __LINE__);
    const QVector<double> times = m_results->segmentTimes;
    m_mask->refreshMasksForFreq(freq, times, m_results->segmentResults(), m_records.size(),
                                m_mapper->currentOutputMode(), QModelIndex());
    m_results->maskResults(freq, m_records);
    ++m_recomputeCount;
}

// Unlike calculateResults, this fetches its own records (with a cache refresh) and uses
// m_outputMode. It leaves m_records alone, so it can recompute a frequency other than the selected
// one. It does, however, change the results object's current output to freq.
void CrossPowerEditorWindow::updateResultsForFreq(double freq, const QModelIndex& index) {
    checkFrequency(freq, __LINE__);
    const std::vector<CrossPowerOut_t> records = m_cache->getCrosspowersByFreq(freq, true);
    m_results->updateCurrentCpOutput(freq, records, m_outputMode);
    m_mask->refreshMasksForFreq(freq, m_results->segmentTimes, m_results->segmentResults(), records.size(),
                                m_outputMode, index);
    m_results->maskResults(freq, records);
}

// Redraws everything for the newly selected frequency: results plot data, rebuilt secondary
// graphs, both editors, then the grid and full-view zoom on both editor plots.
void CrossPowerEditorWindow::updateUIElements(double freq) {
    refreshResultsPlot(false);
    refreshSecondaryPlots(freq, true);
    m_polarEditor->selectedFrequencyChanged(freq, m_results->xyDefaultRange, m_results->yxDefaultRange);
    m_timeEditor->selectedFrequencyChanged(freq);
    const CurveType curve = m_polarEditor->getCurrentCurveType();
    // Polar ranges are carried into the time plot only for an XY or YX curve, and only when the
    // workbench selection is not row zero.
    if ((curve == CurveXY || curve == CurveYX) && !selectedRowIsZero(m_workbenchProxy))
        m_timeEditor->plot()->updatePolarItemInTimePlot(m_polarEditor->getCurrentCurveRanges(), curve, false);
    m_polarEditor->polarPlot()->drawGrid(true);
    m_polarEditor->polarPlot()->zoomToFullView(true);
    m_timeEditor->plot()->zoomToFullView();
    // Non-finite freq (kInf marks no selection) leaves the status bar unchanged.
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

// With create true the graphs are rebuilt, as needed after an output-mode change; otherwise the
// existing graphs reload their data in place.
void CrossPowerEditorWindow::refreshResultsPlot(bool create) {
    if (create)
        createResultPlotGraphs();
    else
        m_resultsPlot->reloadData(false);
    // Tipper output is a unitless magnitude; the other modes show amplitude in Ω·m. Both plots get
    // the same label so their axes agree.
    const bool tipper = m_outputMode == OutputTipper;
    const QString label = tipper ? tr("Magnitude") : tr("Amplitude");
    const QString unit = tipper ? QString() : QStringLiteral("\u03A9\u00B7") + tr("m");
    m_resultsPlot->setAxisLabel(TopRect, YAxis, label, unit);
    m_timeEditor->plot()->setAxisLabel(TopRect, YAxis, label, unit);
    // Units are shown only when the mapper's current mode is resistivity, which can differ from
    // m_outputMode used for the label.
    const bool units = m_mapper->currentOutputMode() == OutputResistivity;
    m_resultsPlot->setShowUnits(0, units, YAxis);
    m_timeEditor->plot()->setShowUnits(0, units, YAxis);
    updateResultsSubtitle();
}

void CrossPowerEditorWindow::updateResultsSubtitle() {
    // Only a subtitle that still reads as this window last set it is rewritten; text placed there
    // by other code is left as is.
    if (!m_resultsPlot->subtitle || m_resultsPlot->subtitle->text() != m_shownSubtitle)
        return;
    // As the page names them: the exports leave these frequencies out.
    const QString line = MTProcessOutput::withoutErrorBarsLine(m_results->output().withoutErrors());
    // The time subtitle gets a second line only when some frequencies lack error bars.
    m_shownSubtitle = line.isEmpty() ? m_timeSubtitle : m_timeSubtitle + "\n" + line;
    m_resultsPlot->setSubTitle(m_shownSubtitle);
}

// Each graph pairs a top source (rho, impedance or magnitude) with a bottom phase source over the
// output's frequencies. The graphs are given the addresses of the output's vectors, not copies of
// their values.
void CrossPowerEditorWindow::createResultPlotGraphs() {
    // With no known mode, the plot keeps its old graphs and only a warning is logged.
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
        // Styles are copied before renaming, so m_graphs[0] and [1] keep their own names for the
        // other modes.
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
    // No selection (kInf) or frequency zero leaves the polar and time plots untouched.
    if (std::isinf(freq) || freq == 0.0)
        return;
    m_xyOpacity = m_mask->xyPointOpacity(freq);
    m_yxOpacity = m_mask->yxPointOpacity(freq);
    // Each segment needs an opacity. When the mask's vector has a different length, fill resets
    // the whole vector to fully opaque rather than padding it. Example: 120 segments and an empty
    // vector from the mask give 120 values of 1.0.
    const int n = m_results->segmentTimes.size();
    for (QVector<double>* v : {&m_xyOpacity, &m_yxOpacity})
        if (v->size() != n)
            v->fill(1.0, n);
    // A scale of 1 selects linear magnitudes; any other value selects the scaled ones. The choice
    // is copied into members whose addresses the polar graphs are given.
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
    // Only the first centroid of each polarization is passed to the time editor, and only when
    // centroids exist.
    if (!m_results->xyCentroidMag.isEmpty())
        m_timeEditor->updateCentroids(m_results->xyCentroidMag.first(), m_results->xyCentroidPhase.first(),
                                      m_results->yxCentroidMag.first(), m_results->yxCentroidPhase.first(), false);
}

// Builds six polar graphs. Each polarization appears once without opacity (styles 3 and 4) and
// once with per-segment opacity (styles 0 and 1). The centroids follow in styles 5 and 6.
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

// Mirrors the polar layout on the time axis: plain XY/YX series in styles 3 and 4, then the same
// series with opacity in styles 0 and 1. The time plot has no centroid graphs.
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
    // first and last need at least one segment.
    if (!t->isEmpty())
        setTimeAxisSpan(t->first(), t->last());
}

void CrossPowerEditorWindow::setTimeAxisSpan(double t0, double t1) {
    // Pads the span by a tenth on each side, or by 10 when there is one time or the span is not
    // increasing. Example: 100..600 gives 50..650; a single time of 100 gives 90..110.
    const double margin = t1 > t0 ? 0.1 * (t1 - t0) : 10.0;
    m_timeEditor->plot()->setDataRangeLimit(t0 - margin, t1 + margin, XAxis);
}

void CrossPowerEditorWindow::maskDataChanged(double freq) {
    // A drag reports a change per mouse move: recompute each frequency once per event-loop pass.
    m_pendingMaskChanges.insert(freq);
    if (!m_maskChangeTimer->isActive())
        m_maskChangeTimer->start();
}

void CrossPowerEditorWindow::flushMaskChanges() {
    // The pending set is taken as a snapshot and the member is emptied. Changes reported during
    // the recompute then queue for the next flush instead of altering the set being walked.
    const std::set<double> pending = std::move(m_pendingMaskChanges);
    m_pendingMaskChanges.clear();
    for (double freq : pending)
        recomputeFrequency(freq);
}

// A mask edit of the selected frequency reuses m_records. Any other frequency is recomputed
// through updateResultsForFreq, which repoints the results object. The selected frequency's
// records and output are therefore fetched and masked again so they describe the shown frequency.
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
    // Data is reloaded into the existing graphs, then both editor plots are redrawn explicitly.
    refreshResultsPlot(false);
    refreshSecondaryPlots(freq, false);
    m_timeEditor->plot()->replot();
    m_polarEditor->polarPlot()->replot();
}

// The type is cast to MtRotation unchecked, and the whole parameter set is pushed to the results
// object.
void CrossPowerEditorWindow::setCalculatorRotation(double angle, int type) {
    m_params.rotationAngle = angle;
    m_params.rotation = MtRotation(type);
    m_results->setupParams(m_params);
}

// There are two paths. For the same workbench, only frequencies edited under either index are
// recomputed. For a different one, the previous output is stored under its id, and the new
// workbench's output is fetched or created and gets its rotation. The selected frequency is then
// reloaded with the plot's signals blocked.
void CrossPowerEditorWindow::selectionChanged(QModelIndex newIndex, QModelIndex prevIndex) {
    m_selectionSeen = true;
    m_progressBar->show();
    m_clipboard->clear();
    setCursor(Qt::WaitCursor);
    const double x = m_resultsPlot->getSelectedX();

    bool ok = false;
    const unsigned mode = newIndex.data(OutputModeRole).toUInt(&ok);
    // A mode that does not convert falls back to resistivity.
    m_outputMode = ok ? OutputMode(mode) : OutputResistivity;
    const unsigned newId = newIndex.data(WorkbenchIdRole).toUInt();
    const unsigned prevId = prevIndex.data(WorkbenchIdRole).toUInt();

    try {
        if (newId == prevId && prevIndex.isValid()) {
            QList<double> before = m_mask->getEditedFrequenciesFromIdx(prevIndex);
            QList<double> after = m_mask->getEditedFrequenciesFromIdx(newIndex);
            // Nothing edited under either index: there is nothing to redraw, so the method returns
            // after restoring the inputs.
            if (before.isEmpty() && after.isEmpty()) {
                m_progressBar->hide();
                unsetCursor();
                disableInputs(false);
                return;
            }
            std::set<double> freqs = createSetFromLists(before, after);
            refreshResultsForFreqs(freqs);
        } else {
            // The outgoing workbench's results are saved before the results object is switched.
            if (prevIndex.isValid())
                m_outputs->insert(prevId, m_results->output());
            bool created = false;
            if (!m_outputs->contains(newId)) {
                // A new workbench starts from workbench 0's output if one is stored, otherwise
                // from an empty output.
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
            // The selected frequency x is skipped here because it is recomputed below.
            if (created && rotationDiffers)
                refreshResultsForAllFreqs(x);
        }

        const bool modeChanged = m_outputMode != OutputMode(prevIndex.data(OutputModeRole).toUInt());
        {
            // While the plot reloads and reselects x, its signals are not emitted.
            const QSignalBlocker blocker(m_resultsPlot);
            refreshResultsPlot(modeChanged);
            // Without a selected frequency, only the plot labels and graphs are refreshed.
            if (std::isfinite(x)) {
                updateResultsForFreq(x, QModelIndex());
                m_records = m_cache->getCrosspowersByFreq(x, false);
                m_resultsPlot->reloadData(false);
                m_resultsPlot->selectPointOnX(x, true);
                m_polarEditor->setFreqDefaultRanges(m_results->xyDefaultRange, m_results->yxDefaultRange);
            }
        }
        m_polarEditor->polarPlot()->drawGrid(false);
        // Secondary graphs are rebuilt only when the output mode changed; otherwise they reload.
        refreshSecondaryPlots(x, modeChanged);
    } catch (const VtException& e) {
        reportException(e);
    }
    m_progressBar->hide();
    unsetCursor();
}

// Returns the sorted union without duplicates: {1, 2} and {2, 4} give {1, 2, 4}.
std::set<double> CrossPowerEditorWindow::createSetFromLists(QList<double>& a, QList<double>& b) {
    std::set<double> out(a.begin(), a.end());
    out.insert(b.begin(), b.end());
    return out;
}

// Recomputes every frequency of the current output except skip. The bar's maximum comes from the
// cache's frequency count while the loop runs over the output's frequencies. The last status is
// that of skip, or empty when skip is infinite.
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

// The selected frequency is skipped when one is selected, and the bar advances only for the
// frequencies that are actually recomputed.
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
    // kInf marks "no selection", which other methods test with isinf or isfinite.
    m_results->setSelectedFrequency(kInf);
    showStatus(QString());
}

void CrossPowerEditorWindow::nextFreqRequested() {
    // Stepping is ignored while a filter runs.
    if (!m_filterRun)
        m_resultsPlot->selectNextX();
}

void CrossPowerEditorWindow::prevFreqRequested() {
    if (!m_filterRun)
        m_resultsPlot->selectPrevX();
}

// The scale is stored even without a selection. It applies when refreshSecondaryPlots next runs.
void CrossPowerEditorWindow::setLogScale(int scale) {
    m_polarScale = scale;
    if (hasSelectedFrequency())
        updateNewFrequency(m_resultsPlot->getSelectedX(), true);
}
