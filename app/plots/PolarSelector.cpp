/*
 * Draws magnitude and phase points as a polar scatter on a QCustomPlot and lets the user pick an
 * annular sector of it. Graphs read caller-owned vectors through PolarGraphDataSources and turn
 * radius and phase into x and y; each graph sits on its own layer, below or above the selector
 * layer. The selector is two circles, two radial lines and a filled curve. It is moved by mouse
 * drag, where hover picks the nearest part and a press grabs it, or by keys. Every change emits
 * selectorChanged with magnitudes and phases in the widget's units, and magnitudes map to radii as
 * magnitude^(1/power).
 */
#include "plots/PolarSelector.h"
#include "plots/PolarSelectorParts.h"

#include "common/VtFileDialog.h"
#include "plots/VtOpacityGraph.h"
#include "vtlib/base/VtUtils.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace PolarParts;

PolarSelector::PolarSelector(QWidget* parent)
    : QWidget(parent), startAngle(kPi / 3.0), endAngle(2.0 * kPi / 3.0) {
    setFocusPolicy(Qt::StrongFocus);
    sectorFillColor.setAlpha(sectorFillAlpha);

    plot = new QCustomPlot(this);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    title = new QCPTextElement(plot, QString());
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Normal);
    title->setFont(titleFont);
    subtitle = new QCPTextElement(plot, QString());
    QFont subFont = titleFont;
    subFont.setPointSize(7);
    subtitle->setFont(subFont);
    title->setVisible(false);
    subtitle->setVisible(false);
    // Row 0 takes the title and the second inserted row the subtitle, which pushes the axis rect
    // to row 2; both stay hidden until they get text.
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, title);
    plot->plotLayout()->insertRow(1);
    plot->plotLayout()->addElement(1, 0, subtitle);
    plot->plotLayout()->setRowSpacing(0);

    axisRect = plot->axisRect();
    // The rectangular axes serve only as coordinates: grid, ticks and labels are hidden.
    axisRect->setupFullAxesBox();
    for (QCPAxis* axis : axisRect->axes()) {
        axis->grid()->setVisible(false);
        axis->grid()->setSubGridVisible(false);
        axis->setTicks(false);
        axis->setTickLabels(false);
    }

    QFont placardFont = font();
    placardFont.setWeight(QFont::Bold);
    placardFont.setPixelSize(40);
    noDataPlacard = new QCPTextElement(plot, tr("NO DATA"), placardFont);
    noDataPlacard->setTextColor(QColor(180, 180, 180, 150));
    axisRect->insetLayout()->addElement(noDataPlacard, Qt::AlignCenter);
    // The placard shows until the first graph is added.
    showNoData(true);

    // Graphs are later placed relative to this layer, normally below it, so the selector draws
    // over the data.
    plot->addLayer(kSelectorLayer, plot->currentLayer(), QCustomPlot::limAbove);
    createSelectorItems();

    // trackPointer restarts this one-shot timer on each move, so the position tooltip appears only
    // after the pointer rests for kPointInfoDelayMs.
    pointInfoTimer = new QTimer(this);
    pointInfoTimer->setSingleShot(true);
    connect(plot, &QCustomPlot::mouseMove, this, &PolarSelector::trackPointer);
    connect(pointInfoTimer, &QTimer::timeout, this, &PolarSelector::showPointInfo);
    connect(title, &QCPTextElement::doubleClicked, this,
            [this](QMouseEvent* event) { titleDoubleClick(event, title); });
    connect(plot, &QCustomPlot::mousePress, this, &PolarSelector::plotMouseDown);
    connect(plot, &QCustomPlot::mouseRelease, this, &PolarSelector::plotMouseRelease);
    connect(plot, &QCustomPlot::mouseMove, this, &PolarSelector::plotMouseMove);
    connect(plot, &QCustomPlot::mouseDoubleClick, this, &PolarSelector::plotDoubleClick);
    connect(plot, &QCustomPlot::afterReplot, this, &PolarSelector::checkIfPlotSizeChanged);
    connect(plot, &QCustomPlot::afterLayout, this, &PolarSelector::thinRingLabels);

    contextMenu = new QMenu(this);
    // Full View fits the full view radius; Selector View fits the outer circle when the selector
    // is visible, and otherwise also the full radius.
    contextMenu->addAction(QIcon(":/icons/fugue/globe24.png"), tr("Full View"), this, [this] {
        selectorViewMode = false;
        shrinkToFit(fullViewRadius, false);
        replot();
    });
    contextMenu->addAction(tr("Selector View"), this, [this] {
        selectorViewMode = true;
        shrinkToFit(currentViewRadius(), false);
        replot();
    });
    contextMenu->addSeparator();
    contextMenu->addAction(QIcon(":/icons/fugue/document-image.png"), tr("Save PNG"), this,
                           &PolarSelector::savePNG);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, &PolarSelector::showContextMenu);

    // Reports the initial margins so receivers of plotMarginChanged start from them, as
    // checkIfPlotSizeChanged does after each replot.
    const QMargins margins = axisRect->margins();
    if (!margins.isNull()) {
        storedMargins = margins;
        emit plotMarginChanged(margins, MarginAll);
    }
}

