#pragma once

#include "calibration/BaseTxItem.h"

// A transmitter: a row of the transmitter table.
class TxItem : public BaseTxItem {
public:
    TxItem(int txId, BaseTxItem* parent);
    // 0 id, 1 sort rank, 2 name, 4 selectable, 5 survey techniques (quint64),
    // 6 the sensor type of its current sensor.
    QVariant data(int column) const override;
    int txId() const { return m_txId; }

private:
    int m_txId;
};
