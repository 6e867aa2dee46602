#pragma once

#include <QMetaType>
#include <QtGlobal>

// How a workbench's results were computed; uncombined workbenches are shown but not edited.
enum MTEditingType : quint16 { MTEditingUncombined = 0, MTEditingCombined = 1 };
Q_DECLARE_METATYPE(MTEditingType)