void PolarSelector::createSelectorItems() {
    auto place = [this](QCPAbstractItem* item) {
        placeInPlotCoords(item, axisRect);
        item->setAntialiased(true);
        item->setLayer(kSelectorLayer);
        // Every selector item stays hidden until setSelectorVisible(true).
        item->setVisible(false);
    };
    innerCircle = new QCPItemEllipse(plot);
    outerCircle = new QCPItemEllipse(plot);
    startLine = new QCPItemLine(plot);
    endLine = new QCPItemLine(plot);
    valueLabel = new QCPItemText(plot);
    for (QCPAbstractItem* item :
         std::initializer_list<QCPAbstractItem*>{innerCircle, outerCircle, startLine, endLine, valueLabel})
        place(item);
    // The outer circle starts as a point at the origin until a range is set.
    outerCircle->topLeft->setCoords(0, 0);
    outerCircle->bottomRight->setCoords(0, 0);
    valueLabel->setText(QStringLiteral("0"));
    valueLabel->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    valueLabel->setFont(smallFont(font()));
    valueLabel->setTextAlignment(Qt::AlignLeft);
    valueLabel->setPen(QPen(Qt::transparent));

    // A parametric curve can draw the closed ring-segment outline that drawSelectorSector builds.
    sector = new QCPCurve(axisRect->axis(QCPAxis::atBottom), axisRect->axis(QCPAxis::atLeft));
    sector->setLayer(kSelectorLayer);
    sector->setPen(QPen(Qt::transparent));
    sector->setBrush(QBrush(sectorFillColor, Qt::SolidPattern));
    sector->setAntialiasedFill(true);
    sector->setAntialiased(true);
    sector->setVisible(false);
    sector->removeFromLegend();
    // No part is highlighted at the start.
    setOutlinePens(SelectorNoControl);
}

// ---------------------------------------------------------------------------------------------
// Graphs

double PolarSelector::toRadians(double phase) const {
    // phaseUnit 1 means radians and anything else degrees, so 90 becomes about 1.5708.
    return phaseUnit == 1 ? phase : phase * kDegToRad;
}

double PolarSelector::fromRadians(double radians) const {
    return phaseUnit == 1 ? radians : radians * kRadToDeg;
}

void PolarSelector::addGraph(const PolarGraphDataSources& sources, GraphProperties properties, bool onTop) {
    // Both pointers must be set and both vectors non-empty; otherwise nothing is added and the
    // placard keeps its state.
    if (!sources.magnitudes || !sources.phases) {
        qDebug() << "add graph to polar selector failed: empty data pointer";
        return;
    }
    if (sources.magnitudes->isEmpty() || sources.phases->isEmpty()) {
        qDebug() << "add graph to polar selector failed: no data";
        return;
    }
    // Each graph gets a layer named after it: onTop puts it above the topmost layer, over the
    // selector, and otherwise it goes just below the selector layer.
    if (onTop)
        plot->addLayer(properties.name, plot->layer(plot->layerCount() - 1), QCustomPlot::limAbove);
    else
        plot->addLayer(properties.name, plot->layer(kSelectorLayer), QCustomPlot::limBelow);

    auto* graph = new VtOpacityGraph(axisRect->axis(QCPAxis::atBottom), axisRect->axis(QCPAxis::atLeft));
    graph->setScatterStyle(properties.scatterStyle);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setPen(QPen(QBrush(properties.color, Qt::SolidPattern), properties.penWidth));
    graph->setName(properties.name);
    graph->setLayer(properties.name);

    GraphEntry entry;
    entry.graph = graph;
    entry.sources = sources;
    // Replacing the default with the smallest double step lets fillGraph raise dataRadius to the
    // largest plotted radius; the check keeps a value that has already grown.
    if (dataRadius == defaultDataRadius)
        dataRadius = 2.220446049250313e-16;
    fillGraph(entry, true);
    graphEntries.append(entry);
    if (!properties.addToLegend)
        graph->removeFromLegend();
    // Only a graph that was actually added hides the placard.
    showNoData(false);
}

void PolarSelector::showNoData(bool shown) {
    noDataPlacard->setVisible(shown);
    // An empty grid under the placard would draw the placard over rings and angles.
    if (QCPLayer* grid = plot->layer(kGridLayer))
        grid->setVisible(!shown);
}

