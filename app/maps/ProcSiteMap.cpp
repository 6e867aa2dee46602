/*
 * Shows the processed sites of one data model as map items, filtered by survey technique, and
 * follows that model and its filter proxy. setDataProxyModel connects row insertion and removal
 * and the proxy's filterChangeFinished signal. Each change rebuilds itemProperties (a site id
 * mapped to a one-record list) by reading rows through the installed MapModelBridge, and then
 * rebuilds the base map. updateVisibility hides the records whose rows the proxy filters out,
 * except transmitter nodes. The context menu adds the selected sites to site groups of groupModel,
 * and dropped archive files are passed on through addCompressedSites.
 */
#include "maps/ProcSiteMap.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/MapModelBridge.h"
#include "maps/VtMapItem.h"
#include "maps/VtWatermark.h"

#include <QAbstractProxyModel>
#include <QDebug>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

ProcSiteMap::ProcSiteMap(QWidget* parent) : Map(true, true, parent) {
    mapKind = 2;
    // The watermark invites drops until setTechniqueFilter sets its text again.
    watermark->m_text = tr("Drag and drop vtzips here");
}

QList<VtMapItem*> ProcSiteMap::createItem(QList<MapItemProperties>& records) { return createMapItems(records); }

void ProcSiteMap::setTechniqueFilter(unsigned int filter) {
    techniqueFilter = filter;
    // Export is turned off as soon as the filter holds CSAMT or TDEM, so a filter of MT and TDEM
    // disables it.
    exportEnabled = !(filter & (TECHNIQUE_CSAMT | TECHNIQUE_TDEM));
    // Only the MT map imports archives: the others take no drops and do not ask for them.
    watermark->m_text = takesArchives() ? tr("Drag and drop vtzips here") : QString();
    watermark->update();
}

void ProcSiteMap::setDataProxyModel(QAbstractProxyModel* proxy) {
    // Connections to a previous model are dropped first, so a replaced model no longer drives this
    // map; a null proxy leaves dataModel null and nothing connected.
    for (const QMetaObject::Connection& c : qAsConst(modelConnections))
        disconnect(c);
    modelConnections.clear();

    dataProxyModel = proxy;
    dataModel = proxy ? proxy->sourceModel() : nullptr;
    if (dataModel && dataModel->rowCount() > 0) {
        itemProperties.clear();
        populateItemPropertiesList(QModelIndex(), 0, dataModel->rowCount() - 1);
    }
    if (dataModel) {
        modelConnections << connect(dataModel, &QAbstractItemModel::rowsInserted, this, &ProcSiteMap::rowsInserted);
        modelConnections << connect(dataModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                    &ProcSiteMap::rowsRemoved);
    }
    if (proxy) {
        // The proxy's own class lives above the maps; its signal is found by name.
        const int signal = proxy->metaObject()->indexOfSignal("filterChangeFinished()");
        // The slot is looked up by its signature, so updateVisibility must remain a slot with
        // exactly this name.
        const int slot = metaObject()->indexOfSlot("updateVisibility()");
        if (signal >= 0)
            modelConnections << connect(proxy, proxy->metaObject()->method(signal), this, metaObject()->method(slot));
        else
            qWarning() << "The site filter proxy has no filterChangeFinished signal; map visibility will not follow it";
    }
}

// Records are rebuilt only when the model has rows; for an empty model the current ones stay.
void ProcSiteMap::populateItemPropertiesList() {
    if (dataModel && dataModel->rowCount() > 0) {
        itemProperties.clear();
        populateItemPropertiesList(QModelIndex(), 0, dataModel->rowCount() - 1);
    }
}

void ProcSiteMap::populateItemPropertiesList(const QModelIndex& parent, int first, int last) {
    // Only top-level rows hold sites; an inverted range does nothing.
    if (!dataModel || parent.isValid() || last < first)
        return;
    const MapModelBridge* bridge = MapModelBridge::instance();
    if (!bridge) {
        qWarning() << "No site access installed for the map; processed sites not shown";
        return;
    }
    for (int r = first; r <= last; ++r) {
        const QModelIndex siteIndex = dataModel->index(r, SITE_COLUMN);
        MapSiteInfo site;
        // The bridge reads the site from the UserRole of SITE_COLUMN; a row it cannot read is
        // skipped with a warning.
        if (!bridge->readSite(siteIndex.data(Qt::UserRole), site)) {
            qWarning() << "Attempting to populate the map with a null process site";
            continue;
        }
        bool taken = false;
        switch (site.kind) {
        case MapSiteInfo::MT:
            taken = techniqueFilter & TECHNIQUE_MT;
            break;
        case MapSiteInfo::CSAMT:
            taken = techniqueFilter & TECHNIQUE_CSAMT;
            break;
        case MapSiteInfo::TDEM:
            taken = techniqueFilter & TECHNIQUE_TDEM;
            break;
        case MapSiteInfo::JEX: {
            // A transmitter shows on the page of its survey only; one of an unknown survey on both.
            const unsigned int stacked = TECHNIQUE_CSAMT | TECHNIQUE_TDEM;
            const unsigned int survey = static_cast<unsigned int>(site.recordingTechnique) & stacked;
            // A technique of 0 gives survey 0, so the site falls back to both stacked bits and is
            // taken by a filter that holds either CSAMT or TDEM.
            taken = techniqueFilter & (survey ? survey : stacked);
            break;
        }
        // Any other kind, PNT included, is never taken.
        default:
            break;
        }
        if (!taken)
            continue;
        MapItemProperties record = populateItemProperties(site, true);
        // A persistent index stays valid while rows around it are inserted or removed.
        record.index = QPersistentModelIndex(siteIndex);
        // Each accepted site replaces the record of its id, so when two rows share an id the later
        // row wins.
        itemProperties[site.id] = QList<MapItemProperties>{record};
    }
}

