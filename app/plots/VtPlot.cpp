/*
 * Wraps a QCustomPlot in a widget, with an optional tool bar above it, and spreads most operations
 * over a list of VtAxisRect objects, one call per rect. setup must run first: it creates the plot,
 * the optional title rows, the two single-shot timers, the data-type table and the signal
 * connections. setupPointLbl and initAllAxisConnections only reach rects that axisRects already
 * holds. Graph groups live in a map keyed by increasing integers, and two raw pointers mark the
 * selected and highlighted groups; the removal, clearing and overlay-legend paths all keep those
 * pointers in step with the map. Time gates and the PNG and print exports work on the first rect
 * or on the whole plot.
 */
#include "plots/VtPlot.h"

#include "common/VtFileDialog.h"
#include "plots/AxisRangeRules.h"
#include "plots/SpecialCheckboxLegendItem.h"
#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "plots/VtPlottableLegendItem.h"
#include "plots/WarningLegendItem.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {
// The wheel timer is restarted on every wheel step, so the adjusting replot runs once, 300 ms
// after the last step.
constexpr int kWheelReplotDelayMs = 300;
// Hover info appears only after the pointer has rested this long.
constexpr int kPointInfoDelayMs = 100;
// The PNG export has a fixed pixel size, whatever the widget's size on screen.
constexpr int kPngWidth = 1920;
constexpr int kPngHeight = 1080;
// Passed to savePng as the resolution written into the file, in dots per inch by default.
constexpr int kPngResolution = 96;

} // namespace

// Strong focus lets both clicks and Tab give the widget focus, so focusInEvent and focusOutEvent
// can switch the focus look. The plot is not created here; setup adds it below the tool bar.
VtPlot::VtPlot(QWidget* parent, bool withToolbar) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Zero spacing and margins let the tool bar and the plot fill the widget edge to edge.
    layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setMargin(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
    if (withToolbar) {
        toolbar = new QToolBar(this);
        // Its items changing size lay out a wrapping tool bar's rows again.
        toolbar->installEventFilter(this);
        layout->addWidget(toolbar);
    }
}

// Rects and groups are held by raw pointer in containers and deleted here. The plot, a child of
// this widget, is deleted before the QWidget base would delete it, and its pointer is reset.
VtPlot::~VtPlot() {
    qDeleteAll(axisRects);
    axisRects.clear();
    delete plot;
    plot = nullptr;
    qDeleteAll(groups);
    groups.clear();
}

// ---------------------------------------------------------------------------------------------
// Set-up

void VtPlot::setup(bool withTitles) {
    // clear() removes the plot's default axis rect, so the layout starts empty and every element
    // is placed explicitly.
    plot = new QCustomPlot(this);
    plot->plotLayout()->clear();
    // Drawing without antialiasing during a drag keeps range drags responsive.
    plot->setNoAntialiasingOnDrag(true);

    // Without titles, title and subtitle stay null, and every title method below returns early.
    if (withTitles) {
        title = new QCPTextElement(plot);
        title->setSelectable(false);
        QFont font = title->font();
        // On Qt's 0–99 weight scale, 50 is normal and 75 is bold, the values setTitleFont also
        // uses.
        font.setWeight(50);
        title->setFont(font);
        // Each title element takes the next free layout row and advances nextLayoutRow, so later
        // elements go below it.
        plot->plotLayout()->addElement(nextLayoutRow++, 0, title);
        title->setVisible(false);

        subtitle = new QCPTextElement(plot);
        // The subtitle copies the title's font, including its normal weight, and then sets point
        // size 9.
        QFont subFont = title->font();
        subFont.setPointSize(9);
        subtitle->setFont(subFont);
        plot->plotLayout()->addElement(nextLayoutRow++, 0, subtitle);
        subtitle->setVisible(false);
    }

    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables | QCP::iSelectAxes |
                          QCP::iSelectLegend);
    // Legend items are built explicitly (plottable, warning and checkbox items), so plottables
    // must not add themselves.
    plot->setAutoAddPlottableToLegend(false);
    // Right clicks then emit customContextMenuRequested, which is connected to
    // customMenuContextRequested.
    plot->setContextMenuPolicy(Qt::CustomContextMenu);

    // replotTimer delays the adjusting replot after wheel zooms; pointInfoTimer delays hover info
    // until the pointer stops.
    replotTimer = new QTimer(this);
    replotTimer->setSingleShot(true);
    pointInfoTimer = new QTimer(this);
    pointInfoTimer->setSingleShot(true);

    layout->addWidget(plot);

    // The data-type table is filled before the connections are made.
    setupdataTypes();
    initConnections();
}

