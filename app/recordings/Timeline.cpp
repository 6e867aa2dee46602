// The timeline's construction, its stored settings, the scene built from the records, updates of
// single bars and the painting that keeps the labels at the view's edges.
#include "recordings/Timeline.h"

#include "calibration/CalibrationModel.h"
#include "recordings/TimelineItem.h"
#include "recordings/TimelineLook.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>

using namespace TimelineScale;
using namespace TimelineLook;

// Date labels use this format: a three-letter month, a two-digit day and a four-digit year. The
// constructor measures m_hourSpacing from a sample of the same shape.
const QString Timeline::LEGEND_TIME_FORMAT = QStringLiteral("MMM dd yyyy");

namespace {

// Both keys live under settingsGroupPath(). The scale is stored as a double and the scroll
// position as an int, and each is written only by saveScaling.
const char* const ScalingKey = "TimelineScaling";
const char* const ScrollKey = "TimelineScrollingHBar";

} // namespace

Timeline::Timeline(QWidget* parent, QString settingsGroup, CalibrationModel* calibrationModel)
    : QGraphicsView(parent), m_settingsGroup(std::move(settingsGroup)), m_calModel(calibrationModel) {
    // Registered so that these types can travel through queued signals and QVariant.
    qRegisterMetaType<QPersistentModelIndex>("QPersistentModelIndex");
    qRegisterMetaType<QList<QPersistentModelIndex>>("QList<QPersistentModelIndex>");
    qRegisterMetaType<TimelineItemProperties>("TimelineItemProperties");
    m_labelFont.setPixelSize(13);
    // The font size must be set before this line, because every row's height follows from it: font
    // height plus 4 px, so a 16 px font gives 20 px rows.
    m_rowHeight = QFontMetricsF(m_labelFont).height() + 4.0;
    // Hour ticks keep at least one date label's width apart (measured with boldLabelFont) plus 16
    // px, so an hour label never covers a date label.
    m_hourSpacing =
        QFontMetricsF(boldLabelFont(m_labelFont)).horizontalAdvance(QStringLiteral("Mmm 00 0000")) + 16.0;
    m_tickPixmap = QPixmap(QStringLiteral(":/icons/fugue/tick.png"));
    m_crossPixmap = QPixmap(QStringLiteral(":/icons/fugue/cross.png"));

    // paintEvent moves the label groups on every paint to keep them at the view's edges, so
    // partial repaints would leave stale copies behind.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    auto* scene = new QGraphicsScene(this);
    // A fixed index depth instead of Qt's automatic choice.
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
    // Any move of the scroll bar by the user: its slider, its arrows, its track, the wheel and the
    // keys all come through its actions. What the user moved to, a resize keeps.
    QScrollBar* h = horizontalScrollBar();
    // actionTriggered fires after sliderPosition has moved but before value has, so sliderPosition
    // is where the user is heading.
    connect(h, &QScrollBar::actionTriggered, this, [this, h] { keepUserScroll(h->sliderPosition()); });

    QSettings settings;
    settings.beginGroup(settingsGroupPath());
    const QVariant stored = settings.value(ScalingKey);
    // A scale is restored only if one was stored and it passes isUsableScale. Otherwise
    // m_keptScale stays -1 and the scroll position is not read.
    if (!stored.isNull() && isUsableScale(stored.toDouble())) {
        m_keptScale = stored.toDouble();
        m_savedScroll = settings.value(ScrollKey).toInt();
    }

    // The buttons are children of the view, so they float over the viewport instead of moving with
    // the scene. paintEvent places them.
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
    // Until bars exist, the scene matches the viewport, so no zoom follows from it.
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
}

Timeline::~Timeline() {
    // Runs first, while the scroll bar and the records are still intact.
    saveScaling();
    // The bars go while the view is still whole: left to the scene (a child), they would be
    // deleted after this body and announce their going to a view that no longer is.
    if (QGraphicsScene* s = scene()) {
        // Stops selectionChanged, emitted while the bars are cleared, from reaching a view that is
        // being destroyed.
        disconnect(s, nullptr, this, nullptr);
        s->clear();
    }
}

