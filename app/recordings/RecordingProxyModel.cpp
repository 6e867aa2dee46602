/*
 * Sorts and filters the recording library and finds channels under a recording by tag.
 * filterAcceptsRow judges a recording by its own columns and a channel by its recording's columns,
 * through getRecordingLevelIndex, so channels are kept or dropped with their recording. setFilter
 * installs a layer, re-runs filtering with m_filtering set, then emits filterEnd. Channel lookups
 * read the recording's ChannelMap column and confirm the row by the channel's tag column. save and
 * getAzimuthCol pass through to the RecordingModel source, with fallback values when the source is
 * not one.
 */
#include "recordings/RecordingProxyModel.h"

#include "filters/RecordingFilterLayer.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingRowMetaTypes.h"

namespace {

// Role under which filterAcceptsRow writes its result into the source's Visible column.
constexpr int VisibilityRole = Qt::UserRole + 1;

// Reads the ChannelMap in ChannelMapCol of recIdx's row, whatever column recIdx is in; an invalid
// index gives a default-constructed ChannelMap.
ChannelMap channelMapOf(const QModelIndex& recIdx) {
    if (!recIdx.isValid())
        return {};
    const QModelIndex mapIdx =
        recIdx.column() == RecordingDataCol::ChannelMapCol ? recIdx : recIdx.sibling(recIdx.row(), RecordingDataCol::ChannelMapCol);
    return mapIdx.data(Qt::DisplayRole).value<ChannelMap>();
}

} // namespace

RecordingProxyModel::RecordingProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

RecordingModel* RecordingProxyModel::recordingModel() const { return qobject_cast<RecordingModel*>(sourceModel()); }

void RecordingProxyModel::setFilter(RecordingFilterLayer* layer) {
    if (!layer)
        return;
    filterLayers.insert(layer->useType, layer);
    // filterEnd is emitted only after the flag is cleared, so its handlers see isFiltering() as
    // false.
    m_filtering = true;
    invalidateFilter();
    m_filtering = false;
    emit filterEnd();
}

QModelIndex RecordingProxyModel::recIndex(const QString& id, int column) const {
    const RecordingModel* source = recordingModel();
    return source ? mapFromSource(source->recIndex(id, column)) : QModelIndex();
}

int RecordingProxyModel::channelRow(const QModelIndex& recIdx, const QString& tag) const {
    const ChannelMap map = channelMapOf(recIdx);
    const int row = map[tag.toStdString()];
    // A negative index from the map is taken to mean the tag is absent.
    if (row < 0)
        return -1;
    // The loaders append one channel per tag in map order, so the map's index is the row only
    // when the indexes run 0..n-1; otherwise the row carrying the tag is the channel.
    const QModelIndex parent = recIdx.sibling(recIdx.row(), 0);
    if (index(row, ChannelDataCols::ChanTag, parent).data().toString() == tag)
        return row;
    // For example, with a map of {X:0, Y:2} and two channel rows, Y's index 2 gives an invalid
    // index whose tag is empty, so the scan finds Y at row 1.
    const int count = rowCount(parent);
    for (int i = 0; i < count; ++i) {
        if (index(i, ChannelDataCols::ChanTag, parent).data().toString() == tag)
            return i;
    }
    return -1;
}

QModelIndex RecordingProxyModel::chanIndex(const QModelIndex& recIdx, const QString& tag,
                                           ChannelDataCols::Column column) const {
    // Only this proxy's indexes are accepted, because channelRow builds proxy indexes under
    // recIdx.
    if (!recIdx.isValid() || recIdx.model() != this)
        return {};
    const int row = channelRow(recIdx, tag);
    return row < 0 ? QModelIndex() : index(row, column, recIdx.sibling(recIdx.row(), 0));
}

QVariant RecordingProxyModel::chanData(const QModelIndex& recIdx, const QString& tag,
                                       ChannelDataCols::Column column) const {
    if (!recIdx.isValid())
        return {};
    // The recording is the top-level row with recIdx's row number, at column 0, whatever recIdx's
    // parent is.
    const QModelIndex rec = index(recIdx.row(), 0);
    const int row = channelRow(rec, tag);
    return row < 0 ? QVariant() : index(row, column, rec).data(Qt::DisplayRole);
}

int RecordingProxyModel::getNumChannelsEnabled(const QModelIndex& recIdx, ChannelType type) const {
    if (!recIdx.isValid() || recIdx.model() != this)
        return 0;
    const QModelIndex rec = recIdx.sibling(recIdx.row(), 0);
    int count = 0;
    for (const std::string& tag : channelMapOf(recIdx).getChannelTagList()) {
        const int row = channelRow(rec, QString::fromStdString(tag));
        // A tag with no channel row, or with ChanOn false, is not counted.
        if (row < 0 || !index(row, ChannelDataCols::ChanOn, rec).data().toBool())
            continue;
        if (static_cast<int>(type) == -1) {
            ++count;
            continue;
        }
        const QVariant t = index(row, ChannelDataCols::ChanTypeCol, rec).data();
        // The type column may hold a ChannelType or a plain integer; both are compared as int.
        const int chanType = t.canConvert<ChannelType>() ? static_cast<int>(t.value<ChannelType>()) : t.toInt();
        if (chanType == static_cast<int>(type))
            ++count;
    }
    return count;
}

int RecordingProxyModel::save(QModelIndex index) {
    RecordingModel* source = recordingModel();
    return source ? source->save(mapToSource(index)) : SAVE_JSON_INVALID_INDEX;
}

int RecordingProxyModel::getAzimuthCol(QString tag) {
    RecordingModel* source = recordingModel();
    return source ? source->getAzimuthCol(tag) : -1;
}

QModelIndex RecordingProxyModel::getRecordingLevelIndex(int sourceRow, RecordingDataCol::Column column,
                                                        const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return {};
    // A valid parent means a channel row, so its recording's row at `column` is returned instead
    // of the channel's own cell.
    if (sourceParent.isValid())
        return source->index(sourceParent.row(), column);
    return source->index(sourceRow, column, sourceParent);
}

bool RecordingProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Returns before the visibility write, so an always-shown recording's Visible column keeps
    // whatever it last held.
    if (getRecordingLevelIndex(sourceRow, RecordingDataCol::AlwaysShown, sourceParent).data().toBool())
        return true;
    const QModelIndex idIdx = getRecordingLevelIndex(sourceRow, RecordingDataCol::UniqueID, sourceParent);
    bool accepted = true;
    // Layers are asked in ascending use type, null entries are skipped and the first refusal ends
    // the loop.
    for (const RecordingFilterLayer* layer : filterLayers) {
        if (layer && !layer->filterAcceptsIndex(idIdx)) {
            accepted = false;
            break;
        }
    }
    // For a channel row idIdx belongs to its recording, so each channel writes the same result
    // into its recording's Visible column again.
    if (updateVisibility && idIdx.isValid()) {
        // The source stores the value without dataChanged, so this starts no other filtering pass.
        sourceModel()->setData(idIdx.sibling(idIdx.row(), RecordingDataCol::Visible), accepted, VisibilityRole);
    }
    return accepted;
}

bool RecordingProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Two channels never compare as less in either order, so the sort treats them as equal;
    // recordings and mixed pairs use the default comparison.
    if (left.parent().isValid() && right.parent().isValid())
        return false;
    return QSortFilterProxyModel::lessThan(left, right);
}
