/*
 * Registers the value types a configuration tree stores in its QVariants, once per process, and
 * reads any stored value back as an int. Enumeration values are read as their own types and cast,
 * so callers need not know how a column was stored.
 */
#include "receiverconfig/ConfigMetaTypes.h"

#include "receiverconfig/txScheduleRecord_t.h"

void registerConfigMetaTypes() {
    // A function-local static is initialised once, thread-safely, so each item constructor can
    // call this cheaply.
    static const bool done = [] {
        registerCalibrationMetaTypes();
        registerTxScheduleMetaTypes();
        qRegisterMetaType<ChannelType>("ChannelType");
        qRegisterMetaType<SurveyTechniques>("SurveyTechniques");
        qRegisterMetaType<ScheduleTypes>("ScheduleTypes");
        qRegisterMetaType<LayoutGeometries>("LayoutGeometries");
        return true;
    }();
    (void)done;
}

// Tests the stored type against each registered enumeration by exact id. Anything else goes
// through QVariant::toInt: the text "12" gives 12, "abc" fails.
int configValueToInt(const QVariant& value, bool* ok) {
    bool converted = false;
    int result = 0;
    const int type = value.userType();
    if (type == qMetaTypeId<SurveyTechniques>())
        result = static_cast<int>(value.value<SurveyTechniques>()), converted = true;
    else if (type == qMetaTypeId<ReceiverTypes>())
        result = static_cast<int>(value.value<ReceiverTypes>()), converted = true;
    else if (type == qMetaTypeId<ChannelType>())
        result = static_cast<int>(value.value<ChannelType>()), converted = true;
    else if (type == qMetaTypeId<ScheduleTypes>())
        result = static_cast<int>(value.value<ScheduleTypes>()), converted = true;
    else if (type == qMetaTypeId<LayoutGeometries>())
        result = static_cast<int>(value.value<LayoutGeometries>()), converted = true;
    else if (type == qMetaTypeId<SensorType>())
        result = static_cast<int>(value.value<SensorType>()), converted = true;
    else
        result = value.toInt(&converted);
    if (ok)
        *ok = converted;
    // A failed conversion always yields 0, so callers that pass no `ok` read an empty or
    // unconvertible value as 0.
    return converted ? result : 0;
}
