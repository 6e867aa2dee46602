/*
 * Supplies one JEX unit row's column values from the unit table, indexed by the unit's own index,
 * and lists the ids of its transmitter children.
 */
#include "calibration/JexItem.h"

#include "vtlib/base/TransmitterTypes.h"

JexItem::JexItem(int jexIndex, BaseTxItem* parent) : BaseTxItem(JexUnitItem, parent), m_jexIndex(jexIndex) {}

QVariant JexItem::data(int column) const {
    // An index outside the table gives an invalid QVariant for the table columns instead of
    // reading out of range.
    const bool known = m_jexIndex >= 0 && m_jexIndex < JEX_TYPE_COUNT;
    switch (column) {
    case 0: return m_jexIndex;
    // Rank 0 for index 1, rank 1 for index 2, and rank 3 for every other index, including 0.
    case 1: return m_jexIndex == 1 ? 0 : m_jexIndex == 2 ? 1 : 3;
    case 2: return known ? QString::fromLatin1(jexArray[m_jexIndex].name) : QVariant();
    case 3: return known ? QVariant(jexArray[m_jexIndex].selectable) : QVariant();
    case 4: {
        QList<int> ids;
        for (int i = 0; i < childCount(); ++i)
            ids << child(i)->data(0).toInt();
        return QVariant::fromValue(ids);
    }
    default: return QVariant();
    }
}