// Each type gets a label, a unit, a list of axis values, and a range running from the first to the
// last entry. For Phase, {200, -200} gives rangeStart 200 and rangeEnd -200.
void VtPlot::setupdataTypes() {
    auto insert = [this](VTPlotDataType type, const QString& label, const QString& unit,
                         const QList<double>& values) {
        VTPlotDataTypeProp prop;
        prop.label = label;
        prop.unit = unit;
        prop.values = values;
        prop.rangeStart = values.first();
        prop.rangeEnd = values.last();
        dataTypes.insert(type, prop);
    };
    // Built from code points, so the source file holds only ASCII.
    const QString ohmMetre = QString(QChar(0x03A9)) + QChar(0x00B7) + QLatin1Char('m');
    insert(AmplitudeOhmM, tr("Amplitude"), ohmMetre, AxisRangeRules::decadeLadder(11, -12));
    insert(AmplitudeMvNt, tr("Amplitude"), QStringLiteral("mV/nT"), AxisRangeRules::decadeLadder(11, -12));
    insert(Phase, tr("Phase"), QString(QChar(0x00B0)), {200, -200});
    // The two frequency types pass the same bounds in opposite order, one for each axis direction.
    insert(FrequencyDescending, tr("Frequency"), QStringLiteral("Hz"), AxisRangeRules::decadeLadder(5, -6));
    insert(FrequencyAscending, tr("Frequency"), QStringLiteral("Hz"), AxisRangeRules::decadeLadder(-6, 5));
    insert(Index, tr("Index"), QString(), {1000, 0});
    insert(DateTimeGps, tr("Time & date"), QStringLiteral("GPS"), {9e9, 0});
    insert(NormalizedToOne, tr("Normalized To 1"), QString(), {10, 1, 0.1, 0.01});
    insert(NoiseDensity, tr("nT/sqrt(Hz)"), QString(), AxisRangeRules::decadeLadder(3, -12));
    insert(SignalRatio, tr("Signal Ratio"), QString(), {1.15, 0});
}

void VtPlot::initConnections() {
    // Only the title gets a double-click handler. titleDoubleClick is called with the title
    // element and no event.
    if (title)
        connect(title, &QCPTextElement::doubleClicked, this,
                [this](QMouseEvent*) { titleDoubleClick(nullptr, title); });
    connect(plot, &QCustomPlot::plottableClick, this, &VtPlot::plottableClicked);
    connect(plot, &QCustomPlot::beforeReplot, this, &VtPlot::checkAxisRangeLimit);
    connect(plot, &QCustomPlot::legendClick, this, &VtPlot::legendClicked);
    // Two slots listen to mouseRelease. Qt calls them in connection order, so checkSelection
    // finishes before the replot lambda adjusts ranges and redraws.
    connect(plot, &QCustomPlot::mouseRelease, this, &VtPlot::checkSelection);
    connect(plot, &QCustomPlot::mousePress, this, &VtPlot::recordMouseDown);
    connect(plot, &QCustomPlot::mouseWheel, this, [this](QWheelEvent*) { mouseWheel(); });
    // Two slots listen to mouseMove as well: warning tooltips first, then the hover-info timer
    // below.
    connect(plot, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { showWarningToolTip(event->pos()); });
    connect(plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { replot(); });
    connect(plot, &QWidget::customContextMenuRequested, this, &VtPlot::customMenuContextRequested);
    connect(replotTimer, &QTimer::timeout, this, &VtPlot::replot);
    connect(pointInfoTimer, &QTimer::timeout, this, &VtPlot::showPointInfo);
    connect(plot, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent* event) { userDblclicked(event->pos()); });
    // Each move restarts the 100 ms timer, so showPointInfo runs only once the pointer has stayed
    // still, using the position stored here.
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        setToolTip(QString());
        lastMousePos = event->pos();
        pointInfoTimer->stop();
        pointInfoTimer->start(kPointInfoDelayMs);
    });
}

// Needs the rects to exist: without them the label has no axes or rect. Ratio coordinates (0.5, 0)
// put it at the horizontal middle of the first rect's top edge.
void VtPlot::setupPointLbl() {
    pointLabel = new QCPItemText(plot);
    pointLabel->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    if (!axisRects.isEmpty()) {
        VtAxisRect* rect = axisRects.first();
        pointLabel->position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        pointLabel->position->setAxisRect(rect);
    }
    pointLabel->position->setType(QCPItemPosition::ptAxisRectRatio);
    pointLabel->position->setCoords(0.5, 0);
    pointLabel->setPen(QPen(Qt::transparent));
    pointLabel->setTextAlignment(Qt::AlignLeft);
    // Two-line text, hidden until a point is selected.
    pointLabel->setText(QStringLiteral("a\nb"));
    pointLabel->setVisible(false);
    // The standard legend layer draws above the graphs on the main layer.
    pointLabel->setLayer(QStringLiteral("legend"));
}

// Each call adds another connection per signal, so it is meant to run once, after all rects exist.
void VtPlot::initAllAxisConnections() {
    for (VtAxisRect* rect : qAsConst(axisRects)) {
        connect(rect, &VtAxisRect::pointSelected, this, &VtPlot::pointSelected);
        connect(rect, &VtAxisRect::selectionCleared, this, &VtPlot::clearSelection);
        connect(rect, &VtAxisRect::graphSelectionChanged, this, &VtPlot::updateSelectionPointLbl);
        connect(rect, &VtAxisRect::graphSelectionRequested, this, &VtPlot::checkForGraphSelection);
    }
}

// rpQueuedRefresh redraws the buffers now and leaves the widget repaint to the event loop. Before
// setup has created the plot it does nothing.
void VtPlot::queuedReplot() {
    if (plot)
        plot->replot(QCustomPlot::rpQueuedRefresh);
}

// ---------------------------------------------------------------------------------------------
// Fan-out operations

