#include "maps/Map.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/MapGridCheck.h"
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
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <map>

const QString Map::TOOLBAR_ICON_FULLEXT = QStringLiteral(":/icons/fugue/globe24.png");
const char* const Map::SETTINGS_GROUP = "map";
const char* const Map::PROVIDER_KEY = "provider";

namespace {
const char* const EXCLAMATION_ICON = ":/icons/fugue/exclamation.png";
const char* const EXPORT_ICON = ":/icons/fugue/arrow-turn-180-left.png";

// The logo drawn at three times its own size: a full-screen map draws it smaller (sharp), never blown up.
QPixmap watermarkLogo() {
    QImageReader reader(QStringLiteral(":/img/vgl_logo.svg"));
    reader.setScaledSize(reader.size() * 3);
    return QPixmap::fromImage(reader.read());
}

// Zone counts of a UTM construction, ordered by zone number as the projection orders them.
struct ZoneOrder {
    bool operator()(const VtMapProjection& a, const VtMapProjection& b) const { return a < b; }
};

// The stored tile service, or the default when the setting holds no service.
MapServiceType storedService(MapServiceType fallback) {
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

    serviceType = storedService(serviceType);
    mapLayer = new VtStaticMapLayer(VtMapServiceProvider(serviceType), MAP_BG_Z, nullptr);
    mapLayer->renderTo(scene);
    attributionLabel->setHtml(mapLayer->service().getAttribution());

    moveTimer = new QTimer(this);
    moveTimer->setInterval(200);
    connect(moveTimer, &QTimer::timeout, this, &Map::moveTimeout);

    connect(this, &Map::scaleChanged, this, [this] { grid->update(); });
    connect(scene, &QGraphicsScene::selectionChanged, this, &Map::selectionChanged);
}

Map::~Map() {
    // The scene outlives this object's own part: its last selection changes must not reach it.
    scene()->disconnect(this);
    deleteToolItems();
    removeCurrentItems();
    clearRxMapItems();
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
    const bool blocked = scene()->blockSignals(true);
    for (const QList<VtMapItem*>& items : qAsConst(mapItems))
        for (VtMapItem* item : items) {
            scene()->removeItem(item);
            delete item;
        }
    mapItems.clear();
    selectedMapItem = nullptr;
    selectedMapItems.clear();
    scene()->blockSignals(blocked);
}

void Map::clearRxMapItems() {
    if (rxLines.isEmpty())
        return;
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
    siteNamesVisible = !siteNamesVisible;
    for (const QList<VtMapItem*>& items : qAsConst(mapItems))
        for (VtMapItem* item : items)
            item->setSiteNameVisibility(siteNamesVisible);
}

// ---------------------------------------------------------------- construction

void Map::reconstructMap() {
    constructionPending = false;
    hoveredId.clear();
    constructMap();
}

void Map::constructMap() {
    QRectF previousView;
    if (!mapItems.isEmpty())
        previousView = mapToScene(QRect(0, 0, width(), height())).boundingRect();
    removeCurrentItems();
    setSceneRect(QRectF());
    fullExtent = QRectF();
    setTransform(QTransform::fromScale(1, -1));

    bool severalZones = false;
    if (projection.isZoned()) {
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

    if (itemProperties.size() <= 1) {
        const VtMapCoordinate c = itemProperties.isEmpty()
                                      ? projection.toMapCoord(VtMapProjection::VELTROP_COORD)
                                      : projection.toMapCoord(itemProperties.first().first().coordinate);
        fullExtent = QRectF(c.x - minExtentHalf, c.y - minExtentHalf, 2 * minExtentHalf, 2 * minExtentHalf);
    }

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
            connect(item, &VtMapItem::hoverChanged, this, &Map::hoverEvent);
            connect(item, &VtMapItem::itemSelectionChanged, this,
                    [this](const QString& id, bool selected) { setItemSelected(id, selected); });
            connect(this, &Map::scaleChanged, item, &VtMapItem::parentScaleChanged);
            item->setVisible(visible);
            mapItems[it.key()].append(item);
        }
    }

