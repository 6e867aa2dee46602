/*
 * Shows the children of the tree's schedule node as a flat, read-only table of name, start, stop
 * and duration. It derives from QSortFilterProxyModel but replaces its mapping. setSourceModel
 * cuts the base class's connections and forwards only row inserts and removals under the schedule
 * node, resets, and the tree's parameterless dataChanged, which refreshes every cell and header.
 * Cell text and headers are recomputed on each call from the schedule type currently in the tree.
 * Editing, structural changes and sorting are refused.
 */
#include "receiverconfig/ConfigScheduleProxyModel.h"

#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

namespace {
// Columns at or past this count are rejected by index and data.
constexpr int TABLE_COLUMNS = 4;

// Auto and unset types get an empty format; data never formats times for Auto.
QString dateTimeFormat(int scheduleType) {
    switch (scheduleType) {
    case Single:
        return QStringLiteral("MMM dd yyyy - hh:mm");
    case Daily:
        return QStringLiteral("hh:mm");
    case Weekly:
        return QStringLiteral("ddd hh:mm");
    default:
        return QString();
    }
}
} // namespace

ConfigScheduleProxyModel::ConfigScheduleProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void ConfigScheduleProxyModel::setSourceModel(QAbstractItemModel* model) {
    // Detaches the lambdas bound to the previous tree so its signals no longer drive this table.
    if (tree)
        disconnect(tree, nullptr, this, nullptr);
    // Set first: the base class announces a reset, after which the table reads the new tree.
    tree = qobject_cast<ConfigTreeModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
    // With no model, tree is null and the table has no rows.
    if (!model)
        return;
    // The base class would map only the tree's root rows; the table follows the schedule node
    // instead, so none of the base's item-model connections stay.
    disconnect(model, &QAbstractItemModel::dataChanged, this, nullptr);
    disconnect(model, &QAbstractItemModel::headerDataChanged, this, nullptr);
    disconnect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, nullptr);
    disconnect(model, &QAbstractItemModel::rowsInserted, this, nullptr);
    disconnect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::rowsRemoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::rowsMoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, nullptr);
    disconnect(model, &QAbstractItemModel::columnsInserted, this, nullptr);
    disconnect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::columnsRemoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::columnsMoved, this, nullptr);
    disconnect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
    disconnect(model, &QAbstractItemModel::layoutChanged, this, nullptr);
    disconnect(model, &QAbstractItemModel::modelAboutToBeReset, this, nullptr);
    disconnect(model, &QAbstractItemModel::modelReset, this, nullptr);
    // A source that is not a ConfigTreeModel leaves the table empty and unconnected.
    if (!tree)
        return;
    connect(tree, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                // Only children of the schedule node are table rows; their row numbers pass
                // through unchanged, since table row n is schedule child n.
                if (isScheduleNode(parent))
                    beginInsertRows(QModelIndex(), first, last);
            });
    connect(tree, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int, int) {
        if (isScheduleNode(parent))
            endInsertRows();
    });
    connect(tree, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (isScheduleNode(parent))
                    beginRemoveRows(QModelIndex(), first, last);
            });
    connect(tree, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int, int) {
        if (isScheduleNode(parent))
            endRemoveRows();
    });
    // Resets of the whole tree pass through as resets of the table.
    connect(tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(tree, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // qOverload<> picks the tree's own parameterless dataChanged, not the item-model signal with
    // index ranges.
    connect(tree, qOverload<>(&ConfigTreeModel::dataChanged), this,
            &ConfigScheduleProxyModel::announceDataChanged);
    // The tree is often a value member of the window that also owns this table: it can go first.
    connect(tree, &QObject::destroyed, this, [this] {
        // An empty begin/end reset makes views drop their rows and headers and read them again.
        beginResetModel();
        endResetModel();
    });
}

// A valid parent with no parent of its own is a root row; it is the schedule node when its row
// equals that of getScheduleIndex(0).
bool ConfigScheduleProxyModel::isScheduleNode(const QModelIndex& sourceParent) const {
    return tree && sourceParent.isValid() && !sourceParent.parent().isValid() &&
           sourceParent.row() == tree->getScheduleIndex(0).row();
}

void ConfigScheduleProxyModel::announceDataChanged() {
    // Any value may have changed, the schedule type (and with it the headers) included.
    const int rows = rowCount();
    if (rows > 0)
        emit QAbstractItemModel::dataChanged(index(0, 0), index(rows - 1, TABLE_COLUMNS - 1));
    // Headers are announced even with no rows, because a schedule-type change alters the start and
    // stop headers.
    emit headerDataChanged(Qt::Horizontal, 0, TABLE_COLUMNS - 1);
}

int ConfigScheduleProxyModel::scheduleType() const {
    bool ok = false;
    const int type =
        tree ? configValueToInt(tree->data(tree->getScheduleIndex(ScheduleTypeItem::ScheduleType)), &ok)
             : NotSet;
    // NotSet when there is no tree or the stored type does not convert.
    return ok ? type : NotSet;
}

QModelIndex ConfigScheduleProxyModel::index(int row, int column, const QModelIndex& parent) const {
    // The table is flat, so only the invisible root has children, and rows are bounded by the
    // current schedule child count.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= TABLE_COLUMNS)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ConfigScheduleProxyModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

// Stays inside this table instead of going through source mapping.
QModelIndex ConfigScheduleProxyModel::sibling(int row, int column, const QModelIndex& idx) const {
    return idx.isValid() ? index(row, column) : QModelIndex();
}

int ConfigScheduleProxyModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !tree)
        return 0;
    // Counts the schedule node's children live, so it always matches the tree.
    return tree->rowCount(tree->getScheduleIndex(0));
}

int ConfigScheduleProxyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TABLE_COLUMNS;
}

bool ConfigScheduleProxyModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0;
}

Qt::ItemFlags ConfigScheduleProxyModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable, in line with setData refusing every edit.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant ConfigScheduleProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return tr("Schedule Name");
    case StartColumn:
    case StopColumn: {
        const bool start = section == StartColumn;
        // Start and stop headers follow the schedule type, which is why announceDataChanged
        // re-emits the headers.
        switch (scheduleType()) {
        case Auto:
            return start ? tr("Start Condition") : tr("Stop Condition");
        case Single:
            return start ? tr("Start Date-Time") : tr("Stop Date-Time");
        case Daily:
            return start ? tr("Start Time") : tr("Stop Time");
        case Weekly:
            return start ? tr("Start Day-Time") : tr("Stop Day-Time");
        default:
            return QString();
        }
    }
    case DurationColumn:
        return tr("Duration");
    default:
        // Fallback label: section 5 reads "Column 6".
        return QStringLiteral("Column %1").arg(section + 1);
    }
}

QVariant ConfigScheduleProxyModel::data(const QModelIndex& index, int role) const {
    if (!tree || !index.isValid() || index.row() >= rowCount() || index.column() >= TABLE_COLUMNS)
        return QVariant();
    // Every valid cell is centred, whatever its column.
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();

    const int type = scheduleType();
    const int row = index.row();
    const int column = index.column();
    const QString name = tree->data(tree->getScheduledItemIndex(row, ScheduleDataItem::Name)).toString();
    if (column == NameColumn)
        return name;

    // Row 0 is the recording the button starts; only the legacy receiver schedules it.
    const int receiverType =
        configValueToInt(tree->data(tree->getReceiverIndex(ReceiverPanelItem::ReceiverType)));
    // The name was already returned, so on a non-legacy receiver only row 0's start, stop and
    // duration show dashes; a type that does not convert counts as 0, the legacy case.
    if (receiverType != 0 && row == 0)
        return QStringLiteral("---");

    QString start, stop, duration;
    // Auto rows ignore the stored times and show fixed conditions.
    if (type == Auto) {
        start = tr("Power-On");
        stop = tr("Button-Press");
        duration = QStringLiteral("---");
    } else {
        // For Daily, a start of 08:30 shows as "08:30".
        const QString format = dateTimeFormat(type);
        start = tree->data(tree->getScheduledItemIndex(row, ScheduleDataItem::Start))
                    .toDateTime()
                    .toString(format);
        stop = tree->data(tree->getScheduledItemIndex(row, ScheduleDataItem::Stop))
                   .toDateTime()
                   .toString(format);
        duration = tree->data(tree->getScheduledItemIndex(row, ScheduleDataItem::Duration)).toString();
    }
    // index never makes a column of 4 or more, so the default case is always the duration column.
    switch (column) {
    case StartColumn:
        return start;
    case StopColumn:
        return stop;
    default:
        return duration;
    }
}

QModelIndex ConfigScheduleProxyModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!tree || !proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    // Table column 0 maps to ScheduleDataItem::Name and each later column to the next source
    // column, so the table's columns must keep that order.
    return tree->getScheduledItemIndex(proxyIndex.row(), proxyIndex.column() + ScheduleDataItem::Name);
}

QModelIndex ConfigScheduleProxyModel::mapFromSource(const QModelIndex& sourceIndex) const {
    // Only cells under the schedule node map. A source column before Name gives a negative column,
    // and index returns an invalid index.
    if (!tree || !isScheduleNode(sourceIndex.parent()))
        return QModelIndex();
    return index(sourceIndex.row(), sourceIndex.column() - ScheduleDataItem::Name);
}

bool ConfigScheduleProxyModel::setData(const QModelIndex&, const QVariant&, int) {
    // The table is read-only; edits go through the tree.
    return false;
}

bool ConfigScheduleProxyModel::insertRows(int, int, const QModelIndex&) {
    return false;
}

bool ConfigScheduleProxyModel::removeRows(int, int, const QModelIndex&) {
    return false;
}

bool ConfigScheduleProxyModel::insertColumns(int, int, const QModelIndex&) {
    return false;
}

bool ConfigScheduleProxyModel::removeColumns(int, int, const QModelIndex&) {
    return false;
}

// Sorting is ignored, so rows keep the schedule's order.
void ConfigScheduleProxyModel::sort(int, Qt::SortOrder) {}
