/*
 * Ties the time plot to the time mask model, one frequency at a time. Selecting a frequency clears
 * the plot, reads the zones stored under XY and YX for it, merges them into one list and loads
 * that list into the plot. Each zone change the user makes comes back through
 * userChangedTimeSelections and is written to XY, sorted by start. Whether the selected mask row
 * can be edited and whether the plot has data together decide the add and delete buttons.
 * m_frequency is infinity while no frequency is selected, and no model write happens then.
 */
#include "xpeditor/TimeBasedEditingView.h"

#include "common/VeltropUtil.h"
#include "sites/CPProxyModel.h"
#include "xpeditor/TimeBasedEditingPlot.h"

#include "ui_TimeBasedEditingView.h"

#include <algorithm>
#include <cmath>

namespace {
// Any value that does not convert to a zone list, including an invalid QVariant, reads as an empty
// list.
QList<TimeMaskRange> rangesOf(const QVariant& v) {
    return v.canConvert<QList<TimeMaskRange>>() ? v.value<QList<TimeMaskRange>>() : QList<TimeMaskRange>();
}

// stable_sort keeps zones that compare equal in their plot order, so sorting the same list twice
// gives the same result.
void sortByStart(QList<TimeMaskRange>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), VeltropUtil::compareTimeMaskRange);
}
} // namespace

TimeBasedEditingView::TimeBasedEditingView(CPProxyModel* model, QWidget* parent, VTPlotDataType x,
                                           VTPlotDataType top, VTPlotDataType bottom)
    : QWidget(parent), m_ui(new Ui::TimeBasedEditingView), m_model(model) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    // The plot is a child of this view and goes with it; only m_ui is deleted by hand.
    m_plot = new TimeBasedEditingPlot(this, x, top, bottom);
    m_ui->plotLayout->addWidget(m_plot);
    m_plot->minLayoutSize = QSize(10, 10);
    m_plot->setMinimumSize(10, 10);
    m_ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    // The buttons stay off until an editable mask and a plot with data are both present.
    enableButtons(false);

    connect(m_plot, &TimeBasedEditingPlot::userChangedTimeSelections, this, &TimeBasedEditingView::updateModel);
    connect(m_plot, &TimeBasedEditingPlot::newItemDrawn, this, &TimeBasedEditingView::newItemAdded);
    connect(m_ui->newTimeSelection, &QPushButton::clicked, this, &TimeBasedEditingView::newTimeSelection_clicked);
    // QOverload picks the one-argument showCentroids; the plot also has a two-argument one.
    connect(m_ui->showCentroidCheck, &QCheckBox::toggled, m_plot,
            QOverload<bool>::of(&TimeBasedEditingPlot::showCentroids));
    connect(m_ui->deleteTimeSelection, &QPushButton::clicked, m_plot, &TimeBasedEditingPlot::removeSelectedItem);
}

TimeBasedEditingView::~TimeBasedEditingView() {
    delete m_ui;
}

// Infinity, NaN, zero and negative values all mean "no frequency".
bool TimeBasedEditingView::hasFrequency() const {
    return std::isfinite(m_frequency) && m_frequency > 0.0;
}

void TimeBasedEditingView::enableButtons(bool enable) {
    m_ui->newTimeSelection->setEnabled(enable);
    m_ui->deleteTimeSelection->setEnabled(enable);
}

QList<TimeMaskRange> TimeBasedEditingView::getTimeRanges() const {
    QList<TimeMaskRange> ranges = m_plot->getTimeSelections();
    sortByStart(ranges);
    return ranges;
}