void PolarSelector::fillGraph(GraphEntry& entry, bool warn) {
    const QVector<double>& magnitudes = *entry.sources.magnitudes;
    const QVector<double>& phases = *entry.sources.phases;
    const QVector<double>* opacities = entry.sources.opacities;
    // Pairs are read up to the shorter vector, and a NaN in either skips the point, so the plotted
    // arrays can be shorter than the sources while opacities stay aligned with the kept points.
    const int n = qMin(magnitudes.size(), phases.size());
    QVector<double> x, y, alphas;
    x.reserve(n);
    y.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double r = magnitudes.at(i);
        const double phase = phases.at(i);
        if (std::isnan(r) || std::isnan(phase)) {
            if (warn)
                qDebug() << "add g NaN value found at" << i << ", skipping";
            continue;
        }
        if (r > dataRadius)
            dataRadius = r;
        const double angle = toRadians(phase);
        // Polar to Cartesian: r = 2 at 90 degrees gives (0, 2), and at 180 degrees gives (-2, 0).
        x.append(r * std::cos(angle));
        y.append(r * std::sin(angle));
        // A point past the end of the opacity vector is drawn opaque.
        if (opacities)
            alphas.append(i < opacities->size() ? opacities->at(i) : 1.0);
    }
    if (opacities)
        entry.graph->setData(x, y, alphas, false);
    else
        entry.graph->setData(x, y, false);
}

void PolarSelector::reloadData(bool doReplot) {
    if (graphEntries.isEmpty()) {
        replot();
        return;
    }
    // The reset lets a reload reflect the current data rather than an earlier, larger radius.
    dataRadius = defaultDataRadius;
    for (GraphEntry& entry : graphEntries) {
        if (!entry.sources.magnitudes || !entry.sources.phases)
            continue;
        if (dataRadius == defaultDataRadius)
            dataRadius = 2.220446049250313e-16;
        // warn is false here, so skipped NaNs are logged only when a graph is first added.
        fillGraph(entry, false);
    }
    if (doReplot)
        replot();
}

void PolarSelector::clearGraphs(bool noData, bool removeEntries) {
    // Emptying the data first keeps the graphs in place when removeEntries is false, so reloadData
    // can fill them again.
    for (GraphEntry& entry : graphEntries)
        entry.graph->setData(QVector<double>(), QVector<double>());
    if (removeEntries) {
        for (GraphEntry& entry : graphEntries) {
            const QString name = entry.graph->name();
            // Removing the graph and then its named layer undoes both things addGraph created.
            plot->removeGraph(entry.graph);
            if (QCPLayer* layer = plot->layer(name))
                plot->removeLayer(layer);
        }
        graphEntries.clear();
    }
    showNoData(noData);
    dataRadius = defaultDataRadius;
    // The selector magnitudes reset to a default range, with the minimum half the maximum.
    minMagnitude = 0.5 * defaultDataRadius * 1.21;
    maxMagnitude = defaultDataRadius * 1.21;
    // The selector hides along with the data and needs setSelectorVisible(true) to show again.
    setSelectorVisible(false);
}

// ---------------------------------------------------------------------------------------------
// View

void PolarSelector::setTitle(const QString& text) {
    title->setText(text);
    title->setVisible(!text.isEmpty());
}

void PolarSelector::setSubTitle(const QString& text) {
    subtitle->setText(text);
    subtitle->setVisible(!text.isEmpty());
}

double PolarSelector::currentViewRadius() const {
    // The outer circle sets the view radius only when selector view is chosen and the selector is
    // shown.
    if (selectorViewMode && selectorVisible)
        return outerRadius;
    return fullViewRadius;
}

void PolarSelector::shrinkToFit(double upper, bool doReplot) {
    // The radius is widened by kFitMargin before it is passed to showSquare.
    showSquare(axisRect, upper * kFitMargin);
    if (doReplot)
        replot();
}

void PolarSelector::zoomToFullView(bool doReplot) {
    shrinkToFit(currentViewRadius(), doReplot);
}

void PolarSelector::zoom(bool zoomIn) {
    // zoomIn scales both axes about their centre by 1 - zoomStep, so a step of 0.1 leaves 0.9 of
    // each range; zooming out leaves 1.1.
    const double factor = zoomIn ? 1.0 - zoomStep : 1.0 + zoomStep;
    scaleAboutCentre(axisRect->axis(QCPAxis::atBottom), factor);
    scaleAboutCentre(axisRect->axis(QCPAxis::atLeft), factor);
    replot();
}

void PolarSelector::zoomTo(int level) {
    // Levels below 1 are ignored; level 2 shows half the full view and level 4 a quarter. There is
    // no replot here, because the key handler replots afterwards.
    if (level <= 0)
        return;
    showSquare(axisRect, fullViewRadius);
    scaleAboutCentre(axisRect->axis(QCPAxis::atBottom), 1.0 / level);
    scaleAboutCentre(axisRect->axis(QCPAxis::atLeft), 1.0 / level);
}

