/*
 * Narrows the calibration tree to receiver calibration types and three columns, filling them
 * through the base's tabData and naming their headers.
 */
#include "calibration/RxCalTreeProxyModel.h"

#include "calibration/CalDataItem.h"

namespace {
constexpr int kColumns = 3;
}

RxCalTreeProxyModel::RxCalTreeProxyModel(QObject* parent) : CalTreeProxyModel(parent) {
    // The receiver types, ordinary and high-frequency.
    m_calTypes = {UNIVERSAL_CAL_RX, UNIVERSAL_CAL_HIGH_FREQ_RX};
}

bool RxCalTreeProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const {
    return sourceColumn < kColumns;
}

QVariant RxCalTreeProxyModel::data(const QModelIndex& index, int role) const {
    // Passed to tabData on every call, listed in the same order as the three headers.
    static const QVector<int> fileColumns = {CalDataItem::RxSerial, CalDataItem::Timestamp, CalDataItem::FileName};
    return tabData(index, role, fileColumns);
}

QVariant RxCalTreeProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns) {
        switch (section) {
        case 0: return tr("Calibration Group / Serial / Tag");
        case 1: return tr("Timestamp");
        default: return tr("Filename");
        }
    }
    // Vertical headers, other roles and sections past 2 fall back to the base.
    return CalTreeProxyModel::headerData(section, orientation, role);
}
