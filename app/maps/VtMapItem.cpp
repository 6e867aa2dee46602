/*
 * Builds and drives one map marker: a shape chosen by item type plus a name label, held in one
 * group. The group carries selection, stacking and the counter-scale against the parent's zoom,
 * while each shape takes its own hover and mouse events. New properties arrive through
 * updateItemState and updateState, which restyle the shapes and the label. Hover, selection and
 * the enabled state set the Z order and decide whether the shapes and label are enlarged. The
 * flags m_selectionHandling and m_keepSelection stop the group's selection handler from reacting
 * to changes this code makes itself.
 */
#include "maps/VtMapItem.h"

#include "maps/VtEllipseGraphicItem.h"
#include "maps/VtRectGraphicItem.h"
#include "maps/VtRoundedRectGraphicItem.h"
#include "maps/VtStarGraphicItem.h"
#include "maps/VtTriangleGraphicItem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsTextItem>

namespace {
// Ellipse, site and any type not listed get an ellipse; a dipole gets a rounded rectangle.
VtGraphicItem* makeShape(Item_Type type, QPointF p, QGraphicsItem* parent) {
    switch (type) {
    case StarItem:
        return new VtStarGraphicItem(p, parent);
    case DipoleItem:
        return new VtRoundedRectGraphicItem(p, parent);
    case RectItem:
        return new VtRectGraphicItem(p, parent);
    case TriangleItem:
        return new VtTriangleGraphicItem(p, parent);
    case EllipseItem:
    case SiteItem:
    default:
        return new VtEllipseGraphicItem(p, parent);
    }
}
} // namespace

VtMapItem::VtMapItem(QPointF position, const MapItemProperties& properties, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItemGroup(parent), m_properties(properties), m_itemType(properties.type) {
    setFlag(QGraphicsItem::ItemIsSelectable, properties.selectable);
    setAcceptHoverEvents(properties.selectable);
    // The type is stored in data slot 0, where it can be read back from a plain QGraphicsItem.
    setData(0, int(m_itemType));
    VtGraphicItem* shape = makeShape(m_itemType, position, this);
    shape->setFlag(QGraphicsItem::ItemIsSelectable, properties.selectable);
    shape->setAcceptHoverEvents(properties.selectable);
    m_shapes.append(shape);
    setupItem();
}

VtMapItem::~VtMapItem() = default;

// In the group's coordinates: a shape placed by its position (the star) has its rectangle about
// its own origin, and scaling about that origin would move it off its place.
QRectF VtMapItem::mainShapeRect() const {
    const VtGraphicItem* shape = m_shapes.first();
    return shape->mapRectToParent(shape->boundingRect());
}

void VtMapItem::setupItem() {
    const bool dashed = m_properties.warningFlags & MapItemProperties::DASHED_OUTLINE_WARNING;
    for (VtGraphicItem* shape : qAsConst(m_shapes)) {
        addToGroup(shape);
        shape->setCursor(Qt::ArrowCursor);
        shape->setPenStyle(dashed ? Qt::DashLine : Qt::SolidLine);
    }
    m_label = new QGraphicsTextItem();
    m_label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    const QRectF r = mainShapeRect();
    // The label's origin is set on the marker's top-right corner. Because the label ignores
    // transformations, it keeps its pixel size at any zoom.
    m_label->setPos(r.x() + r.width(), r.y());
    addToGroup(m_label);
    // Each shape gets its own hover and mouse events; selecting a shape still selects the group.
    setAcceptHoverEvents(false);
    setHandlesChildEvents(false);
    updateItemGeometry();
    setCacheMode(QGraphicsItem::ItemCoordinateCache);
    setFlag(QGraphicsItem::ItemHasNoContents);
    setZValue(Z_NORMAL);
    updateState();
}

void VtMapItem::updateItemState(MapItemProperties newProp) {
    m_properties = newProp;
    updateState();
}

void VtMapItem::updateState() {
    // Labels are site and station names typed by users: shown as written, never as markup.
    m_label->setHtml(QStringLiteral("<div style='background-color: #ffffff;'>") + m_properties.label.toHtmlEscaped() +
                     QStringLiteral("</div>"));
    // A disabled item is drawn gray, whatever brush its properties carry.
    const QBrush brush = isEnabled() ? m_properties.brush : QBrush(Qt::gray);
    for (VtGraphicItem* shape : qAsConst(m_shapes)) {
        shape->setBrush(brush);
        shape->setToolTip(m_properties.toolTip);
    }
    emit labelsChanged();
}

void VtMapItem::setVisible(bool visible) {
    for (VtGraphicItem* shape : qAsConst(m_shapes))
        shape->setVisible(visible);
    if (m_siteNameVisible)
        m_label->setVisible(visible);
    // Showing and hiding both deselect the shapes and emit itemSelectionChanged with false.
    selectChangeEvent(false);
    QGraphicsItemGroup::setVisible(visible);
    emit labelsChanged();
}

void VtMapItem::updateVisibility(bool _visible) { setVisible(_visible); }

void VtMapItem::setSiteNameVisibility(bool visible) {
    // A hidden item only records the choice; setVisible later shows the label only when the flag
    // is set.
    if (isVisible())
        showLabel(m_label, visible);
    m_siteNameVisible = visible;
    emit labelsChanged();
}

void VtMapItem::setItemEnabled(bool tf) {
    setEnabled(tf);
    setZValue(tf ? Z_NORMAL : Z_DISABLED);
    updateState();
    update();
}

void VtMapItem::setHovered(bool hover) {
    m_hovered = hover;
    updateItemGeometry();
}

void VtMapItem::updateItemGeometry() {
    setZValue(m_hovered ? Z_HOVERED : isSelected() ? Z_SELECTED : Z_NORMAL);
    prepareGeometryChange();
    // Enlarging scales about the marker's centre, so the marker grows in place.
    setTransformOriginPoint(mainShapeRect().center());
    transformItems((m_hovered || isSelected()) && isEnabled());
}

QVariant VtMapItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // While showLabel runs, the change is refused by returning the current selection state.
    if (change == ItemSelectedChange && m_keepSelection)
        return isSelected();
    if (change == ItemSelectedChange && m_selectionHandling && scene())
        selectChangeEvent(value.toBool());
    return QGraphicsItemGroup::itemChange(change, value);
}