    // The automatic scene rectangle only covers the items drawn so far, and the view could not
    // centre on a place outside it (an empty map's default place).
    setSceneRect(projection.getValidMappingArea().united(fullExtent));
    fullExtent = calculateFullExtByItemsBoundary(fullExtent);

    const QRectF area = severalZones ? fullExtent : projection.getValidMappingArea();
    setSceneRect(area);
    fitInView(area, Qt::KeepAspectRatio);
    minScale = transform().m11();

    projectionName = projection.getName();
    drawMapFrameBG();
    projectionLabel->setHtml(QStringLiteral("<div style='background-color: #eeeeee;'>%1</div>")
                                 .arg(QStringLiteral("Projection: ") + projectionName));
    grid->setNorthOrSouth(projection.hemisphere() != QLatin1Char('S'));
    watermark->setVisible(mapItems.isEmpty());

    if (!previousView.isNull())
        fitInView(previousView.intersected(sceneRect()), Qt::KeepAspectRatio);

    // The first items put into an empty map are shown: the user had no view of theirs to keep,
    // and the whole valid area would draw every station on one spot.
    const bool firstItems = previousView.isNull() && !mapItems.isEmpty();
    const double tolerance = 1e-6 * std::max(previousView.width(), previousView.height());
    const bool untouchedFit = !previousView.isNull() && !autoFitView.isNull() &&
                              std::abs(previousView.left() - autoFitView.left()) <= tolerance &&
                              std::abs(previousView.top() - autoFitView.top()) <= tolerance &&
                              std::abs(previousView.width() - autoFitView.width()) <= tolerance &&
                              std::abs(previousView.height() - autoFitView.height()) <= tolerance;
    if (constructionPending || firstItems || untouchedFit)
        zoomFullExtent();
    else
        emit scaleChanged(transform());
}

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
    zoomOutButton->setEnabled(false);
    zoomInButton->setEnabled(true);
    autoFitView = mapToScene(QRect(0, 0, width(), height())).boundingRect();
    emit scaleChanged(transform());
}

void Map::zoomIn(double factor) {
    const double s = transform().m11();
    if (isEqual(s, maxScale))
        return;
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
    const double s = transform().m11();
    if (isEqual(s, minScale))
        return;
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
    const bool blocked = blockSignals(true);
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    for (QGraphicsItem* item : selected)
        item->setSelected(false);
    blockSignals(blocked);
}

void Map::clearItemSelection() {
    if (scene()->selectedItems().isEmpty())
        return;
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
    for (VtMapItem* item : found.value()) {
        if (item->isSelected() == select)
            continue;
        const bool blockedItem = item->blockSignals(true);
        item->selectChangeEvent(select);
        item->blockSignals(blockedItem);
    }
    scene()->blockSignals(blockedScene);
    blockSignals(blockedSelf);
}

void Map::selectItemById(const QString& uuid) {
    clearItemSelection();
    setItemSelected(uuid, true);
}

QString Map::getIdOfSelectedItem() const {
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
    clearRxMapItems();
}

void Map::setProjection(const VtMapProjection& newPrj) {
    if (newPrj == projection || !newPrj.isInitialized())
        return;
    if (projectionCombo->currentData().value<ProjectionType>() != newPrj.type()) {
        const bool blocked = projectionCombo->blockSignals(true);
        projectionCombo->setCurrentIndex(newPrj.type() == WebMercator ? 0 : 1);
        projectionCombo->blockSignals(blocked);
    }
    projection = newPrj;
    attributionLabel->setVisible(false);
    mapLayer->clearMap();
    backgroundRequested = false;
    constructMap();
}

void Map::fetchBackground(bool cachedTilesOnly) {
    if (!(projection == mapLayer->projection()))
        return;
    mapLayer->setCurrentViewAsMapArea();
    mapLayer->setMapProvider(serviceType);
    backgroundRequested = true;
    mapLayer->update(cachedTilesOnly, false);
    attributionLabel->setHtml(mapLayer->service().getAttribution());
    attributionLabel->setVisible(true);
    const bool failed = !cachedTilesOnly && !mapLayer->isServiceAvailable();
    serviceWarningIcon->setVisible(failed);
    serviceMessage->setVisible(failed);
    serviceWarningIcon->setToolTip(mapLayer->serviceErrorMsg());
}

