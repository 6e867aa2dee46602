/*
 * Registers the calibration enumerations and two list types with Qt's meta-type system under their
 * spelled-out names.
 */
#include "calibration/CalibrationMetaTypes.h"

void registerCalibrationMetaTypes() {
    // A function-local static is initialised once, even with concurrent callers, so repeated calls
    // cost only that check.
    static const bool done = [] {
        qRegisterMetaType<SensorType>("SensorType");
        qRegisterMetaType<SignalingMode>("SignalingMode");
        qRegisterMetaType<PowerSupply>("PowerSupply");
        qRegisterMetaType<SignalRange>("SignalRange");
        qRegisterMetaType<PinType>("PinType");
        qRegisterMetaType<AxisType>("AxisType");
        qRegisterMetaType<ReleaseState>("ReleaseState");
        qRegisterMetaType<ReceiverTypes>("ReceiverTypes");
        qRegisterMetaType<UniversalCalibrationType>("UniversalCalibrationType");
        qRegisterMetaType<QList<int>>("QList<int>");
        qRegisterMetaType<QList<QPair<int, UniversalCalibrationType>>>(
            "QList<QPair<int, UniversalCalibrationType>>");
        return true;
    }();
    (void)done;
}
