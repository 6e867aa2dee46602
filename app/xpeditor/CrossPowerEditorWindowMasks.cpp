// CrossPowerEditorWindow: mask copying and filter runs.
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

// The first parameter is not used. Copying is offered only for a valid row other than row 0, and
// only while a frequency is selected. This matches the row-0 refusals in the copy and paste paths
// below.
void CrossPowerEditorWindow::updateCopyActions(const CPProxyModel*, const QModelIndex& newIndex) {
    setCopyActionsEnabled(newIndex.isValid() && newIndex.row() != 0 && hasSelectedFrequency());
}

// The neighbour is looked up by exact equality of the selected x in the results' frequency list.
// CopyNext steps to the lower index. For example, with frequencies [100, 50, 10] and 50 selected
// (i = 1), CopyNext gives 100 and CopyPrev gives 10. The result is -1 for no selection, an
// unmatched x, or a step past either end.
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

// Refuses during a filter run or when mp row 0 is selected. The QSignalBlocker silences the mask
// model only until the method returns, so the caller refreshes afterwards. In exclusive mode only
// the curve shown in the polar editor is written. Any other curve type writes nothing but still
// returns true.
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

// Time ranges live only under CurveXY. The incoming list is taken by value and is merged with what
// the target frequency already holds, skipping exact duplicates, then stable-sorted. For example,
// incoming [A] with stored [B, A] gives [A, B] before sorting. An empty merged list writes nothing
// yet still counts as a copy.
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

// -1 marks that there is no neighbour.
void CrossPowerEditorWindow::copyToAdjacent(CopyDirection direction, bool magPhase, bool time) {
    // A filter run holds the mask model silent and the inputs disabled: nothing is copied then.
    if (m_filterRun || selectedRowIsZero(m_workbenchProxy))
        return;
    const double target = getAdjacentFreq(direction);
    if (target == -1)
        return;
    bool copied = false;
    // Each copy call sits left of `|| copied`, so the time copy still runs when the
    // magnitude/phase copy already succeeded. Swapping the operands would short-circuit it.
    if (magPhase)
        copied = copyMpRangesToFreq(m_polarEditor->getCurrentRangesInRad(CurveXY),
                                    m_polarEditor->getCurrentRangesInRad(CurveYX), target) ||
                 copied;
    if (time)
        copied = copyTimeRangesToFreq(m_timeEditor->getTimeRanges(), target) || copied;
    // The selection moves in the same direction as the copy only when something was written. This
    // leaves the user on the frequency that received the masks.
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

// Takes a snapshot of the masks shown for the selected frequency: magnitude/phase ranges in
// radians plus the time ranges. hasContent is what enables pasting.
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
    // Both copies run as separate statements, so one refusing does not stop the other. The
    // selected frequency is redrawn only if either one wrote.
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
    // With workbench or mp row 0 selected, the time editor's plot drops its polar plot items.
    if (selectedRowIsZero(m_workbenchProxy) || selectedRowIsZero(m_mpProxy))
        m_timeEditor->plot()->removePolarPlotItems();
    // Y-axis units are shown for every output mode except impedance, on both the results plot and
    // the time editor.
    const bool units = m_mapper->currentOutputMode() != OutputImpedance;
    m_resultsPlot->setShowUnits(0, units, YAxis);
    m_timeEditor->plot()->setShowUnits(0, units, YAxis);
}

void CrossPowerEditorWindow::mpMaskSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex) {
    updateCopyActions(m_mpProxy, newIndex);
    m_polarEditor->maskSelectionChanged(newIndex, prevIndex);
}

void CrossPowerEditorWindow::timeMaskSelectionChanged(QModelIndex newIndex, QModelIndex prevIndex) {
    // The time editor receives the first centroid of each curve before the selection change
    // reaches it. This is skipped while no centroids are computed.
    if (!m_results->xyCentroidMag.isEmpty())
        m_timeEditor->updateCentroids(m_results->xyCentroidMag.first(), m_results->xyCentroidPhase.first(),
                                      m_results->yxCentroidMag.first(), m_results->yxCentroidPhase.first(), false);
    updateCopyActions(m_timeProxy, newIndex);
    m_timeEditor->maskSelectionchanged(newIndex, prevIndex);
}

// Drops both the in-memory output and the plot cache file of that workbench.
void CrossPowerEditorWindow::deleteWorkbenchPlotcache(uint32_t workbenchIndex) {
    m_outputs->remove(workbenchIndex);
    QFile::remove(MTProcessSite::getPlotCacheFileName(m_siteFolder, int(workbenchIndex)));
}

