#include "recordings/Timeline.h"

#include "calibration/CalibrationModel.h"
#include "common/VeltropUtil.h"
#include "filters/FilterCriterion.h"
#include "filters/FilterModel.h"
#include "filters/GroupCreationInputDialog.h"
#include "filters/RecordingFilterProxyModel.h"
#include "recordings/TimelineItem.h"
#include "recordings/TimelineTextItem.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace TimelineScale;

const QString Timeline::LEGEND_TIME_FORMAT = QStringLiteral("MMM dd yyyy");

namespace {

const char* const ScalingKey = "TimelineScaling";
const char* const ScrollKey = "TimelineScrollingHBar";
const QString LabelHtml = QStringLiteral("<div style='background-color: #ffffff;'>%1</div>");
// Room kept beside the bars when the full view fits them (the row labels and buttons); more on
// each side when the row labels are wider.
constexpr int FitMargin = 320;
// Between the row labels and the first bar the full view shows.
constexpr int LabelGap = 10;

Timeline::GroupNamePrompt& groupNamePrompt() {
    static Timeline::GroupNamePrompt prompt = [](QWidget* parent, QString& name) {
        GroupCreationInputDialog dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.textValue();
        return true;
    };
    return prompt;
}

QPen tickPen(Qt::PenStyle style) {
    QPen pen;
    pen.setCosmetic(true);
    pen.setStyle(style);
    return pen;
}

QFont boldLabelFont(QFont font) {
    font.setWeight(75);
    return font;
}

QPen trackPen() {
    QPen pen(Qt::gray);
    pen.setStyle(Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

void Timeline::setGroupNamePrompt(GroupNamePrompt prompt) {
    groupNamePrompt() = std::move(prompt);
}

Timeline::Timeline(QWidget* parent, QString settingsGroup, CalibrationModel* calibrationModel)
    : QGraphicsView(parent), m_settingsGroup(std::move(settingsGroup)), m_calModel(calibrationModel) {
    qRegisterMetaType<QPersistentModelIndex>("QPersistentModelIndex");
    qRegisterMetaType<QList<QPersistentModelIndex>>("QList<QPersistentModelIndex>");
    qRegisterMetaType<TimelineItemProperties>("TimelineItemProperties");
    m_labelFont.setPixelSize(13);
    m_rowHeight = QFontMetricsF(m_labelFont).height() + 4.0;
    m_hourSpacing =
        QFontMetricsF(boldLabelFont(m_labelFont)).horizontalAdvance(QStringLiteral("Mmm 00 0000")) + 16.0;
    m_tickPixmap = QPixmap(QStringLiteral(":/icons/fugue/tick.png"));
    m_crossPixmap = QPixmap(QStringLiteral(":/icons/fugue/cross.png"));

    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    auto* scene = new QGraphicsScene(this);
    scene->setBspTreeDepth(4);
    setScene(scene);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setRenderHints(QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);

    connect(scene, &QGraphicsScene::selectionChanged, this, &Timeline::selectionChanged);
    connect(horizontalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        m_savedScroll = value;
        m_placeBars = false;
    });

    QSettings settings;
    settings.beginGroup(settingsGroupPath());
    const QVariant stored = settings.value(ScalingKey);
    if (!stored.isNull() && isUsableScale(stored.toDouble())) {
        m_keptScale = stored.toDouble();
        m_savedScroll = settings.value(ScrollKey).toInt();
    }

    auto makeButton = [this](const char* icon, const QString& tip) {
        auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), QString(), this);
        b->setToolTip(tip);
        b->setFlat(true);
        b->setIconSize(QSize(24, 24));
        return b;
    };
    m_zoomIn = makeButton(":/icons/fugue/zoom-in24.png", tr("Zoom in"));
    m_zoomOut = makeButton(":/icons/fugue/zoom-out24.png", tr("Zoom out"));
    m_fullView = makeButton(":/icons/fugue/globe24.png", tr("Full view"));
    connect(m_zoomIn, &QPushButton::clicked, this, &Timeline::zoomInStep);
    connect(m_zoomOut, &QPushButton::clicked, this, &Timeline::zoomOutStep);
    connect(m_fullView, &QPushButton::clicked, this, &Timeline::fullView);
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
}

Timeline::~Timeline() {
    saveScaling();
    // The bars go while the view is still whole: left to the scene (a child), they would be
    // deleted after this body and announce their going to a view that no longer is.
    if (QGraphicsScene* s = scene()) {
        disconnect(s, nullptr, this, nullptr);
        s->clear();
    }
}

QString Timeline::settingsGroupPath() const {
    return m_settingsGroup.isEmpty() ? QStringLiteral("Timeline")
                                     : QStringLiteral("Timeline/") + m_settingsGroup;
}

double Timeline::horizontalScale() const {
    return transform().m11();
}

int Timeline::barMargin() const {
    return std::max(70, static_cast<int>(m_labelColumnWidth) + LabelGap);
}

