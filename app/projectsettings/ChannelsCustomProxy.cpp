/*
 * Filters a recording tree down to one recording's top-level row and that recording's
 * electric-channel children, and lays uncommitted edits over the source values. Display or edit
 * role writes go into pendingChanges, keyed by persistent source index. data, sourceCellData and
 * the vertical header read those values before the source's, and commitChanges writes them all
 * into the source and then clears them. Hidden columns are removed by the column filter, so
 * horizontal headers are found by counting past them in sourceColumnAt. flags disables the tag and
 * offset columns, and every cell of a channel whose on-column is false.
 */
#include "projectsettings/ChannelsCustomProxy.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "receiverconfig/ConfigMetaTypes.h"

namespace CC = ChannelDataCols;

namespace {

// A channel type stored as the enum itself, as a number or as text; anything else reads as
// electric, the kind the table is for.
int channelTypeOf(const QVariant& value) {
    // A variant that holds the enum itself is converted directly, before the generic integer
    // conversion is tried.
    if (value.userType() == qMetaTypeId<ChannelType>())
        return static_cast<int>(value.value<ChannelType>());
    // Numbers and numeric text such as "3" give 3; text such as "abc" fails the conversion and
    // counts as electric.
    bool ok = false;
    const int type = value.toInt(&ok);
    return ok ? type : static_cast<int>(CHANNEL_TYPE_ELECTRIC);
}

} // namespace

ChannelsCustomProxy::ChannelsCustomProxy(QAbstractItemModel* source, QString recId, QObject* parent)
    : QSortFilterProxyModel(parent), recId(std::move(recId)) {
    // recId is set in the initializer list, before this call, so the first filter pass already
    // compares against it.
    setSourceModel(source);
    invalidateFilter();
}

QVariant ChannelsCustomProxy::data(const QModelIndex& index, int role) const {
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        // Pending values are keyed by the source cell, so they stay with their cell when the proxy
        // re-filters or the source moves rows.
        const auto found = pendingChanges.constFind(QPersistentModelIndex(mapToSource(index)));
        if (found != pendingChanges.constEnd())
            return found.value();
    }
    return QSortFilterProxyModel::data(index, role);
}

bool ChannelsCustomProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
    // An invalid QVariant is refused, so it can never be stored as a pending value.
    if (!index.isValid() || !value.isValid())
        return false;
    // Roles other than display and edit are not held back; they go straight to the source.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QSortFilterProxyModel::setData(index, value, role);
    if (!storePending(mapToSource(index), value))
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

bool ChannelsCustomProxy::storePending(const QModelIndex& sourceCell, const QVariant& value) {
    // A cell of any model other than the current source is refused, including an index of this
    // proxy passed by mistake.
    if (!sourceCell.isValid() || !value.isValid() || sourceCell.model() != sourceModel())
        return false;
    pendingChanges.insert(QPersistentModelIndex(sourceCell), value);
    // dipoleEdited fires at each pending store to the length column; dipoleChanged fires only at
    // commit.
    if (sourceCell.column() == CC::ChanDipoleLength)
        emit dipoleEdited();
    return true;
}

bool ChannelsCustomProxy::setPendingValue(const QModelIndex& sourceCell, const QVariant& value) {
    if (!storePending(sourceCell, value))
        return false;
    // A cell in a hidden column maps to an invalid index, so the value is stored but no
    // dataChanged is emitted.
    const QModelIndex shown = mapFromSource(sourceCell);
    if (shown.isValid())
        emit dataChanged(shown, shown, {Qt::EditRole});
    return true;
}

QVariant ChannelsCustomProxy::sourceCellData(const QModelIndex& sourceCell, int role) const {
    if (!sourceCell.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const auto found = pendingChanges.constFind(QPersistentModelIndex(sourceCell));
        if (found != pendingChanges.constEnd())
            return found.value();
    }
    return sourceCell.data(role);
}

Qt::ItemFlags ChannelsCustomProxy::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (!index.isValid())
        return f;
    const QModelIndex source = mapToSource(index);
    const int column = source.column();
    // The recording row is never disabled by the on flag, because only child rows are checked. The
    // on flag is read from the source, so a pending edit to ChanOn has no effect on flags until it
    // is committed.
    if (column == CC::ChanTag || column == CC::ChanDipoleCentre ||
        (source.parent().isValid() && !channelSwitchedOn(source)))
        f &= ~Qt::ItemIsEnabled;
    return f;
}