void Map::fetchBackground(MapServiceType type) {
    if (!(projection == mapLayer->projection()))
        return;
    serviceType = type;
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(PROVIDER_KEY, int(type));
    settings.endGroup();
    fetchBackground(false);
}

void Map::setProjectFolder(const QString& folder) {
    const QDir dir(folder);
    projectName = dir.dirName();
    projectPath = dir.absolutePath();
    mapLayer->cache().setFolder(folder);
    fetchBackground(true);
}

// ---------------------------------------------------------------- painting and layout

void Map::paintEvent(QPaintEvent* event) {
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
    if (!constructionPending) {
        drawMapFrameBG();
        grid->update();
    }
    QGraphicsView::resizeEvent(event);
}

void Map::reFreshViewAccessories() {
    const int W = viewport()->width();
    const int H = viewport()->height();
    const auto place = [this](QGraphicsItem* item, double px, double py) {
        item->setPos(mapToScene(QPoint(int(std::floor(px + 0.5)), int(std::floor(py + 0.5)))));
    };
    place(cursorLabel, (W - cursorLabel->boundingRect().width()) / 2, 17);
    if (zoneWarningIcon->isVisible()) {
        place(projectionLabel, 55, 17);
        place(zoneWarningIcon, 39, 20);
    } else {
        place(projectionLabel, FRAME_BORDER_WIDTH + projectionLabel->textWidth(), 17);
    }
    place(frameItem, 0, 0);
    grid->updateLabelPosition();
    const QRectF icon = serviceWarningIcon->boundingRect();
    place(serviceWarningIcon, 3, H - std::round(icon.height()) - 3);
    place(serviceMessage, std::round(icon.width()) + 6, H - std::round(icon.height()) - 3);
    const QRectF attribution = attributionLabel->boundingRect();
    const double attributionLeft = W - std::round(attribution.width());
    // On a narrow map the text would run over the easting title: it moves up, onto the map's
    // bottom edge inside the frame.
    const QGraphicsTextItem* title = grid->eastingTitle();
    const double titleRight = title ? W / 2 - 20 + title->boundingRect().width() : 0;
    if (title && title->isVisible() && attributionLeft < titleRight + 4)
        place(attributionLabel, std::max(0.0, W - FRAME_BORDER_WIDTH - std::round(attribution.width())),
              H - FRAME_BORDER_WIDTH - std::round(attribution.height()));
    else
        place(attributionLabel, attributionLeft, H - std::round(attribution.height()));

    const int s = TOOLBAR_ICON_SIZE;
    const int top = TOOLBAR_POSITION_TOP;
    fullViewButton->setGeometry(W - 97, top, s, s);
    zoomOutButton->setGeometry(W - 122, top, s, s);
    zoomInButton->setGeometry(W - 147, top, s, s);
    if (showToolButtons) {
        rulerButton->setGeometry(W - 172, top, s, s);
        rubberBandButton->setGeometry(W - 197, top, s, s);
        lineButton->setGeometry(W - 222, top, s, s);
        panButton->setGeometry(W - 247, top, s, s);
    }
    // At least as wide as its longest entry in the current font.
    QRect combo(QPoint(TOOLBAR_POSITION_RIGHT, top), QPoint(174, 68));
    combo.setWidth(qMax(combo.width(), projectionCombo->sizeHint().width()));
    projectionCombo->setGeometry(combo);
    if (layoutWatermark) {
        watermark->setSize(QSizeF(W - 160, H - 160));
        const QPoint offset = viewport()->pos();
        watermark->setPos(mapToScene(QPoint(offset.x() + 80, offset.y() + 80)));
    }
}

