/*
 * Presents the top-level workbench rows of a StackRejectionModel as a flat two-column list. Data
 * is read from the same row and column of the source. Insert, remove, reset and layout signals are
 * relayed only for root-level changes, and data changes are clipped to the two columns. The
 * workbench lookups delegate to the source and map its row into this model. m_source is a
 * QPointer, so once the source is gone the list reports no rows and the lookups return empty
 * indexes or 0.
 */
#include "tdem/StackMaskWorkbenchList.h"

#include "csamt/StackRejectionModel.h"

namespace {
// Only the source's first two columns are exposed.
constexpr int kColumns = 2; // name, status
}

StackMaskWorkbenchList::StackMaskWorkbenchList(StackRejectionModel* source, QObject* parent)
    : StackedWorkbenchModel(parent), m_source(source) {
    // Without a source, nothing is connected and the list stays empty.
    if (!source)
        return;
    connect(source, &StackRejectionModel::addingWB, this, &StackMaskWorkbenchList::addingWB);
    connect(source, &StackRejectionModel::removingWB, this, &StackMaskWorkbenchList::removingWB);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& p, int first, int last) {
                // Changes below the top level are ignored, because this model has no child rows.
                if (!p.isValid())
                    beginInsertRows(QModelIndex(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& p, int, int) {
        if (!p.isValid())
            endInsertRows();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& p, int first, int last) {
                if (!p.isValid())
                    beginRemoveRows(QModelIndex(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& p, int, int) {
        if (!p.isValid())
            endRemoveRows();
    });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Changes in child rows, or starting at column 2 or later, are dropped. The rest
                // is clipped: source columns 0–4 are relayed as 0–1.
                if (topLeft.parent().isValid() || topLeft.column() >= kColumns)
                    return;
                emit dataChanged(index(topLeft.row(), topLeft.column()),
                                 index(bottomRight.row(), qMin(bottomRight.column(), kColumns - 1)));
            });
}

QModelIndex StackMaskWorkbenchList::index(int row, int column, const QModelIndex& parent) const {
    // The row is checked against the source's current row count, so an index past the end is
    // invalid.
    if (parent.isValid() || row < 0 || column < 0 || column >= kColumns || row >= rowCount())
        return {};
    return createIndex(row, column);
}

QModelIndex StackMaskWorkbenchList::parent(const QModelIndex&) const {
    return {};
}

int StackMaskWorkbenchList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int StackMaskWorkbenchList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant StackMaskWorkbenchList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_source)
        return {};
    return m_source->index(index.row(), index.column()).data(role);
}

QModelIndex StackMaskWorkbenchList::indexByID(unsigned id, int column) const {
    if (!m_source)
        return {};
    const QModelIndex row = m_source->indexByID(id, 0);
    // The source is searched at column 0, and the row found is mapped to the requested column.
    return row.isValid() ? index(row.row(), column) : QModelIndex();
}

unsigned StackMaskWorkbenchList::getCurrentWBID() const {
    return m_source ? m_source->getCurrentWBID() : 0u;
}

QModelIndex StackMaskWorkbenchList::getCurrentWBIndex(int column) const {
    if (!m_source)
        return {};
    const QModelIndex current = m_source->getCurrentWBIndex(0);
    // Without a current workbench, row 0 is used. That is still an invalid index when the source
    // has no rows.
    return index(current.isValid() ? current.row() : 0, column);
}

bool StackMaskWorkbenchList::isEditable() const {
    // A source that reported any load error is never editable.
    return m_source && m_source->loadError().isEmpty();
}

QList<quint32> StackMaskWorkbenchList::filteredWorkbenchIds(const QString& filter) const {
    return m_source ? m_source->filteredWorkbenchIds(filter) : QList<quint32>();
}
