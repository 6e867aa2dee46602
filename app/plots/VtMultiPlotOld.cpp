/*
 * Stacks QCustomPlot panels in a vertical layout between a title, a subtitle and an x label, and
 * makes them act as one figure. A change to any panel's bottom-axis range goes through setXRange,
 * which copies it, clamped into xRangeLimit, to every other panel; adjustRange clamps again before
 * each replot. After replots, a zero-delay timer runs unifyMargins, which grows panel heights,
 * refits the value ticks and gives all panels the widest left and right margin. Mouse moves and
 * wheel steps pass through single-shot timers to the hover tooltip and to the mouseWheelEvent
 * signal, and the exports render the whole widget.
 */
#include "plots/VtMultiPlotOld.h"

#include "common/VtFileDialog.h"
#include "plots/EndLabelTicker.h"
#include "vtlib/base/VtUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The tooltip appears once the mouse has rested this long over a panel; each move restarts the
// timer.
constexpr int kHoverDelayMs = 100;
// mouseWheelEvent(false) follows once this long passes without a further wheel step.
constexpr int kWheelDelayMs = 150;
// Height left for the curve of a panel beside its axes' tick labels and titles.
constexpr int kLeastDataHeight = 30;

// 10 pt centred text, with a 10 px bottom margin set by the style sheet.
void styleSmallLabel(QLabel* label) {
    QFont f(QStringLiteral("sans serif"), 10, QFont::Normal);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel {margin: 0px 0px 10px 0px;}"));
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

// An empty text hides the label, so it takes no room in the layout.
void setLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}
} // namespace

VtMultiPlotOld::VtMultiPlotOld(const QString& name, const QString& title, const QString& subtitle,
                               const QString& xLabelText, bool xIncreasing, bool xLogarithmic,
                               VtPlotType type, QWidget* parent)
    : QWidget(parent), xIncreasing(xIncreasing), xLogarithmic(xLogarithmic), plotType(type) {
    setStyleSheet(QStringLiteral("VtMultiPlot {background-color:white;}"));

    // From top to bottom: title, subtitle, the panels with stretch 2, and the x label.
    outerLayout = new QVBoxLayout(this);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    titleLabel = new QLabel(this);
    titleLabel->setFont(QFont(QStringLiteral("sans serif"), 13, QFont::Bold));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    subtitleLabel = new QLabel(this);
    styleSmallLabel(subtitleLabel);
    xLabel = new QLabel(this);
    styleSmallLabel(xLabel);
    panelLayout = new QVBoxLayout;
    outerLayout->addWidget(titleLabel);
    outerLayout->addWidget(subtitleLabel);
    outerLayout->addLayout(panelLayout, 2);
    outerLayout->addWidget(xLabel);
    setLabelText(titleLabel, title);
    setLabelText(subtitleLabel, subtitle);
    setLabelText(xLabel, xLabelText);

    contextMenu = new QMenu(this);
    contextMenu->addAction(QIcon(QStringLiteral(":/icons/fugue/globe24.png")), tr("Full View"), this,
                           &VtMultiPlotOld::zoomToFullView);
    contextMenu->addSeparator();
    // The text is built at run time, so translate finds it only if the catalogue holds that exact
    // string.
    const QString saveText = QString("Save ") + name + " Channels to " + "PNG";
    contextMenu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-image.png")),
                           QCoreApplication::translate("VtMultiPlotOld", saveText.toUtf8().constData()), this,
                           &VtMultiPlotOld::savePNG);
    // Panels re-emit their menu request through this signal with themselves attached; the menu
    // opens at the position mapped from that panel to the screen, and a null panel opens none.
    connect(this, qOverload<QPoint, QCustomPlot*>(&VtMultiPlotOld::customContextMenuRequested), this,
            [this](QPoint pos, QCustomPlot* panel) {
                if (panel)
                    contextMenu->popup(panel->mapToGlobal(pos));
            });

    hoverTimer = new QTimer(this);
    hoverTimer->setSingleShot(true);
    connect(hoverTimer, &QTimer::timeout, this, &VtMultiPlotOld::showPointInfo);
    // Starts with an empty tooltip; every mouse move clears it again before the hover timer shows
    // a new one.
    setToolTip(QString());
    wheelTimer = new QTimer(this);
    wheelTimer->setSingleShot(true);
    connect(wheelTimer, &QTimer::timeout, this, [this] { emit mouseWheelEvent(false); });
    // Margins are unified once the replots of one pass have settled, so one change is announced once.
    marginTimer = new QTimer(this);
    marginTimer->setSingleShot(true);
    // A zero interval fires once control returns to the event loop; each afterReplot restarts it,
    // so the replots of one pass lead to a single unifyMargins.
    marginTimer->setInterval(0);
    connect(marginTimer, &QTimer::timeout, this, &VtMultiPlotOld::unifyMargins);
}

