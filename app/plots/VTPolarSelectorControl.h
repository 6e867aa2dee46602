#pragma once

#include <QMetaType>

// The part of the polar selector that the pointer or a key acts on.
enum VTPolarSelectorControl {
    SelectorOuterCircle = 0, // the maximum magnitude
    SelectorInnerCircle = 1, // the minimum magnitude
    SelectorEndLine = 2,     // the end angle
    SelectorStartLine = 3,   // the start angle
    SelectorNoControl = 4
};
Q_DECLARE_METATYPE(VTPolarSelectorControl)