void VtPlot::raiseGraphToTop(const QString& name) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->raiseGraphToTop(name);
}

// The groups map and its entries are kept. Only the selected and highlighted pointers are dropped,
// together with every rect's graphs and point selection.
void VtPlot::clearGraphs() {
    for (VtAxisRect* rect : qAsConst(axisRects)) {
        rect->clearGraphs();
        rect->clearPointSelection();
    }
    if (pointLabel)
        pointLabel->setVisible(false);
    selectedGroup = nullptr;
    highlightedGroup = nullptr;
}

// Unlike clearSelection, this leaves graph selection and the overlay legend alone. It still emits
// pointSelectionCleared.
void VtPlot::clearPointSelection() {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->clearPointSelection();
    if (pointLabel)
        pointLabel->setVisible(false);
    emit pointSelectionCleared();
}

void VtPlot::setLegendPosition(int pos) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setLegendPosition(pos);
    queuedReplot();
}

void VtPlot::toggleLegend(bool enabled) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->toggleLegend(enabled);
    queuedReplot();
}

void VtPlot::toggleErrorBars(bool enabled) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->toggleErrorBars(enabled);
    // Stored after the rects are updated.
    errorBarsVisible = enabled;
    queuedReplot();
}

// The rects' ranges depend on whether error bars count, so the plot is fitted again right away.
void VtPlot::toggleScaleToErrorBars(bool tf) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setScaleToErrorBars(tf);
    fitToData();
    queuedReplot();
}

void VtPlot::lockPlotRange(bool lock) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->lockRange(lock);
}

void VtPlot::setAxisRange(QCPRange range, Qt::Orientation orientation) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setAxisRange(range, orientation);
    queuedReplot();
}

void VtPlot::setAxisRectFocusColor(QColor colour) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setFocusEffectColor(colour);
}

// Changes the rects only; no replot is requested here.
void VtPlot::setPhaseUnit(const PhaseUnit& unit, bool convertX) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setPhaseUnit(unit, convertX);
}

void VtPlot::setDataRangeLimit(double min, double max, VTPlotAxisType axis) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setDataRangeLimit(min, max, axis);
}

void VtPlot::setDataRangeLimit(QPair<double, double> limits, VTPlotAxisType axis) {
    setDataRangeLimit(limits.first, limits.second, axis);
}

void VtPlot::adjustRange(bool expand) {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->adjustRange(expand);
}

void VtPlot::fitToData() {
    // With true, rescaleAxes considers only visible plottables.
    plot->rescaleAxes(true);
    // All margins are taken before any is set: the rects of a double plot share their x range.
    QVector<QPair<QCPRange, QCPRange>> fitted;
    for (VtAxisRect* rect : qAsConst(axisRects))
        fitted.append(rect->rangesWithMargin());
    // A rect without a visible graph would hand its unfitted x range back to its neighbour.
    for (int i = 0; i < axisRects.size(); ++i)
        if (axisRects.at(i)->hasVisibleGraph())
            axisRects.at(i)->setRanges(fitted.at(i));
    // Ends with the expanding variant of the same step that replot runs without expansion.
    adjustRange(true);
}

// Connected to beforeReplot, so every redraw lets each rect check its range limits first.
void VtPlot::checkAxisRangeLimit() {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->checkRangeLimit();
}

// The queued replot gives immediate feedback. The timer restart means that three steps 100 ms
// apart still give one adjusting replot, 300 ms after the last step.
void VtPlot::mouseWheel() {
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->mouseWheel();
    replotTimer->stop();
    replotTimer->start(kWheelReplotDelayMs);
    queuedReplot();
}

void VtPlot::setAxisLabel(int rectIndex, VTPlotAxisType axis, QString label, QString unit) {
    // An out-of-range index logs a warning and changes nothing.
    if (rectIndex < 0 || rectIndex >= axisRects.size()) {
        qWarning() << "Trying to set the axis label for a Axis Rect with an invalid axis ID";
        return;
    }
    axisRects.at(rectIndex)->setAxisLbl(axis, label, unit, true, true);
    queuedReplot();
}

