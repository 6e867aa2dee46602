#pragma once

#include <Qt>

// Data roles of the mask model's items (see VTMask).
enum MaskItemRole {
    RecordRole = Qt::UserRole + 1,       // 257, every level: MaskGroupHeader, FreqInfo or CurveInfo
    RotationRole = Qt::UserRole + 2,     // group: rotation in the model's phase unit
    OutputModeRole = Qt::UserRole + 3,   // group: OutputMode
    FrequencyRole = Qt::UserRole + 4,    // frequency: Hz
    RotationTypeRole = Qt::UserRole + 5, // group: 0 user angle, 1 strike angle
    LevelRole = Qt::UserRole + 10,       // 266, every level: 1 group, 2 frequency, 3 curve
    UidRole = Qt::UserRole + 11,
    WorkbenchIdRole = Qt::UserRole + 12,
    WorkbenchNameRole = Qt::UserRole + 13,
    RobustIdRole = Qt::UserRole + 14, // group and curve
    RobustNameRole = Qt::UserRole + 15,
    MPIdRole = Qt::UserRole + 16, // group and curve
    MPNameRole = Qt::UserRole + 17,
    TimeIdRole = Qt::UserRole + 18, // group and curve
    TimeNameRole = Qt::UserRole + 19,
    RobustDataRole = Qt::UserRole + 20, // 276, curve: RobustMaskData
    MPDataRole = Qt::UserRole + 21,     // curve: MPMaskRange
    TimeDataRole = Qt::UserRole + 22,   // curve: QList<TimeMaskRange>
    RobustAlgorithmRole = Qt::UserRole + 23,
    RobustAttackRole = Qt::UserRole + 24,
    RobustRejectRole = Qt::UserRole + 25,
    StatusRole = Qt::UserRole + 26, // 282, group: ItemStatus
    EditingTypeRole = Qt::UserRole + 27
};
