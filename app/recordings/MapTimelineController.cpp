/*
 * Keeps a map and a timeline in step with a recording proxy model and with each other. The
 * constructor sorts by UniqueID and builds item properties from every top-level row, one timeline
 * item per recording and one or more map items. It then wires model signals to row updates, map
 * rebuilds or full rebuilds. A selection in either view is mirrored into the other while both
 * views' signals are blocked, then re-emitted once by the controller. While the proxy is
 * filtering, row insertions and removals only mark a rebuild, which runs when filterEnd arrives.
 */
#include "recordings/MapTimelineController.h"

#include "recordings/EnumCell.h"

#include "calibration/CalibrationMetaTypes.h"
#include "common/ChannelDataCols.h"
#include "common/DipoleLocRef.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "maps/Map.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/Timeline.h"

#include <QDebug>
#include <QGeoCoordinate>
#include <QGraphicsScene>
#include <QMetaMethod>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Gives 0 when the cell holds no WarningInfo.
int warningFlags(const QVariant& v) { return v.canConvert<WarningInfo>() ? v.value<WarningInfo>().flags : 0; }

// Blocks the timeline's and then the map's signals for a scope.
class ViewsBlocked {
public:
    // This is a scope guard: copying is deleted so that each block is undone exactly once. The
    // callers put it in an inner scope so the views are unblocked before the controller emits.
    explicit ViewsBlocked(MapTimelineController* c) : m_c(c) { m_c->blockSignals(true); }
    ~ViewsBlocked() { m_c->blockSignals(false); }
    ViewsBlocked(const ViewsBlocked&) = delete;
    ViewsBlocked& operator=(const ViewsBlocked&) = delete;

private:
    MapTimelineController* m_c;
};

} // namespace

MapTimelineController::MapTimelineController(Map* map, Timeline* timeline, RecordingProxyModel* model, Mode mode,
                                             QObject* parent)
    : QObject(parent), m_map(map), m_timeline(timeline), m_model(model), m_mode(mode) {
    // Registering these types by name lets signals that carry them work across queued connections.
    qRegisterMetaType<QPersistentModelIndex>("QPersistentModelIndex");
    qRegisterMetaType<QList<QPersistentModelIndex>>("QList<QPersistentModelIndex>");
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MapTimelineController::recsInserted);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MapTimelineController::rowsRemoved);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &MapTimelineController::recUpdated);
    // The deferred rebuild runs only if an insertion or removal arrived during filtering.
    connect(m_model, &RecordingProxyModel::filterEnd, this, [this] {
        if (m_rebuildPending)
            rebuildAll();
    });
    // Only Library mode follows visibility changes from the source model.
    if (m_mode == Library) {
        if (RecordingModel* source = m_model->recordingModel())
            connect(source, &RecordingModel::itemVisibleChanged, this, &MapTimelineController::itemVisibilityChanged);
    }
    connect(m_map, &Map::deleteRequested, this, &MapTimelineController::deleteRequested);
    connect(m_timeline, &Timeline::deleteRequested, this, &MapTimelineController::deleteRequested);

    // Sorting comes first so the items are added in UniqueID order; the views are wired only after
    // this first build.
    m_model->sort(RC::UniqueID, Qt::AscendingOrder);
    populateItemPropertiesList();
    m_timeline->reconstructTimeline();

    connectViews();
    connect(m_timeline, &Timeline::showReceiverIcon, this, &MapTimelineController::showReceiverIcon);
    connectProjectWindow(parent);
}

void MapTimelineController::connectViews() {
    connect(m_map, &Map::selectionCleared, this, [this] {
        {
            ViewsBlocked blocked(this);
            m_timeline->clearSelection();
        }
        emit selectionCleared();
    });
    // The map reports a source index, and idOf reads the UniqueID sibling on that index's own
    // model.
    connect(m_map, &Map::mapItemSelected, this, [this](QPersistentModelIndex index) {
        {
            ViewsBlocked blocked(this);
            m_timeline->setItemSelected(idOf(index), true, ReplaceSelection);
        }
        emit itemSelected(index);
    });
    connect(m_map, &Map::itemSelectionChanged, this, [this](QList<QPersistentModelIndex> list) {
        {
            ViewsBlocked blocked(this);
            m_timeline->multiSelectByIds(list);
        }
        emit itemsSelected(list);
    });
    // Hovering is forwarded directly without blocking, so it is not mirrored back and the
    // controller does not re-emit it.
    connect(m_map, &Map::itemHovered, m_timeline, &Timeline::setItemHovered);
    connect(m_timeline, &Timeline::selectionCleared, this, [this] {
        {
            ViewsBlocked blocked(this);
            m_map->clearSelection();
        }
        emit selectionCleared();
    });
    connect(m_timeline, &Timeline::itemSelected, this, [this](QPersistentModelIndex index) {
        {
            ViewsBlocked blocked(this);
            m_map->selectItemById(idOf(index));
        }
        emit itemSelected(index);
    });
    connect(m_timeline, &Timeline::itemHovered, m_map, &Map::setItemHovered);
}

