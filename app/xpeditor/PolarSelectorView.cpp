/*
 * Edits the magnitude/phase mask of the selected frequency for one cross-power curve at a time, XY
 * or YX, keeping a range in degrees for each. On load, each range is read from the mask model and
 * clamped to that frequency's limits. The checked curve's range is shown both as a sector on the
 * plot and in four spin boxes. Edits from either side land in the same range object: a sector drag
 * arrives through selectorValuesChanged, and a box edit through editingFinished or a 300 ms
 * debounce. modifyModel then redraws the sector, tells the time plot and stores the range in
 * radians. The XY/YX buttons act as an exclusive pair and decide which range getCurrentCurveRanges
 * returns.
 */
#include "xpeditor/PolarSelectorView.h"

#include "plots/PolarSelector.h"
#include "sites/CPProxyModel.h"
#include "ui_PolarSelectorView.h"
#include "vtlib/base/VtUtils.h"
#include "xpeditor/CrosspowerController.h"

#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Room for the plot: a circle about 200 px across with its title and angle labels, which leaves
// the time editor below it a usable height on a 720 px screen.
constexpr QSize kPlotRoom(260, 310);
constexpr double kDegPerRad = 180.0 / M_PI;

// Only the two phase fields are converted. Magnitudes and the other fields pass through unchanged.
MPMaskRange toDegrees(MPMaskRange r) {
    r.phaseStart *= kDegPerRad;
    r.phaseEnd *= kDegPerRad;
    return r;
}
MPMaskRange toRadians(MPMaskRange r) {
    r.phaseStart /= kDegPerRad;
    r.phaseEnd /= kDegPerRad;
    return r;
}
} // namespace

PolarSelectorView::PolarSelectorView(CPProxyModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_ui(new Ui::PolarSelectorView), m_refreshTimer(new QTimer(this)) {
    m_ui->setupUi(this);
    // Every box valueChanged restarts this single-shot timer, so a burst of spins or keystrokes
    // commits once, 300 ms after the last change.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(300);

    // Created without a parent; adding it to the view's layout below reparents it to this view.
    m_plot = new PolarSelector(nullptr);
    m_plot->setMinimumSize(10, 10);
    // A dock shorter than the plot's own floor drew the circle past its bottom edge; the plot draws
    // smaller instead.
    m_plot->minimumPlotSize = QSize(10, 10);
    m_ui->polarSelectorLayout->addWidget(m_plot, 0, 0, 1, 4);
    m_plot->setTitle(tr("Frequency not selected"));
    m_plot->setPhaseUnit(Degrees);
    m_plot->drawGrid(true);

    // A sector dragged on the plot replaces the checked curve's range and is written to the model.
    connect(m_plot, &PolarSelector::selectorChanged, this, &PolarSelectorView::selectorValuesChanged);
    connect(m_ui->xyBtn, &QPushButton::clicked, this, &PolarSelectorView::xyBtn_clicked);
    connect(m_ui->yxBtn, &QPushButton::clicked, this, &PolarSelectorView::yxBtn_clicked);
    for (QDoubleSpinBox* box : {static_cast<QDoubleSpinBox*>(m_ui->minMagnitudeBox),
                                static_cast<QDoubleSpinBox*>(m_ui->maxMagnitudeBox),
                                static_cast<QDoubleSpinBox*>(m_ui->minPhaseBox),
                                static_cast<QDoubleSpinBox*>(m_ui->maxPhaseBox)}) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), m_refreshTimer,
                qOverload<>(&QTimer::start));
    }
    connect(m_ui->minMagnitudeBox, &QDoubleSpinBox::editingFinished, this,
            &PolarSelectorView::minMagnitudeBoxValEdited);
    connect(m_ui->maxMagnitudeBox, &QDoubleSpinBox::editingFinished, this,
            &PolarSelectorView::maxMagnitudeBoxValEdited);
    connect(m_ui->minPhaseBox, &QDoubleSpinBox::editingFinished, this, &PolarSelectorView::minPhaseBoxValEdited);
    connect(m_ui->maxPhaseBox, &QDoubleSpinBox::editingFinished, this, &PolarSelectorView::maxPhaseBoxValEdited);
    connect(m_refreshTimer, &QTimer::timeout, this, &PolarSelectorView::refreshBoxes);
    connect(m_ui->linearRadio, &QRadioButton::clicked, this, &PolarSelectorView::logScaleChanged);
    connect(m_ui->cubicRadio, &QRadioButton::clicked, this, &PolarSelectorView::logScaleChanged);
    // The scale chosen by the radio buttons goes straight to the plot.
    connect(this, &PolarSelectorView::logScaleChangeRequest, m_plot, &PolarSelector::setLogScale);

    // Boxes and buttons stay disabled until a frequency is selected, the mask is editable and the
    // plot has data.
    enableBoxes(false);
    enableButtons(false);
    layout()->setContentsMargins(0, 0, 0, 0);
}

