// Map: the toolbar, the mouse modes and mouse handling, the context menus, and dragging over the map.
#include "maps/Map.h"

#include "common/VeltropUtil.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtLineItem.h"
#include "maps/VtMapGrid.h"
#include "maps/VtMapItem.h"
#include "maps/VtRubberBandItem.h"
#include "maps/VtStaticMapLayer.h"
#include "maps/VtWatermark.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGraphicsTextItem>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace {
// Shared by the item menu's Export Selected entry and the general menu's Export submenu.
const char* const EXPORT_ICON = ":/icons/fugue/arrow-turn-180-left.png";
} // namespace

// ---------------------------------------------------------------- toolbar and mouse modes

void Map::setupToolbar() {
    // Each toolbar button is flat, square and never takes keyboard focus, with its icon 4 px
    // smaller than the button so it clears the border: a size of 24 gives a 20 px icon.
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
    // Buttons zoom by ZOOM_FACTOR_BUTTON, while wheelEvent uses ZOOM_FACTOR_MOUSE.
    connect(zoomInButton, &QPushButton::clicked, this, [this] { zoomIn(ZOOM_FACTOR_BUTTON); });
    connect(zoomOutButton, &QPushButton::clicked, this, [this] { zoomOut(ZOOM_FACTOR_BUTTON); });
    connect(fullViewButton, &QPushButton::clicked, this, [this] { zoomFullExtent(); });
    // The four mode buttons are made only with showToolButtons; toggleMouseDragBehaviour skips any
    // that are null.
    if (showToolButtons) {
        panButton = button(QStringLiteral(":/icons/fugue/pan24.png"), QStringLiteral("Pan"), true);
        // Pan is the mode shown as checked at start.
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
    // Each entry carries its projection type as item data; index 0 is set before the signal is
    // connected, so the initial choice does not call projectionIndexChanged.
    projectionCombo = new QComboBox(this);
    projectionCombo->addItem(QStringLiteral("WorldMap"), QVariant::fromValue(WebMercator));
    projectionCombo->addItem(QStringLiteral("LocalMap"), QVariant::fromValue(UTM));
    projectionCombo->setCurrentIndex(0);
    connect(projectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Map::projectionIndexChanged);
}

// Removes and deletes the selection line, ruler and rubber band, and nulls each pointer so the
// next press can make a new one and selectTimeout finds none. It runs on every press and release
// and on switching to pan.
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

// Makes the four mode buttons act as one exclusive group and sets how a left drag behaves.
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
    // The range check keeps the mode switch working when the tool buttons were never made; a state
    // outside RubberBandMode..RulerMode in the enum's order only changes dragState.
    if (own || (state >= RubberBandMode && state <= RulerMode)) {
        for (QPushButton* b : {panButton, rubberBandButton, lineButton, rulerButton})
            if (b)
                b->setChecked(false);
        if (own)
            own->setChecked(true);
        // Pan hands dragging to the view's hand scrolling and drops any half-drawn tool; the other
        // modes turn view dragging off so presses reach the tool drawing in mousePressEvent.
        if (state == PanMode) {
            setDragMode(QGraphicsView::ScrollHandDrag);
            deleteToolItems();
        } else {
            setDragMode(QGraphicsView::NoDrag);
        }
    }
    dragState = state;
}

// Turns antialiasing off while the map is being moved or zoomed, and on again afterwards.
void Map::setFastRendering(bool on) {
    setRenderHint(QPainter::Antialiasing, !on);
    setRenderHint(QPainter::TextAntialiasing, !on);
    fastRendering = on;
}

// Ends fast rendering; mouseMoveEvent and wheelEvent restart moveTimer each time they use it.
void Map::moveTimeout() { setFastRendering(false); }

// ---------------------------------------------------------------- mouse

bool Map::anyItemUnderMouse() const {
    // mapItems groups the items by id; only visible items count, whatever their group.
    for (const QList<VtMapItem*>& items : mapItems)
        for (VtMapItem* item : items)
            if (item->isVisible() && item->isUnderMouse())
                return true;
    return false;
}