MapItemProperties ProcSiteMap::populateItemProperties(const MapSiteInfo& site, bool visible) {
    MapItemProperties record;
    record.id = site.id;
    record.label = site.name;
    record.notes = site.notes;
    record.startTime = site.startTime;
    record.stopTime = site.stopTime;
    record.source = site.source;
    record.toolTip = site.toolTip;
    record.coordinate = site.location;
    record.brush = VeltropUtil::getBrushFromStatus(site.status);
    record.visible = visible;
    const bool jex = site.kind == MapSiteInfo::JEX;
    // Transmitters are drawn as rectangles and cannot be selected; every other kind is a
    // selectable site.
    record.type = jex ? RectItem : SiteItem;
    record.selectable = !jex;
    return record;
}

// Adds or replaces one record with no model index; it neither redraws the map nor checks the
// technique filter, and an unreadable site or a missing bridge adds nothing.
void ProcSiteMap::addSite(const QVariant& site) {
    const MapModelBridge* bridge = MapModelBridge::instance();
    MapSiteInfo info;
    if (!bridge || !bridge->readSite(site, info))
        return;
    itemProperties[info.id] = QList<MapItemProperties>{populateItemProperties(info, true)};
}

void ProcSiteMap::rowsInserted(const QModelIndex& parent, int start, int last) {
    populateItemPropertiesList(parent, start, last);
    Map::reconstructMap();
}

// This runs on rowsAboutToBeRemoved, so the doomed rows can still be read for their ids.
void ProcSiteMap::rowsRemoved(const QModelIndex& parent, int start, int last) {
    if (!dataModel || parent.isValid() || last < start)
        return;
    bool removed = false;
    for (int r = start; r <= last; ++r) {
        const QString id = dataModel->index(r, SITE_ID_COLUMN).data(Qt::UserRole).toString();
        removed |= itemProperties.remove(id) > 0;
    }
    // The map is rebuilt only when at least one id had a record.
    if (removed)
        Map::reconstructMap();
}

void ProcSiteMap::updateVisibility() {
    if (!dataModel || !dataProxyModel)
        return;
    // One pass over the sites instead of a search per record.
    QHash<QString, int> rowOf;
    // Mapping each id to its row once keeps the cost linear in rows plus records.
    for (int r = 0; r < dataModel->rowCount(); ++r)
        rowOf.insert(dataModel->index(r, SITE_ID_COLUMN).data(Qt::UserRole).toString(), r);
    const QStringList ids = itemProperties.keys();
    for (const QString& id : ids) {
        const auto row = rowOf.constFind(id);
        const QModelIndex source = row == rowOf.cend() ? QModelIndex() : dataModel->index(*row, SITE_ID_COLUMN);
        // An id with no row gets an invalid source index, so the transmitter test fails for it;
        // transmitter nodes stay visible even when the proxy filters them out.
        const bool visible = dataProxyModel->mapFromSource(source).isValid() ||
                             (source.isValid() && source.data(NODE_TYPE_ROLE).toInt() == JEX_SITE_NODE);
        setItemVisible(id, visible);
    }
}

void ProcSiteMap::itemMetadataChanged(QString uuid, ItemStatus status, QString name, QString notes) {
    // An unknown uuid is ignored; only the first record and the first drawn item of the id change,
    // with the status turned into a brush.
    if (!itemProperties.contains(uuid) || itemProperties[uuid].isEmpty())
        return;
    MapItemProperties& record = itemProperties[uuid].first();
    record.label = name;
    record.brush = VeltropUtil::getBrushFromStatus(status);
    record.notes = notes;
    const QList<VtMapItem*> items = mapItems.value(uuid);
    if (!items.isEmpty())
        items.first()->updateItemState(record);
}

void ProcSiteMap::selectionChanged() {
    if (scene()->selectedItems().isEmpty())
        emit selectionCleared();
    else
        emit itemSelectionChanged(selectedItemIndices());
}

QStringList ProcSiteMap::getSelectedItemsByID() const {
    QStringList ids;
    for (QGraphicsItem* item : scene()->selectedItems())
        if (auto* mapItem = dynamic_cast<VtMapItem*>(item))
            ids.append(mapItem->getProperties().id);
    return ids;
}