VtMultiPlotOld::~VtMultiPlotOld() {
    // plots is emptied before the panels are deleted, so code that reads plots while they are
    // destroyed finds no panel in it.
    QList<QCustomPlot*> owned = plots;
    plots.clear();
    qDeleteAll(owned);
}

QCustomPlot* VtMultiPlotOld::addPlot(const QString&, const QString& yLabel, bool yReversed,
                                     bool yLogarithmic) {
    // The panel takes its x scale and direction from xLogarithmic and xIncreasing as they are at
    // this moment; changing those flags later affects only panels added afterwards.
    auto* panel = new QCustomPlot;
    panel->setMinimumHeight(minimumPanelHeight);
    // Shows the top and right axes as a frame; with false, their ranges are not tied to the bottom
    // and left axes.
    panel->axisRect()->setupFullAxesBox(false);
    panel->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    panel->axisRect()->setRangeDrag(zoomDirection);
    panel->axisRect()->setRangeZoom(zoomDirection);
    panel->xAxis->grid()->setSubGridVisible(true);
    panel->yAxis->grid()->setSubGridVisible(true);
    if (xLogarithmic) {
        panel->xAxis->setScaleType(QCPAxis::stLogarithmic);
        panel->xAxis2->setScaleType(QCPAxis::stLogarithmic);
    }
    // A decreasing x axis is drawn reversed, and so is the frame axis, so that its ticks match.
    panel->xAxis->setRangeReversed(!xIncreasing);
    panel->xAxis2->setRangeReversed(!xIncreasing);
    if (!yLabel.isEmpty())
        panel->yAxis->setLabel(yLabel);
    if (yLogarithmic) {
        panel->yAxis->setScaleType(QCPAxis::stLogarithmic);
        panel->yAxis2->setScaleType(QCPAxis::stLogarithmic);
    }
    panel->yAxis->setRangeReversed(yReversed);
    panel->yAxis2->setRangeReversed(yReversed);

    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    // Re-emitted with the panel attached, so the handler set up in the constructor knows where to
    // open the menu.
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& pos) { emit customContextMenuRequested(pos, panel); });
    connect(panel, &QCustomPlot::mouseDoubleClick, this, &VtMultiPlotOld::zoomToFullView);
    // Connected before the outward signal, so every panel already holds the new range when
    // xRangeChanged reaches listeners.
    connect(panel->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &VtMultiPlotOld::setXRange);
    connect(panel->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &VtMultiPlotOld::xRangeChanged);
    // Clamps x into the limit just before each drawing; afterReplot then schedules the margin
    // pass.
    connect(panel, &QCustomPlot::beforeReplot, this, &VtMultiPlotOld::adjustRange);
    connect(panel, &QCustomPlot::afterReplot, this, &VtMultiPlotOld::checkIfPlotSizeChanged);
    // Every wheel step announces true and restarts the quiet timer.
    connect(panel, &QCustomPlot::mouseWheel, this, [this] {
        wheelTimer->stop();
        wheelTimer->start(kWheelDelayMs);
        emit mouseWheelEvent(true);
    });
    connect(panel, &QCustomPlot::mouseMove, this, [this, panel](QMouseEvent* event) {
        // The tooltip is cleared on every move and comes back only after the hover delay, for the
        // panel under the mouse.
        setToolTip(QString());
        lastMousePos = event->pos();
        hoverPlot = panel;
        hoverTimer->start(kHoverDelayMs);
    });

    plots.append(panel);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    panelLayout->addWidget(panel);
    return panel;
}