QString Timeline::settingsGroupPath() const {
    // Each settings group gets its own subgroup under "Timeline", so two timelines keep separate
    // scales.
    return m_settingsGroup.isEmpty() ? QStringLiteral("Timeline")
                                     : QStringLiteral("Timeline/") + m_settingsGroup;
}


void Timeline::saveScaling() {
    // An empty timeline has no scale worth keeping for the next session.
    if (m_records.isEmpty() || m_axis.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(settingsGroupPath());
    settings.setValue(ScalingKey, horizontalScale());
    // m_savedScroll is updated as well, so it matches what was written.
    m_savedScroll = horizontalScrollBar()->value();
    settings.setValue(ScrollKey, m_savedScroll);
}


void Timeline::appendNewItem(const TimelineItemProperties& properties) {
    // Records without a uuid are dropped, and a repeated uuid replaces the earlier record. Nothing
    // is drawn until constructTimeline.
    if (properties.uuid.isEmpty())
        return;
    m_records.insert(properties.uuid, properties);
}

void Timeline::clearItemListProp() {
    m_records.clear();
    // The scene is left untouched, but the hovered bar pointer is dropped because a rebuild will
    // delete that bar.
    m_hovered = nullptr;
}


void Timeline::constructTimeline() {
    QGraphicsScene* s = scene();
    // Blocked so that deleting selected bars emits no selectionChanged for items that are going
    // away.
    s->blockSignals(true);
    s->clear();
    s->blockSignals(false);
    // clear() deleted every item, so every pointer into the scene is reset here.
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

    // The axis and row-label groups ignore nothing of the horizontal zoom themselves; the row
    // labels set ItemIgnoresTransformations so their text is not stretched.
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
    // The band must be opaque. It uses the view's background, or the palette's base colour when
    // the background brush is NoBrush.
    m_headerBand->setBrush(backgroundBrush().style() == Qt::NoBrush ? palette().base() : backgroundBrush());
    m_headerBand->setZValue(-1);
    // Four tick levels, each with a label group on the header and a line group on the axis. All
    // start hidden and empty; ensureTicks fills them.
    for (int level = 0; level < 4; ++level) {
        for (auto* groups : {&m_tickLabels, &m_tickLines}) {
            auto* g = new QGraphicsItemGroup(groups == &m_tickLabels ? m_header : m_axisGroup);
            g->setZValue(3);
            g->setVisible(false);
            (*groups)[level] = g;
        }
    }

    // Rows start at 1, and row 0's height is left for the time labels. A label is made only for a
    // row higher than any met so far, so each row is labelled only if row numbers rise with the
    // records' key order.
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
                labelHtml().arg(receiverModelText(p.receiverType) + QStringLiteral(" - ") + p.instrumentId));
            label->setZValue(3);
            label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
            label->setPos(0, row * m_rowHeight);
            if (m_calModel && p.receiverType != RECEIVER_JEX1) {
                // A non-numeric instrument id yields serial 0. The map holds one icon per serial,
                // and a repeated serial keeps the last icon.
                const int serial = p.instrumentId.toInt();
                auto* icon = new QGraphicsPixmapItem(m_rowLabels);
                icon->setZValue(3);
                icon->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
                m_calIcons.insert(serial, icon);
                updatePixmapForReceiver(serial, m_calModel->defaultRxCalExists(p.receiverType, serial));
                const QRectF lr = label->boundingRect();
                // The icon sits just right of the label, centred on it. For example, a 20 px label
                // with a 16 px icon gives a 2 px vertical offset.
                icon->setPos(label->pos().x() + lr.x() + lr.width(),
                             row * m_rowHeight + (lr.height() - icon->boundingRect().height()) * 0.5);
            }
        }
        // The bar's top is a quarter row down and its height is a row divided by 1.3. With 20 px
        // rows, row 2 gives y = 45 and a height of about 15.4.
        const double x0 = timeToX(m_axis, p.startTime);
        const double x1 = timeToX(m_axis, p.stopTime);
        auto* bar =
            new TimelineItem(p, x0, row * m_rowHeight + 0.25 * m_rowHeight, x1 - x0, m_rowHeight / 1.3);
        bar->setData(256, p.uuid);
        bar->setZValue(2);
        bar->setFlag(QGraphicsItem::ItemIsSelectable, true);
        s->addItem(bar);
        // Hidden bars count too, so the extent covers every record.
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

    // One scene unit per second, so an axis of 3 days is 259200 units wide.
    const double axisWidth = m_axis.days * SecondsPerDay;
    for (int r = 1; r <= m_rowCount; ++r) {
        // Track lines run through the middle of each row and reach one day plus the left margin
        // past the axis.
        auto* line = s->addLine(0, (r + 0.5) * m_rowHeight, axisWidth + SecondsPerDay + LeftMargin,
                                (r + 0.5) * m_rowHeight, trackPen());
        line->setZValue(-1);
        m_trackLines << line;
    }
    // The height includes row 0, the time labels' row.
    setSceneRect(0, 0, axisWidth + LeftMargin, (m_rowCount + 1) * m_rowHeight);

    // Only the horizontal scale is clamped; the vertical scale stays 1.
    if (horizontalScale() > MaxScale)
        setTransform(QTransform::fromScale(MaxScale, 1.0));
    fitSceneToScale(horizontalScale());
    // The stored scale is applied on resize (as the kept scale), not again here.
}