bool Timeline::standsClear(const QGraphicsItem* bar) const {
    const QTransform vt = viewportTransform();
    QRectF shown = vt.mapRect(bar->sceneBoundingRect());
    const QRectF buttons = QRectF(m_zoomIn->geometry().united(m_fullView->geometry()));
    bool underButtons = false;
    for (const QGraphicsItem* name : bar->childItems()) {
        QRectF box = name->boundingRect();
        shown = shown.united(name->deviceTransform(vt).mapRect(box));
        // The text, not the blank margin around it, is what a button would cover.
        if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(name)) {
            const double margin = rich->document()->documentMargin();
            box.adjust(margin, margin, -margin, -margin);
        }
        const QRectF under = name->deviceTransform(vt).mapRect(box).intersected(buttons);
        underButtons = underButtons || (under.width() > 1.0 && under.height() > 1.0);
    }
    return !underButtons && shown.left() >= m_labelColumnWidth + 4.0 && shown.right() <= viewport()->width();
}

void Timeline::bringIntoView(const QGraphicsItem* bar) {
    const QRectF at = viewportTransform().mapRect(bar->sceneBoundingRect());
    const QSize port = viewport()->size();
    const double left = barMargin();
    const double right = std::max(0.0, std::min(left, port.width() - left - at.width()));
    // A bar the user already sees whole, its name included, stays where it is: scrolling it to
    // the margins would push the other bars of a narrow view under the row labels.
    QScrollBar* h = horizontalScrollBar();
    if (!standsClear(bar)) {
        // The labels' side last, so it wins when the bar is wider than the room between the margins.
        if (at.right() > port.width() - right)
            h->setValue(h->value() + static_cast<int>(std::ceil(at.right() - (port.width() - right))));
        const QRectF now = viewportTransform().mapRect(bar->sceneBoundingRect());
        if (now.left() < left)
            h->setValue(h->value() - static_cast<int>(std::ceil(left - now.left())));
    }
    const QRectF now = viewportTransform().mapRect(bar->sceneBoundingRect());
    QScrollBar* v = verticalScrollBar();
    if (now.bottom() > port.height())
        v->setValue(v->value() + static_cast<int>(std::ceil(now.bottom() - port.height())));
    const QRectF then = viewportTransform().mapRect(bar->sceneBoundingRect());
    if (then.top() < m_rowHeight)
        v->setValue(v->value() - static_cast<int>(std::ceil(m_rowHeight - then.top())));
    // A resize keeps what the user was brought to.
    m_savedScroll = h->value();
}

void Timeline::appendNewItem(const TimelineItemProperties& properties) {
    if (properties.uuid.isEmpty())
        return;
    m_records.insert(properties.uuid, properties);
}

void Timeline::clearItemListProp() {
    m_records.clear();
    m_hovered = nullptr;
}

void Timeline::reconstructTimeline() {
    m_hovered = nullptr;
    constructTimeline();
    // Without a kept scale (no zoom by the user, none stored) the view is the fitted one, as a
    // resize makes it: bars arriving one by one from an import are fitted each time, so none
    // lies off screen. A kept scale read from the settings is applied when the first bars come:
    // a reopened project's recordings arrive after the view has had its size.
    if (!m_bars.isEmpty() && viewport()->width() > 0 && (!isUsableScale(m_keptScale) || !m_keptScaleShown)) {
        const bool first = isUsableScale(m_keptScale);
        applyKeptScaleOrFit();
        if (first) {
            // The stored scroll position belongs to the last session's view; the recordings are
            // what the user comes back to, placed anew while the view is still being laid out.
            m_placeBars = true;
            placeBars();
            updateTimeTicks();
        }
        return;
    }
    updateTimeTicks();
}

void Timeline::placeBars() {
    // Centred with their names in the room right of the row labels when they fit there; else the
    // bars alone start right of the labels when they fit, else they are centred in the whole view.
    const QTransform vt = viewportTransform();
    const double left = vt.map(m_barsRect.topLeft()).x();
    double right = vt.map(m_barsRect.topRight()).x();
    for (TimelineItem* bar : qAsConst(m_bars)) {
        if (!bar->isVisible())
            continue;
        for (const QGraphicsItem* name : bar->childItems())
            right = std::max(right, vt.map(bar->rect().topRight()).x() + name->boundingRect().width());
    }
    const double width = m_barsRect.width() * horizontalScale();
    const double room = viewport()->width() - barMargin() - LabelGap;
    double shift = left + width / 2.0 - viewport()->width() / 2.0;
    if (right - left <= room)
        shift = (left + right) / 2.0 - (barMargin() + room / 2.0);
    else if (width <= room)
        shift = left - barMargin();
    QScrollBar* h = horizontalScrollBar();
    h->setValue(h->value() + static_cast<int>(std::lround(shift)));
    m_savedScroll = h->value();
}

