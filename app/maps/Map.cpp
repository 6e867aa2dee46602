/*
 * A map view that turns per-id record lists into scene markers, draws a tiled background beneath
 * them and keeps pixel-sized overlays around them: frame, grid, texts, toolbar and watermark.
 * Records arrive through addNewItem and reach the scene only when constructMap runs, either from
 * reconstructMap or on the next paint while constructionPending is set. Each scale change emits
 * scaleChanged, which redraws the grid, reaches every marker's parentScaleChanged and restarts the
 * zero-interval label timer, so layoutLabels runs once all of them have their new size. Every
 * paint re-places the overlays from viewport pixels. autoFitShown records whether the view still
 * shows the automatic fit, so resizes and rebuilds can fit again.
 */
#include "maps/Map.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/MapGridCheck.h"
#include "maps/MapLabelLayout.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtLineItem.h"
#include "maps/VtMapGrid.h"
#include "maps/VtMapItem.h"
#include "maps/VtRubberBandItem.h"
#include "maps/VtStaticMapLayer.h"
#include "maps/VtWatermark.h"
#include "vtlib/base/VtUtils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

const QString Map::TOOLBAR_ICON_FULLEXT = QStringLiteral(":/icons/fugue/globe24.png");
const char* const Map::SETTINGS_GROUP = "map";
const char* const Map::PROVIDER_KEY = "provider";