// Only the primary text, brush and tooltip are compared. If those three match, the call returns
// before storing anything, so changes to other fields are not kept.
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
    // Deselected first, so a hidden bar does not stay selected and grown.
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
    // Exactly the given ids end up enabled and every other bar disabled. Ids with no bar are
    // ignored.
    for (auto it = m_bars.cbegin(); it != m_bars.cend(); ++it)
        it.value()->setItemEnabled(ids.contains(it.key()));
}

void Timeline::updatePixmapForReceiver(int serial, bool calibrationExists) {
    QGraphicsPixmapItem* icon = m_calIcons.value(serial);
    // Receivers of type JEX1, and serials never built, have no icon.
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
        // The calibration type from the list is passed to the model, so this check can differ from
        // the constructor's defaultRxCalExists.
        updatePixmapForReceiver(pair.first, m_calModel->defaultCalExists(pair.first, pair.second));
        icon->update();
    }
}


void Timeline::showEvent(QShowEvent* event) {
    // Ticks are chosen before the first paint.
    updateTimeTicks();
    QGraphicsView::showEvent(event);
}


void Timeline::paintEvent(QPaintEvent* event) {
    if (!m_records.isEmpty() && m_axisGroup && m_rowLabels) {
        const QTransform vt = viewportTransform();
        // vt.dx() is where the scene origin falls in the viewport. Mapping (dx, 0) back gives
        // scene x 0 at the view's top edge, so the axis and header ride the top. Mapping (0, dy)
        // puts the row labels at the view's left edge.
        m_axisGroup->setPos(mapToScene(QPoint(static_cast<int>(vt.dx()), 0)));
        m_header->setPos(m_axisGroup->pos());
        m_rowLabels->setPos(mapToScene(QPoint(0, static_cast<int>(vt.dy()))));
    }
    // The buttons are placed from the viewport's right edge. With w = 600, full view sits at x
    // 561, zoom out at 541 and zoom in at 519.
    const int w = viewport()->rect().right() - viewport()->rect().left();
    m_fullView->setGeometry(w - 39, 3, 24, 24);
    m_zoomOut->setGeometry(w - 59, 3, 24, 24);
    m_zoomIn->setGeometry(w - 81, 3, 24, 24);
    hideTickLabelsOutOfPlace();
    QGraphicsView::paintEvent(event);
}
