#pragma once

#include "calibration/CalBaseItem.h"

// One calibration type present in the library; column 0 holds the type.
class CalTypeItem : public CalBaseItem {
public:
    explicit CalTypeItem(CalBaseItem* parent);
    // Column 0, display role: the family name of the type.
    QVariant data(int column, int role) const override;

    // "ZRV", "KVR-4E" or "High Freq ZRV" for types 0 to 5; other values shown as they are.
    static QVariant familyName(const QVariant& type);
};