void Timeline::applyKeptScaleOrFit() {
    if (!isUsableScale(m_keptScale)) {
        recalculateScale(true);
        return;
    }
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    applyScale(m_keptScale);
    // Through the scroll bar's signal: the view follows only what the bar reports.
    if (m_placeBars)
        placeBars();
    else
        horizontalScrollBar()->setValue(m_savedScroll);
    m_keptScaleShown = m_keptScaleShown || !m_bars.isEmpty();
    updateTimeTicks();
}

void Timeline::constructTimeline() {
    QGraphicsScene* s = scene();
    s->blockSignals(true);
    s->clear();
    s->blockSignals(false);
    m_hovered = nullptr;
    m_calIcons.clear();
    m_bars.clear();
    m_barsRect = QRectF();
    m_allBarsRect = QRectF();
    m_axisGroup = nullptr;
    m_header = nullptr;
    m_headerBand = nullptr;
    m_rowLabels = nullptr;
    m_trackLines.clear();
    m_tickLabels.fill(nullptr);
    m_tickLines.fill(nullptr);
    m_ticksBuilt.fill(false);
    m_shownTickLevel = -1;
    m_hourTicks.clear();
    m_hourLabels.clear();
    m_shownHourStep = 0;
    m_rowCount = 0;

    m_axis = axisFor(m_records);
    if (m_axis.isEmpty()) {
        // Nothing to draw: a scene of the view's size, so no scale follows from it.
        setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
        return;
    }

    m_axisGroup = new QGraphicsItemGroup;
    s->addItem(m_axisGroup);
    m_rowLabels = new QGraphicsItemGroup;
    m_rowLabels->setZValue(3);
    m_rowLabels->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    s->addItem(m_rowLabels);
    // The time labels stand on an opaque band along the top, above the row labels: rows scrolled
    // up pass under it, as bars scrolled left pass under the row labels.
    m_header = new QGraphicsItemGroup;
    m_header->setZValue(4);
    s->addItem(m_header);
    m_headerBand = new QGraphicsRectItem(m_header);
    m_headerBand->setPen(Qt::NoPen);
    m_headerBand->setBrush(backgroundBrush().style() == Qt::NoBrush ? palette().base() : backgroundBrush());
    m_headerBand->setZValue(-1);
    for (int level = 0; level < 4; ++level) {
        for (auto* groups : {&m_tickLabels, &m_tickLines}) {
            auto* g = new QGraphicsItemGroup(groups == &m_tickLabels ? m_header : m_axisGroup);
            g->setZValue(3);
            g->setVisible(false);
            (*groups)[level] = g;
        }
    }

    const QMap<QString, int> rows = rowsByReceiver(m_records);
    int lastRow = 0;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        const TimelineItemProperties& p = it.value();
        const int row = rows.value(it.key());
        if (row > lastRow) {
            lastRow = row;
            auto* label = new QGraphicsTextItem(m_rowLabels);
            label->setFont(m_labelFont);
            label->setHtml(
                LabelHtml.arg(receiverModelText(p.receiverType) + QStringLiteral(" - ") + p.instrumentId));
            label->setZValue(3);
            label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
            label->setPos(0, row * m_rowHeight);
            if (m_calModel && p.receiverType != RECEIVER_JEX1) {
                const int serial = p.instrumentId.toInt();
                auto* icon = new QGraphicsPixmapItem(m_rowLabels);
                icon->setZValue(3);
                icon->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
                m_calIcons.insert(serial, icon);
                updatePixmapForReceiver(serial, m_calModel->defaultRxCalExists(p.receiverType, serial));
                const QRectF lr = label->boundingRect();
                icon->setPos(label->pos().x() + lr.x() + lr.width(),
                             row * m_rowHeight + (lr.height() - icon->boundingRect().height()) * 0.5);
            }
        }
        const double x0 = timeToX(m_axis, p.startTime);
        const double x1 = timeToX(m_axis, p.stopTime);
        auto* bar =
            new TimelineItem(p, x0, row * m_rowHeight + 0.25 * m_rowHeight, x1 - x0, m_rowHeight / 1.3);
        bar->setData(256, p.uuid);
        bar->setZValue(2);
        bar->setFlag(QGraphicsItem::ItemIsSelectable, true);
        s->addItem(bar);
        m_barsRect = m_bars.isEmpty() ? bar->boundingRect() : m_barsRect.united(bar->boundingRect());
        connect(bar, &TimelineItem::hoverChanged, this, &Timeline::hoverEvent);
        bar->setVisible(p.visible);
        m_bars.insert(p.uuid, bar);
    }
    m_rowCount = lastRow;
    m_allBarsRect = m_barsRect;

    // Bars scrolled or zoomed to the left pass under the row labels' column, not between its
    // labels and icons.
    m_labelColumnWidth = 0.0;
    for (QGraphicsItem* item : m_rowLabels->childItems())
        m_labelColumnWidth = std::max(m_labelColumnWidth, item->pos().x() + item->boundingRect().right());
    if (m_rowCount > 0) {
        auto* column = new QGraphicsRectItem(0, m_rowHeight, m_labelColumnWidth + 4.0,
                                             m_rowCount * m_rowHeight + 4.0, m_rowLabels);
        column->setPen(Qt::NoPen);
        column->setBrush(backgroundBrush().style() == Qt::NoBrush ? palette().base() : backgroundBrush());
        column->setZValue(-1);
    }

    const double axisWidth = m_axis.days * SecondsPerDay;
    for (int r = 1; r <= m_rowCount; ++r) {
        auto* line = s->addLine(0, (r + 0.5) * m_rowHeight, axisWidth + SecondsPerDay + LeftMargin,
                                (r + 0.5) * m_rowHeight, trackPen());
        line->setZValue(-1);
        m_trackLines << line;
    }
    setSceneRect(0, 0, axisWidth + LeftMargin, (m_rowCount + 1) * m_rowHeight);

    if (horizontalScale() > MaxScale)
        setTransform(QTransform::fromScale(MaxScale, 1.0));
    fitSceneToScale(horizontalScale());
    // The stored scale is applied on resize (as the kept scale), not again here.
}

