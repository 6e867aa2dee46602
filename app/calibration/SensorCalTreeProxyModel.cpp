#include "calibration/SensorCalTreeProxyModel.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"

namespace {
constexpr int kColumns = 4;
}

SensorCalTreeProxyModel::SensorCalTreeProxyModel(QObject* parent) : CalTreeProxyModel(parent) {
    m_calTypes = {UNIVERSAL_CAL_SENSOR, UNIVERSAL_CAL_HIGH_FREQ_SENSOR};
}

bool SensorCalTreeProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const {
    return sourceColumn < kColumns;
}

QVariant SensorCalTreeProxyModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || index.column() >= kColumns)
        return CalTreeProxyModel::data(index, role);
    CalBaseItem* item = sourceItem(index);
    if (item && item->level() == CalBaseItem::DataLevel) {
        static const int source[kColumns] = {CalDataItem::SensorSerial, CalDataItem::SensorTypeId,
                                             CalDataItem::Timestamp, CalDataItem::FileName};
        return item->data(source[index.column()], Qt::DisplayRole);
    }
    if (index.column() == 0)
        return CalTreeProxyModel::data(index, role);
    return QVariant();
}

QVariant SensorCalTreeProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns) {
        switch (section) {
        case 0: return tr("Calibration Group / Serial");
        case 1: return tr("Sensor Type");
        case 2: return tr("Timestamp");
        default: return tr("Filename");
        }
    }
    return CalTreeProxyModel::headerData(section, orientation, role);
}
