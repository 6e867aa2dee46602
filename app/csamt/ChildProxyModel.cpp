/*
 * Flattens the children of one top-level source row into a table. Every proxy index has an invalid
 * parent, and row and column pass straight through to the child of the root child at the same
 * position. Without a source model, the count and mapping methods warn and return empty results.
 */
#include "csamt/ChildProxyModel.h"

#include <QtDebug>

ChildProxyModel::ChildProxyModel(QObject* parent) : QAbstractProxyModel(parent) {}

ChildProxyModel::~ChildProxyModel() = default;

QModelIndex ChildProxyModel::rootIndex() const {
    // Recomputed on each call, so a change in the source's rows is seen on the next lookup.
    return sourceModel()->index(m_rootChild, 0, QModelIndex());
}

void ChildProxyModel::setRootChild(int row) {
    if (!sourceModel()) {
        qWarning() << "Failed to setRootChild while no source model set";
        return;
    }
    // A full reset makes attached views drop their indexes and query the counts again for the new
    // root.
    beginResetModel();
    m_rootChild = row;
    endResetModel();
}

QModelIndex ChildProxyModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) {
        qDebug() << "no idx";
        return QModelIndex();
    }
    const QModelIndex source = sourceModel()->index(row, column, rootIndex());
    // The proxy index keeps the source child's internal pointer, but only its row and column are
    // used when mapping back.
    return createIndex(row, column, source.internalPointer());
}

QModelIndex ChildProxyModel::parent(const QModelIndex&) const {
    // The model is flat: no proxy index has a parent, so only top-level rows exist.
    return QModelIndex();
}

int ChildProxyModel::rowCount(const QModelIndex& parent) const {
    if (!sourceModel()) {
        qWarning() << "Failed to rowCount while no source model set";
        return 0;
    }
    if (parent.isValid())
        return 0;
    return sourceModel()->rowCount(rootIndex());
}

int ChildProxyModel::columnCount(const QModelIndex& parent) const {
    if (!sourceModel()) {
        qWarning() << "Failed to columnCount while no source model set";
        return 0;
    }
    if (parent.isValid())
        return 0;
    const QModelIndex root = rootIndex();
    // The column count is taken from the root child's first child row.
    return sourceModel()->columnCount(sourceModel()->index(0, 0, root));
}

QModelIndex ChildProxyModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!sourceModel()) {
        qWarning() << "Failed to mapToSource while no source model set";
        return QModelIndex();
    }
    if (!proxyIndex.isValid() || !hasIndex(proxyIndex.row(), proxyIndex.column(), proxyIndex.parent()))
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column(), rootIndex());
}

QModelIndex ChildProxyModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceModel()) {
        qWarning() << "Failed to mapFromSource while no source model set";
        return QModelIndex();
    }
    if (!sourceIndex.isValid() || !sourceIndex.model())
        return QModelIndex();
    const QModelIndex sourceParent = sourceIndex.parent();
    // Only indexes whose parent sits at row m_rootChild are mapped. Top-level source rows have no
    // valid parent and map to nothing.
    if (!sourceParent.isValid() || sourceParent.row() != m_rootChild)
        return QModelIndex();
    return createIndex(sourceIndex.row(), sourceIndex.column(), sourceIndex.internalPointer());
}