// Walks up from the given parent and connects the first ancestor that has either spelling of the
// signal, then stops. If no ancestor has it, nothing is connected.
void MapTimelineController::connectProjectWindow(QObject* parent) {
    // The project window lies above this folder: find it by its signal, not by its type.
    const QMetaMethod slot = m_timeline->metaObject()->method(
        m_timeline->metaObject()->indexOfSlot(QMetaObject::normalizedSignature("setCsamtSites(QList<QString>)")));
    for (QObject* o = parent; o; o = o->parent()) {
        const QMetaObject* meta = o->metaObject();
        int index = meta->indexOfSignal(QMetaObject::normalizedSignature("setCsamtSites(QList<QString>)"));
        if (index < 0)
            index = meta->indexOfSignal(QMetaObject::normalizedSignature("setCsamtSites(QStringList)"));
        if (index < 0)
            continue;
        connect(o, meta->method(index), m_timeline, slot);
        return;
    }
}

// Works with source or proxy indexes alike, because it reads the sibling on the index's own model.
QString MapTimelineController::idOf(const QModelIndex& sourceIndex) const {
    return sourceIndex.sibling(sourceIndex.row(), RC::UniqueID).data().toString();
}

// Counts the graphics items selected in the scene; a recording drawn as several TDEM or dipole
// items can add more than one.
int MapTimelineController::getNumSelected() const { return m_map->scene()->selectedItems().size(); }

void MapTimelineController::blockSignals(bool block) {
    m_timeline->blockSignals(block);
    m_map->blockSignals(block);
}

// With both views blocked, neither mirrors the selection to the other and the controller emits
// nothing.
void MapTimelineController::selectItem(QString uuid) {
    ViewsBlocked blocked(this);
    m_map->setItemSelected(uuid, true);
    m_timeline->setItemSelected(uuid, true, ReplaceSelection);
}

void MapTimelineController::hoverItem(QString uuid) {
    ViewsBlocked blocked(this);
    m_map->setItemHovered(uuid, true);
    m_timeline->setItemHovered(uuid, true);
}

void MapTimelineController::clearSelection() {
    ViewsBlocked blocked(this);
    m_map->clearSelection();
    m_timeline->clearSelection();
}

void MapTimelineController::clearAndSelect(QString uuid) {
    ViewsBlocked blocked(this);
    m_map->clearSelection();
    m_timeline->clearSelection();
    m_map->setItemSelected(uuid, true);
    m_timeline->setItemSelected(uuid, true, ReplaceSelection);
}

// Remembers the selected ID, rebuilds only the map's items from every proxy row, then restores the
// selection by ID. The timeline is left untouched.
void MapTimelineController::reconstructMap() {
    const QString selected = m_map->getIdOfSelectedItem();
    m_map->clearItemListProp();
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_map->addNewItem(populateMapItemProp(row));
    m_map->reconstructMap();
    m_map->selectItemById(selected);
}

// Clears both views' lists before filling them; an empty model leaves them empty. The caller must
// reconstruct the views afterwards.
void MapTimelineController::populateItemPropertiesList() {
    m_map->clearItemListProp();
    m_timeline->clearItemListProp();
    if (m_model->rowCount() > 0)
        populateItemPropertiesList(QModelIndex(), 0, m_model->rowCount() - 1);
}

// Only top-level recording ranges are handled; a range with a valid parent is logged and ignored.
void MapTimelineController::populateItemPropertiesList(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) {
        qWarning() << m_model->index(first, 0).data().toString()
                   << "Valid parent item for a recording index.. UNEXPTECTED!";
        return;
    }
    for (int row = first; row <= last; ++row) {
        m_map->addNewItem(populateMapItemProp(row));
        m_timeline->appendNewItem(populateTimelimeItemProp(row));
    }
}

void MapTimelineController::rebuildAll() {
    // The flag is cleared first, so any later filtering can schedule a new rebuild.
    m_rebuildPending = false;
    populateItemPropertiesList();
    m_map->reconstructMap();
    m_timeline->reconstructTimeline();
}