void VtMapItem::showLabel(QGraphicsTextItem* label, bool shown) {
    m_keepSelection = true;
    label->setVisible(shown);
    m_keepSelection = false;
}

void VtMapItem::selectChangeEvent(bool selected) {
    m_selectionHandling = false;
    for (VtGraphicItem* shape : qAsConst(m_shapes))
        shape->setSelected(selected);
    transformItems(selected && isEnabled());
    setZValue(selected ? Z_SELECTED : isEnabled() ? Z_NORMAL : Z_DISABLED);
    m_selectionHandling = true;
    emit itemSelectionChanged(m_properties.id, selected);
    update();
}

void VtMapItem::enlargeLabel(QGraphicsTextItem* label, bool scaleUp) {
    if (!scaleUp) {
        label->setTransform(QTransform());
        return;
    }
    // For a 100 by 20 pixel label, c is (50, 10). The centre point maps to (50, 16), so the
    // enlarged label sits 6 pixels lower.
    const QPointF c = label->boundingRect().center();
    label->setTransformOriginPoint(c);
    // About (cx, -cy): the enlarged label also moves down a little, clear of the enlarged marker.
    label->setTransform(QTransform::fromTranslate(-c.x(), c.y()) *
                        QTransform::fromScale(LABEL_ENLARGEMENT, LABEL_ENLARGEMENT) *
                        QTransform::fromTranslate(c.x(), -c.y()));
}

void VtMapItem::transformItems(bool scaleUp) {
    // While the item is selected, a request to shrink is ignored, so a selected marker stays
    // enlarged when the pointer leaves it.
    if (!scaleUp && isSelected())
        return;
    for (VtGraphicItem* shape : qAsConst(m_shapes))
        shape->transformItem(scaleUp);
    enlargeLabel(m_label, scaleUp);
}

void VtMapItem::setHorizontalScaleFactor(double factor) {
    for (VtGraphicItem* shape : qAsConst(m_shapes))
        shape->setHorizontalScaleFactor(factor);
}

void VtMapItem::parentScaleChanged(QTransform t) {
    // The parent's horizontal scale is undone: at a zoom of 4 the group is scaled by 0.25, so the
    // marker keeps its size on screen. A zero factor leaves the scale as it was.
    setHorizontalScaleFactor(t.m11());
    if (t.m11() != 0)
        setScale(1.0 / t.m11());
}

QPointF VtMapItem::getCenterPos() const { return mainShapeRect().center(); }

QRectF VtMapItem::markerSceneRect() const { return mapRectToScene(mainShapeRect()); }

QList<QGraphicsTextItem*> VtMapItem::shownLabels() const {
    // Empty when the item is hidden, its names are switched off, or its label text is empty.
    if (!isVisible() || !m_siteNameVisible || m_properties.label.isEmpty())
        return {};
    return {m_label};
}

bool VtMapItem::collidesWithItem(const QGraphicsItem* other, Qt::ItemSelectionMode mode) const {
    // Only the shapes count; the label never makes the item collide or count as under the mouse.
    for (VtGraphicItem* shape : m_shapes)
        if (shape->collidesWithItem(other, mode))
            return true;
    return false;
}

bool VtMapItem::isUnderMouse() const {
    for (VtGraphicItem* shape : m_shapes)
        if (shape->isUnderMouse())
            return true;
    return false;
}