PolarSelectorView::~PolarSelectorView() {
    delete m_ui;
}

QSize PolarSelectorView::sizeHint() const {
    // Worked example: with a layout spacing of 6 and a controls column hinting 180×250, the hint
    // is 446×310.
    const QSize controls = m_ui->controlsColumn->sizeHint();
    return QSize(kPlotRoom.width() + layout()->spacing() + controls.width(),
                 std::max(kPlotRoom.height(), controls.height()));
}

void PolarSelectorView::setController(CrosspowerController* controller) {
    m_controller = controller;
    // The controller becomes an event filter on these widgets, so it sees their events before they
    // do.
    for (QObject* o : std::initializer_list<QObject*>{m_ui->minMagnitudeBox, m_ui->maxMagnitudeBox, m_ui->minPhaseBox,
                                                      m_ui->maxPhaseBox, m_ui->linearRadio, m_ui->cubicRadio, m_plot})
        o->installEventFilter(controller);
}

MPMaskRange PolarSelectorView::getCurrentRangesInRad(CurveType curve) const {
    // Any curve other than CurveXY, CurveNone included, yields the YX range.
    return toRadians(curve != CurveXY ? m_yxRange : m_xyRange);
}

void PolarSelectorView::ensureRangeLimits(MPMaskRange& range, const MPMaskRange& limits) {
    // Magnitudes are pulled inside the limits. Phase edges lying exactly at -180 or 180 take the
    // limits' start and end instead.
    if (limits.magMin > range.magMin)
        range.magMin = limits.magMin;
    if (range.magMax > limits.magMax)
        range.magMax = limits.magMax;
    if (isEqual(range.phaseStart, -180.0, 0.0))
        range.phaseStart = limits.phaseStart;
    if (isEqual(range.phaseEnd, 180.0, 0.0))
        range.phaseEnd = limits.phaseEnd;
    // An inverted or zero-width magnitude span is rebuilt below magMax. Example: magMin 5 and
    // magMax 3 give magMin 2.999.
    if (range.magMin > range.magMax)
        range.magMin = range.magMax - 0.001;
    if (isEqual(range.magMin, range.magMax, 0.0))
        range.magMin = range.magMax - 0.001;
    // Equal phase edges would leave an empty sector, so the end is nudged by 0.0001.
    if (isEqual(range.phaseStart, range.phaseEnd, 0.0))
        range.phaseEnd += 0.0001;
}

bool PolarSelectorView::plotHasData() const {
    return !m_plot->graphEntries.isEmpty();
}

bool PolarSelectorView::hasFrequency() const {
    // This rejects +inf (no selection), 0, negative values and NaN.
    return std::isfinite(m_frequency) && m_frequency > 0.0;
}

void PolarSelectorView::selectedFrequencyChanged(double frequency, MPMaskRange xy, MPMaskRange yx) {
    // Seven significant digits: 1234.5678 is shown as "Frequency: 1234.568 Hz".
    m_plot->setTitle(tr("Frequency: ") + QString::number(frequency, 'g', 7) + tr(" Hz"));
    m_frequency = frequency;
    m_xyLimits = xy;
    m_yxLimits = yx;
    loadRanges(false);
}

