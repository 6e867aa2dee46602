#include "receiverconfig/LPFProxyModel.h"

LPFProxyModel::LPFProxyModel(QObject* parent) : QSortFilterProxyModel(parent), lpfModel(nullptr) {
    setSourceModel(&lpfModel);
}

void LPFProxyModel::setRangeFilter(int range) {
    rangeFilter = range;
    invalidateFilter();
}

int LPFProxyModel::getLPFItemRow(int id) const {
    for (int row = 0; row < rowCount(); ++row)
        if (index(row, LPFModel::FilterId).data().toInt() == id)
            return row;
    return -1;
}

int LPFProxyModel::choiceRow(int row) const {
    if (row < 0 || rowCount() == 0)
        return -1;
    return qMin(row, rowCount() - 1);
}

bool LPFProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return sourceModel()->index(sourceRow, LPFModel::Range, sourceParent).data().toInt() == rangeFilter;
}