bool ChannelsCustomProxy::channelSwitchedOn(const QModelIndex& sourceCell) const {
    return sourceCell.sibling(sourceCell.row(), CC::ChanOn).data(Qt::UserRole).toBool();
}

// Counts the visible columns in order. For example, with hidden {1,3}, section 2 passes columns 0
// and 2 and returns 4. A section beyond the visible count returns -1.
int ChannelsCustomProxy::sourceColumnAt(int section) const {
    if (!sourceModel() || section < 0)
        return -1;
    int shown = -1;
    const int count = sourceModel()->columnCount();
    for (int column = 0; column < count; ++column) {
        if (hiddenColumns.contains(column))
            continue;
        if (++shown == section)
            return column;
    }
    return -1;
}

QVariant ChannelsCustomProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        // Columns not listed here, and -1, fall through to the base header.
        switch (sourceColumnAt(section)) {
        case CC::ChanTag: return QStringLiteral("Channel ID");
        case CC::ChanDipoleName: return QStringLiteral("Station Name");
        case CC::ChanDipoleLength: return QStringLiteral("Dipole Length [m]");
        case CC::ChanDipoleCentre: return QStringLiteral("Station Offset [m]");
        case CC::ChanLineIndex: return QStringLiteral("Line idx");
        case CC::ChanStationIndex: return QStringLiteral("Station Idx");
        default: break;
        }
    } else if (role == Qt::DisplayRole && orientation == Qt::Vertical) {
        // Proxy row 0 is the accepted recording. Each channel row is labelled with its column-0
        // text, read through this proxy, so a pending value is shown.
        const QModelIndex recording = index(0, 0);
        if (recording.isValid() && section >= 0 && section < rowCount(recording))
            return index(section, 0, recording).data(Qt::DisplayRole);
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

void ChannelsCustomProxy::setHiddenColumns(QList<int> columns) {
    hiddenColumns = std::move(columns);
    // invalidate re-runs the column filter, which shifts the later columns down.
    invalidate();
}

bool ChannelsCustomProxy::commitChanges() {
    bool ok = true;
    QSet<QString> changeSet;
    // Map order: source row, then column, so a dipole length lands before the offset that uses it.
    for (auto it = pendingChanges.constBegin(); it != pendingChanges.constEnd(); ++it) {
        const QModelIndex cell = it.key();
        if (!cell.isValid()) {
            ok = false;
            continue;
        }
        // ok comes second, so every remaining cell is still written after a failure.
        ok = sourceModel()->setData(cell, it.value(), Qt::EditRole) && ok;
        // The tag is read from the source after the write, once for each changed length or name
        // cell. The set keeps a tag only once, however many of its cells changed.
        if (cell.column() == CC::ChanDipoleLength || cell.column() == CC::ChanDipoleName)
            changeSet.insert(cell.sibling(cell.row(), CC::ChanTag).data(Qt::DisplayRole).toString());
    }
    // Cleared even when some writes failed, so values the source refused are dropped.
    pendingChanges.clear();
    // Emitted on every commit, even with an empty set.
    emit dipoleChanged(changeSet);
    return ok;
}

bool ChannelsCustomProxy::acceptsRecording(int sourceRow, const QModelIndex& sourceParent) const {
    // Only top-level rows are recordings; they are matched on the UniqueID column's display text.
    if (sourceParent.isValid())
        return false;
    const QModelIndex id = sourceModel()->index(sourceRow, RecordingDataCol::UniqueID, sourceParent);
    return id.data(Qt::DisplayRole).toString() == recId;
}

bool ChannelsCustomProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!sourceParent.isValid())
        return acceptsRecording(sourceRow, sourceParent);
    // Grandchildren are rejected, and a channel passes only when its parent recording passes.
    if (sourceParent.parent().isValid() || !acceptsRecording(sourceParent.row(), sourceParent.parent()))
        return false;
    const QModelIndex type = sourceModel()->index(sourceRow, CC::ChanTypeCol, sourceParent);
    // The type is read from the display role and compared as an integer.
    return channelTypeOf(type.data(Qt::DisplayRole)) == CHANNEL_TYPE_ELECTRIC;
}

bool ChannelsCustomProxy::filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const {
    // Hidden columns are dropped under every parent, so recording rows and channel rows keep the
    // same column layout.
    if (hiddenColumns.contains(sourceColumn))
        return false;
    return QSortFilterProxyModel::filterAcceptsColumn(sourceColumn, sourceParent);
}