void Timeline::ensureTicks(TickLevel level) {
    const int l = static_cast<int>(level);
    if (m_ticksBuilt[l] || !m_axisGroup)
        return;
    m_ticksBuilt[l] = true;
    QGraphicsItemGroup* labels = m_tickLabels[l];
    QGraphicsItemGroup* lines = m_tickLines[l];
    const double height = sceneRect().height();
    const QPen solid = tickPen(Qt::SolidLine);
    const QPen dotted = tickPen(Qt::DotLine);
    const QFont bold = boldLabelFont(m_labelFont);
    auto addLine = [&](double x, const QPen& pen) {
        auto* line = new QGraphicsLineItem(x, 0, x, height, lines);
        line->setPen(pen);
        // The band over the labels hides the line's top: its own piece stands on the band.
        auto* mark = new QGraphicsLineItem(x, 0, x, m_rowHeight, labels);
        mark->setPen(pen);
    };
    auto addLabel = [&](double x, const QString& text) {
        auto* label = new QGraphicsTextItem(labels);
        label->setHtml(LabelHtml.arg(text));
        label->setFont(bold);
        label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
        label->setPos(x, 0);
    };
    const QDate first = m_axis.start.date();
    for (int i = 0; i < m_axis.days; ++i) {
        const double x0 = LeftMargin + i * SecondsPerDay;
        const double x1 = x0 + SecondsPerDay;
        const QDate date = first.addDays(i);
        switch (level) {
        case TickLevel::Days:
            addLabel(x0, date.toString(LEGEND_TIME_FORMAT));
            addLine(x0, solid);
            for (double h : {21600.0, 43200.0, 64800.0})
                addLine(x0 + h, dotted);
            if (i == m_axis.days - 1)
                addLine(x1, solid);
            break;
        case TickLevel::Weeks:
            addLine(x0, dotted);
            if (date.dayOfWeek() == 7) {
                addLine(x0, solid);
                addLabel(x0, date.toString(LEGEND_TIME_FORMAT));
            }
            break;
        case TickLevel::Months:
            if (date.day() == 1) {
                addLabel(x0, date.toString(LEGEND_TIME_FORMAT));
                addLine(x1, solid);
            }
            break;
        case TickLevel::Years:
            if (date.day() == 1 && date.month() == 1) {
                addLabel(x0, date.toString(QStringLiteral("yyyy")));
                addLine(x1, solid);
            } else if (date.day() == 1 && date.month() == 7) {
                addLine(x1, trackPen());
            }
            break;
        }
    }
}

