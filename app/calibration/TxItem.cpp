/*
 * Supplies one transmitter row's column values from the transmitter table, indexed by its id, plus
 * a computed rank.
 */
#include "calibration/TxItem.h"

#include "calibration/CalibrationMetaTypes.h"
#include "vtlib/base/TransmitterTypes.h"

TxItem::TxItem(int txId, BaseTxItem* parent) : BaseTxItem(TransmitterItem, parent), m_txId(txId) {}

QVariant TxItem::data(int column) const {
    const bool known = m_txId >= 0 && m_txId < TX_TYPE_COUNT;
    switch (column) {
    case 0: return m_txId;
    case 1:
        // Rank: id 3 first, then 4, 1, 2; any other id gets 5.
        switch (m_txId) {
        case 3: return 0;
        case 4: return 1;
        case 1: return 2;
        case 2: return 3;
        default: return 5;
        }
    // Ids outside the table give an invalid QVariant for the table columns.
    case 2: return known ? QString::fromLatin1(txArray[m_txId].name) : QVariant();
    case 4: return known ? QVariant(txArray[m_txId].selectable) : QVariant();
    case 5: return known ? QVariant::fromValue<quint64>(txArray[m_txId].surveyTechniques) : QVariant();
    case 6: return known ? QVariant::fromValue(txArray[m_txId].currentSensor) : QVariant();
    default: return QVariant();
    }
}
