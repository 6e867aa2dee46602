#pragma once

#include "recordings/RecordingRowMetaTypes.h"
#include "vtlib/recording/decimationScheme.h"

#include <QMetaType>
#include <QVariant>

// Reading enum and scheme cells of recording rows, which hold some enums as registered types
// and others as plain numbers.
namespace RowValue {

template <typename E>
E enumOf(const QVariant& v, E fallback = E(0)) {
    if constexpr (QMetaTypeId2<E>::Defined) {
        if (v.userType() == qMetaTypeId<E>())
            return v.value<E>();
    }
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? E(i) : fallback;
}

inline decimationScheme schemeOf(const QVariant& v) {
    if (v.userType() == qMetaTypeId<decimationScheme>())
        return v.value<decimationScheme>();
    return decimationScheme(v.toUInt());
}

} // namespace RowValue
