#pragma once

#include "calibration/BaseTxItem.h"

// A JEX unit (transmitter driver): a row of the JEX table.
class JexItem : public BaseTxItem {
public:
    JexItem(int jexIndex, BaseTxItem* parent);
    // 0 index, 1 sort rank, 2 name, 3 selectable, 4 the ids of its transmitters (QList<int>).
    QVariant data(int column) const override;
    int jexIndex() const { return m_jexIndex; }

private:
    int m_jexIndex;
};