// A limit of exactly (0, 0), the default, means no limit.
bool VtMultiPlotOld::hasLimit() const {
    return !(xRangeLimit.lower == 0.0 && xRangeLimit.upper == 0.0);
}

void VtMultiPlotOld::zoomToFullView() {
    // rescaleAxes fits every axis to the data, except on panels in skipRescale. Each x change
    // echoes through setXRange, so all panels end on the x range of the last rescaled panel,
    // clamped into the limit.
    for (QCustomPlot* panel : plots)
        if (!skipRescale.contains(panel))
            panel->rescaleAxes();
    // Panels that have no width or height yet are not replotted.
    for (QCustomPlot* panel : plots)
        if (panel->width() != 0 && panel->height() != 0)
            panel->replot();
}

void VtMultiPlotOld::setXRangeLimit(QCPRange range) {
    xRangeLimit = range;
    // Refits the view at once, so the new limit takes effect straight away.
    zoomToFullView();
}

void VtMultiPlotOld::setXRange(QCPRange range) {
    if (isEqual(range.lower, range.upper, 0.0))
        return;
    // Clamps into the limit: with a limit of [10, 100], an incoming [0, 50] becomes [10, 50]. The
    // panel that sent the range also gets the clamped range.
    if (hasLimit()) {
        if (xRangeLimit.lower > range.lower)
            range.lower = xRangeLimit.lower;
        if (xRangeLimit.upper < range.upper)
            range.upper = xRangeLimit.upper;
    }
    // Panels already showing the range are left alone; that ends the echo between panels.
    for (QCustomPlot* panel : plots) {
        const QCPRange current = panel->xAxis->range();
        if (current.lower != range.lower || current.upper != range.upper) {
            panel->xAxis->setRange(range);
            panel->replot();
        }
    }
}

// Clamps each panel on its own: a panel at [5, 120] under a limit of [10, 100] becomes [10, 100].
// setRange emits rangeChanged, which carries the clamped range through setXRange to the other
// panels.
void VtMultiPlotOld::adjustRange() {
    if (!hasLimit())
        return;
    for (QCustomPlot* panel : plots) {
        QCPRange r = panel->xAxis->range();
        bool changed = false;
        if (r.lower < xRangeLimit.lower) {
            r.lower = xRangeLimit.lower;
            changed = true;
        }
        if (r.upper > xRangeLimit.upper) {
            r.upper = xRangeLimit.upper;
            changed = true;
        }
        if (changed)
            panel->xAxis->setRange(r);
    }
}

// Called by unifyMargins and from outside, to line this figure up with another; equal margins
// return early, so a repeated call causes no replot.
void VtMultiPlotOld::setPlotMargin(QMargins margin) {
    if (margin == currentMargins)
        return;
    currentMargins = margin;
    for (QCustomPlot* panel : plots) {
        panel->axisRect()->setMinimumMargins(margin);
        panel->replot();
    }
}

void VtMultiPlotOld::checkIfPlotSizeChanged() {
    // Only restarts the zero-delay timer, so many replots lead to one margin pass.
    marginTimer->start();
}

void VtMultiPlotOld::unifyMargins() {
    // Heights and ticks first: they change the margins measured below.
    keepDataRoom();
    fitValueTicks();
    // The panels' actual margins decide: with left margins of 40 and 55 px, every panel gets at
    // least 55 px. Top and bottom minimums stay at 0, so each panel keeps its own.
    int left = 0, right = 0;
    for (QCustomPlot* panel : plots) {
        left = qMax(left, panel->axisRect()->margins().left());
        right = qMax(right, panel->axisRect()->margins().right());
    }
    const QMargins unified(left, 0, right, 0);
    // Only a change is applied and announced. The replots it causes restart the timer, and the
    // next pass stops once the widest margins equal currentMargins.
    if (unified != currentMargins) {
        setPlotMargin(unified);
        emit plotMarginChanged(unified);
    }
}