// Handles a press in one of three ways: it starts a tool (ruler, line or rubber band), it opens a
// menu of the overlapping items under the cursor, or it passes the press to the view.
void Map::mousePressEvent(QMouseEvent* event) {
    // Any tool left over from an earlier drag goes first, so only one exists at a time.
    deleteToolItems();
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF scenePoint = mapToScene(event->pos());
    // A left press in ruler mode starts a ruler at the press point; the ruler gets the projection
    // for its distance.
    if (button == Qt::LeftButton && dragState == RulerMode) {
        ruler = new VtLineItem(scenePoint, projection);
        scene()->addItem(ruler);
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const bool underMouse = anyItemUnderMouse();
    QList<QGraphicsItem*> hits;
    if (button == Qt::RightButton) {
        // A right press goes on only over an item with nothing selected; otherwise it returns
        // without the view seeing it, leaving contextMenuEvent to choose a menu.
        if (!underMouse || !scene()->selectedItems().isEmpty())
            return;
        hits = items(event->pos());
    } else if (underMouse) {
        hits = items(event->pos());
    } else {
        // A left press on empty map starts the line or rubber band; its timeout signal runs
        // selectTimeout while it is being drawn.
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

    // One entry per distinct id: several graphics items of one map item, or several map items
    // sharing an id, may all be hit. Only selectable children of a visible, enabled VtMapItem
    // count. A start at 10:00 and a stop at 10:30 give 1800 s for the duration text.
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

    // Nothing selectable was hit: an ordinary press, for panning or the view's own selection.
    if (actions.isEmpty()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // A single item needs no menu; a right press is replayed as a left press so the view selects
    // that item.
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
    // The entries are sorted by text in descending order, so "Z" comes before "A".
    std::sort(actions.begin(), actions.end(), [](QAction* a, QAction* b) { return a->text() > b->text(); });
    QMenu menu;
    connect(&menu, &QMenu::hovered, this, &Map::menuActionHovered);
    connect(&menu, &QMenu::triggered, this, &Map::menuActionActivated);
    menu.addActions(actions);
    // overlapActions is filled only while the menu runs; exec blocks until the menu closes.
    overlapActions = actions;
    runMenu(menu, event->globalPos());
    // The entries live only as long as the menu; a press builds them anew.
    overlapActions.clear();
    qDeleteAll(actions);
    // Clears any hover highlight still set from hoverEvent, so no item stays highlighted once the
    // menu is gone.
    if (!hoveredId.isEmpty()) {
        const QString id = hoveredId;
        emit itemHovered(id, false);
        setAllItemIdsHovered(id, false);
        hoveredId.clear();
    }
}

// Tracks the cursor for the coordinate label and extends whichever tool is being drawn.
void Map::mouseMoveEvent(QMouseEvent* event) {
    if (!event) {
        qWarning() << "null pointer at Map::mouseMoveEvent";
        return;
    }
    lastMousePos = event->pos();
    lastScenePos = mapToScene(lastMousePos);
    // In ruler mode the label shows the distance instead, set below.
    if (dragState != RulerMode)
        cursorLabel->setPlainText(coordinateText(lastScenePos));
    QGraphicsView::mouseMoveEvent(event);
    // Only a drag with the left button alone switches to fast rendering; each move restarts the
    // timer that ends it.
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

// A line or rubber band lives only from press to release, so its timeout must fire during the drag
// to select anything.
void Map::mouseReleaseEvent(QMouseEvent* event) {
    grid->update();
    deleteToolItems();
    QGraphicsView::mouseReleaseEvent(event);
}

// A positive vertical delta zooms in and a zero or negative one zooms out; the base handler is not
// called, so the wheel never scrolls the view.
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

// Selects whole id groups against the rubber band, or else the selection line. Signals of the map
// and the scene are blocked during the bulk change and restored to their previous state, so
// listeners get one itemSelectionChanged instead of one per item. If any selectable item of a
// group touches the tool's shape, every selectable item in that group is selected; otherwise every
// one is deselected. For example, a group of three with one item under the band has all three
// selected and adds one index.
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
        // The group's index is taken from its first item, and only when that item is selected; a
        // group whose first item is not selectable adds none.
        if (!it.value().isEmpty() && it.value().first()->isSelected())
            selected.append(it.value().first()->getProperties().index);
    }
    scene()->blockSignals(blockedScene);
    blockSignals(blockedSelf);
    emit itemSelectionChanged(selected);
    if (selected.isEmpty())
        emit selectionCleared();
}

// Gives one index per selected VtMapItem, so a group selected as a whole yields its index once for
// each of its items.
QList<QPersistentModelIndex> Map::selectedItemIndices() const {
    QList<QPersistentModelIndex> indices;
    for (QGraphicsItem* item : scene()->selectedItems())
        if (auto* mapItem = dynamic_cast<VtMapItem*>(item))
            indices.append(mapItem->getProperties().index);
    return indices;
}

// Places each record at its coordinate in the current projection. The new items are not added to
// any scene here; the caller takes them.
QList<VtMapItem*> Map::createMapItems(const QList<MapItemProperties>& records) {
    QList<VtMapItem*> items;
    for (const MapItemProperties& record : records) {
        const VtMapCoordinate c = projection.toMapCoord(record.coordinate);
        items.append(new VtMapItem(QPointF(c.x, c.y), record));
    }
    return items;
}

// A single selected graphics item reports through mapItemSelected; value(0) gives an invalid index
// when that item is not a VtMapItem.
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

// Runs only for signals sent by a VtMapItem. It records hoveredId so that mousePressEvent can
// clear the highlight after an overlap menu, and highlights every item with that id.
void Map::hoverEvent(bool hovered) {
    auto* item = qobject_cast<VtMapItem*>(sender());
    if (!item)
        return;
    const QString id = item->getProperties().id;
    hoveredId = hovered ? id : QString();
    setAllItemIdsHovered(id, hovered);
    emit itemHovered(id, hovered);
}

// Each menu entry's data holds the item id, so moving through the menu highlights the matching
// items.
void Map::menuActionHovered(QAction* action) {
    const QString id = action->data().toString();
    setItemHovered(id, true);
    emit itemHovered(id, true);
}

// Ctrl adds to the current selection; otherwise it is replaced. An unknown id finds an empty list
// and selects nothing.
void Map::menuActionActivated(QAction* action) {
    if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
        clearSelection();
    for (VtMapItem* item : mapItems.value(action->data().toString()))
        item->selectChangeEvent(true);
}

// ---------------------------------------------------------------- menus

QAction* Map::runMenu(QMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); }

// The item menu is used while anything is selected, and the general menu otherwise.
void Map::contextMenuEvent(QContextMenuEvent* event) {
    if (scene()->selectedItems().isEmpty())
        showGeneralMenu(event);
    else
        showItemMenu(event);
}

// Adds nothing here; buildItemMenu calls it before adding its own entries.
void Map::populateContextMenuGroupsDisplay(QMenu&) {}

void Map::buildItemMenu(QMenu& menu) {
    populateContextMenuGroupsDisplay(menu);
    // Export Selected is offered only while something is selected.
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
    // The grid entry starts with the grid's current visibility and toggles it directly.
    gridAction->setChecked(grid->isVisible());
    connect(gridAction, &QAction::toggled, this, [this](bool on) { grid->setVisible(on); });
    // The entry reads "Site names" when mapKind is 2 and "Station names" otherwise.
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

    // Background maps can be fetched only in the WebMercator (WorldMap) projection. Once a
    // background has been requested, the service in use is marked with a tick.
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
            // The type is copied into each lambda so that every entry fetches its own service.
            const MapServiceType type = s.type;
            connect(a, &QAction::triggered, this, [this, type] { fetchBackground(type); });
        }
        QAction* refetch = menu.addAction(QIcon(QStringLiteral(":/icons/fugue/document-globe.png")),
                                          QStringLiteral("Re-fetch background"));
        connect(refetch, &QAction::triggered, this, [this] { fetchBackground(false); });
    }
    // Clear Receiver Icons appears only when mapKind is 0.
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
    // The watermark brightens while a drag is over the map and drops back to 0.6 when the drag
    // leaves.
    watermark->setOpacity(0.9);
    event->accept();
}

// Accepting each move keeps the drag going over the whole map.
void Map::dragMoveEvent(QDragMoveEvent* event) { event->accept(); }

void Map::dragLeaveEvent(QDragLeaveEvent* event) {
    watermark->setOpacity(0.6);
    event->accept();
}

// The drop itself is always refused.
void Map::dropEvent(QDropEvent* event) { event->ignore(); }
