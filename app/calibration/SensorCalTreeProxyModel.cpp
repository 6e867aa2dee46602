/*
 * Narrows the calibration tree to sensor calibration types and four columns, filling them through
 * the base's tabData and naming their headers.
 */
#include "calibration/SensorCalTreeProxyModel.h"

#include "calibration/CalDataItem.h"

namespace {
// Source columns 0 to 3 stay visible; the header titles cover the same four.
constexpr int kColumns = 4;
}

SensorCalTreeProxyModel::SensorCalTreeProxyModel(QObject* parent) : CalTreeProxyModel(parent) {
    m_calTypes = {UNIVERSAL_CAL_SENSOR, UNIVERSAL_CAL_HIGH_FREQ_SENSOR};
}

bool SensorCalTreeProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const {
    return sourceColumn < kColumns;
}

QVariant SensorCalTreeProxyModel::data(const QModelIndex& index, int role) const {
    // Four source columns for tabData, in the order of the four headers: serial, type, timestamp,
    // file name.
    static const QVector<int> fileColumns = {CalDataItem::SensorSerial, CalDataItem::SensorTypeId, CalDataItem::Timestamp, CalDataItem::FileName};
    return tabData(index, role, fileColumns);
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
    // Vertical headers, other roles and sections past 3 fall back to the base.
    return CalTreeProxyModel::headerData(section, orientation, role);
}