void PolarSelectorView::setFreqDefaultRanges(MPMaskRange xy, MPMaskRange yx) {
    // Only stores the limits; they take effect at the next loadRanges.
    m_xyLimits = xy;
    m_yxLimits = yx;
}

void PolarSelectorView::loadRanges(bool doReplot) {
    // No frequency is selected, so there is nothing to read the mask at.
    if (std::isinf(m_frequency) || m_frequency == 0.0)
        return;
    const auto read = [this](CurveType curve, const MPMaskRange& limits) {
        const QVariant data = m_model->getMaskData(curve, m_frequency);
        // With no stored mask at this frequency, the frequency's limits themselves become the
        // range.
        if (!data.isValid())
            return limits;
        MPMaskRange range;
        range.curve = 0;
        // A value of another type leaves the default range, with its curve field set to 0.
        if (data.canConvert<MPMaskRange>())
            range = data.value<MPMaskRange>();
        return toDegrees(range);
    };
    m_xyRange = read(CurveXY, m_xyLimits);
    m_yxRange = read(CurveYX, m_yxLimits);
    ensureRangeLimits(m_xyRange, m_xyLimits);
    ensureRangeLimits(m_yxRange, m_yxLimits);
    // The ranges are always refreshed, but widgets are updated only when the mask is editable and
    // the plot has data.
    if (m_editable && plotHasData()) {
        updateBoxes();
        enableButtons(true);
        enableBoxes(true);
        updateSector(doReplot);
    }
}

void PolarSelectorView::frequencySelectionCleared() {
    // Infinity marks "no frequency", so loadRanges and modifyModel do nothing until a new
    // frequency arrives.
    m_frequency = std::numeric_limits<double>::infinity();
    m_plot->clearGraphs(true, false);
    m_plot->setTitle(tr("Frequency not selected"));
    // Without a frequency there is nothing the sector could be stored at.
    m_plot->setSelectorVisible(false);
    m_plot->replot();
    enableBoxes(false);
    enableButtons(false);
}

void PolarSelectorView::setPolarViewEditable(bool editable) {
    m_editable = editable;
    // Whether either curve button is checked decides if the boxes can be enabled.
    const bool curveOn = m_ui->xyBtn->isChecked() || m_ui->yxBtn->isChecked();
    if (editable) {
        if (plotHasData()) {
            enableButtons(true);
            if (curveOn)
                updateBoxes();
            // With no curve checked, the boxes stay disabled and zeroed.
            enableBoxes(curveOn);
        }
    } else {
        enableButtons(false);
        m_plot->setSelectorVisible(false);
        enableBoxes(false);
        m_plot->replot();
    }
}

void PolarSelectorView::maskSelectionChanged(QModelIndex newIdx, QModelIndex) {
    // Row 0, and an invalid index (row -1), both make the view read-only.
    m_editable = newIdx.row() > 0;
    if (!m_editable) {
        setPolarViewEditable(false);
        return;
    }
    loadRanges(false);
    // The time plot's band is refreshed only when a curve is checked, the buttons are enabled and
    // a frequency is set.
    if ((m_ui->xyBtn->isChecked() || m_ui->yxBtn->isChecked()) && m_ui->xyBtn->isEnabled() && hasFrequency())
        emit updatePolarItemInTimePlot(getCurrentCurveRanges(), m_activeCurve, true);
    m_plot->replot();
}

MPMaskRange& PolarSelectorView::getCurrentCurveRanges() {
    // With neither button checked this returns the YX range, so writes from boxes or the sector
    // land there.
    return m_ui->xyBtn->isChecked() ? m_xyRange : m_yxRange;
}

CurveType PolarSelectorView::getCurrentCurveType() const {
    if (m_ui->xyBtn->isChecked())
        return CurveXY;
    if (m_ui->yxBtn->isChecked())
        return CurveYX;
    return CurveNone;
}

