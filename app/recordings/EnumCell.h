#pragma once

#include <QVariant>

// An enum cell of the recording tree: stored as the enum's own meta type or as a plain integer.
template <typename T> int enumCellValue(const QVariant& v, int fallback) {
    if (v.userType() == qMetaTypeId<T>())
        return static_cast<int>(v.value<T>());
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : fallback;
}