void PolarSelector::panByAxis(QCPAxis* axis, BumpDirection direction) {
    if (!axis)
        return;
    // A pan moves the range by panStep of its current size, so the same key pans less when zoomed
    // in.
    const double shift = panStep * axis->range().size();
    axis->moveRange(direction == BumpIncrease ? shift : -shift);
}

void PolarSelector::replot() {
    plot->replot(QCustomPlot::rpRefreshHint);
}

void PolarSelector::toggleLegend(bool on) {
    plot->legend->setVisible(on);
}

void PolarSelector::setLegendPosition(LegendPositionType position) {
    // A position without an alignment leaves the legend where it is.
    if (const Qt::Alignment alignment = legendAlignment(position))
        axisRect->insetLayout()->setInsetAlignment(0, alignment);
}

void PolarSelector::setLogScale(int scale) {
    // Only later selector settings and drags use the new power; stored radii and graphs are not
    // recomputed. With power 2, a magnitude of 100 maps to radius 10.
    power = scale;
}

void PolarSelector::showContextMenu(QPoint pos) {
    contextMenu->popup(plot->mapToGlobal(pos));
}

void PolarSelector::titleDoubleClick(QMouseEvent*, QCPTextElement*) {
    shrinkToFit(currentViewRadius(), true);
}

void PolarSelector::plotDoubleClick() {
    // A double click that ends a drag only clears the flag; otherwise it toggles between full and
    // selector view.
    if (dragged)
        dragged = false;
    else
        selectorViewMode = !selectorViewMode;
    shrinkToFit(currentViewRadius(), true);
}

void PolarSelector::syncPlotMargins(QMargins margins, VTPlotMarginTypes marginType) {
    // Bit tests on the margin type: 4 takes all four sides, 0 only top, 1 only bottom, 2 only
    // left, and 3 takes left, right and bottom.
    const int f = static_cast<int>(marginType);
    if (f & 6)
        storedMargins.setLeft(margins.left());
    if ((f & 4) || f == 0)
        storedMargins.setTop(margins.top());
    if ((f & 4) || (f & 3) == 3)
        storedMargins.setRight(margins.right());
    if (f & 5)
        storedMargins.setBottom(margins.bottom());
    // The synced margins become the axis rect's minimum, and the title gets the same left and
    // right margins.
    axisRect->setMinimumMargins(storedMargins);
    title->setMinimumMargins(QMargins(storedMargins.left(), 0, storedMargins.right(), 0));
}

void PolarSelector::checkIfPlotSizeChanged() {
    const QMargins margins = axisRect->margins();
    // Emits only when the margins differ from those last stored or synced.
    if (margins != storedMargins) {
        storedMargins = margins;
        emit plotMarginChanged(margins, MarginAll);
    }
}

// ---------------------------------------------------------------------------------------------
// Read-outs and exports

QString PolarSelector::correctPhaseAngle(double radians) const {
    if (phaseUnit == 1)
        return QString::number(radians, 'f', 3) + " RAD";
    double degrees = radians * kRadToDeg;
    // Degrees above 180 are folded down by a turn, so 270 shows as -90.000°; radians are shown as
    // given.
    if (degrees > 180.0)
        degrees -= 360.0;
    return QString::number(degrees, 'f', 3) + kDegree;
}

QString PolarSelector::correctAmplitude(double value) const {
    // Three decimals followed by Ω·m.
    return QString::number(value, 'f', 3) + QString::fromUtf8("\u03A9\u00B7m");
}

void PolarSelector::trackPointer(QMouseEvent* event) {
    // The tooltip is cleared on every move and rebuilt only when the timer fires.
    setToolTip(QString());
    lastPointerPos = event->pos();
    pointInfoTimer->start(kPointInfoDelayMs);
}

void PolarSelector::showPointInfo() {
    const double x = axisRect->axis(QCPAxis::atBottom)->pixelToCoord(lastPointerPos.x());
    const double y = axisRect->axis(QCPAxis::atLeft)->pixelToCoord(lastPointerPos.y());
    // The origin reads as angle 0.
    const double angle = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
    const double radius = std::sqrt(x * x + y * y);
    setToolTip(tr("Mouse Position: \n") +
               QStringLiteral("%1, %2").arg(correctPhaseAngle(angle), correctAmplitude(radius)));
}

QString PolarSelector::proposedExportName(const QString& suffix) const {
    QString name = title->text() + suffix;
    // Colons become dots: a title "Site: 12 Hz" with ".png" proposes "Site. 12 Hz.png".
    name.replace(':', '.');
    return name;
}