void MapTimelineController::recsInserted(QModelIndex parent, int start, int last) {
    // A child insertion means a recording's channel rows were replaced.
    if (parent.isValid()) {
        channelsReplaced(parent.row());
        return;
    }
    if (m_model->isFiltering()) {
        m_rebuildPending = true;
        return;
    }
    populateItemPropertiesList(parent, start, last);
    m_map->reconstructMap();
    m_timeline->reconstructTimeline();
}

void MapTimelineController::rowsRemoved(QModelIndex parent, int, int) {
    if (parent.isValid()) {
        channelsReplaced(parent.row());
        return;
    }
    if (m_model->isFiltering()) {
        m_rebuildPending = true;
        return;
    }
    // A removal rebuilds both views completely rather than dropping single items.
    rebuildAll();
}

// Map items are updated under the first item's ID, which every item of the row shares. A row that
// produced no map items, such as a TDEM recording without an active magnetic channel, updates only
// the timeline.
void MapTimelineController::updateRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    QList<MapItemProperties> items = populateMapItemProp(row);
    if (!items.isEmpty())
        m_map->updateItemMetadata(items.first().id, items);
    m_timeline->updateItemMetadata(populateTimelimeItemProp(row));
}

void MapTimelineController::channelsReplaced(int row) {
    // An update replaces a recording's channel rows; its sensors and dipoles may have moved or
    // changed in number, which an in-place item update cannot show, so the map is rebuilt.
    reconstructMap();
    if (row >= 0 && row < m_model->rowCount())
        m_timeline->updateItemMetadata(populateTimelimeItemProp(row));
}

// For example, a change in channel cells of recording 3 gives updateRow(3), while a range that
// spans two or more rows rebuilds everything.
void MapTimelineController::recUpdated(QModelIndex topLeft, QModelIndex bottomRight, QVector<int>) {
    // Only recording rows announce changes; a channel cell counts as its recording's change.
    const QModelIndex first = topLeft.parent().isValid() ? topLeft.parent() : topLeft;
    const QModelIndex last = bottomRight.parent().isValid() ? bottomRight.parent() : bottomRight;
    if (first.row() == last.row())
        updateRow(first.row());
    else
        rebuildAll();
}

void MapTimelineController::itemVisibilityChanged(QString uuid, bool visible) {
    // A recording the views do not hold yet is being filtered on its way in; its records
    // will carry the visibility.
    if (!m_timeline->records().contains(uuid))
        return;
    m_map->setItemVisible(uuid, visible);
    m_timeline->setItemVisible(uuid, visible);
}

// An empty ID refreshes the timeline metadata of every row.
void MapTimelineController::refreshTimelineMetadata(const QString& id) {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (id.isEmpty() || m_model->index(row, RC::UniqueID).data().toString() == id)
            m_timeline->updateItemMetadata(populateTimelimeItemProp(row));
    }
}

QBrush MapTimelineController::getBrush(int row) const {
    const QVariant status = m_model->index(row, RC::SiteStatus).data();
    // Status falls back to 0 and type to REC_TYPE_UNKNOWN when a cell holds neither the enum nor
    // an integer.
    QBrush brush = VeltropUtil::getBrushFromStatus(static_cast<ItemStatus>(enumCellValue<ItemStatus>(status, 0)));
    if (enumCellValue<RecordingType>(m_model->index(row, RC::RecordingTypeCol).data(), REC_TYPE_UNKNOWN) ==
        REC_TYPE_CSAMT) {
        const QVariant ref = m_model->index(row, RC::DipoleLocationRef).data(Qt::UserRole);
        const bool onGrid = enumCellValue<DipoleLocRef>(ref, 0) == GridOrigin;
        const bool gridExists = m_model->index(row, RC::GridExists).data(Qt::UserRole).toBool();
        // Dipoles not placed from an existing survey grid.
        if (!onGrid || !gridExists)
            brush.setStyle(Qt::DiagCrossPattern);
    }
    return brush;
}