void ProcSiteMap::reconstructMap() {
    // The records are rebuilt and the tab's filter applied again before the base map redraws; with
    // an empty model only the base rebuild runs.
    const bool rebuilt = dataModel && dataModel->rowCount() > 0;
    if (rebuilt) {
        itemProperties.clear();
        populateItemPropertiesList(QModelIndex(), 0, dataModel->rowCount() - 1);
        // Fresh records would show every site again; the tab's filter still holds.
        updateVisibility();
    }
    Map::reconstructMap();
}

void ProcSiteMap::populateContextMenuGroupsDisplay(QMenu& menu) {
    // Without a group model or a selection, the menu gets no group entries.
    if (!groupModel || scene()->selectedItems().isEmpty())
        return;
    const MapModelBridge* bridge = MapModelBridge::instance();
    if (!bridge) {
        qWarning() << "No group access installed for the map; group entries left out";
        return;
    }
    QMenu* groups =
        menu.addMenu(QIcon(QStringLiteral(":/icons/fugue/category-group-select.png")), QStringLiteral("Add to group"));
    const QStringList ids = getSelectedItemsByID();
    // Row 0 of the group model is not offered as a target group.
    for (int r = 1; r < groupModel->rowCount(); ++r) {
        const QModelIndex cell = groupModel->index(r, 0);
        const QStringList members = bridge->groupSites(cell.data(Qt::UserRole));
        QAction* action = groups->addAction(cell.data(Qt::DisplayRole).toString());
        action->setShortcut(QKeySequence());
        // A group is shown checked when it already holds at least one of the selected sites.
        if (VeltropUtil::getNumCommonElements(members, ids) != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The row and the ids are captured when the menu is built; the row is checked again
        // because the group model may shrink before the action fires.
        connect(action, &QAction::triggered, this, [this, r, ids] {
            const MapModelBridge* b = MapModelBridge::instance();
            if (!groupModel || !b || r >= groupModel->rowCount())
                return;
            const QModelIndex at = groupModel->index(r, 0);
            const QVariant group = at.data(Qt::UserRole);
            // Sites are only ever added to a group, never taken out.
            QStringList sites = b->groupSites(group) + ids;
            // Merging and removing duplicates turns a group of {a, b} with the selection {b, c}
            // into {a, b, c}.
            sites.removeDuplicates();
            // The whole updated group is written back through setData under DisplayRole.
            groupModel->setData(at, b->groupWithSites(group, sites), Qt::DisplayRole);
        });
    }
    if (groupModel->rowCount() > 0)
        groups->addSeparator();
    QAction* create = groups->addAction(QStringLiteral("Add to new group"));
    create->setShortcut(QKeySequence());
    // The selection is read again when the action fires; a cancelled name prompt creates nothing.
    connect(create, &QAction::triggered, this, [this] {
        const MapModelBridge* b = MapModelBridge::instance();
        QString name;
        if (!b || !b->askGroupName(this, name) || !groupModel)
            return;
        QStringList ids = getSelectedItemsByID();
        ids.removeDuplicates();
        b->createSiteGroup(groupModel, name, ids);
    });
}

void ProcSiteMap::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is taken only when this map imports archives and the drag carries URLs.
    if (takesArchives() && event->mimeData()->hasUrls())
        Map::dragEnterEvent(event);
    else
        event->ignore();
}

void ProcSiteMap::dragMoveEvent(QDragMoveEvent* event) {
    if (takesArchives() && event->mimeData()->hasUrls())
        Map::dragMoveEvent(event);
    else
        event->ignore();
}

void ProcSiteMap::dropEvent(QDropEvent* event) {
    if (!takesArchives() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    watermark->setOpacity(0.6);
    static const QString ARCHIVE = QStringLiteral(".vtzip");
    static const QString SITE = QStringLiteral(".vtsite");
    QStringList accepted;
    int rejected = 0;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        // QFileInfo::suffix takes the text after the last dot, so "a.tar.vtzip" gives ".vtzip";
        // the match is case-sensitive, so "a.VTZIP" is rejected.
        const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix();
        if (suffix == ARCHIVE || suffix == SITE)
            accepted.append(path);
        else
            ++rejected;
    }
    // The message is pluralised from the count: 1 gives "1 file was", 3 gives "3 files were".
    if (rejected > 0)
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Importing data"),
            QStringLiteral("Only the supported file type *%1/*%2 may be imported in Processed Data.\n\n%3 file%4 %5 not "
                           "imported into the project")
                .arg(ARCHIVE, SITE, QString::number(rejected), rejected > 1 ? QStringLiteral("s") : QString(),
                     rejected > 1 ? QStringLiteral("were") : QStringLiteral("was")));
    if (!accepted.isEmpty())
        emit addCompressedSites(accepted);
    // The drop is accepted even when every file was rejected, so no other widget handles it.
    event->acceptProposedAction();
}
