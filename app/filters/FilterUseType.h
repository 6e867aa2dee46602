#pragma once

#include <QMetaType>

// The slot under which the recording proxy installs a layer: a new layer of a kind replaces
// the previous one of that kind. -1 is a layer not installed by kind (just built, or private).
enum FilterUseType : int {
    NoUseType = -1,
    SearchFilter = 0,
    GroupFilter = 1,
    UserFilter = 2,
    RecordingTypeFilter = 3,
};
Q_DECLARE_METATYPE(FilterUseType)
