/*
 * A calibration type node whose column 0 display text is the family name of the type it stores.
 */
#include "calibration/CalTypeItem.h"

#include "calibration/CalibrationMetaTypes.h"

#include <QCoreApplication>

CalTypeItem::CalTypeItem(CalBaseItem* parent) : CalBaseItem(TypeLevel, parent) {}

QVariant CalTypeItem::familyName(const QVariant& type) {
    bool ok = false;
    const int t = type.toInt(&ok);
    // A value that is not a number shows the first family name; numbers outside 0 to 5 come back
    // unchanged.
    if (!ok)
        return QCoreApplication::translate("CalTypeItem", "ZRV");
    switch (t) {
    case 0:
    case 1: return QCoreApplication::translate("CalTypeItem", "ZRV");
    case 2:
    case 3: return QCoreApplication::translate("CalTypeItem", "KVR-4E");
    case 4:
    case 5: return QCoreApplication::translate("CalTypeItem", "High Freq ZRV");
    default: return type;
    }
}

QVariant CalTypeItem::data(int column, int role) const {
    if (column == 0 && role == Qt::DisplayRole)
        return familyName(value(0));
    return CalBaseItem::data(column, role);
}
