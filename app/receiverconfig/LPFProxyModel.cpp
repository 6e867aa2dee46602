/*
 * Narrows its own LPFModel to one range and maps a filter id to a row of that view.
 */
#include "receiverconfig/LPFProxyModel.h"

LPFProxyModel::LPFProxyModel(QObject* parent) : QSortFilterProxyModel(parent), lpfModel(nullptr) {
    setSourceModel(&lpfModel);
}

void LPFProxyModel::setRangeFilter(int range) {
    rangeFilter = range;
    invalidateFilter();
}

// The row depends on the range set: id 4 is row 3 in range 1 but row 2 in range 2.
int LPFProxyModel::getLPFItemRow(int id) const {
    for (int row = 0; row < rowCount(); ++row)
        if (index(row, LPFModel::FilterId).data().toInt() == id)
            return row;
    return -1;
}

bool LPFProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return sourceModel()->index(sourceRow, LPFModel::Range, sourceParent).data().toInt() == rangeFilter;
}