namespace {
const char* const EXCLAMATION_ICON = ":/icons/fugue/exclamation.png";

// The logo drawn at three times its own size: a full-screen map draws it smaller (sharp), never blown up.
QPixmap watermarkLogo() {
    QImageReader reader(QStringLiteral(":/img/vgl_logo.svg"));
    reader.setScaledSize(reader.size() * 3);
    return QPixmap::fromImage(reader.read());
}

// Zone counts of a UTM construction, ordered by zone number as the projection orders them.
struct ZoneOrder {
    // Orders the zone map in constructMap by the projections' own operator<, so projections that
    // are neither less nor greater than each other share one count.
    bool operator()(const VtMapProjection& a, const VtMapProjection& b) const { return a < b; }
};

// The stored tile service, or the default when the setting holds no service.
MapServiceType storedService(MapServiceType fallback) {
    // A stored value that is not a number, or lies outside the integer range between the two
    // enumerators tested, is logged and replaced by the fallback.
    QSettings settings;
    settings.beginGroup(Map::SETTINGS_GROUP);
    if (!settings.contains(Map::PROVIDER_KEY))
        return fallback;
    bool ok = false;
    const int value = settings.value(Map::PROVIDER_KEY).toInt(&ok);
    if (!ok || value < OpenCycleMap || value > ThunderforestCycleMap) {
        qWarning().noquote() << "Unknown map service" << settings.value(Map::PROVIDER_KEY).toString()
                             << "in the settings; using the default service";
        return fallback;
    }
    return MapServiceType(value);
}

// The types that travel in the maps' signals and variants.
void registerMapTypes() {
    // The lambda runs once per process, on the first map built; later constructors only read the
    // static.
    static const bool done = [] {
        qRegisterMetaType<MapItemProperties>("MapItemProperties");
        qRegisterMetaType<Item_Type>("Item_Type");
        qRegisterMetaType<ProjectionType>("ProjectionType");
        qRegisterMetaType<QList<QPersistentModelIndex>>("QList<QPersistentModelIndex>");
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace

Map::Map(bool showToolButtons_, bool layoutWatermark_, QWidget* parent)
    : QGraphicsView(parent), showToolButtons(showToolButtons_), layoutWatermark(layoutWatermark_),
      projection(WebMercator) {
    registerMapTypes();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* scene = new QGraphicsScene(this);
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setCacheMode(QGraphicsView::CacheBackground);

    setupToolbar();

    labelFont.setPointSize(8);
    // Overlays ignore the view's flip and scale, so they keep their pixel size; their scene
    // positions are recomputed from viewport pixels on every paint by reFreshViewAccessories.
    const auto addOverlay = [scene](QGraphicsItem* item) {
        item->setZValue(MAP_LABELS_Z);
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        scene->addItem(item);
    };
    projectionLabel = new QGraphicsTextItem();
    projectionLabel->setFont(labelFont);
    addOverlay(projectionLabel);
    attributionLabel = new QGraphicsTextItem();
    attributionLabel->setFont(labelFont);
    attributionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                              Qt::LinksAccessibleByKeyboard);
    attributionLabel->setOpenExternalLinks(true);
    attributionLabel->setVisible(false);
    addOverlay(attributionLabel);
    zoneWarningIcon = new QGraphicsPixmapItem(QPixmap(EXCLAMATION_ICON));
    addOverlay(zoneWarningIcon);
    serviceWarningIcon = new QGraphicsPixmapItem(QPixmap(EXCLAMATION_ICON));
    serviceWarningIcon->setVisible(false);
    addOverlay(serviceWarningIcon);
    serviceMessage = new QGraphicsSimpleTextItem(
        QStringLiteral("Map service was not avaliable, loading map from local cache if possible"));
    serviceMessage->setFont(labelFont);
    serviceMessage->setVisible(false);
    addOverlay(serviceMessage);

    watermark = new VtWatermark();
    watermark->m_picture = watermarkLogo();
    watermark->setZValue(MAP_WATERMARK_Z);
    watermark->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    scene->addItem(watermark);
    // framePixmap is still empty here; drawMapFrameBG paints it once the viewport has its size.
    frameItem = new QGraphicsPixmapItem(framePixmap);
    frameItem->setZValue(MAP_FRAME_BG_Z);
    frameItem->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    scene->addItem(frameItem);

    grid = std::make_unique<VtMapGrid>(this, FRAME_BORDER_WIDTH, MAP_GRID_Z, 5.5);
    grid->m_font = labelFont;
    grid->setNorthOrSouth(true);
    cursorLabel = new QGraphicsTextItem();
    cursorLabel->setFont(labelFont);
    addOverlay(cursorLabel);

    // The member's own default is the fallback when the settings hold no valid service.
    serviceType = storedService(serviceType);
    mapLayer = new VtStaticMapLayer(VtMapServiceProvider(serviceType), MAP_BG_Z, nullptr);
    mapLayer->renderTo(scene);
    attributionLabel->setHtml(mapLayer->service().getAttribution());

    moveTimer = new QTimer(this);
    moveTimer->setInterval(200);
    connect(moveTimer, &QTimer::timeout, this, &Map::moveTimeout);

    // The items take a new scale in their own slots, connected after this map's: the labels are
    // placed once every item has its size on screen.
    labelTimer = new QTimer(this);
    labelTimer->setSingleShot(true);
    labelTimer->setInterval(0);
    connect(labelTimer, &QTimer::timeout, this, &Map::layoutLabels);
    // While the view is dragged the labels wait for a pause.
    panLabelTimer = new QTimer(this);
    panLabelTimer->setSingleShot(true);
    panLabelTimer->setInterval(150);
    connect(panLabelTimer, &QTimer::timeout, this, &Map::layoutLabels);

    // Each scale change redraws the grid; scene selection changes are forwarded as this map's
    // selectionChanged and also schedule a label layout.
    connect(this, &Map::scaleChanged, this, [this] { grid->update(); });
    connect(this, &Map::scaleChanged, labelTimer, qOverload<>(&QTimer::start));
    connect(scene, &QGraphicsScene::selectionChanged, this, &Map::selectionChanged);
    connect(scene, &QGraphicsScene::selectionChanged, labelTimer, qOverload<>(&QTimer::start));
}

Map::~Map() {
    // The scene outlives this object's own part: its last selection changes must not reach it.
    scene()->disconnect(this);
    // Toolbar items, markers and receiver items are taken out of the scene and deleted while this
    // object is still whole.
    deleteToolItems();
    removeCurrentItems();
    clearRxMapItems();
    // Labels the scene deletes after this part is gone must not reach the texts kept of them.
    for (auto it = labelTexts.cbegin(); it != labelTexts.cend(); ++it)
        it.key()->document()->disconnect(this);
    if (mapLayer)
        mapLayer->deleteLater();
}

QString Map::cursorText() const { return cursorLabel->toPlainText(); }

// ---------------------------------------------------------------- records and items

void Map::addNewItem(QList<MapItemProperties> list) {
    if (list.isEmpty())
        return;
    itemProperties[list.first().id] = list;
}

// Only the records go; markers already in the scene stay until constructMap or removeCurrentItems.
// The hovered id is dropped with them.
void Map::clearItemListProp() {
    itemProperties.clear();
    hoveredId.clear();
}

void Map::updateItemMetadata(const QString& id, QList<MapItemProperties>& list) {
    if (list.isEmpty() || !itemProperties.contains(id)) {
        qWarning().noquote() << "Invalid idx in Map::updateItemMetadata: " << id << ". Item list size "
                             << itemProperties.size();
        return;
    }
    // Records and markers are paired by position, so both lists must have the same length.
    const QList<VtMapItem*> items = mapItems.value(list.first().id);
    if (items.size() != list.size()) {
        qWarning() << "mismatch of size of number of map items and property items";
        return;
    }
    for (int i = 0; i < items.size(); ++i)
        items[i]->updateItemState(list[i]);
}

void Map::setItemVisible(const QString& id, bool visible) {
    if (!itemProperties.contains(id)) {
        qWarning().noquote() << "Wrong idx passed in Map::setItemVisible " << id << itemProperties.size();
        return;
    }
    // Selected markers are deselected before hiding; records past the end of the marker list only
    // change their stored flag.
    const QList<VtMapItem*> items = mapItems.value(id);
    for (VtMapItem* item : items)
        if (item->isSelected())
            item->selectChangeEvent(false);
    QList<MapItemProperties>& records = itemProperties[id];
    for (int i = 0; i < records.size(); ++i) {
        records[i].visible = visible;
        if (i < items.size())
            items[i]->setVisible(visible);
    }
}

void Map::removeCurrentItems() {
    // Scene signals are held back so deleting selected markers does not emit selectionChanged, and
    // with it a label layout, once per marker.
    const bool blocked = scene()->blockSignals(true);
    for (const QList<VtMapItem*>& items : qAsConst(mapItems))
        for (VtMapItem* item : items) {
            scene()->removeItem(item);
            delete item;
        }
    mapItems.clear();
    drawOrder.clear();
    selectedMapItem = nullptr;
    selectedMapItems.clear();
    scene()->blockSignals(blocked);
}

void Map::clearRxMapItems() {
    if (rxLines.isEmpty())
        return;
    // A key's lines and its icon go together; a key with lines but no icon loses only its lines.
    for (auto it = rxLines.begin(); it != rxLines.end(); ++it) {
        for (VtLineItem* line : qAsConst(it.value())) {
            scene()->removeItem(line);
            delete line;
        }
        if (VtMapItem* icon = rxItems.value(it.key())) {
            scene()->removeItem(icon);
            delete icon;
        }
    }
    rxLines.clear();
    rxItems.clear();
}

void Map::toggleSiteNameVisibility() {
    // Kept in the member so markers built later by constructMap take the same state.
    siteNamesVisible = !siteNamesVisible;
    for (const QList<VtMapItem*>& items : qAsConst(mapItems))
        for (VtMapItem* item : items)
            item->setSiteNameVisibility(siteNamesVisible);
}

// ---------------------------------------------------------------- construction

void Map::reconstructMap() {
    // Cleared first, so constructMap's final test zooms to the full extent only for first items or
    // an untouched fit, not because a construction was pending.
    constructionPending = false;
    hoveredId.clear();
    constructMap();
}

void Map::constructMap() {
    // Read before anything moves the view: fitInView and centerOn scroll, and scrolling clears
    // autoFitShown in scrollContentsBy.
    const bool untouchedFit = autoFitShown;
    QRectF previousView;
    // The old view, in scene units, is kept only when markers existed; an empty map has no view of
    // the user's to restore.
    if (!mapItems.isEmpty())
        previousView = mapToScene(QRect(0, 0, width(), height())).boundingRect();
    removeCurrentItems();
    setSceneRect(QRectF());
    fullExtent = QRectF();
    // The view is flipped vertically before any fit, so scene y grows upwards on screen.
    setTransform(QTransform::fromScale(1, -1));

    bool severalZones = false;
    if (projection.isZoned()) {
        // Counts records per zone: with one zone the projection moves to it; with several, the
        // zone holding most records wins, and on a tie the first in zone order stays. Example:
        // three records in one zone and two in the next keep the first.
        std::map<VtMapProjection, int, ZoneOrder> zones;
        for (auto it = itemProperties.cbegin(); it != itemProperties.cend(); ++it) {
            const QGeoCoordinate& where = it.value().first().coordinate;
            // A record without a location has no zone; it is drawn at the plane origin.
            if (!where.isValid())
                continue;
            ++zones[VtMapProjection(projection.type(), where)];
        }
        if (zones.size() < 2) {
            zoneWarningIcon->setVisible(false);
            if (!zones.empty())
                projection = zones.begin()->first;
        } else {
            severalZones = true;
            auto best = zones.begin();
            for (auto it = zones.begin(); it != zones.end(); ++it)
                if (it->second > best->second)
                    best = it;
            projection = best->first;
            zoneWarningIcon->setToolTip(
                QStringLiteral("The coordinates of the sites in other zones are transposed to zone ") +
                QString::number(projection.zone()) + projection.hemisphere() +
                QStringLiteral(". You may get (0,0) points when transposing is not possible."));
            zoneWarningIcon->setVisible(true);
        }
    } else {
        zoneWarningIcon->setVisible(false);
    }

    // With no record the extent is a square of side 2·minExtentHalf around the default coordinate;
    // with one, around that record, so a lone marker is not fitted to a point.
    if (itemProperties.size() <= 1) {
        const VtMapCoordinate c = itemProperties.isEmpty()
                                      ? projection.toMapCoord(VtMapProjection::VELTROP_COORD)
                                      : projection.toMapCoord(itemProperties.first().first().coordinate);
        fullExtent = QRectF(c.x - minExtentHalf, c.y - minExtentHalf, 2 * minExtentHalf, 2 * minExtentHalf);
    }

    // Every marker joins fullExtent; the first one starts it unless the one-record square already
    // did.
    for (auto it = itemProperties.begin(); it != itemProperties.end(); ++it) {
        const QList<VtMapItem*> items = createItem(it.value());
        const bool visible = it.value().first().visible;
        for (VtMapItem* item : items) {
            item->setSiteNameVisibility(siteNamesVisible);
            scene()->addItem(item);
            const QRectF r = item->boundingRect();
            if (fullExtent.width() == 0 && fullExtent.height() == 0)
                fullExtent = r;
            else
                fullExtent = fullExtent.united(r);
            // Each marker reports hover and selection back by id, receives the map's scale
            // changes, and schedules a label layout when its labels change.
            connect(item, &VtMapItem::hoverChanged, this, &Map::hoverEvent);
            connect(item, &VtMapItem::itemSelectionChanged, this,
                    [this](const QString& id, bool selected) { setItemSelected(id, selected); });
            connect(this, &Map::scaleChanged, item, &VtMapItem::parentScaleChanged);
            connect(item, &VtMapItem::labelsChanged, labelTimer, qOverload<>(&QTimer::start));
            item->setVisible(visible);
            mapItems[it.key()].append(item);
            drawOrder.append(item);
        }
    }

    // The automatic scene rectangle only covers the items drawn so far, and the view could not
    // centre on a place outside it (an empty map's default place).
    setSceneRect(projection.getValidMappingArea().united(fullExtent));
    itemsExtent = fullExtent;
    // This call also fits and centres the view on the squared extent; the fits below then override
    // that view.
    fullExtent = calculateFullExtByItemsBoundary(fullExtent);

    // With several zones the scene is bounded by the squared item extent, otherwise by the
    // projection's valid area; minScale becomes the scale that fits that whole area and is the
    // floor for zoomOut.
    const QRectF area = severalZones ? fullExtent : projection.getValidMappingArea();
    setSceneRect(area);
    fitInView(area, Qt::KeepAspectRatio);
    minScale = transform().m11();

    projectionName = projection.getName();
    drawMapFrameBG();
    projectionLabel->setHtml(QStringLiteral("<div style='background-color: #eeeeee;'>%1</div>")
                                 .arg(QStringLiteral("Projection: ") + projectionName));
    // Grid labels are set for the north unless the projection reports hemisphere 'S'.
    grid->setNorthOrSouth(projection.hemisphere() != QLatin1Char('S'));
    // The watermark shows only on an empty map.
    watermark->setVisible(mapItems.isEmpty());

    // The user's previous view is restored, cut to the new scene rectangle.
    if (!previousView.isNull())
        fitInView(previousView.intersected(sceneRect()), Qt::KeepAspectRatio);

    // The first items put into an empty map are shown: the user had no view of theirs to keep,
    // and the whole valid area would draw every station on one spot.
    const bool firstItems = previousView.isNull() && !mapItems.isEmpty();
    // zoomFullExtent emits scaleChanged itself; otherwise it is emitted here so markers, grid and
    // labels take the new transform.
    if (constructionPending || firstItems || (untouchedFit && !previousView.isNull()))
        zoomFullExtent();
    else
        emit scaleChanged(transform());
}

void Map::layoutLabels() {
    // A layout run now makes any pending pan-triggered run redundant.
    panLabelTimer->stop();
    struct Entry {
        VtMapItem* item;
        QList<QGraphicsTextItem*> labels;
        QRectF marker; // viewport pixels
        int rank;
    };
    const QTransform toView = viewportTransform();
    const QTransform toScene = toView.inverted();
    const QRectF shown(viewport()->rect());
    // Markers far outside the view keep their labels as they are: panning there places them.
    // Nearer ones lose theirs, which could reach into the view.
    const QRectF near = shown.adjusted(-300, -300, 300, 300);
    QVector<Entry> entries;
    QVector<VtMapItem*> unnamed;
    // A selected station names its spot first, then the ones the user may choose. Markers
    // without a name (and receiver icons) take no place, but the names keep off them too.
    const auto add = [&](VtMapItem* item) {
        if (!item->isVisible())
            return;
        // Marker rectangles are compared in viewport pixels.
        const QRectF marker = toView.mapRect(item->markerSceneRect());
        if (!near.intersects(marker))
            return;
        const QList<QGraphicsTextItem*> labels = item->shownLabels();
        if (!shown.intersects(marker)) {
            unnamed += item;
            return;
        }
        // Ranks: 0 for a marker that names its spot first, 1 for an enabled one, 2 for the others,
        // 3 when it has no label to show.
        const int rank = labels.isEmpty() ? 3 : item->namedFirst() ? 0 : item->isEnabled() ? 1 : 2;
        entries.append({item, labels, marker, rank});
    };
    // Station markers come in draw order, then receiver icons.
    for (VtMapItem* item : qAsConst(drawOrder))
        add(item);
    for (VtMapItem* icon : qAsConst(rxItems))
        add(icon);

    // A marker drawn over in full by others cannot be told by its name, and the markers over
    // it keep the names off its place as well: it takes no part, unless the user works with it.
    QVector<QRectF> markers;
    QVector<double> depths;
    markers.reserve(entries.size());
    depths.reserve(entries.size());
    for (const Entry& e : qAsConst(entries)) {
        markers.append(e.marker);
        // Depths are the markers' z-values, in the same order as the rectangles.
        depths.append(e.item->zValue());
    }
    QVector<bool> seen = MapLabelLayout::seenMarkers(markers, depths, shown);
    // A station drawn over at a spot it shares with others (a selected neighbour grown over it)
    // is still told apart there: it is named with the others of its spot.
    MapLabelLayout::nameSharedSpots(markers, seen);

    // A label as drawn, in pixels from its position: a selected station's labels are enlarged.
    const auto drawn = [](const QGraphicsTextItem* label) { return label->transform().mapRect(label->boundingRect()); };
    QVector<Entry> named;
    QVector<MapLabelLayout::Label> requests;
    named.reserve(entries.size());
    requests.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries.at(i);
        if (!seen.at(i) && !e.item->namedFirst()) {
            unnamed += e.item;
            continue;
        }
        // A marker's labels are stacked: the block is as wide as its widest label and as tall as
        // all of them together, so labels of 40×12 and 55×12 make 55×24, with their texts joined
        // by newlines.
        QSizeF size(0, 0);
        QString text;
        for (const QGraphicsTextItem* label : e.labels) {
            const QRectF r = drawn(label);
            size = QSizeF(std::max(size.width(), r.width()), size.height() + r.height());
            if (label != e.labels.first())
                text += QLatin1Char('\n');
            text += labelText(label);
        }
        named.append(e);
        requests.append({e.marker, size, text, e.rank});
    }
    // Labels of markers left out are hidden, not moved.
    for (VtMapItem* item : qAsConst(unnamed))
        for (QGraphicsTextItem* label : item->shownLabels())
            item->showLabel(label, false);
    const double frame = FRAME_BORDER_WIDTH;
    // Labels are kept inside the frame band and off the toolbar and the attribution.
    const QRectF inside = shown.adjusted(frame, frame, -frame, -frame);
    // One place per request, in the same order; a null rectangle means the marker gets no place
    // this time and its labels are hidden.
    const QVector<QRectF> places = MapLabelLayout::place(requests, inside, coveredAreas());
    for (int i = 0; i < named.size(); ++i) {
        QPointF corner = places.at(i).topLeft();
        for (QGraphicsTextItem* label : named.at(i).labels) {
            named.at(i).item->showLabel(label, !places.at(i).isNull());
            if (places.at(i).isNull())
                continue;
            const QRectF r = drawn(label);
            // Each label is set so that its drawn top-left lands on the corner: the corner in
            // viewport pixels is shifted by the label's own offset, mapped to the scene and then
            // into the marker's coordinates; the next label starts below it.
            label->setPos(named.at(i).item->mapFromScene(toScene.map(corner - r.topLeft())));
            corner.ry() += r.height();
        }
    }
}

QString Map::labelText(const QGraphicsTextItem* label) {
    // Texts are cached per label item. A change to the document empties the entry, so the next
    // call reads it again, and a destroyed document removes the entry. The connections are made
    // only once, when the label is first seen.
    auto found = labelTexts.find(label);
    if (found == labelTexts.end()) {
        // Reading a document's text costs more than placing its label: it is read again only
        // once it changed.
        const QTextDocument* document = label->document();
        connect(document, &QTextDocument::contentsChanged, this, [this, label] { labelTexts[label].reset(); });
        connect(document, &QObject::destroyed, this, [this, label] { labelTexts.remove(label); });
        found = labelTexts.insert(label, {});
    }
    if (!found.value())
        found.value() = label->toPlainText();
    return *found.value();
}

QVector<QRectF> Map::coveredAreas() {
    reFreshViewAccessories(); // where they stand at this size
    QVector<QRectF> covered;
    // Widget geometries are in the view's coordinates; subtracting the viewport's offset puts them
    // in viewport pixels, as the markers are.
    const QPoint offset = viewport()->pos();
    for (const QWidget* w : {static_cast<QWidget*>(zoomInButton), static_cast<QWidget*>(zoomOutButton),
                             static_cast<QWidget*>(fullViewButton), static_cast<QWidget*>(panButton),
                             static_cast<QWidget*>(rubberBandButton), static_cast<QWidget*>(lineButton),
                             static_cast<QWidget*>(rulerButton), static_cast<QWidget*>(projectionCombo)})
        if (w && w->isVisible())
            covered.append(QRectF(w->geometry().translated(-offset)));
    if (attributionLabel->isVisible())
        covered.append(QRectF(mapFromScene(attributionLabel->pos()), attributionLabel->boundingRect().size()));
    return covered;
}

// Changes the view as it works: it fits and centres on the padded rectangle, then reads the
// visible scene area back. A rectangle narrower or lower than 2·minExtentHalf is united with a
// square of that side around its centre, and a null one becomes that square.
QRectF Map::calculateFullExtByItemsBoundary(const QRectF& itemsRect) {
    QRectF r = itemsRect;
    const double side = 2 * minExtentHalf;
    if (r.width() < side || r.height() < side) {
        const QPointF c = r.center();
        const QRectF square(c.x() - minExtentHalf, c.y() - minExtentHalf, side, side);
        r = r.isNull() ? square : r.united(square);
    }
    fitInView(r, Qt::KeepAspectRatio);
    centerOn(r.center());
    // The result is a square of side 2·max(dx, dy), where dx and dy are the scene-coordinate
    // differences between the viewport's top-left and bottom-right corners.
    const QPointF p0 = mapToScene(QPoint(0, 0));
    const QPointF p1 = mapToScene(QPoint(viewport()->width(), viewport()->height()));
    const double dx = p1.x() - p0.x();
    const double dy = p1.y() - p0.y();
    const double m = std::max(dx, dy);
    const double e = std::abs(dx - dy) / 2;
    if (dx > dy)
        return QRectF(p0.x() - m / 2, p0.y() - e - m / 2, 2 * m, 2 * m);
    return QRectF(p0.x() - e - m / 2, p0.y() - m / 2, 2 * m, 2 * m);
}

void Map::zoomFullExtent() {
    // Only visible markers count. With none, r stays null and becomes the minimum square around
    // the scene origin.
    QRectF r;
    for (const QList<VtMapItem*>& items : qAsConst(mapItems))
        for (VtMapItem* item : items) {
            if (!item->isVisible())
                continue;
            const QRectF b = item->boundingRect();
            r = (r.width() == 0 && r.height() == 0) ? b : r.united(b);
        }
    r = calculateFullExtByItemsBoundary(r);
    fitInView(r, Qt::KeepAspectRatio);
    centerOn(r.center());
    // Zoom-out is disabled at the full extent even when minScale lies below it; the flag is set
    // after the fits, whose scrolling clears it.
    zoomOutButton->setEnabled(false);
    zoomInButton->setEnabled(true);
    autoFitShown = true;
    emit scaleChanged(transform());
}

void Map::zoomIn(double factor) {
    autoFitShown = false;
    const double s = transform().m11();
    if (isEqual(s, maxScale))
        return;
    // Example: factor 0.25 at scale 1 gives 1.25; with maxScale 1.1 the view goes to 1.1 instead
    // and zoom-in is disabled.
    const double k = 1 + factor;
    if (maxScale > s * k) {
        scale(k, k);
    } else {
        scale(maxScale / s, maxScale / s);
        zoomInButton->setEnabled(false);
    }
    zoomOutButton->setEnabled(true);
    emit scaleChanged(transform());
}

void Map::zoomOut(double factor) {
    autoFitShown = false;
    const double s = transform().m11();
    if (isEqual(s, minScale))
        return;
    // The inverse step: factor 0.25 shrinks by 0.8, and a step that would pass minScale lands on
    // it and disables zoom-out.
    const double k = 1 / (1 + factor);
    if (minScale < s * k) {
        scale(k, k);
    } else {
        scale(minScale / s, minScale / s);
        zoomOutButton->setEnabled(false);
    }
    zoomInButton->setEnabled(true);
    emit scaleChanged(transform());
}

QGeoCoordinate Map::atDistanceAndAzimuth(const QGeoCoordinate& from, double distance, double azimuth) const {
    // On the ground, not in the plane: a plane offset would shrink with cos(latitude) under Web
    // Mercator and change with the projection the user last chose, and callers store the result.
    return from.atDistanceAndAzimuth(distance, azimuth, 0);
}

// ---------------------------------------------------------------- selection and hover by id

void Map::clearSelection() {
    // Only this map's own signals are blocked here; the scene's are left as they are.
    const bool blocked = blockSignals(true);
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    for (QGraphicsItem* item : selected)
        item->setSelected(false);
    blockSignals(blocked);
}

void Map::clearItemSelection() {
    if (scene()->selectedItems().isEmpty())
        return;
    // Here the scene's signals are blocked as well, so clearing requests no label layout and
    // forwards no selection change.
    const bool blocked = scene()->blockSignals(true);
    clearSelection();
    scene()->blockSignals(blocked);
}

void Map::setItemSelected(const QString& uuid, bool select) {
    const auto found = mapItems.constFind(uuid);
    if (found == mapItems.constEnd())
        return;
    const bool blockedSelf = blockSignals(true);
    const bool blockedScene = scene()->blockSignals(true);
    // Markers already in the wanted state are skipped. Each marker's own signals are blocked so
    // its change does not call back into this method through itemSelectionChanged.
    for (VtMapItem* item : found.value()) {
        if (item->isSelected() == select)
            continue;
        const bool blockedItem = item->blockSignals(true);
        item->selectChangeEvent(select);
        item->blockSignals(blockedItem);
    }
    scene()->blockSignals(blockedScene);
    blockSignals(blockedSelf);
    // The scene's signal is held back, but a selected marker is drawn larger: names make way.
    labelTimer->start();
}

void Map::selectItemById(const QString& uuid) {
    clearItemSelection();
    setItemSelected(uuid, true);
}

QString Map::getIdOfSelectedItem() const {
    // The first map marker among the selected items gives the id; an empty string when none is
    // selected.
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    for (QGraphicsItem* item : selected)
        if (auto* mapItem = dynamic_cast<VtMapItem*>(item))
            return mapItem->getProperties().id;
    return QString();
}

void Map::setAllItemIdsHovered(const QString& id, bool hovered) {
    for (VtMapItem* item : mapItems.value(id))
        item->setHovered(hovered);
}

void Map::setItemHovered(const QString& uuid, bool hovered) {
    if (!mapItems.contains(uuid))
        return;
    // This method keeps one hovered id: hovering a new id clears the previous one first, and
    // un-hovering an id other than the current one clears its markers but keeps the current id.
    if (hovered) {
        if (!hoveredId.isEmpty())
            setAllItemIdsHovered(hoveredId, false);
        hoveredId = uuid;
        setAllItemIdsHovered(uuid, true);
    } else if (uuid != hoveredId) {
        setAllItemIdsHovered(uuid, false);
    } else {
        setAllItemIdsHovered(hoveredId, false);
        hoveredId.clear();
    }
}

// ---------------------------------------------------------------- projection and background

void Map::projectionIndexChanged(int index) {
    // Entry 1 is UTM, refused while the project has a grid at latitude and longitude 0; the
    // chooser then returns to entry 0 with its signals blocked, so this handler is not entered
    // again. Entry 0 returns to Web Mercator and loads cached tiles.
    if (index == 1) {
        if (MapGridCheck::hasGridAtOrigin(projectPath)) {
            VtExceptionHandler::presenter()->showWarning(
                this, QStringLiteral("Uninitialized Grid"),
                QStringLiteral("There is an uninitialized grid (latitude 0 and longitude 0) which can cause errors "
                               "with UTM projection. To fix this, navigate to the grid settings and position your "
                               "grid(s) appropriately."));
            const bool blocked = projectionCombo->blockSignals(true);
            projectionCombo->setCurrentIndex(0);
            projectionCombo->blockSignals(blocked);
            return;
        }
        setProjection(VtMapProjection(UTM, VtMapProjection::VELTROP_COORD));
    } else if (index == 0) {
        setProjection(VtMapProjection(WebMercator));
        fetchBackground(true);
    }
    // Receiver markers are dropped on every change that was not refused.
    clearRxMapItems();
}

void Map::setProjection(const VtMapProjection& newPrj) {
    // An equal or uninitialized projection changes nothing.
    if (newPrj == projection || !newPrj.isInitialized())
        return;
    // The chooser follows the projection without re-entering projectionIndexChanged.
    if (projectionCombo->currentData().value<ProjectionType>() != newPrj.type()) {
        const bool blocked = projectionCombo->blockSignals(true);
        projectionCombo->setCurrentIndex(newPrj.type() == WebMercator ? 0 : 1);
        projectionCombo->blockSignals(blocked);
    }
    projection = newPrj;
    // The old background no longer matches; a new one is fetched only on request.
    attributionLabel->setVisible(false);
    mapLayer->clearMap();
    backgroundRequested = false;
    constructMap();
}

void Map::fetchBackground(bool cachedTilesOnly) {
    // Nothing is fetched while the background layer works in a projection other than the view's.
    if (!(projection == mapLayer->projection()))
        return;
    mapLayer->setCurrentViewAsMapArea();
    mapLayer->setMapProvider(serviceType);
    backgroundRequested = true;
    mapLayer->update(cachedTilesOnly, false);
    attributionLabel->setHtml(mapLayer->service().getAttribution());
    attributionLabel->setVisible(true);
    labelTimer->start(); // no name under the attribution
    // Only a network fetch can fail; a cache-only load never shows the service warning.
    const bool failed = !cachedTilesOnly && !mapLayer->isServiceAvailable();
    serviceWarningIcon->setVisible(failed);
    serviceMessage->setVisible(failed);
    serviceWarningIcon->setToolTip(mapLayer->serviceErrorMsg());
}

void Map::fetchBackground(MapServiceType type) {
    if (!(projection == mapLayer->projection()))
        return;
    // Stored as an integer under the map settings group, where storedService reads it when a map
    // is built.
    serviceType = type;
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(PROVIDER_KEY, int(type));
    settings.endGroup();
    fetchBackground(false);
}

void Map::setProjectFolder(const QString& folder) {
    const QDir dir(folder);
    // projectPath is what projectionIndexChanged checks for grids at the origin; the tile cache
    // moves to the folder and cached tiles are loaded at once.
    projectName = dir.dirName();
    projectPath = dir.absolutePath();
    mapLayer->cache().setFolder(folder);
    fetchBackground(true);
}

// ---------------------------------------------------------------- painting and layout

void Map::paintEvent(QPaintEvent* event) {
    // A construction deferred until this paint: the flag is still set during constructMap, so the
    // construction ends with zoomFullExtent; mapUpdated follows.
    if (constructionPending) {
        constructMap();
        fetchBackground(true);
        constructionPending = false;
        emit mapUpdated();
    }
    reFreshViewAccessories();
    QGraphicsView::paintEvent(event);
}

void Map::resizeEvent(QResizeEvent* event) {
    // A map built while hidden, or laid out anew, was fitted to another size: fitted again unless
    // the user has moved the view since.
    const bool refit = autoFitShown && !constructionPending;
    // While construction is pending, the frame and grid wait for it.
    if (!constructionPending) {
        drawMapFrameBG();
        grid->update();
    }
    QGraphicsView::resizeEvent(event);
    labelTimer->start();
    if (refit) {
        // The squared extent is recomputed from the stored item extent for the new viewport size.
        fullExtent = calculateFullExtByItemsBoundary(itemsExtent);
        zoomFullExtent();
    }
}

void Map::scrollContentsBy(int dx, int dy) {
    // Panning by drag or keys; the fits set the flag again after their own scrolling.
    autoFitShown = false;
    QGraphicsView::scrollContentsBy(dx, dy);
    // Labels at the edge of the view move inside it.
    panLabelTimer->start();
}

QString Map::coordinateText(const QPointF& scenePos) {
    // Whole metres: (1234.6, −5.4) gives "[x=1235m, y=-5m]".
    return QStringLiteral("[x=%1m, y=%2m]").arg(qRound64(scenePos.x())).arg(qRound64(scenePos.y()));
}

void Map::placeCursorLabel() {
    // Places the cursor label at the first of five candidate spots whose letters stay within the
    // viewport's width and keep 3 pixels sideways and 1 pixel up or down from every visible text
    // or mark; when none is free it takes the spot beside the projection name.
    const int W = viewport()->width();
    const auto onScreen = [this](const QGraphicsItem* item) {
        return item->deviceTransform(viewportTransform()).mapRect(item->boundingRect());
    };
    // A text item's box holds a margin around its letters.
    const auto inked = [&](const QGraphicsTextItem* t) {
        const double m = t->document()->documentMargin();
        return onScreen(t).adjusted(m, m, -m, -m);
    };
    QVector<QRectF> taken;
    QList<QGraphicsTextItem*> texts{projectionLabel, attributionLabel, grid->horizontalScaleLabel(),
                                    grid->verticalScaleLabel(), grid->eastingTitle(), grid->northingTitle()};
    texts << grid->eastingLabels() << grid->northingLabels();
    for (const QGraphicsTextItem* t : qAsConst(texts))
        if (t && t->isVisible())
            taken << inked(t);
    const QGraphicsItem* marks[] = {zoneWarningIcon, serviceWarningIcon, serviceMessage, grid->horizontalScaleBar(),
                                    grid->verticalScaleBar()};
    for (const QGraphicsItem* item : marks)
        if (item && item->isVisible())
            taken << onScreen(item);

    const double m = cursorLabel->document()->documentMargin();
    // Wide enough for the values at the view's corners, so the place does not change as the
    // mouse moves over the map.
    const QFontMetricsF metrics(labelFont);
    const QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    double width = cursorLabel->boundingRect().width();
    for (const QPointF& corner : {seen.topLeft(), seen.topRight(), seen.bottomLeft(), seen.bottomRight()})
        width = std::max(width, metrics.horizontalAdvance(coordinateText(corner)) + 2 * m);
    const double height = cursorLabel->boundingRect().height();
    const QRectF projection = inked(projectionLabel);
    // Top centre on a wide map; beside the projection's name; above it, on the scale bar's line,
    // from the name's left or the map's edge; below the easting values, left of their title.
    const QPointF places[] = {{std::round((W - width) / 2), 17},
                              {std::round(projection.right() + 12 - m), 17},
                              {std::round(projection.left() - m), 1 - m},
                              {2 - m, 1 - m},
                              {2 - m, viewport()->height() - height + m - 2}};
    const auto clear = [&](const QPointF& at) {
        const QRectF letters = QRectF(at, QSizeF(width, height)).adjusted(m, m, -m, -m);
        // Letters must lie between pixel 0 and W − 2.
        if (letters.left() < 0 || letters.right() > W - 2)
            return false;
        return std::none_of(taken.cbegin(), taken.cend(),
                            [&](const QRectF& r) { return r.adjusted(-3, -1, 3, 1).intersects(letters); });
    };
    const auto free = std::find_if(std::begin(places), std::end(places), clear);
    // Fallback: beside the projection's name, even where it overlaps something.
    const QPointF at = free != std::end(places) ? *free : places[1];
    cursorLabel->setPos(mapToScene(at.toPoint()));
}

void Map::reFreshViewAccessories() {
    const int W = viewport()->width();
    const int H = viewport()->height();
    // Viewport pixels are rounded half up to whole pixels and mapped to the scene positions the
    // transformation-ignoring overlays need.
    const auto place = [this](QGraphicsItem* item, double px, double py) {
        item->setPos(mapToScene(QPoint(int(std::floor(px + 0.5)), int(std::floor(py + 0.5)))));
    };
    // With the zone warning shown, the projection name moves right to leave room for the icon at
    // its left.
    if (zoneWarningIcon->isVisible()) {
        place(projectionLabel, 55, 17);
        place(zoneWarningIcon, 39, 20);
    } else {
        place(projectionLabel, FRAME_BORDER_WIDTH + projectionLabel->textWidth(), 17);
    }
    place(frameItem, 0, 0);
    grid->updateLabelPosition();
    const QRectF icon = serviceWarningIcon->boundingRect();
    // The service warning icon and its message sit 3 pixels above the bottom edge, the message 6
    // pixels past the icon.
    place(serviceWarningIcon, 3, H - std::round(icon.height()) - 3);
    place(serviceMessage, std::round(icon.width()) + 6, H - std::round(icon.height()) - 3);
    // Its unwrapped width, measured on a copy: this runs on every paint, and changing the item's
    // wrap width when nothing changed would ask for the next paint, without end.
    const std::unique_ptr<QTextDocument> unwrapped(attributionLabel->document()->clone());
    unwrapped->setTextWidth(-1);
    const double naturalWidth = unwrapped->size().width();
    const double attributionLeft = W - std::round(naturalWidth);
    // On a narrow map the text would run over the easting title: it moves up, onto the map's
    // bottom edge inside the frame, and wraps where the frame is narrower than its line.
    const QGraphicsTextItem* title = grid->eastingTitle();
    // The title's right edge is taken as W/2 − 20 plus its width.
    const double titleRight = title ? W / 2 - 20 + title->boundingRect().width() : 0;
    const bool onTheEdge = title && title->isVisible() && attributionLeft < titleRight + 4;
    const int inside = W - 2 * FRAME_BORDER_WIDTH;
    // Wraps only when the text sits on the edge and is wider than the frame's inner width; −1
    // turns wrapping off. Example: with an inner width of 520, a 560-pixel attribution on the edge
    // wraps at 520.
    const double wrapWidth = onTheEdge && naturalWidth > inside && inside > 0 ? inside : -1;
    if (attributionLabel->textWidth() != wrapWidth)
        attributionLabel->setTextWidth(wrapWidth);
    const QRectF attribution = attributionLabel->boundingRect();
    if (onTheEdge) {
        place(attributionLabel, std::max(0.0, W - FRAME_BORDER_WIDTH - std::round(attribution.width())),
              H - FRAME_BORDER_WIDTH - std::round(attribution.height()));
    } else {
        place(attributionLabel, attributionLeft, H - std::round(attribution.height()));
    }

    placeCursorLabel();

    const int s = TOOLBAR_ICON_SIZE;
    const int top = TOOLBAR_POSITION_TOP;
    // At least as wide as its longest entry in the current font.
    QRect combo(QPoint(TOOLBAR_POSITION_RIGHT, top), QPoint(174, 68));
    combo.setWidth(qMax(combo.width(), projectionCombo->sizeHint().width()));
    projectionCombo->setGeometry(combo);
    // The buttons stand in a row from the right; on a narrow map the row goes on below the
    // chooser instead of under it.
    QList<QPushButton*> buttons{fullViewButton, zoomOutButton, zoomInButton};
    // The four tool buttons beyond the three zoom buttons appear only when the map was made with
    // them.
    if (showToolButtons)
        buttons << rulerButton << rubberBandButton << lineButton << panButton;
    const int pitch = s + 1;
    // Example: W 800 puts the first button at x 703 and each next one s + 1 pixels further left.
    // Once x passes the chooser's right edge plus 4, the row restarts at 703 one pitch lower, but
    // not above the chooser's bottom plus 4, and may then run to the frame; every row takes at
    // least one button.
    const int right = W - 97;
    int x = right;
    int y = top;
    int leftLimit = combo.right() + 4;
    for (QPushButton* b : qAsConst(buttons)) {
        if (x < leftLimit && x != right) {
            x = right;
            y = std::max(y + pitch, combo.bottom() + 4);
            leftLimit = FRAME_BORDER_WIDTH + 4;
        }
        b->setGeometry(x, y, s, s);
        x -= pitch;
    }
    if (layoutWatermark) {
        // The watermark fills the viewport less 80 pixels on each side.
        watermark->setSize(QSizeF(W - 160, H - 160));
        const QPoint offset = viewport()->pos();
        watermark->setPos(mapToScene(QPoint(offset.x() + 80, offset.y() + 80)));
    }
}

void Map::drawMapFrameBG() {
    // The frame is painted in viewport pixels: the odd-even path fills only the band between the
    // outer rectangle and the inner one from (40, 40) to (W − 39, H − 39), and a 2-pixel line then
    // outlines the inner map area. A zero-sized viewport still gets a 1×1 pixmap.
    const int W = viewport()->width();
    const int H = viewport()->height();
    framePixmap = QPixmap(std::max(W, 1), std::max(H, 1));
    framePixmap.fill(Qt::transparent);
    {
        QPainter p(&framePixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath band;
        band.setFillRule(Qt::OddEvenFill);
        band.addRect(QRectF(0, 0, W, H));
        band.addRect(QRectF(QPointF(40, 40), QPointF(W - 39, H - 39)));
        p.setClipPath(band);
        p.fillRect(QRect(0, 0, W, H), QColor(240, 240, 240));
        p.setClipping(false);
        p.setPen(QPen(QBrush(Qt::lightGray), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(40, 40, W - 80, H - 80));
    }
    frameItem->setPixmap(framePixmap);
}