void CrossPowerEditorWindow::waitForPreviousFilterThread() {
    // Cancel restores the window at once while the stopped thread may still finish a
    // frequency: the editor never runs two filter threads.
    if (m_filterThread) {
        // stop is called directly on this thread, then wait blocks until the old thread has
        // returned. The QPointer is null once the finished thread has been deleted, so an ended
        // run is not waited on.
        QMetaObject::invokeMethod(m_filterThread, "stop", Qt::DirectConnection);
        m_filterThread->wait();
    }
}

// Every connection is made before start, so a thread that ends at once still delivers finished.
// m_runThread keeps the pointer after deleteLater clears m_filterThread. It is only compared,
// never dereferenced. editorClosing and Cancel both stop the thread. The progress range is
// 0..steps, one step per frequency.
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

// The finished signal of a thread stopped by waitForPreviousFilterThread arrives queued, after the
// next run has set m_runThread. The identity test keeps it from ending that newer run. Once a
// finish slot has cleared m_filterRun, this call does nothing.
void CrossPowerEditorWindow::filterThreadEnded(QThread* thread) {
    // A thread that failed reported its error and emits no finishing signal: its end still
    // ends the run, as Cancel does.
    if (m_filterRun && m_runThread == thread)
        maskFilterThreadFinished();
}

void CrossPowerEditorWindow::robustAdded(QString robustName, RobustAlgorithm robustType, double threshold,
                                         double maxRejectRatio) {
    waitForPreviousFilterThread();
    // Mask signals stay blocked for the whole run and are released in maskFilterThreadFinished.
    m_mask->blockSignals(true);
    auto* thread = new RobustThread(robustName, m_cache, robustType, threshold, maxRejectRatio);
    connect(thread, &RobustThread::robustFinished, this, &CrossPowerEditorWindow::robustFinished);
    connect(thread, &RobustThread::frequencyUpdated, this, &CrossPowerEditorWindow::robustFreqUpdated);
    // Unlike the magnitude/phase run, the robust run also stops the cache's crosspowersReady from
    // redrawing the window. maskFilterThreadFinished restores it.
    disconnect(m_cache, &CrosspowerDataInterface::crosspowersReady, this,
               QOverload<double>::of(&CrossPowerEditorWindow::updateNewFrequency));
    startFilterThread(thread, tr("Creating Robust Mask"), int(m_cache->frequencyCount()));
}

void CrossPowerEditorWindow::robustFreqUpdated(double freq, int numFreqProcessed, int totalFreqs) {
    m_progressBar->setValue(m_progressBar->value() + 1);
    // 'g' with precision 6 keeps six significant digits, so 0.00123456789 shows as 0.00123457.
    showStatus(tr("Applying Robust algorithm to frequency: %1 (%2/%3)")
                   .arg(QString::number(freq, 'g', 6))
                   .arg(numFreqProcessed)
                   .arg(totalFreqs));
}

void CrossPowerEditorWindow::robustFinished(QString robustName, QMap<int, QVariant> results) {
    // A result that arrives after Cancel belongs to a run the user gave up.
    if (!m_filterRun)
        return;
    // The run is ended first, which unblocks mask signals. The row added below then notifies the
    // views normally, and the later finished signal is ignored because m_filterRun is false.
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
    // The OutputMode argument is ignored.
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
    // m_selectionSeen is cleared just before addRow. If it is true afterwards, a selection change
    // during addRow already recomputed the results.
    list->addRow(name, data);
    if (m_selectionSeen)
        return;
    try {
        const double x = m_resultsPlot->getSelectedX();
        // Every frequency except the selected x is refreshed here. The selected one then goes
        // through updateNewFrequency. With no selection (x not finite), only the results plot is
        // redrawn.
        refreshResultsForAllFreqs(x);
        if (std::isfinite(x))
            updateNewFrequency(x, true);
        else
            refreshResultsPlot(false);
    } catch (const VtException& e) {
        reportException(e);
    }
}

// Only resets the run state and the progress widgets. Inputs and the cursor are restored by
// maskFilterThreadFinished.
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
    // The status is set before endFilterRun and names the selected frequency, or is cleared when
    // none is selected.
    showStatus(hasSelectedFrequency() ? getStatusText(m_resultsPlot->getSelectedX(), 0) : QString());
    endFilterRun();
    // The cache link is removed first and then rebuilt by connectCacheToWindow. Inputs are
    // re-enabled only after that.
    disconnect(m_cache, &CrosspowerDataInterface::crosspowersReady, this,
               QOverload<double>::of(&CrossPowerEditorWindow::updateNewFrequency));
    connectCacheToWindow();
    disableInputs(false);
    unsetCursor();
}