void Timeline::ensureHourTicks(int step) {
    if (m_hourTicks.contains(step) || !m_axisGroup)
        return;
    auto* group = new QGraphicsItemGroup(m_axisGroup);
    group->setZValue(3);
    m_hourTicks.insert(step, group);
    auto* labels = new QGraphicsItemGroup(m_header);
    labels->setZValue(3);
    m_hourLabels.insert(step, labels);
    const double height = sceneRect().height();
    const QPen dotted = tickPen(Qt::DotLine);
    for (int i = 0; i < m_axis.days; ++i) {
        const double x0 = LeftMargin + i * SecondsPerDay;
        for (int hour = step; hour < 24; hour += step) {
            const double x = x0 + hour * 3600.0;
            // Every sixth hour has its dotted line among the day ticks already.
            if (hour % 6 != 0) {
                auto* line = new QGraphicsLineItem(x, 0, x, height, group);
                line->setPen(dotted);
                auto* mark = new QGraphicsLineItem(x, 0, x, m_rowHeight, labels);
                mark->setPen(dotted);
            }
            auto* label = new QGraphicsSimpleTextItem(
                QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')), labels);
            label->setFont(m_labelFont);
            label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
            label->setPos(x, 0);
        }
    }
}

void Timeline::updateTimeTicks() {
    if (m_records.isEmpty() || m_axis.isEmpty() || !m_axisGroup)
        return;
    const double width = m_barsRect.width() > 0 ? m_barsRect.width() : sceneRect().width();
    m_fitScale = viewport()->rect().width() / width;
    const TickLevel level = tickLevelForVisibleDays(visibleDays(m_fitScale, m_axis.days, horizontalScale()));
    for (int l = 0; l < 4; ++l) {
        m_tickLabels[l]->setVisible(false);
        m_tickLines[l]->setVisible(false);
    }
    ensureTicks(level);
    m_tickLabels[static_cast<int>(level)]->setVisible(true);
    m_tickLines[static_cast<int>(level)]->setVisible(true);
    m_shownTickLevel = static_cast<int>(level);
    // Zoomed in on a few days, the hours between the day ticks are labelled as well.
    m_shownHourStep = level == TickLevel::Days ? hourStep(horizontalScale(), m_hourSpacing) : 0;
    for (QGraphicsItemGroup* group : qAsConst(m_hourTicks))
        group->setVisible(false);
    for (QGraphicsItemGroup* group : qAsConst(m_hourLabels))
        group->setVisible(false);
    if (m_shownHourStep > 0) {
        ensureHourTicks(m_shownHourStep);
        m_hourTicks.value(m_shownHourStep)->setVisible(true);
        m_hourLabels.value(m_shownHourStep)->setVisible(true);
    }
    refreshZoomButtonsState();
}

void Timeline::refreshZoomButtonsState() {
    m_zoomIn->setEnabled(zoomInEnabled(horizontalScale()));
    m_zoomOut->setEnabled(zoomOutEnabled(horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum()));
}

void Timeline::applyScale(double scale) {
    // A scene grown first keeps the view from being pulled back while the scale changes.
    fitSceneToScale(std::min(scale, horizontalScale()));
    setTransform(QTransform::fromScale(scale, 1.0));
    fitSceneToScale(scale);
}

int Timeline::fitSide() const {
    return std::max(FitMargin, 2 * barMargin()) / 2;
}

void Timeline::fitSceneToScale(double scale) {
    if (m_axis.isEmpty() || m_allBarsRect.isNull() || !isUsableScale(scale))
        return;
    // The scene reaches a full view's margin beyond the bars, in pixels at this scale: the first
    // and last bars can always be brought clear of the row labels, however near they lie to the
    // axis' ends.
    const double pad = fitSide() / scale;
    const double left = std::min(0.0, m_allBarsRect.left() - pad);
    const double right = std::max(m_axis.days * SecondsPerDay + LeftMargin, m_allBarsRect.right() + pad);
    const QRectF now = sceneRect();
    if (!qFuzzyCompare(now.left() + 1.0, left + 1.0) || !qFuzzyCompare(now.right() + 1.0, right + 1.0))
        setSceneRect(left, 0, right - left, now.height());
    for (QGraphicsLineItem* line : qAsConst(m_trackLines))
        line->setLine(left, line->line().y1(), right, line->line().y2());
    if (m_headerBand)
        m_headerBand->setRect(left, 0, right - left, m_rowHeight);
}

void Timeline::zoomBy(double factor) {
    if (m_records.isEmpty() || m_axis.isEmpty())
        return;
    m_placeBars = false;
    fitSceneToScale(horizontalScale() * std::min(factor, 1.0));
    scale(factor, 1.0);
    fitSceneToScale(horizontalScale());
    // Without a kept scale the step starts one from the scale it reached.
    if (isUsableScale(m_keptScale))
        m_keptScale *= factor;
    else
        m_keptScale = horizontalScale();
    updateTimeTicks();
}

void Timeline::zoomInStep() {
    zoomBy(ZoomStep);
}

void Timeline::zoomOutStep() {
    zoomBy(1.0 / ZoomStep);
}

void Timeline::fullView() {
    if (m_records.isEmpty() || m_axis.isEmpty())
        return;
    m_zoomIn->setEnabled(true);
    m_zoomOut->setEnabled(true);
    recalculateScale(true);
}

void Timeline::recalculateScale() {
    recalculateScale(false);
}

void Timeline::recalculateScale(bool recalculateZoomLimit) {
    // The bars stand between equal margins, the left one clear of the row labels. A view too
    // narrow for both gives the bars the room right of the labels; one narrower than the labels
    // still fits the bars into its whole width.
    const int width = viewport()->width();
    int left = fitSide();
    int usable = width - 2 * left;
    if (usable < width / 2) {
        left = barMargin();
        usable = width - left - LabelGap;
    }
    if (usable <= 0) {
        left = 0;
        usable = width;
    }
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    QRectF visibleBars;
    for (TimelineItem* bar : qAsConst(m_bars)) {
        if (bar->isVisible())
            visibleBars = visibleBars.isNull() ? bar->rect() : visibleBars.united(bar->rect());
    }
    if (!visibleBars.isEmpty())
        m_barsRect = visibleBars;
    if (recalculateZoomLimit && !m_axis.isEmpty() && m_barsRect.width() > 0 && usable > 0) {
        double scale = usable / m_barsRect.width();
        // A name beside a bar near the right end stays whole inside the view as well.
        for (TimelineItem* bar : qAsConst(m_bars)) {
            const double reach = bar->rect().right() - m_barsRect.left();
            if (!bar->isVisible() || reach <= 0.0)
                continue;
            double name = 0.0;
            for (const QGraphicsItem* child : bar->childItems())
                name = std::max(name, child->boundingRect().width());
            const double room = width - left - name - LabelGap;
            if (room > 0.0)
                scale = std::min(scale, room / reach);
        }
        applyScale(scale);
        centerOn(m_barsRect.left() + (width / 2.0 - left) / scale, m_barsRect.center().y());
        saveScaling();
    }
    updateTimeTicks();
}

void Timeline::saveScaling() {
    // An empty timeline has no scale worth keeping for the next session.
    if (m_records.isEmpty() || m_axis.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(settingsGroupPath());
    settings.setValue(ScalingKey, horizontalScale());
    m_savedScroll = horizontalScrollBar()->value();
    settings.setValue(ScrollKey, m_savedScroll);
}

void Timeline::updateItemMetadata(const TimelineItemProperties& properties) {
    TimelineItem* bar = m_bars.value(properties.uuid);
    if (!bar) {
        qWarning().noquote() << "Invalid id in Timeline::updateItemMetadata: " + properties.uuid;
        return;
    }
    const TimelineItemProperties stored = m_records.value(properties.uuid);
    if (stored.uuid == properties.uuid && stored.primaryText == properties.primaryText &&
        stored.brush == properties.brush && stored.toolTip == properties.toolTip)
        return;
    m_records.insert(properties.uuid, properties);
    bar->updateMetadata(properties);
}

void Timeline::setItemVisible(const QString& uuid, bool visible) {
    TimelineItem* bar = m_bars.value(uuid);
    if (!bar) {
        qWarning().noquote() << "Wrong idx passed in Timeline::setItemVisible " + uuid;
        return;
    }
    if (bar->isSelected())
        bar->selectChangeEvent(false);
    auto it = m_records.find(uuid);
    if (it != m_records.end())
        it->visible = visible;
    bar->setVisible(visible);
}

void Timeline::setAllItemsEnabled(bool enabled) {
    for (TimelineItem* bar : qAsConst(m_bars)) {
        bar->setEnabled(enabled);
        bar->updateState();
        bar->update();
    }
}

void Timeline::enableItems(const QSet<QString>& ids) {
    for (auto it = m_bars.cbegin(); it != m_bars.cend(); ++it)
        it.value()->setItemEnabled(ids.contains(it.key()));
}

void Timeline::updatePixmapForReceiver(int serial, bool calibrationExists) {
    QGraphicsPixmapItem* icon = m_calIcons.value(serial);
    if (!icon)
        return;
    icon->setPixmap(calibrationExists ? m_tickPixmap : m_crossPixmap);
    icon->setToolTip(calibrationExists
                         ? tr("There is a calibration available for receiver %1").arg(serial)
                         : tr("There are no calibrations available for receiver %1").arg(serial));
}

void Timeline::refreshReceiverCalOptions(QList<QPair<int, UniversalCalibrationType>> rxSerials) {
    if (!m_calModel)
        return;
    for (const auto& pair : rxSerials) {
        QGraphicsPixmapItem* icon = m_calIcons.value(pair.first);
        if (!icon)
            continue;
        updatePixmapForReceiver(pair.first, m_calModel->defaultCalExists(pair.first, pair.second));
        icon->update();
    }
}

// Selection, hovering, keys, menu and drops.

void Timeline::setItemSelected(QString uuid, bool select) {
    setItemSelected(uuid, select, ReplaceSelection);
}

void Timeline::setItemSelected(QString uuid, bool select, SelectionMode mode) {
    if (mode == ReplaceSelection)
        clearSelection();
    if (TimelineItem* bar = m_bars.value(uuid))
        bar->selectChangeEvent(select);
}

void Timeline::clearSelection() {
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    for (QGraphicsItem* item : selected)
        item->setSelected(false);
}

void Timeline::selectionChanged() {
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    if (selected.size() == 1) {
        if (auto* bar = dynamic_cast<TimelineItem*>(selected.first())) {
            emit itemSelected(QPersistentModelIndex(bar->properties().sourceIndex));
            return;
        }
    }
    emit selectionCleared();
}

QStringList Timeline::getSelectedItemsByID() const {
    QStringList ids;
    for (QGraphicsItem* item : scene()->selectedItems()) {
        auto* bar = dynamic_cast<TimelineItem*>(item);
        if (bar && bar->properties().sourceIndex.isValid())
            ids << bar->properties().uuid;
    }
    return ids;
}

QList<QPersistentModelIndex> Timeline::getSelectedIndices() const {
    QList<QPersistentModelIndex> indices;
    for (QGraphicsItem* item : scene()->selectedItems()) {
        auto* bar = dynamic_cast<TimelineItem*>(item);
        if (bar && bar->properties().sourceIndex.isValid())
            indices << bar->properties().sourceIndex;
    }
    return indices;
}

void Timeline::multiSelectByIds(QList<QPersistentModelIndex> itemList) {
    for (const QPersistentModelIndex& index : itemList) {
        const QString id = index.sibling(index.row(), 0).data().toString();
        if (TimelineItem* bar = m_bars.value(id))
            bar->selectChangeEvent(true);
    }
}

void Timeline::selectPrevious() {
    if (m_records.isEmpty())
        return;
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    auto* first = selected.isEmpty() ? nullptr : dynamic_cast<TimelineItem*>(selected.first());
    if (!first) {
        setItemSelected(m_records.lastKey(), true, ReplaceSelection);
        return;
    }
    auto it = m_records.find(first->properties().uuid);
    if (it == m_records.end() || it == m_records.begin())
        return;
    --it;
    setItemSelected(it.key(), true, ReplaceSelection);
}

void Timeline::selectNext() {
    if (m_records.isEmpty())
        return;
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    auto* first = selected.isEmpty() ? nullptr : dynamic_cast<TimelineItem*>(selected.first());
    if (!first) {
        setItemSelected(m_records.firstKey(), true, ReplaceSelection);
        return;
    }
    auto it = m_records.find(first->properties().uuid);
    if (it == m_records.end())
        return;
    ++it;
    if (it == m_records.end())
        return;
    setItemSelected(it.key(), true, ReplaceSelection);
}

void Timeline::setItemHovered(QString uuid, bool hovered) {
    TimelineItem* bar = m_bars.value(uuid);
    if (!bar)
        return;
    if (hovered) {
        if (m_hovered && m_hovered != bar)
            m_hovered->setHovered(false);
        m_hovered = bar;
        bar->setHovered(true);
    } else {
        if (m_hovered == bar)
            m_hovered = nullptr;
        bar->setHovered(false);
    }
}

void Timeline::hoverEvent(bool hovered, TimelineItem* item) {
    m_hovered = hovered ? item : nullptr;
    if (item)
        emit itemHovered(item->properties().uuid, hovered);
}

void Timeline::setCsamtSites(QList<QString> uuids) {
    m_csamtSites = std::move(uuids);
}

bool Timeline::showReceiverIconChecked(const QStringList& selected) const {
    bool checked = m_hovered && m_csamtSites.contains(m_hovered->properties().uuid);
    if (selected.size() >= 2) {
        QStringList csamt;
        for (const QString& id : selected) {
            if (m_records.value(id).recordingType == REC_TYPE_CSAMT)
                csamt << id;
        }
        const bool m = !csamt.isEmpty() && m_csamtSites.contains(csamt.last());
        for (const QString& id : csamt) {
            if (m_csamtSites.contains(id) != m)
                checked = false;
        }
    }
    return checked;
}

bool Timeline::buildContextMenu(QMenu& menu) {
    if (!m_hovered || !groupModel)
        return false;
    const QStringList selected = getSelectedItemsByID();
    if (selected.isEmpty())
        return false;

    QMenu* groups =
        menu.addMenu(QIcon(QStringLiteral(":/icons/fugue/category-group-select.png")), tr("Add to group"));
    const int rows = groupModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (groupModel->index(row, FilterModel::PlaceholderColumn).data().toBool())
            continue;
        QAction* action =
            groups->addAction(groupModel->index(row, FilterModel::NameColumn).data().toString());
        action->setCheckable(true);
        const FilterCriterion c =
            groupModel->index(row, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>();
        action->setChecked(VeltropUtil::getNumCommonElements(c.primaryEvaluand.toStringList(), selected) ==
                           selected.size());
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, [this, row] { addSelectionToGroup(row); });
    }
    if (rows > 0)
        groups->addSeparator();
    QAction* newGroup = groups->addAction(tr("Add to new group"));
    newGroup->setShortcut(QKeySequence());
    connect(newGroup, &QAction::triggered, this, &Timeline::addSelectionToNewGroup);

    if (m_hovered->properties().recordingType == REC_TYPE_CSAMT) {
        QAction* icon = menu.addAction(tr("Show Receiver Icon"));
        icon->setCheckable(true);
        icon->setChecked(showReceiverIconChecked(selected));
        icon->setShortcut(QKeySequence());
        connect(icon, &QAction::triggered, this, &Timeline::showReceiverIcon);
    }
    QAction* exportAction = menu.addAction(QIcon(QStringLiteral(":/icons/fugue/arrow-turn-180-left.png")),
                                           tr("Export Recording"));
    exportAction->setShortcut(QKeySequence());
    connect(exportAction, &QAction::triggered, this, &Timeline::exportRec);
    return true;
}

void Timeline::addSelectionToGroup(int groupRow) {
    if (!groupModel)
        return;
    const QModelIndex cell = groupModel->index(groupRow, FilterModel::FirstCriterionColumn);
    FilterCriterion c = cell.data().value<FilterCriterion>();
    QStringList ids = getSelectedItemsByID() + c.primaryEvaluand.toStringList();
    ids.removeDuplicates();
    // A group without criteria hands out an unset one; it must test the recording's ID.
    if (c.filterType < 0 || c.column < 0 || c.evaluatorType < 0) {
        c.version = 1;
        c.filterType = RecordingData;
        c.column = 0;
        c.evaluatorType = OneOf;
    }
    c.primaryEvaluand = VeltropUtil::getVariantListFromStringList(ids);
    groupModel->setData(cell, QVariant::fromValue(c), Qt::EditRole);
}

void Timeline::addSelectionToNewGroup() {
    if (!groupModel)
        return;
    QString name;
    if (!groupNamePrompt()(this, name))
        return;
    const FilterCriterion c(1, RecordingData, 0, OneOf,
                            VeltropUtil::getVariantListFromStringList(getSelectedItemsByID()));
    groupModel->createFilterLayer(name, {c}, true);
}

void Timeline::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    if (!buildContextMenu(menu)) {
        event->ignore();
        return;
    }
    menu.exec(event->globalPos());
}