void Map::drawMapFrameBG() {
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

// ---------------------------------------------------------------- toolbar and mouse modes

void Map::setupToolbar() {
    const auto button = [this](const QString& icon, const QString& tip, bool checkable) {
        auto* b = new QPushButton(this);
        b->setFlat(true);
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(TOOLBAR_ICON_SIZE - 4, TOOLBAR_ICON_SIZE - 4));
        b->setToolTip(tip);
        b->setCheckable(checkable);
        b->setFixedSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    zoomInButton = button(QStringLiteral(":/icons/fugue/zoom-in24.png"), QStringLiteral("Zoom In"), false);
    zoomOutButton = button(QStringLiteral(":/icons/fugue/zoom-out24.png"), QStringLiteral("Zoom Out"), false);
    fullViewButton = button(TOOLBAR_ICON_FULLEXT, QStringLiteral("Full View"), false);
    connect(zoomInButton, &QPushButton::clicked, this, [this] { zoomIn(ZOOM_FACTOR_BUTTON); });
    connect(zoomOutButton, &QPushButton::clicked, this, [this] { zoomOut(ZOOM_FACTOR_BUTTON); });
    connect(fullViewButton, &QPushButton::clicked, this, [this] { zoomFullExtent(); });
    if (showToolButtons) {
        panButton = button(QStringLiteral(":/icons/fugue/pan24.png"), QStringLiteral("Pan"), true);
        panButton->setChecked(true);
        rubberBandButton = button(QStringLiteral(":/icons/fugue/selection-select.png"),
                                  QStringLiteral("Rubberband Selection"), true);
        lineButton = button(QStringLiteral(":/icons/fugue/layer-shape-line.png"), QStringLiteral("Line Selection"),
                            true);
        rulerButton = button(QStringLiteral(":/icons/fugue/ruler.png"), QStringLiteral("Ruler mode"), true);
        connect(panButton, &QPushButton::clicked, this, [this] { toggleMouseDragBehaviour(PanMode); });
        connect(rubberBandButton, &QPushButton::clicked, this, [this] { toggleMouseDragBehaviour(RubberBandMode); });
        connect(lineButton, &QPushButton::clicked, this, [this] { toggleMouseDragBehaviour(LineMode); });
        connect(rulerButton, &QPushButton::clicked, this, [this] { toggleMouseDragBehaviour(RulerMode); });
    }
    projectionCombo = new QComboBox(this);
    projectionCombo->addItem(QStringLiteral("WorldMap"), QVariant::fromValue(WebMercator));
    projectionCombo->addItem(QStringLiteral("LocalMap"), QVariant::fromValue(UTM));
    projectionCombo->setCurrentIndex(0);
    connect(projectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Map::projectionIndexChanged);
}

void Map::deleteToolItems() {
    // The scene may already be gone while the widget is torn down.
    const auto drop = [this](QGraphicsItem* item) {
        if (!item)
            return;
        if (item->scene())
            item->scene()->removeItem(item);
    };
    drop(selectionLine);
    delete selectionLine;
    selectionLine = nullptr;
    drop(ruler);
    delete ruler;
    ruler = nullptr;
    drop(rubberBand);
    delete rubberBand;
    rubberBand = nullptr;
}

void Map::toggleMouseDragBehaviour(mouseDragState state) {
    QPushButton* own = nullptr;
    switch (state) {
    case RubberBandMode:
        own = rubberBandButton;
        break;
    case LineMode:
        own = lineButton;
        break;
    case PanMode:
        own = panButton;
        break;
    case RulerMode:
        own = rulerButton;
        break;
    }
    if (own || (state >= RubberBandMode && state <= RulerMode)) {
        for (QPushButton* b : {panButton, rubberBandButton, lineButton, rulerButton})
            if (b)
                b->setChecked(false);
        if (own)
            own->setChecked(true);
        if (state == PanMode) {
            setDragMode(QGraphicsView::ScrollHandDrag);
            deleteToolItems();
        } else {
            setDragMode(QGraphicsView::NoDrag);
        }
    }
    dragState = state;
}

void Map::setFastRendering(bool on) {
    setRenderHint(QPainter::Antialiasing, !on);
    setRenderHint(QPainter::TextAntialiasing, !on);
    fastRendering = on;
}

void Map::moveTimeout() { setFastRendering(false); }

// ---------------------------------------------------------------- mouse

bool Map::anyItemUnderMouse() const {
    for (const QList<VtMapItem*>& items : mapItems)
        for (VtMapItem* item : items)
            if (item->isVisible() && item->isUnderMouse())
                return true;
    return false;
}

void Map::mousePressEvent(QMouseEvent* event) {
    deleteToolItems();
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF scenePoint = mapToScene(event->pos());
    if (button == Qt::LeftButton && dragState == RulerMode) {
        ruler = new VtLineItem(scenePoint, projection);
        scene()->addItem(ruler);
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const bool underMouse = anyItemUnderMouse();
    QList<QGraphicsItem*> hits;
    if (button == Qt::RightButton) {
        if (!underMouse || !scene()->selectedItems().isEmpty())
            return;
        hits = items(event->pos());
    } else if (underMouse) {
        hits = items(event->pos());
    } else {
        if (dragState == LineMode && !selectionLine) {
            selectionLine = new VtLineItem(scenePoint, true);
            connect(selectionLine, &VtLineItem::timeout, this, &Map::selectTimeout);
            scene()->addItem(selectionLine);
        } else if (dragState == RubberBandMode && !rubberBand) {
            rubberBand = new VtRubberBandItem(scenePoint);
            connect(rubberBand, &VtRubberBandItem::timeout, this, &Map::selectTimeout);
            scene()->addItem(rubberBand);
        }
    }

    QSet<QString> seen;
    QList<QAction*> actions;
    for (QGraphicsItem* hit : qAsConst(hits)) {
        if (!(hit->flags() & QGraphicsItem::ItemIsSelectable))
            continue;
        auto* item = dynamic_cast<VtMapItem*>(hit->group());
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const MapItemProperties& p = item->getProperties();
        if (seen.contains(p.id))
            continue;
        seen.insert(p.id);
        const qint64 seconds = p.startTime.secsTo(p.stopTime);
        auto* action = new QAction(p.label + QStringLiteral(" (") + VeltropUtil::getDurationStr(seconds, false) +
                                       QStringLiteral(")"),
                                   this);
        action->setData(p.id);
        actions.append(action);
    }

    if (actions.isEmpty()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (actions.size() == 1) {
        qDeleteAll(actions);
        if (button == Qt::RightButton) {
            QMouseEvent left(QEvent::MouseButtonPress, event->localPos(), event->windowPos(), event->screenPos(),
                             Qt::LeftButton, Qt::LeftButton, event->modifiers());
            QGraphicsView::mousePressEvent(&left);
        } else {
            QGraphicsView::mousePressEvent(event);
        }
        return;
    }
    std::sort(actions.begin(), actions.end(), [](QAction* a, QAction* b) { return a->text() > b->text(); });
    QMenu menu;
    connect(&menu, &QMenu::hovered, this, &Map::menuActionHovered);
    connect(&menu, &QMenu::triggered, this, &Map::menuActionActivated);
    menu.addActions(actions);
    overlapActions = actions;
    runMenu(menu, event->globalPos());
    // The entries live only as long as the menu; a press builds them anew.
    overlapActions.clear();
    qDeleteAll(actions);
    if (!hoveredId.isEmpty()) {
        const QString id = hoveredId;
        emit itemHovered(id, false);
        setAllItemIdsHovered(id, false);
        hoveredId.clear();
    }
}

void Map::mouseMoveEvent(QMouseEvent* event) {
    if (!event) {
        qWarning() << "null pointer at Map::mouseMoveEvent";
        return;
    }
    lastMousePos = event->pos();
    lastScenePos = mapToScene(lastMousePos);
    if (dragState != RulerMode)
        cursorLabel->setPlainText(QStringLiteral("[x=%1m, y=%2m]")
                                      .arg(qRound64(lastScenePos.x()))
                                      .arg(qRound64(lastScenePos.y())));
    QGraphicsView::mouseMoveEvent(event);
    if (event->buttons() == Qt::LeftButton) {
        if (!fastRendering)
            setFastRendering(true);
        moveTimer->start();
    }
    if (dragState == RubberBandMode && rubberBand) {
        rubberBand->drawTo(lastScenePos);
    } else if (dragState == LineMode && selectionLine) {
        selectionLine->drawTo(lastScenePos);
    } else if (dragState == RulerMode && ruler) {
        ruler->drawTo(lastScenePos);
        cursorLabel->setPlainText(QStringLiteral("Distance=%1 m (approximately)").arg(ruler->getLineDistance()));
    }
}

void Map::mouseReleaseEvent(QMouseEvent* event) {
    grid->update();
    deleteToolItems();
    QGraphicsView::mouseReleaseEvent(event);
}

void Map::wheelEvent(QWheelEvent* event) {
    if (!fastRendering)
        setFastRendering(true);
    if (event->angleDelta().y() > 0)
        zoomIn(ZOOM_FACTOR_MOUSE);
    else
        zoomOut(ZOOM_FACTOR_MOUSE);
    moveTimer->start();
}

void Map::leaveEvent(QEvent* event) {
    cursorLabel->setPlainText(QString());
    QGraphicsView::leaveEvent(event);
}

void Map::selectTimeout() {
    QGraphicsItem* tool = rubberBand ? static_cast<QGraphicsItem*>(rubberBand) : selectionLine;
    if (!tool)
        return;
    const bool blockedSelf = blockSignals(true);
    const bool blockedScene = scene()->blockSignals(true);
    QList<QPersistentModelIndex> selected;
    for (auto it = mapItems.cbegin(); it != mapItems.cend(); ++it) {
        bool hit = false;
        for (VtMapItem* item : it.value())
            if (item->getProperties().selectable && item->collidesWithItem(tool, Qt::IntersectsItemShape)) {
                hit = true;
                break;
            }
        for (VtMapItem* item : it.value())
            if (item->getProperties().selectable)
                item->selectChangeEvent(hit);
        if (!it.value().isEmpty() && it.value().first()->isSelected())
            selected.append(it.value().first()->getProperties().index);
    }
    scene()->blockSignals(blockedScene);
    blockSignals(blockedSelf);
    emit itemSelectionChanged(selected);
    if (selected.isEmpty())
        emit selectionCleared();
}

QList<QPersistentModelIndex> Map::selectedItemIndices() const {
    QList<QPersistentModelIndex> indices;
    for (QGraphicsItem* item : scene()->selectedItems())
        if (auto* mapItem = dynamic_cast<VtMapItem*>(item))
            indices.append(mapItem->getProperties().index);
    return indices;
}

QList<VtMapItem*> Map::createMapItems(const QList<MapItemProperties>& records) {
    QList<VtMapItem*> items;
    for (const MapItemProperties& record : records) {
        const VtMapCoordinate c = projection.toMapCoord(record.coordinate);
        items.append(new VtMapItem(QPointF(c.x, c.y), record));
    }
    return items;
}

void Map::selectionChanged() {
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    if (selected.isEmpty()) {
        emit selectionCleared();
        return;
    }
    const QList<QPersistentModelIndex> indices = selectedItemIndices();
    if (selected.size() == 1)
        emit mapItemSelected(indices.value(0));
    else
        emit itemSelectionChanged(indices);
}

void Map::hoverEvent(bool hovered) {
    auto* item = qobject_cast<VtMapItem*>(sender());
    if (!item)
        return;
    const QString id = item->getProperties().id;
    hoveredId = hovered ? id : QString();
    setAllItemIdsHovered(id, hovered);
    emit itemHovered(id, hovered);
}

void Map::menuActionHovered(QAction* action) {
    const QString id = action->data().toString();
    setItemHovered(id, true);
    emit itemHovered(id, true);
}

void Map::menuActionActivated(QAction* action) {
    if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
        clearSelection();
    for (VtMapItem* item : mapItems.value(action->data().toString()))
        item->selectChangeEvent(true);
}

// ---------------------------------------------------------------- menus

QAction* Map::runMenu(QMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); }

void Map::contextMenuEvent(QContextMenuEvent* event) {
    if (scene()->selectedItems().isEmpty())
        showGeneralMenu(event);
    else
        showItemMenu(event);
}

void Map::populateContextMenuGroupsDisplay(QMenu&) {}

void Map::buildItemMenu(QMenu& menu) {
    populateContextMenuGroupsDisplay(menu);
    if (!scene()->selectedItems().isEmpty()) {
        QAction* exportAction = menu.addAction(QIcon(EXPORT_ICON), QStringLiteral("Export Selected"));
        connect(exportAction, &QAction::triggered, this, &Map::exportSelected);
    }
}

void Map::showItemMenu(QContextMenuEvent* event) {
    QMenu menu;
    buildItemMenu(menu);
    runMenu(menu, event->globalPos());
}

void Map::buildGeneralMenu(QMenu& menu) {
    QAction* full = menu.addAction(QIcon(TOOLBAR_ICON_FULLEXT), QStringLiteral("Full view"));
    connect(full, &QAction::triggered, this, [this] { zoomFullExtent(); });

    QMenu* showHide = menu.addMenu(QIcon(QStringLiteral(":/icons/fugue/eye.png")), QStringLiteral("Show/Hide"));
    QAction* gridAction = showHide->addAction(QIcon(QStringLiteral(":/icons/fugue/grid.png")), QStringLiteral("Grid"));
    gridAction->setCheckable(true);
    gridAction->setChecked(grid->isVisible());
    connect(gridAction, &QAction::toggled, this, [this](bool on) { grid->setVisible(on); });
    QAction* names = showHide->addAction(QStringLiteral("%1 names").arg(mapKind == 2 ? QStringLiteral("Site")
                                                                                      : QStringLiteral("Station")));
    names->setCheckable(true);
    names->setChecked(siteNamesVisible);
    connect(names, &QAction::triggered, this, &Map::toggleSiteNameVisibility);

    if (exportEnabled) {
        QMenu* exportMenu = menu.addMenu(QIcon(EXPORT_ICON), QStringLiteral("Export to..."));
        QAction* csv =
            exportMenu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-table.png")), QStringLiteral("CSV"));
        connect(csv, &QAction::triggered, this, &Map::exportCSV);
        QAction* kml =
            exportMenu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-globe.png")), QStringLiteral("KML"));
        connect(kml, &QAction::triggered, this, &Map::exportKML);
    }

    if (projection.type() == WebMercator) {
        QMenu* fetch =
            menu.addMenu(QIcon(QStringLiteral(":/icons/fugue/image--plus.png")), QStringLiteral("Fetch background map"));
        const struct {
            const char* text;
            MapServiceType type;
        } services[] = {{"Open Topo Map", OpenTopoMap},
                        {"OSM Wikimedia Map", WikimediaMap},
                        {"Open Cycle Map", ThunderforestCycleMap}};
        for (const auto& s : services) {
            QAction* a = fetch->addAction(QString::fromLatin1(s.text));
            if (backgroundRequested && serviceType == s.type) {
                QIcon tick;
                tick.addFile(QStringLiteral(":/icons/fugue/tick.png"), QSize(), QIcon::Normal, QIcon::On);
                a->setIcon(tick);
            }
            const MapServiceType type = s.type;
            connect(a, &QAction::triggered, this, [this, type] { fetchBackground(type); });
        }
        QAction* refetch = menu.addAction(QIcon(QStringLiteral(":/icons/fugue/document-globe.png")),
                                          QStringLiteral("Re-fetch background"));
        connect(refetch, &QAction::triggered, this, [this] { fetchBackground(false); });
    }
    if (mapKind == 0) {
        QAction* clear = menu.addAction(QStringLiteral("Clear Receiver Icons"));
        connect(clear, &QAction::triggered, this, &Map::clearRxMapItems);
    }
}

void Map::showGeneralMenu(QContextMenuEvent* event) {
    QMenu menu;
    buildGeneralMenu(menu);
    runMenu(menu, event->globalPos());
}

// ---------------------------------------------------------------- drag and drop

void Map::dragEnterEvent(QDragEnterEvent* event) {
    watermark->setOpacity(0.9);
    event->accept();
}

void Map::dragMoveEvent(QDragMoveEvent* event) { event->accept(); }

void Map::dragLeaveEvent(QDragLeaveEvent* event) {
    watermark->setOpacity(0.6);
    event->accept();
}

void Map::dropEvent(QDropEvent* event) { event->ignore(); }