void PolarSelector::savePNG() {
    const QString path = VtFileDialog::getSaveFileName(
        QStringLiteral("VTPlot"), this, tr("Select target PNG"), proposedExportName(QStringLiteral(".png")),
        QStringLiteral("PNG (*.png)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        plot->savePng(path, kPngWidth, kPngHeight, 1.0, -1, kPngResolution);
}

void PolarSelector::savePDF() {
    const QString path = VtFileDialog::getSaveFileName(
        QStringLiteral("VTPlot"), this, tr("Select target PDF"), proposedExportName(QStringLiteral(".pdf")),
        QStringLiteral("PDF (*.pdf)"));
    // Width and height 0 export at the plot's current size.
    if (!path.isEmpty())
        plot->savePdf(path, 0, 0, QCP::epAllowCosmetic, QString(), QString());
}

void PolarSelector::saveCSV() {
    qDebug() << "TODO: Saving to CSV from Polar Selector is currently not implemented.";
}

// ---------------------------------------------------------------------------------------------
// Widget events

void PolarSelector::fitPlotToWidget() {
    // The plot is never made smaller than minimumPlotSize, even when the widget is smaller.
    plot->setGeometry(0, 0, qMax(width(), minimumPlotSize.width()), qMax(height(), minimumPlotSize.height()));
    // The axis rect takes its new size only in a layout pass.
    plot->plotLayout()->setOuterRect(plot->viewport());
    plot->plotLayout()->update(QCPLayoutElement::upPreparation);
    plot->plotLayout()->update(QCPLayoutElement::upMargins);
    plot->plotLayout()->update(QCPLayoutElement::upLayout);
    // The fit needs the axis rect's new size, so it comes after the layout pass.
    shrinkToFit(currentViewRadius(), false);
    replot();
}

void PolarSelector::resizeEvent(QResizeEvent* event) {
    // Resize and show both refit, so the square view follows every size change.
    fitPlotToWidget();
    QWidget::resizeEvent(event);
}

void PolarSelector::showEvent(QShowEvent* event) {
    fitPlotToWidget();
    QWidget::showEvent(event);
}

void PolarSelector::focusInEvent(QFocusEvent* event) {
    // Focus is shown by a bold title in focusTitleColor, and focus out restores normal black.
    QFont f = title->font();
    f.setWeight(QFont::Bold);
    title->setFont(f);
    title->setTextColor(focusTitleColor);
    replot();
    QWidget::focusInEvent(event);
}

void PolarSelector::focusOutEvent(QFocusEvent* event) {
    // Losing focus ends any drag and turns the plot's own drag and zoom back on.
    plotMouseRelease(nullptr);
    QFont f = title->font();
    f.setWeight(QFont::Normal);
    title->setFont(f);
    title->setTextColor(Qt::black);
    replot();
    QWidget::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Selector

MPMaskRange PolarSelector::reportedRange() const {
    MPMaskRange range;
    range.curve = static_cast<quint16>(curve);
    range.magMin = minMagnitude;
    range.magMax = maxMagnitude;
    // Angles return to the widget's unit; magnitudes are already held in data units.
    range.phaseStart = fromRadians(startAngle);
    range.phaseEnd = fromRadians(endAngle);
    range.empty = false;
    return range;
}

bool PolarSelector::setSelectorRange(const MPMaskRange& range) {
    minMagnitude = range.magMin;
    maxMagnitude = range.magMax;
    // Radii come from magnitudes by the 1/power root, so magnitudes 1 and 100 with power 2 give
    // radii 1 and 10.
    innerRadius = std::pow(minMagnitude, 1.0 / power);
    outerRadius = std::pow(maxMagnitude, 1.0 / power);
    startAngle = toRadians(range.phaseStart);
    endAngle = toRadians(range.phaseEnd);
    refreshSelectorSector();
    // This overload always returns true; the single-value overload below is the one that can fail.
    return true;
}

bool PolarSelector::setSelectorRange(double value, VTPolarSelectorControl control) {
    switch (control) {
    case SelectorOuterCircle:
        maxMagnitude = value;
        outerRadius = std::pow(value, 1.0 / power);
        break;
    case SelectorInnerCircle:
        minMagnitude = value;
        innerRadius = std::pow(value, 1.0 / power);
        break;
    case SelectorEndLine:
        endAngle = toRadians(value);
        break;
    case SelectorStartLine:
        startAngle = toRadians(value);
        break;
    // An unknown control leaves the selector unchanged and returns false without a redraw.
    default:
        qDebug() << "PloarSelector type error when setting range";
        return false;
    }
    refreshSelectorSector();
    return true;
}

void PolarSelector::refreshSelectorSector() {
    const double ri = innerRadius;
    const double ro = outerRadius;
    // Ellipses are placed by bounding box, so a circle of radius r spans (-r, r) to (r, -r).
    innerCircle->topLeft->setCoords(-ri, ri);
    innerCircle->bottomRight->setCoords(ri, -ri);
    outerCircle->topLeft->setCoords(-ro, ro);
    outerCircle->bottomRight->setCoords(ro, -ro);
    // Each radial line runs from the inner to the outer circle at its angle.
    startLine->start->setCoords(ri * std::cos(startAngle), ri * std::sin(startAngle));
    startLine->end->setCoords(ro * std::cos(startAngle), ro * std::sin(startAngle));
    endLine->start->setCoords(ri * std::cos(endAngle), ri * std::sin(endAngle));
    endLine->end->setCoords(ro * std::cos(endAngle), ro * std::sin(endAngle));
    drawSelectorSector();
}

void PolarSelector::drawSelectorSector() {
    // A zero inner radius would collapse the inner arc into one point.
    if (isEqual(innerRadius, 0.0, 0.0))
        innerRadius = kMinInnerRadius;
    // The sector runs counterclockwise from start to end, and when end is not above start it wraps
    // a turn: start 150°, end -150° gives a 60° span.
    const double span = startAngle < endAngle ? endAngle - startAngle : endAngle - startAngle + 2.0 * kPi;
    // kSectorPoints samples per arc make kSectorPoints - 1 intervals, so both ends of each arc are
    // included.
    const double step = span / (kSectorPoints - 1);
    QVector<double> t, x, y;
    t.reserve(2 * kSectorPoints + 2);
    x.reserve(2 * kSectorPoints + 2);
    y.reserve(2 * kSectorPoints + 2);
    // The parameter t is each point's index, so the curve keeps the order in which points are
    // added.
    auto add = [&](double r, double angle) {
        t.append(t.size());
        x.append(r * std::cos(angle));
        y.append(r * std::sin(angle));
    };
    // The outline runs along the inner arc from start to end, back along the outer arc from end to
    // start, then to the inner start again, closing the ring segment for the brush.
    for (int i = 0; i < kSectorPoints; ++i)
        add(innerRadius, startAngle + i * step);
    add(outerRadius, endAngle);
    for (int i = 0; i < kSectorPoints; ++i)
        add(outerRadius, endAngle - i * step);
    add(innerRadius, startAngle);
    sector->setData(t, x, y, true);
}

void PolarSelector::setOutlinePens(VTPolarSelectorControl highlighted) {
    auto pen = [this, highlighted](VTPolarSelectorControl part) {
        // Only the highlighted part gets the wider pen; SelectorNoControl matches none.
        return QPen(selectorLineColor, part == highlighted ? highlightedLineWidth : normalLineWidth);
    };
    outerCircle->setPen(pen(SelectorOuterCircle));
    innerCircle->setPen(pen(SelectorInnerCircle));
    endLine->setPen(pen(SelectorEndLine));
    startLine->setPen(pen(SelectorStartLine));
}

void PolarSelector::setSelectorColor(QColor line, QColor fill) {
    selectorLineColor = line;
    sectorFillColor = fill;
    setOutlinePens(SelectorNoControl);
    // The fill colour goes to the sector brush at once, and the line colour reaches the outline
    // through the pens.
    sector->setBrush(QBrush(fill, Qt::SolidPattern));
}

void PolarSelector::setSelectorVisible(bool visible) {
    selectorVisible = visible;
    for (QCPAbstractItem* item :
         std::initializer_list<QCPAbstractItem*>{innerCircle, outerCircle, startLine, endLine})
        item->setVisible(visible);
    sector->setVisible(visible);
    // The sector is redrawn on showing, since the radii may have changed while it was hidden.
    if (visible)
        drawSelectorSector();
}

void PolarSelector::setCurrentSelectorControl(VTPolarSelectorControl control) {
    currentControl = control;
    // A value outside 0..SelectorNoControl is logged and leaves the pens as they are, but it is
    // still stored and emitted.
    if (static_cast<int>(control) > SelectorNoControl || static_cast<int>(control) < 0)
        qDebug() << "PloarSelector type error";
    else
        setOutlinePens(control);
    emit selectorControlChanged(currentControl);
}

void PolarSelector::moveSelector(BumpDirection direction, double step) {
    // Any direction other than increase or decrease makes a zero step, which still refreshes and
    // emits.
    double signedStep = step;
    if (direction == BumpDecrease) {
        signedStep = -step;
    } else if (direction != BumpIncrease) {
        qDebug() << "ERROR: unsupported bump direction";
        signedStep = 0.0;
    }

    // A step is 100 x step degrees; angles wrap by a whole turn, so that 179.5 + 1 gives -179.5.
    auto stepped = [signedStep](double angle) {
        angle += signedStep * 100.0 * 0.0174532925198883;
        if (angle > kPi)
            angle -= 2.0 * kPi;
        else if (angle < -kPi)
            angle += 2.0 * kPi;
        return angle;
    };

    switch (currentControl) {
    case SelectorOuterCircle: {
        // Magnitudes scale by the step, so 0.01 turns a maximum of 100 into 101 or 99; a candidate
        // not above the minimum is refused and nothing is emitted.
        const double candidate = maxMagnitude * (1.0 + signedStep);
        if (!(candidate > minMagnitude))
            return;
        maxMagnitude = candidate;
        break;
    }
    case SelectorInnerCircle: {
        const double candidate = minMagnitude * (1.0 + signedStep);
        // Likewise, the minimum must stay below the maximum.
        if (!(candidate < maxMagnitude))
            return;
        minMagnitude = candidate;
        break;
    }
    case SelectorEndLine:
        endAngle = stepped(endAngle);
        break;
    case SelectorStartLine:
        startAngle = stepped(startAngle);
        break;
    default:
        return;
    }
    refreshSelectorSector();
    // Every accepted step reports the whole range.
    emit selectorChanged(reportedRange());
}

void PolarSelector::plotMouseDown(QMouseEvent*) {
    mouseDown = true;
    currentControl = hoveredControl;
    if (currentControl != SelectorNoControl) {
        plot->setCursor(Qt::ClosedHandCursor);
        // While a control is held, plot drag and zoom are off, so the mouse moves only the
        // control.
        plot->setInteraction(QCP::iRangeDrag, false);
        plot->setInteraction(QCP::iRangeZoom, false);
        valueLabel->setVisible(true);
    }
}

void PolarSelector::plotMouseRelease(QMouseEvent*) {
    mouseDown = false;
    if (currentControl == SelectorNoControl)
        return;
    plot->setCursor(Qt::OpenHandCursor);
    plot->setInteraction(QCP::iRangeDrag, true);
    plot->setInteraction(QCP::iRangeZoom, true);
    valueLabel->setVisible(false);
    // Release drops the grabbed control and its highlight; the next move picks the hovered part
    // again.
    currentControl = SelectorNoControl;
    setOutlinePens(SelectorNoControl);
}

void PolarSelector::plotMouseMove(QMouseEvent* event) {
    // Nothing reacts while the selector is hidden.
    if (!selectorVisible || !event)
        return;
    const QPointF pos = event->localPos();
    QCPAxis* keyAxis = axisRect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = axisRect->axis(QCPAxis::atLeft);

    if (!mouseDown) {
        // selectTest gives each part's pixel distance to the pointer. The nearest part wins, the
        // inner circle wins a tie with the outer, and only a distance under hoverTolerance counts.
        const double dInner = innerCircle->selectTest(pos, false);
        const double dOuter = outerCircle->selectTest(pos, false);
        const double dStart = startLine->selectTest(pos, false);
        const double dEnd = endLine->selectTest(pos, false);
        VTPolarSelectorControl candidate = dInner <= dOuter ? SelectorInnerCircle : SelectorOuterCircle;
        double smallest = qMin(dInner, dOuter);
        if (dStart < smallest) {
            candidate = SelectorStartLine;
            smallest = dStart;
        }
        if (dEnd < smallest) {
            candidate = SelectorEndLine;
            smallest = dEnd;
        }
        if (smallest < hoverTolerance) {
            plot->setCursor(Qt::OpenHandCursor);
            hoveredControl = candidate;
        } else {
            hoveredControl = SelectorNoControl;
            plot->setCursor(Qt::ArrowCursor);
        }
        // Hovering also sets the current control and emits selectorControlChanged, so keys then
        // act on the part under the pointer.
        setCurrentSelectorControl(hoveredControl);
        replot();
        return;
    }

    const double x = keyAxis->pixelToCoord(pos.x());
    const double y = valueAxis->pixelToCoord(pos.y());
    const double r = std::sqrt(x * x + y * y);
    // d is labelOffset pixels expressed in plot units, used to set the value label off diagonally
    // from the pointer.
    const double d = std::abs(keyAxis->pixelToCoord(pos.x()) - keyAxis->pixelToCoord(pos.x() + labelOffset));
    auto angleOf = [x, y] { return (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x); };

    bool moved = true;
    switch (currentControl) {
    case SelectorOuterCircle:
        outerRadius = r;
        // Radius maps to magnitude through the power, so r = 10 with power 2 gives 100; the
        // magnitude is kept at least at the minimum.
        maxMagnitude = std::pow(r, power);
        if (maxMagnitude < minMagnitude)
            maxMagnitude = minMagnitude;
        outerCircle->topLeft->setCoords(-r, r);
        outerCircle->bottomRight->setCoords(r, -r);
        startLine->end->setCoords(r * std::cos(startAngle), r * std::sin(startAngle));
        endLine->end->setCoords(r * std::cos(endAngle), r * std::sin(endAngle));
        valueLabel->setText(correctAmplitude(maxMagnitude));
        break;
    case SelectorInnerCircle:
        minMagnitude = std::pow(r, power);
        if (minMagnitude > maxMagnitude)
            minMagnitude = maxMagnitude;
        // The inner radius is recomputed from the clamped magnitude, so the inner circle stops at
        // the maximum.
        innerRadius = std::pow(minMagnitude, 1.0 / power);
        innerCircle->topLeft->setCoords(-innerRadius, innerRadius);
        innerCircle->bottomRight->setCoords(innerRadius, -innerRadius);
        startLine->start->setCoords(innerRadius * std::cos(startAngle), innerRadius * std::sin(startAngle));
        endLine->start->setCoords(innerRadius * std::cos(endAngle), innerRadius * std::sin(endAngle));
        valueLabel->setText(correctAmplitude(minMagnitude));
        break;
    case SelectorEndLine:
        // Dragged angles come from atan2, so they lie in (-pi, pi].
        endAngle = angleOf();
        endLine->start->setCoords(innerRadius * std::cos(endAngle), innerRadius * std::sin(endAngle));
        endLine->end->setCoords(outerRadius * std::cos(endAngle), outerRadius * std::sin(endAngle));
        valueLabel->setText(correctPhaseAngle(endAngle));
        break;
    case SelectorStartLine:
        startAngle = angleOf();
        startLine->start->setCoords(innerRadius * std::cos(startAngle), innerRadius * std::sin(startAngle));
        startLine->end->setCoords(outerRadius * std::cos(startAngle), outerRadius * std::sin(startAngle));
        valueLabel->setText(correctPhaseAngle(startAngle));
        break;
    default:
        moved = false;
        break;
    }
    if (moved) {
        valueLabel->position->setCoords(x + d, y - d);
        drawSelectorSector();
        emit selectorChanged(reportedRange());
    }
    // This is set even when no control is held, so the next double click after any drag keeps the
    // view mode.
    dragged = true;
    replot();
}

void PolarSelector::keyPressEvent(QKeyEvent* event) {
    // Only key presses are handled.
    if (event->type() != QEvent::KeyPress) {
        qDebug() << "Not Key press!";
        return;
    }
    // Zoom shortcuts act only with focus, and they return early because zoom() replots on its own.
    if (event->matches(QKeySequence::ZoomIn)) {
        if (hasFocus())
            zoom(true);
        return;
    }
    if (event->matches(QKeySequence::ZoomOut)) {
        if (hasFocus())
            zoom(false);
        return;
    }

    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool control = mods & Qt::ControlModifier;
    QCPAxis* keyAxis = axisRect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = axisRect->axis(QCPAxis::atLeft);
    switch (event->key()) {
    case Qt::Key_Slash:
    case Qt::Key_Q:
        // Slash or Q swaps between the two radial lines, and M or W between the circles; from any
        // other control they pick the end line or the outer circle.
        setCurrentSelectorControl(currentControl == SelectorEndLine ? SelectorStartLine : SelectorEndLine);
        break;
    case Qt::Key_M:
    case Qt::Key_W:
        setCurrentSelectorControl(currentControl == SelectorOuterCircle ? SelectorInnerCircle
                                                                        : SelectorOuterCircle);
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        if (control)
            zoomTo(event->key() - Qt::Key_0);
        break;
    case Qt::Key_Equal:
        if (control && hasFocus()) {
            scaleAboutCentre(keyAxis, 1.0 - zoomStep);
            scaleAboutCentre(valueAxis, 1.0 - zoomStep);
        }
        break;
    case Qt::Key_BracketLeft:
        // Plain [ and ] step by 1 percent or 1 degree, while { and } step by 10 with any
        // modifiers.
        if (mods == Qt::NoModifier)
            moveSelector(BumpIncrease, 0.01);
        break;
    case Qt::Key_BracketRight:
        if (mods == Qt::NoModifier)
            moveSelector(BumpDecrease, 0.01);
        break;
    case Qt::Key_BraceLeft:
        moveSelector(BumpIncrease, 0.1);
        break;
    case Qt::Key_BraceRight:
        moveSelector(BumpDecrease, 0.1);
        break;
    case Qt::Key_Home:
        // Home refits without a replot; the replot below follows.
        shrinkToFit(currentViewRadius(), false);
        break;
    case Qt::Key_Left:
        // Ctrl with an arrow pans by panStep of the range.
        if (control)
            panByAxis(keyAxis, BumpIncrease);
        break;
    case Qt::Key_Right:
        if (control)
            panByAxis(keyAxis, BumpDecrease);
        break;
    case Qt::Key_Up:
        if (control)
            panByAxis(valueAxis, BumpDecrease);
        break;
    case Qt::Key_Down:
        if (control)
            panByAxis(valueAxis, BumpIncrease);
        break;
    default:
        break;
    }
    // Every key replots and is then passed to QWidget.
    replot();
    QWidget::keyPressEvent(event);
}
