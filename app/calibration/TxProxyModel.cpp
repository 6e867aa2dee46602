/*
 * Filters TransmitterModel by row type: JEX units by their selectable column, transmitters by
 * selectable and by their technique mask overlapping the filter; sorted ascending by rank, column
 * 1.
 */
#include "calibration/TxProxyModel.h"

#include "calibration/BaseTxItem.h"
#include "calibration/TransmitterModel.h"

TxProxyModel::TxProxyModel(TransmitterModel* source, QObject* parent) : QSortFilterProxyModel(parent) {
    setSourceModel(source);
    sort(1, Qt::AscendingOrder);
    m_techniqueFilter = 2;
    invalidateFilter();
}

void TxProxyModel::setSourceModel(TransmitterModel* source) {
    QSortFilterProxyModel::setSourceModel(source);
}

void TxProxyModel::setTechniqueFilter(quint64 mask, bool invalidateNow) {
    m_techniqueFilter = mask;
    if (invalidateNow)
        invalidateFilter();
}

bool TxProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* src = sourceModel();
    // The source's Qt::UserRole gives the item type.
    const int type = src->index(sourceRow, 0, sourceParent).data(Qt::UserRole).toInt();
    switch (type) {
    case BaseTxItem::RootItem: return true;
    // A rejected unit hides all its transmitters with it.
    case BaseTxItem::JexUnitItem: return src->index(sourceRow, 3, sourceParent).data(Qt::DisplayRole).toBool();
    case BaseTxItem::TransmitterItem: {
        if (!src->index(sourceRow, 4, sourceParent).data(Qt::DisplayRole).toBool())
            return false;
        const QVariant v = src->index(sourceRow, 5, sourceParent).data(Qt::DisplayRole);
        bool ok = true;
        // A quint64 is taken as is, otherwise ok reports whether conversion worked; with filter 2,
        // a mask of 3 passes and a mask of 4 does not.
        const quint64 mask = v.userType() == QMetaType::ULongLong ? v.value<quint64>() : v.toULongLong(&ok);
        return ok && mask != 0 && (mask & m_techniqueFilter) != 0;
    }
    default: return false;
    }
}