void VtPlot::setShowUnits(int rectIndex, bool show, VTPlotAxisType axis) {
    if (rectIndex < 0 || rectIndex >= axisRects.size()) {
        qWarning() << "Trying to set the axis label for a Axis Rect with an invalid axis ID";
        return;
    }
    axisRects.at(rectIndex)->setShowUnits(show, axis);
    queuedReplot();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool VtPlot::hasData() const {
    // True when at least one rect holds a graph; false when there are no rects.
    return std::any_of(axisRects.cbegin(), axisRects.cend(),
                       [](const VtAxisRect* r) { return !r->graphs.isEmpty(); });
}

double VtPlot::getSelectedX() const {
    // Reads only the first rect. With no rects it returns positive infinity.
    return axisRects.isEmpty() ? std::numeric_limits<double>::infinity() : axisRects.first()->selectedX;
}

// A linear search of the map for the highlighted pointer returns its key. It gives -1 when nothing
// is highlighted or the pointer is not in the map.
int VtPlot::getHighlightedGroupIdx() const {
    if (!highlightedGroup)
        return -1;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (it.value() == highlightedGroup)
            return it.key();
    return -1;
}

int VtPlot::getWarningLegendItemsCount() const {
    // Returns 0 before setup or without a main legend. Only WarningLegendItem entries are counted.
    if (!plot || !plot->legend)
        return 0;
    int count = 0;
    for (int i = 0; i < plot->legend->itemCount(); ++i)
        if (qobject_cast<WarningLegendItem*>(plot->legend->item(i)))
            ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Title and look

void VtPlot::setTitle(const QString& text) {
    if (!title)
        return;
    title->setText(text);
    // An empty text hides the element; any other text shows it.
    title->setVisible(!text.isEmpty());
}

void VtPlot::setSubTitle(const QString& text) {
    if (!subtitle)
        return;
    subtitle->setText(text);
    subtitle->setVisible(!text.isEmpty());
}

void VtPlot::setTitleFont(QString family, int pointSize, bool bold) {
    if (!title)
        return;
    QFont font = title->font();
    font.setFamily(family);
    font.setPointSize(pointSize);
    // 75 is bold and 50 normal on Qt's 0–99 weight scale.
    font.setWeight(bold ? 75 : 50);
    title->setFont(font);
}

void VtPlot::removeSubTitle() {
    if (!subtitle)
        return;
    // remove() takes the element out of the layout and deletes it, and simplify() then collapses
    // the empty row. The subtitle pointer is nulled for good, so later subtitle calls return
    // early.
    plot->plotLayout()->remove(subtitle);
    plot->plotLayout()->simplify();
    subtitle = nullptr;
    plot->replot(QCustomPlot::rpRefreshHint);
}

void VtPlot::setBackgroundColour(QColor colour) {
    plot->setBackground(QBrush(colour));
}

// ---------------------------------------------------------------------------------------------
// Graph groups

bool VtPlot::isValidGroupKey(int idx) const {
    // Negative keys are rejected before the map is consulted.
    return idx >= 0 && groups.contains(idx);
}

int VtPlot::addGroup(const QString& name, const QCPScatterStyle& style, double value) {
    // Keys come from a counter that only increases, so consecutive calls return consecutive keys
    // and a removed key is never handed out again. The map owns each group until removeGroup or
    // the destructor deletes it.
    const int key = nextGroupId++;
    groups.insert(key, new VtGraphGroup(name, style, value));
    return key;
}

// At most one group is highlighted. Highlighting a new one first clears both the highlight and the
// selection of the old one. Unhighlighting clears the current highlight whatever idx names. Both
// branches end by selecting idx.
void VtPlot::setGroupIdxHighlighted(int idx, bool highlighted) {
    if (!isValidGroupKey(idx)) {
        qWarning() << "Invalid group index (" << idx << ") passed when highlighting a group";
        return;
    }
    if (highlighted) {
        if (highlightedGroup) {
            highlightedGroup->setGraphsHighlighted(false);
            highlightedGroup->setGraphsSelected(false);
        }
        highlightedGroup = groups.value(idx);
        highlightedGroup->setGraphsHighlighted(true);
    } else if (highlightedGroup) {
        highlightedGroup->setGraphsHighlighted(false);
        highlightedGroup = nullptr;
    }
    selectGroup(idx);
}

// Unlike graphFromGroupSelected, selecting the group that is already selected runs the full path
// again and rebuilds the overlay legend.
void VtPlot::selectGroup(int idx) {
    if (!isValidGroupKey(idx)) {
        qWarning() << "Invalid group index (" << idx << ") passed when selecting a group";
        return;
    }
    if (selectedGroup)
        selectedGroup->setGraphsSelected(false);
    selectedGroup = groups.value(idx);
    selectedGroup->setGraphsSelected(true);
    resetGraphsLegendItems(true);
}

void VtPlot::graphFromGroupSelected(VtGraphGroup* group) {
    // A null group or the current selection is ignored.
    if (!group || group == selectedGroup)
        return;
    if (selectedGroup)
        selectedGroup->setGraphsSelected(false);
    selectedGroup = group;
    selectedGroup->setGraphsSelected(true);
    resetGraphsLegendItems(true);
}

void VtPlot::setGroupName(int idx, QString name) {
    if (!isValidGroupKey(idx)) {
        qWarning() << "Invalid group index (" << idx << ") passed when renaming a group";
        return;
    }
    groups.value(idx)->setName(name);
}

// With an invalid key and no groups at all, every graph is cleared as well.
void VtPlot::removeGroup(int idx) {
    if (!isValidGroupKey(idx)) {
        if (!groups.isEmpty()) {
            qWarning() << "Invalid group index (" << idx << ") passed when removing a group";
        } else {
            qWarning() << "Attempting to remove group index (" << idx << ") when there are no groups";
            clearGraphs();
        }
        return;
    }
    VtGraphGroup* group = groups.value(idx);
    // Both pointers are dropped before the group is deleted, so neither points at freed memory.
    if (group == highlightedGroup)
        highlightedGroup = nullptr;
    if (group == selectedGroup)
        selectedGroup = nullptr;
    // The overlay legend and selection are cleared only when no group is selected afterwards. A
    // different selected group keeps its selection.
    if (!selectedGroup) {
        if (overlayLegend)
            overlayLegend->clearItems();
        clearSelection();
    }
    // Calls the pointer overload, which detaches the graphs; the group object is deleted after its
    // map entry is erased.
    removeGroup(group);
    groups.remove(idx);
    delete group;
}

void VtPlot::removeGroup(VtGraphGroup* group) {
    if (!group)
        return;
    // The loop runs over a copy of the member list, so it is unaffected if the group's own list
    // changes while graphs are removed.
    const QVector<VtGraph*> members = group->graphs;
    for (VtGraph* graph : members) {
        if (!graph)
            continue;
        if (plot->legend) {
            // At most one warning item per graph is removed: the search stops at the first match.
            for (int i = 0; i < plot->legend->itemCount(); ++i) {
                auto* warning = qobject_cast<WarningLegendItem*>(plot->legend->item(i));
                if (warning && warning->graph == graph) {
                    plot->legend->removeItem(warning);
                    break;
                }
            }
        }
        // axisId picks the rect that owns the graph; an id outside the list leaves the graph in
        // place.
        const int rectIndex = graph->properties.axisId;
        if (rectIndex >= 0 && rectIndex < axisRects.size())
            axisRects.at(rectIndex)->removeGraph(graph);
    }
}

// ---------------------------------------------------------------------------------------------
// Selection, mouse and keys

void VtPlot::recordMouseDown(QMouseEvent* event) {
    // The press point is kept so the release handler can pass both corners of a drag to the rects.
    mouseDownPos = event->localPos().toPoint();
}

void VtPlot::checkSelection(QMouseEvent* event) {
    const QPoint releasePos = event->localPos().toPoint();
    // Releases over the overlay legend are left to legendClicked.
    if (overlayLegend && overlayLegend->selectTest(releasePos, false) != -1)
        return;
    if (selectOnRelease) {
        // Only rects that contain the release point check for a selection, each given the press
        // and release points.
        for (VtAxisRect* rect : qAsConst(axisRects))
            if (rect->rect().contains(releasePos))
                rect->checkForSelection(mouseDownPos, releasePos);
    }
    queuedReplot();
}

void VtPlot::plottableClicked(QCPAbstractPlottable* target, int, QMouseEvent* event) {
    if (!plottableClickEnabled)
        return;
    // The first rect that claims the click stops the loop.
    for (VtAxisRect* rect : qAsConst(axisRects))
        if (rect->plottableClicked(target, event))
            break;
}

void VtPlot::userDblclicked(QPoint pos) {
    for (VtAxisRect* rect : qAsConst(axisRects)) {
        // A double click inside any rect fits every rect, not only that one. Outside all rects
        // (title or legend rows) nothing happens.
        if (rect->rect().contains(pos)) {
            fitToData();
            queuedReplot();
            return;
        }
    }
}

void VtPlot::pointSelected(double x, bool showSelectLine) {
    // The selection line is drawn at the same x in every rect.
    if (showSelectLine)
        for (VtAxisRect* rect : qAsConst(axisRects))
            rect->drawSelectionLine(x);
    if (pointLabel)
        pointLabel->setVisible(true);
    updateSelectionPointLbl();
    emit newPointSelected(x);
    queuedReplot();
}

void VtPlot::clearSelection() {
    for (VtAxisRect* rect : qAsConst(axisRects)) {
        rect->clearPointSelection();
        rect->clearGraphSelection();
    }
    if (pointLabel)
        pointLabel->setVisible(false);
    // In overlay mode the selected group is dropped. The legend then shows the highlighted group
    // again if there is one, and is emptied otherwise.
    if (overlayMode) {
        selectedGroup = nullptr;
        if (highlightedGroup)
            resetGraphsLegendItems(false);
        else if (overlayLegend)
            overlayLegend->clearItems();
    }
    emit pointSelectionCleared();
}

void VtPlot::selectNextX() {
    // The first rect that handles the move stops the loop. selectPrevX works the same way.
    for (VtAxisRect* rect : qAsConst(axisRects))
        if (rect->selectNextX())
            break;
}

void VtPlot::selectPrevX() {
    for (VtAxisRect* rect : qAsConst(axisRects))
        if (rect->selectPrevX())
            break;
}

void VtPlot::showPointInfo() {
    // graphCount covers every graph in the plot, including the time-gate graph. Only the first
    // rect under the stored pointer position shows info.
    if (!plot || plot->graphCount() == 0)
        return;
    for (VtAxisRect* rect : qAsConst(axisRects)) {
        if (rect->selectTest(lastMousePos, false) != -1) {
            rect->showPointInfo(lastMousePos);
            return;
        }
    }
}

void VtPlot::replot() {
    // The non-expanding range adjustment runs before the queued redraw. It is reached from the
    // wheel timer and from every mouse release.
    adjustRange(false);
    queuedReplot();
}

void VtPlot::zoomToFullView() {
    fitToData();
    queuedReplot();
}

void VtPlot::enableRightLeftShortcutKeys(AxisOrder order) {
    // Deleting the previous shortcuts keeps repeated calls from stacking connections; delete on a
    // null pointer does nothing the first time.
    delete rightKey;
    delete leftKey;
    // Window shortcuts fire anywhere in the plot's window, not only while the plot has focus.
    rightKey = new QShortcut(QKeySequence(Qt::Key_Right), plot, nullptr, nullptr, Qt::WindowShortcut);
    leftKey = new QShortcut(QKeySequence(Qt::Key_Left), plot, nullptr, nullptr, Qt::WindowShortcut);
    // The arrows move the selection in their own direction on screen.
    if (order == Descending) {
        connect(rightKey, &QShortcut::activated, this, &VtPlot::selectNextX);
        connect(leftKey, &QShortcut::activated, this, &VtPlot::selectPrevX);
    } else {
        connect(rightKey, &QShortcut::activated, this, &VtPlot::selectPrevX);
        connect(leftKey, &QShortcut::activated, this, &VtPlot::selectNextX);
    }
}

void VtPlot::legendClicked(QCPLegend* legend, QCPAbstractLegendItem* legendItem, QMouseEvent* event) {
    // A checkbox item is set checked exactly when its graph's line style is lsNone, and the click
    // goes no further. Warning items are ignored.
    if (auto* checkbox = qobject_cast<SpecialCheckboxLegendItem*>(legendItem)) {
        if (checkbox->graph)
            checkbox->setChecked(checkbox->graph->lineStyle() == QCPGraph::lsNone);
        return;
    }
    if (qobject_cast<WarningLegendItem*>(legendItem))
        return;
    // The first rect that handles the legend click stops the loop.
    for (VtAxisRect* rect : qAsConst(axisRects))
        if (rect->legendClicked(legend, legendItem, event))
            break;
    if (!overlayLegend) {
        updateSelectionPointLbl();
        return;
    }
    if (!selectedGroup && !highlightedGroup) {
        qWarning()
            << "Unexpectedly both selected group and highlighted group are nullptr. Something went wrong...";
        return;
    }
    if (legend == overlayLegend && overlayLegend->visible() && legendItem) {
        // The selected group takes precedence over the highlighted one.
        VtGraphGroup* group = selectedGroup ? selectedGroup : highlightedGroup;
        group->setGraphsSelected(true);
        auto* item = qobject_cast<VtPlottableLegendItem*>(legendItem);
        // The clicked item's text is matched against graph names. An item of another type gives an
        // empty label, which matches only unnamed graphs.
        const QString label = item ? item->text() : QString();
        for (VtGraph* graph : qAsConst(group->graphs)) {
            if (!graph || graph->properties.name != label)
                continue;
            const int rectIndex = graph->properties.axisId;
            if (rectIndex >= 0 && rectIndex < axisRects.size())
                axisRects.at(rectIndex)->updateSelectedGraph(graph);
        }
    }
    updateSelectionPointLbl();
}

// Rebuilds the overlay legend with one item per non-null graph of the chosen group, filling
// columns first. Only the first graph the group holds for each rect becomes that rect's selected
// graph: with graphs on rects 0, 0 and 1, the first and third are chosen.
void VtPlot::resetGraphsLegendItems(bool useSelected) {
    if (!overlayLegend)
        return;
    VtGraphGroup* group = useSelected ? selectedGroup : highlightedGroup;
    if (!group)
        return;
    overlayLegend->clearItems();
    overlayLegend->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    QList<VtAxisRect*> rectsWithSelection;
    for (VtGraph* graph : qAsConst(group->graphs)) {
        if (!graph) {
            qWarning() << "An unexpectd null graph found in the selected/highlighted graph group";
            continue;
        }
        overlayLegend->addItem(new VtPlottableLegendItem(overlayLegend, graph, graph->properties.name));
        const int rectIndex = graph->properties.axisId;
        if (rectIndex < 0 || rectIndex >= axisRects.size())
            continue;
        VtAxisRect* rect = axisRects.at(rectIndex);
        if (!rectsWithSelection.contains(rect)) {
            rectsWithSelection.append(rect);
            rect->updateSelectedGraph(graph);
        }
    }
}

void VtPlot::enableOverlaying(bool withLegend) {
    overlayMode = true;
    // The overlay flag is set on every rect even when no legend is wanted.
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->overlayMode = true;
    // No legend is built without withLegend or without any rect.
    if (!withLegend || axisRects.isEmpty())
        return;
    overlayLegend = new QCPLegend;
    overlayLegend->setVisible(true);
    // Outside the rect it needs no frame, and an empty legend shows nothing.
    overlayLegend->setBorderPen(Qt::NoPen);
    overlayLegend->setBrush(Qt::NoBrush);
    // A row of its own above the first rect: inside the rect it covered the rect's own legend and
    // the curves it names.
    QCPLayoutGrid* grid = plot->plotLayout();
    int row = 0;
    // Finds the row holding the first rect. If none holds it, row ends at rowCount and the legend
    // row is appended at the bottom.
    while (row < grid->rowCount() && !(grid->hasElement(row, 0) && grid->element(row, 0) == axisRects.first()))
        ++row;
    grid->insertRow(row);
    grid->addElement(row, 0, overlayLegend);
    // An empty legend's largest width is its margins, and a grid caps a column at its narrowest
    // element: the rects shrank to their least width until a group was selected. A bound of its
    // own replaces the legend's; it must stay below the unbounded value once margins are added.
    overlayLegend->setMaximumSize(QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX);
    // The least height the legend needs; the rects share the rest.
    grid->setRowStretchFactor(row, 0.001);
    // The legend occupies a layout row, so the counter for later rows moves past it.
    ++nextLayoutRow;
}

void VtPlot::addViewAndPngActions(QMenu* menu) {
    QAction* fullView = menu->addAction(QIcon(QStringLiteral(":/icons/fugue/globe24.png")), tr("Full View"));
    connect(fullView, &QAction::triggered, this, &VtPlot::zoomToFullView);
    menu->addSeparator();
    QAction* png = menu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-image.png")), tr("Save PNG"));
    connect(png, &QAction::triggered, this, &VtPlot::savePNG);
}

void VtPlot::customMenuContextRequested(QPoint p) {
    // The menu is local: exec blocks until it closes, and the point is mapped from plot to screen
    // coordinates.
    QMenu menu(this);
    addViewAndPngActions(&menu);
    menu.exec(plot->mapToGlobal(p));
}

void VtPlot::titleDoubleClick(QMouseEvent*, QCPTextElement* element) {
    // Does nothing while the title is not editable.
    if (!titleEditable || !element)
        return;
    bool ok = false;
    const QString text =
        QInputDialog::getText(plot, tr("Plot Title"), tr("New plot title:") + QString(44, QLatin1Char(' ')),
                              QLineEdit::Normal, element->text(), &ok);
    if (ok) {
        // Any element other than the title is taken to be the subtitle. Cancelling leaves the text
        // unchanged, but a replot is queued either way.
        QCPTextElement* target = element == title ? title : subtitle;
        if (target) {
            target->setText(text);
            target->setVisible(!text.isEmpty());
        }
    }
    queuedReplot();
}

void VtPlot::showWarningToolTip(QPoint pos) {
    // The first warning item under the pointer shows its tooltip. Otherwise a visible subtitle
    // with tooltip text shows that.
    if (plot->legend) {
        for (int i = 0; i < plot->legend->itemCount(); ++i) {
            auto* warning = qobject_cast<WarningLegendItem*>(plot->legend->item(i));
            if (warning && warning->selectTest(pos, false) >= 0) {
                QToolTip::showText(plot->mapToGlobal(pos), warning->toolTip);
                return;
            }
        }
    }
    if (subtitle && subtitle->visible() && !subtitleToolTip.isEmpty() && subtitle->outerRect().contains(pos)) {
        QToolTip::showText(plot->mapToGlobal(pos), subtitleToolTip);
        return;
    }
    // Showing empty text hides any tooltip that is still shown.
    QToolTip::showText(plot->mapToGlobal(pos), QString());
}

// ---------------------------------------------------------------------------------------------
// Data and look

void VtPlot::reloadData(bool replotAfter) {
    // A rect without graphs (the empty half of a double plot) does not stop the others reloading.
    for (VtAxisRect* rect : qAsConst(axisRects))
        if (!rect->graphs.isEmpty())
            rect->reloadData();
    // The point label is refreshed after the reload, whether or not a replot follows.
    updateSelectionPointLbl();
    if (replotAfter)
        queuedReplot();
}

void VtPlot::setFocusInEffect() {
    // focusColor becomes the colour of the bold title and of the rects' focus effect.
    applyFocusLook(focusColor, QFont::Bold);
}

void VtPlot::setFocusOutEffect() {
    // Resets to a black title at normal weight.
    applyFocusLook(Qt::black, QFont::Normal);
}

void VtPlot::applyFocusLook(const QColor& colour, int titleWeight) {
    if (title) {
        QFont font = title->font();
        font.setWeight(titleWeight);
        title->setFont(font);
        title->setTextColor(colour);
    }
    for (VtAxisRect* rect : qAsConst(axisRects))
        rect->setFocusEffectColor(colour);
}

void VtPlot::focusInEvent(QFocusEvent* event) {
    // With the focus effect disabled, gaining focus still applies the unfocused look.
    if (focusEffectEnabled)
        setFocusInEffect();
    else
        setFocusOutEffect();
    queuedReplot();
    QWidget::focusInEvent(event);
}

void VtPlot::focusOutEvent(QFocusEvent* event) {
    setFocusOutEffect();
    queuedReplot();
    QWidget::focusOutEvent(event);
}

// Below the minimum size the inner layout keeps its size and is cut off instead of squeezed.
void VtPlot::resizeEvent(QResizeEvent* event) {
    // The tool bar reflows to the new width before the layout geometry is set.
    flowToolbar(event->size().width());
    layout->setGeometry(QRect(0, 0, qMax(event->size().width(), minLayoutSize.width()),
                              qMax(event->size().height(), minLayoutSize.height())));
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Time gates

void VtPlot::addTimeGates(std::vector<double> gateTimes, const QVector<double>* keys,
                          const QVector<double>* values) {
    // Needs matching, non-empty key and value lists and at least one rect; otherwise nothing is
    // drawn.
    if (!keys || !values || keys->isEmpty() || keys->size() != values->size() || axisRects.isEmpty())
        return;
    VtAxisRect* rect = axisRects.first();
    QCPAxis* keyAxis = rect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
    const QVector<double>& k = *keys;
    const QVector<double>& v = *values;
    // The value extremes set both the gate line lengths and the final axis range.
    const auto [minIt, maxIt] = std::minmax_element(v.cbegin(), v.cend());
    const double minValue = *minIt;
    const double maxValue = *maxIt;
    const double span = maxValue - minValue;

    QVector<double> times, tops;
    const QPen gatePen(QBrush(Qt::green), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    for (double t : gateTimes) {
        // Each gate's base is the curve value that AxisRangeRules::valueAtKey gives for its time.
        const double y = AxisRangeRules::valueAtKey(k, v, t);

        auto* line = new QCPItemLine(plot);
        line->setLayer(QStringLiteral("overlay"));
        for (QCPItemPosition* p : {line->start, line->end}) {
            p->setAxes(keyAxis, valueAxis);
            p->setAxisRect(rect);
        }
        line->setClipAxisRect(rect);
        // Lines run from 5% to 15% of the value span above the curve. With values 2 to 12 (span
        // 10) and y = 4, a gate runs from 4.5 to 5.5 and its top is 5.5. If all values are equal,
        // the span is 0 and every line has zero length.
        line->start->setCoords(t, y + 0.05 * span);
        line->end->setCoords(t, y + 0.15 * span);
        line->setPen(gatePen);
        timeGateItems.append(line);
        times.append(t);
        tops.append(y + 0.15 * span);
    }
    // The highest top is kept, starting from 0, so when every top is negative timeGateTop stays 0.
    timeGateTop = 0.0;
    for (double top : qAsConst(tops))
        timeGateTop = qMax(timeGateTop, top);

    // A second call reuses the existing graph and makes the gate items visible again.
    if (timeGateGraph) {
        setTimeGateVisibility(true);
    } else {
        timeGateGraph = plot->addGraph(keyAxis, valueAxis);
        timeGateGraph->setPen(QPen(QBrush(Qt::green), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        timeGateGraph->removeFromLegend();
    }
    // The graph joins the gate tops, one point per gate, with a solid line and disc symbols.
    timeGateGraph->setData(times, tops);
    timeGateGraph->setLineStyle(QCPGraph::lsLine);
    timeGateGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));

    if (plot->legend) {
        timeGateLegendItem = new SpecialCheckboxLegendItem(plot->legend);
        timeGateLegendItem->text = tr("Time Gates");
        timeGateLegendItem->graph = timeGateGraph;
        plot->legend->addItem(timeGateLegendItem);
        connect(timeGateLegendItem, &SpecialCheckboxLegendItem::checkboxToggled, this,
                &VtPlot::setTimeGateVisibility);
    }
    // The value axis runs from the smallest value to the largest plus a tenth of the span.
    valueAxis->setRange(minValue, maxValue + 0.1 * span);
}

// Shows or hides only the dashed gate lines; the joining graph and its legend item stay as they
// are.
void VtPlot::setTimeGateVisibility(bool visible) {
    for (QCPAbstractItem* item : qAsConst(timeGateItems))
        item->setVisible(visible);
}

void VtPlot::removeTimeGates() {
    // Removal depends on the legend item existing. timeGateTop is reset in every case.
    if (timeGateLegendItem) {
        for (QCPAbstractItem* item : qAsConst(timeGateItems))
            if (plot->hasItem(item))
                plot->removeItem(item);
        timeGateItems.clear();
        if (timeGateGraph && plot->hasPlottable(timeGateGraph))
            plot->removeGraph(timeGateGraph);
        timeGateGraph = nullptr;
        if (plot->legend)
            plot->legend->removeItem(timeGateLegendItem);
        timeGateLegendItem = nullptr;
    }
    timeGateTop = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Exports

QPixmap VtPlot::toPixmap(int width, int height) {
    // Rendered at scale 1, at the size asked for.
    return plot->toPixmap(width, height, 1.0);
}

bool VtPlot::savePngFile(const QString& path) {
    // Quality -1 leaves the encoder's default in place.
    const bool saved = plot->savePng(path, kPngWidth, kPngHeight, 1.0, -1, kPngResolution);
    if (!saved)
        qWarning() << "Could not write the PNG file" << path;
    return saved;
}

QString VtPlot::proposedPngName() const {
    // Without a title the name is "Plot PNG". Invalid characters are replaced before ".png" is
    // added.
    QString name = title ? title->text() : tr("Plot PNG");
    VtFileDialog::containsInvalidCharacters(&name, VtFileDialog::ReplaceWithSimilar);
    return name + QStringLiteral(".png");
}

void VtPlot::savePNG() {
    const QString path = VtFileDialog::getSaveFileName(
        QStringLiteral("VTPlot"), this, tr("Select target PNG"), proposedPngName(), tr("PNG Files (*.png)"),
        nullptr, QFileDialog::Options(), QStringLiteral(".png"), QString());
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (!savePngFile(path))
        QMessageBox::warning(this, tr("Save PNG"), tr("The image could not be written to %1.").arg(path));
}

void VtPlot::print() {
    // Screen resolution with 15 mm margins in landscape. Cancelling the dialog ends here.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, plot);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Printing to a PDF file ends here when the file cannot be written.
        qWarning() << "Could not start printing to" << printer.outputFileName();
        QMessageBox::warning(this, tr("Print"), tr("The plot could not be printed."));
        return;
    }
    // The printable area in printer pixels sets the pixmap size, so the plot fills the page inside
    // the margins.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int width = qRound(page.width());
    const int height = qRound(page.height());
    // Ranges are expanded before rendering, as the expanding step of fitToData does.
    adjustRange(true);
    painter.drawPixmap(0, 0, plot->toPixmap(width, height, 1.0));
    painter.end();
}
