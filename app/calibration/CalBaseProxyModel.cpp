/*
 * Shared base of the calibration proxies. Each setter stores a filter setting and re-runs
 * filtering, lessThan puts a serial's default file first, and the helpers reach the source
 * CalibrationModel and its items.
 */
#include "calibration/CalBaseProxyModel.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalibrationModel.h"

CalBaseProxyModel::CalBaseProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void CalBaseProxyModel::setSerialFilter(int serial) {
    m_serialFilter = serial;
    invalidateFilter();
}

void CalBaseProxyModel::setDefaultOnly(bool defaultOnly) {
    m_defaultOnly = defaultOnly;
    invalidateFilter();
}

void CalBaseProxyModel::setCalTypes(const QList<UniversalCalibrationType>& types) {
    m_calTypes = types;
    invalidateFilter();
}

int CalBaseProxyModel::rowCount(const QModelIndex& parent) const {
    // The rows the filter has accepted, so views never ask for a row the proxy has not mapped.
    return QSortFilterProxyModel::rowCount(parent);
}

CalibrationModel* CalBaseProxyModel::calModel() const {
    // Null when no source is set or the source is another kind of model, and every caller here
    // checks for that.
    return qobject_cast<CalibrationModel*>(sourceModel());
}

CalBaseItem* CalBaseProxyModel::sourceItem(const QModelIndex& proxyIndex) const {
    CalibrationModel* m = calModel();
    if (!m || !proxyIndex.isValid())
        return nullptr;
    // An invalid proxy index gives null here, not the source's root item.
    return m->itemFromIndex(mapToSource(proxyIndex));
}

bool CalBaseProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    CalibrationModel* m = calModel();
    if (m) {
        CalBaseItem* l = m->itemFromIndex(left);
        CalBaseItem* r = m->itemFromIndex(right);
        if (l && r && l->level() == CalBaseItem::DataLevel && r->level() == CalBaseItem::DataLevel) {
            const bool ld = l->data(CalDataItem::IsDefault, Qt::UserRole).toBool();
            const bool rd = r->data(CalDataItem::IsDefault, Qt::UserRole).toBool();
            // Only different flags decide the order here: the default is the lesser, so an
            // ascending sort lists it first. Equal flags and non-file rows fall back to the base
            // comparison.
            if (ld != rd)
                return ld;
        }
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
