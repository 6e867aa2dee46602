#pragma once

#include <QtGlobal>

// The curve a mask, a mask range or a range item belongs to.
enum CurveType : quint16 {
    CurveXY = 0,
    CurveYX = 1,
    CurveRangeSelection = 2, // time and frequency range selections
    CurveNone = 3,           // no curve chosen
    CurvePlainBand = 4       // plain bands
};

// Direction of a key step of a range edge or a selector.
enum BumpDirection : int { BumpIncrease = 0, BumpDecrease = 1 };