void VtMultiPlotOld::keepDataRoom() {
    for (QCustomPlot* panel : plots) {
        const QMargins m = panel->axisRect()->margins();
        // Example: a top margin of 5, a bottom margin of 40 and a minimumPanelHeight of 50 give
        // max(50, 75) = 75 px.
        const int least = qMax(minimumPanelHeight, m.top() + m.bottom() + kLeastDataHeight);
        if (panel->minimumHeight() != least)
            panel->setMinimumHeight(least);
    }
}

bool VtMultiPlotOld::fitValueTicks() {
    bool changed = false;
    for (QCustomPlot* panel : plots) {
        QCPAxis* y = panel->yAxis;
        const int height = panel->axisRect()->height();
        // A panel that is not laid out yet has no axis rect height to fit ticks to.
        if (height <= 0)
            continue;
        // An axis without an EndLabelTicker gets a new one, which is always installed; an existing
        // one is reinstalled only when setGeometry returns true.
        auto ticker = qSharedPointerDynamicCast<EndLabelTicker>(y->ticker());
        const bool fresh = !ticker;
        if (fresh)
            ticker.reset(new EndLabelTicker);
        // The ticker gets the axis rect height, the line height of the tick label font, and
        // whether the axis is logarithmic.
        if (!ticker->setGeometry(height, QFontMetrics(y->tickLabelFont()).height(),
                                 y->scaleType() == QCPAxis::stLogarithmic) &&
            !fresh)
            continue;
        y->setTicker(ticker);
        panel->replot();
        changed = true;
    }
    return changed;
}

void VtMultiPlotOld::toggleLegends(bool on) {
    for (QCustomPlot* panel : plots) {
        panel->legend->setVisible(on);
        panel->replot();
    }
}

void VtMultiPlotOld::setLegendPosition(LegendPositionType pos) {
    // A zero alignment leaves the legend where it is, and the panels are still replotted; inset 0
    // is where the library places its default legend.
    const Qt::Alignment alignment = legendAlignment(pos);
    for (QCustomPlot* panel : plots) {
        if (alignment)
            panel->axisRect()->insetLayout()->setInsetAlignment(0, alignment);
        panel->replot();
    }
}

void VtMultiPlotOld::setTitle(const QString& text) {
    setLabelText(titleLabel, text);
}
void VtMultiPlotOld::setSubTitle(const QString& text) {
    setLabelText(subtitleLabel, text);
}
void VtMultiPlotOld::setXLabel(const QString& text) {
    setLabelText(xLabel, text);
}
// The plot type is read only by pointInfoText, for the hover read-out.
void VtMultiPlotOld::setPlotType(VtPlotType type) {
    plotType = type;
}
// This and setXLogarithmic only store the flag, which addPlot uses for panels added afterwards.
void VtMultiPlotOld::setXIncrement(bool increasing) {
    xIncreasing = increasing;
}
void VtMultiPlotOld::setXLogarithmic(bool logarithmic) {
    xLogarithmic = logarithmic;
}

void VtMultiPlotOld::setZoomDirection(Qt::Orientations orientations) {
    // Applies to the existing panels now and, through addPlot, to later ones.
    zoomDirection = orientations;
    for (QCustomPlot* panel : plots) {
        panel->axisRect()->setRangeDrag(orientations);
        panel->axisRect()->setRangeZoom(orientations);
    }
}

void VtMultiPlotOld::setPlotBackground(const QBrush& brush) {
    for (QCustomPlot* panel : plots) {
        panel->setBackground(brush);
        panel->replot();
    }
}

void VtMultiPlotOld::setSkipRescale(QCustomPlot* panel) {
    // Only panels of this figure are kept, and each one only once.
    if (plots.contains(panel) && !skipRescale.contains(panel))
        skipRescale.append(panel);
}