void PolarSelectorView::curveClicked(CurveType curve) {
    // The two buttons are kept exclusive here by unchecking the other one.
    QPushButton* own = curve == CurveXY ? m_ui->xyBtn : m_ui->yxBtn;
    QPushButton* other = curve == CurveXY ? m_ui->yxBtn : m_ui->xyBtn;
    // Read after the click has already toggled the button, so this is its new state.
    const bool on = own->isChecked();
    other->setChecked(false);
    m_plot->curve = curve;
    m_activeCurve = curve;
    // When the button was unchecked, enableBoxes(false) zeroes the boxes, and updateBoxes then
    // finds no checked curve and leaves them off.
    enableBoxes(on);
    updateBoxes();
    updateSector(true);
    if (curve == CurveXY)
        emit xyClicked(m_xyRange, on);
    else
        emit yxClicked(m_yxRange, on);
}

void PolarSelectorView::xyBtn_clicked() {
    curveClicked(CurveXY);
}

void PolarSelectorView::yxBtn_clicked() {
    curveClicked(CurveYX);
}

void PolarSelectorView::updateBoxes() {
    if (!m_ui->xyBtn->isChecked() && !m_ui->yxBtn->isChecked()) {
        enableBoxes(false);
        return;
    }
    const MPMaskRange& r = getCurrentCurveRanges();
    // Blocking keeps these programmatic values from restarting the refresh timer and being
    // committed back as edits.
    const QSignalBlocker b1(m_ui->minMagnitudeBox), b2(m_ui->maxMagnitudeBox), b3(m_ui->minPhaseBox),
        b4(m_ui->maxPhaseBox);
    m_ui->minMagnitudeBox->setValue(r.magMin);
    m_ui->maxMagnitudeBox->setValue(r.magMax);
    m_ui->minPhaseBox->setValue(r.phaseStart);
    m_ui->maxPhaseBox->setValue(r.phaseEnd);
}

void PolarSelectorView::updateSector(bool doReplot) {
    // If both buttons were somehow checked, XY would win.
    const bool xy = m_editable && m_ui->xyBtn->isChecked();
    const bool yx = !xy && m_editable && m_ui->yxBtn->isChecked();
    if (xy || yx) {
        m_plot->setSelectorColor(xy ? m_xyPen : m_yxPen, xy ? m_xyFill : m_yxFill);
        m_plot->setSelectorRange(xy ? m_xyRange : m_yxRange);
    }
    m_plot->setSelectorVisible(xy || yx);
    if (doReplot)
        m_plot->replot();
}

void PolarSelectorView::enableBoxes(bool enable) {
    // A request to enable is ignored unless the view is editable and a curve is checked. Disabling
    // always applies.
    if (enable && !(m_editable && (m_ui->xyBtn->isChecked() || m_ui->yxBtn->isChecked())))
        return;
    QDoubleSpinBox* boxes[] = {m_ui->minMagnitudeBox, m_ui->maxMagnitudeBox, m_ui->minPhaseBox, m_ui->maxPhaseBox};
    for (QDoubleSpinBox* box : boxes)
        box->setEnabled(enable);
    if (!enable) {
        // Signals are blocked so the zeroing below does not start the timer or reach the model.
        for (QDoubleSpinBox* box : boxes)
            box->blockSignals(true);
        // Lowering the magnitude minimums lets the value 0 stick instead of being clamped up.
        m_ui->minMagnitudeBox->setMinimum(0);
        m_ui->maxMagnitudeBox->setMinimum(0);
        for (QDoubleSpinBox* box : boxes) {
            box->setValue(0);
            box->blockSignals(false);
        }
    }
}

void PolarSelectorView::enableButtons(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->xyBtn, m_ui->yxBtn, m_ui->cubicRadio, m_ui->linearRadio})
        w->setEnabled(enable);
}