void TimeBasedEditingView::selectedFrequencyChanged(double frequency) {
    m_frequency = frequency;
    // The previous frequency's zones go first, even when the new frequency is invalid or has no
    // zones.
    m_plot->removeAllItems();
    // Buttons are only switched on here, never off.
    if (m_editable && m_plot->hasData())
        enableButtons(true);
    if (!hasFrequency())
        return;
    const QVariant xyData = m_model->getMaskData(CurveXY, frequency);
    const QVariant yxData = m_model->getMaskData(CurveYX, frequency);
    QList<TimeMaskRange> xy = rangesOf(xyData);
    // When neither curve holds data, xy stays empty and the plot loads no zones.
    if (xyData.isValid() || yxData.isValid()) {
        const QList<TimeMaskRange> yx = rangesOf(yxData);
        // YX zones not already in XY are appended: XY {A,B} with YX {B,C} gives {A,B,C}.
        for (const TimeMaskRange& r : yx)
            if (!xy.contains(r))
                xy.append(r);
        // Older masks kept zones under YX too: from now on one list under XY.
        if (!yx.isEmpty() && m_editable) {
            // YX is emptied before the merged list goes to XY. Both writes happen only when
            // editable, so a read-only mask is left as stored.
            m_model->modifyMaskData(CurveYX, QVariant::fromValue(QList<TimeMaskRange>()), frequency);
            m_model->modifyMaskData(CurveXY, QVariant::fromValue(xy), frequency);
        }
    }
    m_plot->loadTimeSelections(xy);
}

void TimeBasedEditingView::frequencySelectionCleared() {
    m_frequency = std::numeric_limits<double>::infinity();
    m_plot->removeAllItems();
    m_plot->removePolarPlotItems();
    m_plot->clearGraphs();
    m_plot->replot();
    enableButtons(false);
}

void TimeBasedEditingView::setTimeViewEditable(bool editable) {
    m_editable = editable;
    if (!editable) {
        m_plot->removeAllItems();
        enableButtons(false);
    } else if (m_plot->hasData()) {
        enableButtons(true);
    }
}

void TimeBasedEditingView::maskSelectionchanged(QModelIndex newIdx, QModelIndex) {
    m_editable = newIdx.isValid() && newIdx.row() != 0;
    if (!m_editable) {
        m_plot->removeAllItems();
        enableButtons(false);
    } else if (m_plot->hasData()) {
        enableButtons(true);
    }
    // Reloading the current frequency shows the newly selected mask's zones and, when editable,
    // moves any YX zones to XY.
    if (hasFrequency())
        selectedFrequencyChanged(m_frequency);
    m_plot->replot();
}

void TimeBasedEditingView::updateCentroids(double xyAmp, double xyPhs, double yxAmp, double yxPhs,
                                           bool doReplot) {
    m_plot->updateCentroids(xyAmp, xyPhs, yxAmp, yxPhs);
    m_plot->showCentroids(m_ui->showCentroidCheck->isChecked(), doReplot);
}

void TimeBasedEditingView::polarXyClicked(MPMaskRange range, bool showItem) {
    m_plot->polarXyClicked(range, showItem);
}

void TimeBasedEditingView::polarYxClicked(MPMaskRange range, bool showItem) {
    m_plot->polarYxClicked(range, showItem);
}

void TimeBasedEditingView::updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType, bool replot) {
    m_plot->updatePolarItemInTimePlot(ranges, curveType, replot);
}

void TimeBasedEditingView::updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType) {
    updatePolarItemInTimePlot(ranges, curveType, false);
}

void TimeBasedEditingView::newTimeSelection_clicked() {
    const QModelIndex selected = m_model->getSelectedIndex();
    // With no mask selected, or row 0 selected, a new time mask row is added first, so the zone
    // has a mask to go into.
    if (!selected.isValid() || selected.row() == 0)
        m_model->addRow(tr("Time Mask"), {});
    m_plot->addNewTimeSelection();
    // The button stays off until newItemDrawn reaches newItemAdded.
    m_ui->newTimeSelection->setEnabled(false);
}

void TimeBasedEditingView::updateModel(QList<TimeMaskRange> ranges) {
    if (!hasFrequency())
        return;
    sortByStart(ranges);
    // An empty list is stored as an invalid QVariant, which rangesOf reads back as empty.
    m_model->modifyMaskData(CurveXY, ranges.isEmpty() ? QVariant() : QVariant::fromValue(ranges), m_frequency);
}

void TimeBasedEditingView::newItemAdded() {
    if (m_plot->hasData() && m_editable)
        enableButtons(true);
}
