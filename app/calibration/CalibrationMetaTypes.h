#pragma once

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/UniversalCalibrationType.h"

#include <QList>
#include <QMetaType>
#include <QPair>

// The catalogue enumerations travel in QVariants; their variants convert to int.
Q_DECLARE_METATYPE(SensorType)
Q_DECLARE_METATYPE(SignalingMode)
Q_DECLARE_METATYPE(PowerSupply)
Q_DECLARE_METATYPE(SignalRange)
Q_DECLARE_METATYPE(PinType)
Q_DECLARE_METATYPE(AxisType)
Q_DECLARE_METATYPE(ReleaseState)
Q_DECLARE_METATYPE(ReceiverTypes)
Q_DECLARE_METATYPE(UniversalCalibrationType)

// Registers the types above under their own names, once.
void registerCalibrationMetaTypes();
