/*
 * Filters the workbench rows of a stack-rejection model by a fixed substring of their key column,
 * and maps between workbench ids and proxy rows.
 */
#include "csamt/StackMaskFilterProxy.h"

#include "csamt/StackRejectionModel.h"

StackMaskFilterProxy::StackMaskFilterProxy(StackRejectionModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(model) {
    setSourceModel(model);
    setFilterKeyColumn(StackRejectionModel::WbKey);
}

void StackMaskFilterProxy::setFilter(const QString& filter) {
    setFilterFixedString(filter);
}

bool StackMaskFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Child rows are stacks, never workbenches, so they are always rejected.
    if (sourceParent.isValid())
        return false;
    // Row 0 passes whatever the filter is.
    if (sourceRow == 0)
        return true;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

int StackMaskFilterProxy::getCurrentRow() const {
    return getRowFromWBID(int(m_model->getCurrentWBID()));
}

int StackMaskFilterProxy::getRowFromWBID(int id) const {
    if (id < 0)
        return -1;
    const QModelIndex proxyIndex = mapFromSource(m_model->indexByID(unsigned(id), StackRejectionModel::WbName));
    return proxyIndex.isValid() ? proxyIndex.row() : -1;
}

int StackMaskFilterProxy::getWBIDFromRow(int row) const {
    // A row outside the proxy maps to an invalid index, whose data converts to 0.
    return mapToSource(index(row, StackRejectionModel::WbName)).data(Qt::UserRole).toInt();
}
