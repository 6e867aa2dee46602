/*
 * Draws the stations of a processing set-up and the two reference arrows between them. The
 * constructor creates both arrows hidden, adds them to the scene and connects them to
 * scaleChanged. setMagReference and setRemoteReference each aim one arrow from the first item of a
 * station id to the first item of its reference id. Stations are disabled when createItem builds
 * them, and enableItems turns on those of the ids the caller passes. A selection is reported as
 * cleared, or by the model index of its single item.
 */
#include "maps/ProcSetupMap.h"

#include "maps/VtProcSetupMapItem.h"

#include <QGraphicsScene>
#include <QPushButton>

ProcSetupMap::ProcSetupMap(QWidget* parent) : Map(false, false, parent) {
    mapKind = 1;
    magReferenceEdge = QSharedPointer<RefEdge>(new RefEdge(QStringLiteral("Magnetic Reference")));
    remoteReferenceEdge = QSharedPointer<RefEdge>(new RefEdge(QStringLiteral("Remote Reference")));
    // Both arrows stay hidden until a valid pair of ids is set, and they follow every later change
    // of the map's scale.
    for (RefEdge* edge : {magReferenceEdge.data(), remoteReferenceEdge.data()}) {
        edge->setVisible(false);
        scene()->addItem(edge);
        connect(this, &Map::scaleChanged, edge, &Edge::parentScaleChanged);
    }
}

ProcSetupMap::~ProcSetupMap() {
    // The arrows leave the scene before the map tears it down.
    magReferenceEdge.reset();
    remoteReferenceEdge.reset();
}

bool ProcSetupMap::setMagReference(const QString& stationId, const QString& referenceId) {
    return setReference(*magReferenceEdge, stationId, referenceId);
}

bool ProcSetupMap::setRemoteReference(const QString& stationId, const QString& referenceId) {
    return setReference(*remoteReferenceEdge, stationId, referenceId);
}

bool ProcSetupMap::setReference(RefEdge& edge, const QString& stationId, const QString& referenceId) {
    // Equal or empty ids hide the arrow and return false; ids not found on the map return false
    // and leave the arrow as it was, shown or hidden.
    if (stationId == referenceId || stationId.isEmpty() || referenceId.isEmpty()) {
        edge.setVisible(false);
        return false;
    }
    const QList<VtMapItem*> from = mapItems.value(stationId);
    const QList<VtMapItem*> to = mapItems.value(referenceId);
    if (from.isEmpty() || to.isEmpty())
        return false;
    // An id may own several items; the arrow always joins the first item of each.
    edge.fromItem = from.first();
    edge.toItem = to.first();
    edge.setLine(QLineF(edge.fromItem->getCenterPos(), edge.toItem->getCenterPos()));
    edge.update();
    edge.setVisible(true);
    // Re-sending the current transform makes the arrows get their parentScaleChanged call now, not
    // only at the next zoom.
    emit scaleChanged(transform());
    return true;
}

void ProcSetupMap::updateReferenceLabel(const QString& id, QChar letter) {
    const QList<VtMapItem*> items = mapItems.value(id);
    if (items.isEmpty())
        return;
    // Only stations built by createItem take a reference letter; any other item is passed over.
    if (auto* station = dynamic_cast<VtProcSetupMapItem*>(items.first()))
        station->updateReferenceLabel(letter);
}

void ProcSetupMap::selectItem(const QString& id) {
    const QList<VtMapItem*> items = mapItems.value(id);
    if (items.isEmpty())
        return;
    scene()->clearSelection();
    items.first()->setSelected(true);
}

void ProcSetupMap::enableItems(const QSet<QString>& ids) {
    // Every item of an id in ids is enabled and every other item disabled, so each call replaces
    // the previous step's set.
    for (auto it = mapItems.cbegin(); it != mapItems.cend(); ++it)
        for (VtMapItem* item : it.value())
            item->setItemEnabled(ids.contains(it.key()));
}

void ProcSetupMap::setAllItemsEnabled(bool enabled) {
    for (auto it = mapItems.cbegin(); it != mapItems.cend(); ++it)
        if (!it.value().isEmpty())
            it.value().first()->setItemEnabled(enabled);
}

void ProcSetupMap::zoomFullExtent() {
    fitInView(fullExtent, Qt::KeepAspectRatio);
    centerOn(fullExtent.center());
    zoomOutButton->setEnabled(false);
    zoomInButton->setEnabled(true);
    autoFitShown = true;
    emit scaleChanged(transform());
}

void ProcSetupMap::selectionChanged() {
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    if (selected.isEmpty()) {
        emit selectionCleared();
    } else if (selected.size() == 1) {
        if (auto* item = dynamic_cast<VtMapItem*>(selected.first()))
            emit mapItemSelected(item->getProperties().index);
    }
}

QList<VtMapItem*> ProcSetupMap::createItem(QList<MapItemProperties>& properties) {
    QList<VtMapItem*> result;
    for (const MapItemProperties& p : qAsConst(properties)) {
        const VtMapCoordinate c = projection.toMapCoord(p.coordinate);
        auto* item = new VtProcSetupMapItem(QPointF(c.x, c.y), p);
        // New stations start disabled until enableItems names their ids.
        item->setItemEnabled(false);
        result.append(item);
    }
    return result;
}
