/*
 * Builds a two-level tree once, in the constructor: under a hidden root, one JexItem per JEX table
 * entry, each holding a TxItem for every id in that entry's txIds. Model indexes carry the item
 * pointer, parent links walk back up, and data forwards display-role columns to the item.
 */
#include "calibration/TransmitterModel.h"

#include "calibration/CalibrationMetaTypes.h"
#include "calibration/JexItem.h"
#include "calibration/TxItem.h"
#include "vtlib/base/TransmitterTypes.h"

TransmitterModel::TransmitterModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(new BaseTxItem(BaseTxItem::RootItem, nullptr)) {
    registerCalibrationMetaTypes();
    for (int j = 0; j < JEX_TYPE_COUNT; ++j) {
        auto* unit = new JexItem(j, m_root);
        for (int id : jexArray[j].txIds)
            unit->addChild(new TxItem(id, unit));
        m_root->addChild(unit);
    }
}

TransmitterModel::~TransmitterModel() {
    // The model owns the root it created.
    delete m_root;
}

BaseTxItem* TransmitterModel::itemOf(const QModelIndex& index) const {
    // An invalid index stands for the root, so top-level queries reach the JEX units.
    return index.isValid() ? static_cast<BaseTxItem*>(index.internalPointer()) : m_root;
}

int TransmitterModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return itemOf(parent)->childCount();
}

int TransmitterModel::columnCount(const QModelIndex&) const {
    return 7;
}

QModelIndex TransmitterModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || row >= rowCount(parent))
        return QModelIndex();
    // The internal pointer is the child item; itemOf casts it back.
    return createIndex(row, column, itemOf(parent)->child(row));
}

QModelIndex TransmitterModel::parent(const QModelIndex& index) const {
    if (!index.isValid())
        return QModelIndex();
    BaseTxItem* p = itemOf(index)->parent();
    // JEX units sit directly under the root, so their parent is the invalid index.
    if (!p || p == m_root)
        return QModelIndex();
    return createIndex(p->row(), 0, p);
}

QVariant TransmitterModel::data(const QModelIndex& index, int role) const {
    // Also rejects a row beyond its parent's child count.
    if (!index.isValid() || index.row() >= rowCount(parent(index)))
        return QVariant();
    BaseTxItem* item = itemOf(index);
    if (role == Qt::UserRole)
        return static_cast<int>(item->getItemType());
    if (role != Qt::DisplayRole)
        return QVariant();
    if (item->getItemType() != BaseTxItem::JexUnitItem && item->getItemType() != BaseTxItem::TransmitterItem)
        return QVariant();
    return item->data(index.column());
}
