/*
 * Decides which source rows the library tree shows, using the filter settings held by its base,
 * and maps a tab's columns onto chosen file columns.
 */
#include "calibration/CalTreeProxyModel.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalibrationModel.h"

CalTreeProxyModel::CalTreeProxyModel(QObject* parent) : CalBaseProxyModel(parent) {}

bool CalTreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    CalibrationModel* m = calModel();
    if (!m)
        return false;
    CalBaseItem* parentItem = m->itemFromIndex(sourceParent);
    if (sourceParent.isValid()) {
        CalBaseItem* item = parentItem ? parentItem->child(sourceRow) : nullptr;
        if (!item)
            return false;
        // Serial rows must pass the serial filter and file rows the default-only switch; channel
        // rows always pass.
        if (item->level() == CalBaseItem::SerialLevel)
            return m_serialFilter == -1 || item->data(0, Qt::UserRole).toInt() == m_serialFilter;
        if (item->level() == CalBaseItem::DataLevel)
            return !m_defaultOnly || item->data(CalDataItem::IsDefault, Qt::UserRole).toBool();
        return true;
    }
    if (sourceRow >= parentItem->childCount())
        return true;
    CalBaseItem* item = parentItem->child(sourceRow);
    if (!item)
        return false;
    // At the top level only type rows are filtered. Each one passes when its type is in
    // m_calTypes, so an empty list hides every type.
    if (item->level() != CalBaseItem::TypeLevel)
        return true;
    const int type = item->data(0, Qt::UserRole).toInt();
    for (UniversalCalibrationType t : m_calTypes)
        if (static_cast<int>(t) == type)
            return true;
    return false;
}

QVariant CalTreeProxyModel::tabData(const QModelIndex& index, int role, const QVector<int>& fileColumns) const {
    // Other roles, and columns past the end of the list, take the base proxy's value.
    if (role != Qt::DisplayRole || index.column() >= fileColumns.size())
        return CalBaseProxyModel::data(index, role);
    CalBaseItem* item = sourceItem(index);
    // For example, with fileColumns {FileName, Timestamp}, tab column 1 of a file row shows the
    // formatted timestamp.
    if (item && item->level() == CalBaseItem::DataLevel)
        return item->data(fileColumns.at(index.column()), Qt::DisplayRole);
    if (index.column() == 0)
        return CalBaseProxyModel::data(index, role);
    return QVariant();
}