void Timeline::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Delete:
        if (!m_records.isEmpty())
            emit deleteRequested(getSelectedIndices());
        break;
    case Qt::Key_Right:
        selectNext();
        break;
    case Qt::Key_Left:
        selectPrevious();
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

namespace {

// The existing folders among the dragged URLs, in their order.
QStringList droppedFolders(const QMimeData* data) {
    QStringList folders;
    if (!data)
        return folders;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && QFileInfo(path).isDir())
            folders << path;
    }
    return folders;
}

} // namespace

// The scene holds no item that takes drops, so the view takes dragged folders itself, and only
// when someone acts on them: a drop shown as accepted that nothing imports misleads the user.
bool Timeline::takesDrop(const QMimeData* data) const {
    return isSignalConnected(QMetaMethod::fromSignal(&Timeline::folderListDropped)) &&
           !droppedFolders(data).isEmpty();
}

void Timeline::dragEnterEvent(QDragEnterEvent* event) {
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Timeline::dragMoveEvent(QDragMoveEvent* event) {
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Timeline::dropEvent(QDropEvent* event) {
    if (!takesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit folderListDropped(droppedFolders(event->mimeData()));
}

void Timeline::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    if (event->angleDelta().y() <= 0) {
        if (horizontalScrollBar()->minimum() < horizontalScrollBar()->maximum())
            zoomBy(1.0 / ZoomStep);
    } else if (horizontalScale() <= MaxScale) {
        zoomBy(ZoomStep);
    }
    event->accept();
}

void Timeline::resizeEvent(QResizeEvent* event) {
    // The standard handling first: its resize anchor would move the scroll position restored here.
    QGraphicsView::resizeEvent(event);
    if (!m_records.isEmpty() && !m_axis.isEmpty())
        applyKeptScaleOrFit();
    else
        setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
}

void Timeline::showEvent(QShowEvent* event) {
    updateTimeTicks();
    QGraphicsView::showEvent(event);
}

// The time labels ride along the top edge under the zoom buttons: one that would run into them
// is left out while it stands there.
void Timeline::hideTickLabelsUnderButtons() {
    const QRect buttons = m_zoomIn->geometry().united(m_fullView->geometry()).adjusted(-4, 0, 4, 0);
    QList<QGraphicsItemGroup*> shown;
    if (m_shownTickLevel >= 0 && m_tickLabels[m_shownTickLevel])
        shown << m_tickLabels[m_shownTickLevel];
    if (QGraphicsItemGroup* hours = m_hourLabels.value(m_shownHourStep))
        shown << hours;
    const QTransform vt = viewportTransform();
    for (QGraphicsItemGroup* group : qAsConst(shown))
        for (QGraphicsItem* item : group->childItems()) {
            if (item->type() == QGraphicsLineItem::Type)
                continue;
            const QRectF at = item->deviceTransform(vt).mapRect(item->boundingRect());
            item->setVisible(!at.intersects(buttons));
        }
}

void Timeline::paintEvent(QPaintEvent* event) {
    if (!m_records.isEmpty() && m_axisGroup && m_rowLabels) {
        const QTransform vt = viewportTransform();
        m_axisGroup->setPos(mapToScene(QPoint(static_cast<int>(vt.dx()), 0)));
        m_header->setPos(m_axisGroup->pos());
        m_rowLabels->setPos(mapToScene(QPoint(0, static_cast<int>(vt.dy()))));
    }
    const int w = viewport()->rect().right() - viewport()->rect().left();
    m_fullView->setGeometry(w - 39, 3, 24, 24);
    m_zoomOut->setGeometry(w - 59, 3, 24, 24);
    m_zoomIn->setGeometry(w - 81, 3, 24, 24);
    hideTickLabelsUnderButtons();
    QGraphicsView::paintEvent(event);
}
