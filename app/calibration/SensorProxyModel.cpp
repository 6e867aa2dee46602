/*
 * Filters and sorts SensorModel for dialogs: a row passes only if every column passes checkColumn,
 * which tests type id, release state, calibration support and the supported-class mask against the
 * stored filter; rows are sorted by SensorSortPriority. The filter setters can defer invalidation
 * so several changes share one refresh.
 */
#include "calibration/SensorProxyModel.h"

#include "calibration/SensorModel.h"
#include "vtlib/base/SensorType.h"

namespace {
quint64 toMask(const QVariant& v) {
    // A mask stored as quint64 is taken as is; other types are converted, and a failed conversion
    // gives 0, which checkColumn rejects.
    if (v.userType() == QMetaType::ULongLong)
        return v.value<quint64>();
    bool ok = false;
    const quint64 mask = v.toULongLong(&ok);
    return ok ? mask : 0;
}
} // namespace

SensorProxyModel::SensorProxyModel(SensorModel* source, QObject* parent) : QSortFilterProxyModel(parent) {
    setSourceModel(source);
    m_instClassFilter = ReceiverChannelClasses;
    invalidateFilter();
    sort(SensorModel::SensorSortPriority, Qt::AscendingOrder);
}

void SensorProxyModel::setSourceModel(SensorModel* source) {
    QSortFilterProxyModel::setSourceModel(source);
}

void SensorProxyModel::setInstClassFilter(quint64 mask, bool invalidateNow) {
    m_instClassFilter = mask;
    if (invalidateNow)
        invalidateFilter();
}

void SensorProxyModel::requiresCalibration(bool required, bool invalidateNow) {
    m_requiresCalibration = required;
    if (invalidateNow)
        invalidateFilter();
}

QVariant SensorProxyModel::data(int row, int column, int role) const {
    const QModelIndex idx = index(row, column);
    if (!idx.isValid())
        return QVariant();
    return QSortFilterProxyModel::data(idx, role);
}

QVariant SensorProxyModel::dataAtSensorID(int sensorTypeId, int column, int role) const {
    if (!sourceModel() || sensorTypeId < 0 || sensorTypeId >= SENSOR_TYPE_COUNT)
        return QVariant();
    // Reads the source row numbered by the id, bypassing filter and sort.
    return sourceModel()->data(sourceModel()->index(sensorTypeId, column), role);
}

int SensorProxyModel::getRowByType(int sensorTypeId) const {
    if (!sourceModel() || sensorTypeId < 0 || sensorTypeId >= SENSOR_TYPE_COUNT)
        return -1;
    // mapFromSource gives an invalid index for a filtered-out row, whose row() is -1.
    return mapFromSource(sourceModel()->index(sensorTypeId, 0)).row();
}

bool SensorProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Every column is tested, including those checkColumn always accepts.
    for (int c = 0; c < SensorModel::SensorColsCount; ++c)
        if (!checkColumn(sourceModel()->index(sourceRow, c, sourceParent)))
            return false;
    return true;
}

bool SensorProxyModel::checkColumn(const QModelIndex& sourceIndex) const {
    const QVariant v = sourceIndex.data(Qt::DisplayRole);
    switch (sourceIndex.column()) {
    // Type id 0 is never listed.
    case SensorModel::SensorTypeID: return v.toInt() != 0;
    case SensorModel::SensorReleaseState: return v.toInt() != RELEASE_STATE_INTERNAL;
    case SensorModel::SensorIsCalSupported: return !m_requiresCalibration || v.toBool();
    case SensorModel::SensorSupportedRxClasses: {
        const quint64 mask = toMask(v);
        // With the filter 2, a mask of 6 passes and a mask of 8 does not; a mask of 0 never
        // passes.
        return mask != 0 && (mask & m_instClassFilter) != 0;
    }
    default: return true;
    }
}