// Shared fields are filled once in a base record and then copied into each item, so every item of
// a recording carries the same ID, index, times and brush.
QList<MapItemProperties> MapTimelineController::populateMapItemProp(int row) {
    const QModelIndex rec = m_model->index(row, 0);
    const QModelIndex source = m_model->mapToSource(rec);
    auto cell = [&](int column, int role = Qt::DisplayRole) { return m_model->index(row, column).data(role); };

    MapItemProperties base;
    base.index = QPersistentModelIndex(source);
    base.id = cell(RC::UniqueID).toString();
    base.notes = cell(RC::Notes).toString();
    base.source = cell(RC::Operators).toString();
    base.toolTip = cell(RC::SummaryHtml).toString();
    base.startTime = cell(RC::StartDateTime, Qt::UserRole).toDateTime();
    base.stopTime = cell(RC::StopDateTime, Qt::UserRole).toDateTime();
    base.visible = cell(RC::Visible).toBool();
    base.brush = getBrush(row);
    base.warningFlags = warningFlags(cell(RC::RecordingWarnings, Qt::UserRole));

    QList<MapItemProperties> list;
    const int type = enumCellValue<RecordingType>(cell(RC::RecordingTypeCol), REC_TYPE_UNKNOWN);
    const int channels = m_model->rowCount(rec);
    auto chan = [&](int i, int column, int role = Qt::DisplayRole) { return m_model->index(i, column, rec).data(role); };

    // TDEM gives one triangle per active magnetic channel, placed at the channel's distance and
    // azimuth from the recording's location and labelled with the station name, or with the tag
    // when there is none. The computed position is also written to the channel's
    // ChanSensorPosition.
    if (type == REC_TYPE_TDEM) {
        base.type = TriangleItem;
        const QGeoCoordinate location = cell(RC::Location, Qt::UserRole).value<QGeoCoordinate>();
        for (int i = 0; i < channels; ++i) {
            if (enumCellValue<ChannelType>(chan(i, CC::ChanTypeCol), -1) != CHANNEL_TYPE_MAGNETIC ||
                !chan(i, CC::ChanOn).toBool())
                continue;
            MapItemProperties p = base;
            const QString station = chan(i, CC::ChanStationName, Qt::UserRole).toString();
            p.label = station.isEmpty() ? chan(i, CC::ChanTag).toString() : station;
            p.coordinate = m_map->atDistanceAndAzimuth(location, chan(i, CC::ChanSensorDistance, Qt::UserRole).toDouble(),
                                                       chan(i, CC::ChanSensorAzimuth, Qt::UserRole).toDouble());
            m_model->setData(m_model->index(i, CC::ChanSensorPosition, rec), QVariant::fromValue(p.coordinate),
                             Qt::EditRole);
            list.append(p);
        }
    } else if (type == REC_TYPE_CSAMT) {
        // CSAMT gives one dipole item per active electric channel, placed at the geographic
        // position the channel row derives.
        base.type = DipoleItem;
        for (int i = 0; i < channels; ++i) {
            if (enumCellValue<ChannelType>(chan(i, CC::ChanTypeCol), -1) != CHANNEL_TYPE_ELECTRIC ||
                !chan(i, CC::ChanOn).toBool())
                continue;
            MapItemProperties p = base;
            p.coordinate = chan(i, CC::ChanDipolePosition, Qt::UserRole).value<QGeoCoordinate>();
            p.label = chan(i, CC::ChanDipoleName).toString();
            list.append(p);
        }
    } else {
        // Any other type gives one item at the recording's location: a rectangle for JEX, an
        // ellipse otherwise.
        base.type = type == REC_TYPE_JEX ? RectItem : EllipseItem;
        base.label = cell(RC::StationName).toString();
        base.coordinate = cell(RC::Location, Qt::UserRole).value<QGeoCoordinate>();
        list.append(base);
    }
    return list;
}

// Builds exactly one timeline record per recording row, keyed by the source index and the
// UniqueID.
TimelineItemProperties MapTimelineController::populateTimelimeItemProp(int row) const {
    auto cell = [&](int column, int role = Qt::DisplayRole) { return m_model->index(row, column).data(role); };
    TimelineItemProperties p;
    p.sourceIndex = QPersistentModelIndex(m_model->mapToSource(m_model->index(row, 0)));
    p.instrumentId = cell(RC::InstrumentID).toString();
    p.uuid = cell(RC::UniqueID).toString();
    p.primaryText = cell(RC::StationName).toString();
    p.toolTip = cell(RC::SummaryHtml).toString();
    p.startTime = cell(RC::StartDateTime).toDateTime();
    p.stopTime = cell(RC::StopDateTime).toDateTime();
    p.timeZone = cell(RC::Timezone, Qt::UserRole).value<QTimeZone>();
    p.receiverType = static_cast<ReceiverTypes>(enumCellValue<ReceiverTypes>(cell(RC::RxType), RECEIVER_UNKNOWN));
    p.recordingType = static_cast<RecordingType>(enumCellValue<RecordingType>(cell(RC::RecordingTypeCol), REC_TYPE_UNKNOWN));
    p.visible = cell(RC::Visible).toBool();
    p.brush = getBrush(row);
    p.warningFlags = warningFlags(cell(RC::RecordingWarnings, Qt::UserRole));
    p.ongoing = cell(RC::InProgress).toBool();
    return p;
}
