#pragma once

#include <QMetaType>
#include <QtGlobal>

// The output parameter of an MT workbench and of the MT result plots.
enum OutputMode : quint16 {
    OutputResistivity = 0,
    OutputImpedance = 1,
    OutputTipper = 2,
    OutputNone = 0xFFFF
};
Q_DECLARE_METATYPE(OutputMode)