void VtMultiPlotOld::paintEvent(QPaintEvent*) {
    // Draws the style sheet's background, which a plain QWidget subclass does not paint by itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// ---------------------------------------------------------------------------------------------
// Hover read-out

QString VtMultiPlotOld::pointInfoText(QCustomPlot* panel, QPoint pos) const {
    // Gives no text for a null panel, one without graphs or one with no size; showPointInfo then
    // leaves the tooltip empty.
    if (!panel || panel->graphCount() == 0 || panel->width() == 0 || panel->height() == 0)
        return QString();
    // Converts the pixel position to plot coordinates on the panel's bottom and left axes.
    const double x = panel->xAxis->pixelToCoord(pos.x());
    const double y = panel->yAxis->pixelToCoord(pos.y());
    const QString xText = xLabel->text();
    const QString yText = panel->yAxis->label();
    // Waveform and decay plots show bare coordinates with six significant digits and no axis
    // labels.
    if (plotType == PlotTypeStackedWaveform || plotType == PlotTypeDecay)
        return tr("Mouse Position: \n%1, %2").arg(QString::number(x, 'g', 6), QString::number(y, 'g', 6));
    if (plotType == PlotTypeTime) {
        // Time plots read x as seconds since the epoch in UTC: x = 1.5 gives 1970-Jan-01
        // 00:00:01.500.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x * 1000.0), Qt::UTC);
        return tr("Mouse Position: \n%1%2, %3 %4")
            .arg(when.toString(QStringLiteral("yyyy-MMM-dd hh:mm:ss.zzz 'GPS'")), xText,
                 QString::number(y, 'g', 6), yText);
    }
    // Other types round to two decimals, so 3.14159 becomes 3.14; the x label follows the number
    // with no space.
    return tr("Mouse Position: \n%1%2, %3 %4")
        .arg(QString::number(std::round(x * 100.0) / 100.0), xText,
             QString::number(std::round(y * 100.0) / 100.0), yText);
}

void VtMultiPlotOld::showPointInfo() {
    const QString text = pointInfoText(hoverPlot, lastMousePos);
    if (!text.isEmpty())
        setToolTip(text);
}

// ---------------------------------------------------------------------------------------------
// Exports

QImage VtMultiPlotOld::renderImage() {
    // A transparent fill keeps any pixel that no widget paints transparent in the image.
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    render(&image, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

bool VtMultiPlotOld::renderPdf(const QString& path) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The page has the widget's width and height in points and no margins, so the figure fills the
    // page.
    printer.setPageSize(
        QPageSize(QSizeF(width(), height()), QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter;
    // Returns false when the painter cannot start on the file; otherwise returns the result of
    // end.
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return painter.end();
}

void VtMultiPlotOld::savePNG() {
    printTo(PrintPng);
}
void VtMultiPlotOld::savePDF() {
    printTo(PrintPdf);
}
void VtMultiPlotOld::print() {
    printTo(PrintPrinter);
}

void VtMultiPlotOld::printTo(Print_Type format) {
    switch (format) {
    case PrintPng: {
        // Rendered before the dialog opens, so the dialog is not in the picture.
        const QImage image = renderImage();
        const QString path = VtFileDialog::getSaveFileName(
            QStringLiteral("Save Plot"), this, tr("Select target"), QString(), tr("PNG Files (*.png)"),
            nullptr, QFileDialog::Options(), QStringLiteral(".png"));
        // A cancelled dialog gives an empty path, and nothing is saved.
        if (!path.isEmpty())
            image.save(path);
        return;
    }
    case PrintPdf: {
        const QString path = VtFileDialog::getSaveFileName(
            QStringLiteral("Save Plot"), this, tr("Select target"), QString(), tr("PDF Files (*.pdf)"),
            nullptr, QFileDialog::Options(), QStringLiteral(".pdf"));
        if (!path.isEmpty())
            renderPdf(path);
        return;
    }
    case PrintPrinter: {
        // Prints to the chosen printer; cancelling the dialog prints nothing.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::NativeFormat);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        QPainter painter(&printer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return;
    }
    }
    // Reached only for a format that none of the cases above handles.
    qDebug() << "Unsupported printing format in MultiPlot";
}

void VtMultiPlotOld::saveCSV() {
    qDebug() << "Saving CSV is not supported by the multi-panel plot";
}
