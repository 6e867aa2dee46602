#pragma once

#include <QtGlobal>

// Kind of remote reference of a processing run; held in 16 bits.
enum ReferenceType : quint16 {
    REFERENCE_ELECTRIC = 0,
    REFERENCE_MAGNETIC = 1,
};