void PolarSelectorView::minMagnitudeBoxValEdited() {
    // Stopping the pending debounce keeps this edit from being committed a second time.
    m_refreshTimer->stop();
    double value = m_ui->minMagnitudeBox->value();
    // A minimum above the maximum is clamped to it. Example: min 5 with max 3 puts 3 in the box
    // and in the range.
    if (value > m_ui->maxMagnitudeBox->value()) {
        value = m_ui->maxMagnitudeBox->value();
        const QSignalBlocker block(m_ui->minMagnitudeBox);
        m_ui->minMagnitudeBox->setValue(value);
    }
    getCurrentCurveRanges().magMin = value;
    modifyModel();
}

void PolarSelectorView::maxMagnitudeBoxValEdited() {
    m_refreshTimer->stop();
    double value = m_ui->maxMagnitudeBox->value();
    if (value < m_ui->minMagnitudeBox->value()) {
        value = m_ui->minMagnitudeBox->value();
        const QSignalBlocker block(m_ui->maxMagnitudeBox);
        m_ui->maxMagnitudeBox->setValue(value);
    }
    getCurrentCurveRanges().magMax = value;
    modifyModel();
}

void PolarSelectorView::minPhaseBoxValEdited() {
    m_refreshTimer->stop();
    getCurrentCurveRanges().phaseStart = m_ui->minPhaseBox->value();
    modifyModel();
}

void PolarSelectorView::maxPhaseBoxValEdited() {
    m_refreshTimer->stop();
    getCurrentCurveRanges().phaseEnd = m_ui->maxPhaseBox->value();
    modifyModel();
}

void PolarSelectorView::refreshBoxes() {
    // Only the box holding focus is committed. A magnitude is taken only while min < max strictly;
    // otherwise it waits for editingFinished, which clamps it.
    QWidget* focus = focusWidget();
    const double minMag = m_ui->minMagnitudeBox->value();
    const double maxMag = m_ui->maxMagnitudeBox->value();
    // Focus can sit either on the spin box or on its inner line edit.
    if (focus == m_ui->maxMagnitudeBox || focus == m_ui->maxMagnitudeBox->findChild<QLineEdit*>()) {
        if (maxMag > minMag) {
            getCurrentCurveRanges().magMax = maxMag;
            modifyModel();
        }
    } else if (focus == m_ui->minMagnitudeBox || focus == m_ui->minMagnitudeBox->findChild<QLineEdit*>()) {
        if (minMag < maxMag) {
            getCurrentCurveRanges().magMin = minMag;
            modifyModel();
        }
    } else if (focus == m_ui->minPhaseBox || focus == m_ui->minPhaseBox->findChild<QLineEdit*>()) {
        getCurrentCurveRanges().phaseStart = m_ui->minPhaseBox->value();
        modifyModel();
    } else if (focus == m_ui->maxPhaseBox || focus == m_ui->maxPhaseBox->findChild<QLineEdit*>()) {
        getCurrentCurveRanges().phaseEnd = m_ui->maxPhaseBox->value();
        modifyModel();
    }
}

void PolarSelectorView::logScaleChanged(bool checked) {
    if (!checked)
        return;
    // The linear radio requests scale 1; the other sender, the cubic radio, requests 3.
    emit logScaleChangeRequest(sender() == m_ui->linearRadio ? 1 : 3);
}

void PolarSelectorView::selectorValuesChanged(MPMaskRange ranges) {
    // The dragged range replaces the checked curve's range; the boxes mirror it, then it is
    // stored.
    getCurrentCurveRanges() = ranges;
    updateBoxes();
    modifyModel();
}

void PolarSelectorView::modifyModel() {
    // Mask row 0 and no selection are never written.
    if (m_model->getSelectedIndex().row() <= 0)
        return;
    // Frequency 0 would mean "the model's current frequency" and +inf is no frequency at all.
    if (!hasFrequency())
        return;
    updateSector(false);
    // The copy is converted to radians for the model, while the view's own range stays in degrees.
    MPMaskRange copy = getCurrentCurveRanges();
    emit updatePolarItemInTimePlot(copy, m_activeCurve, false);
    m_model->modifyMaskData(m_activeCurve, QVariant::fromValue(toRadians(copy)), m_frequency);
}
