#pragma once

#include "receiverconfig/LayoutGeometries.h"
#include "receiverconfig/ScheduleTypes.h"

#include "calibration/CalibrationMetaTypes.h"

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/TransmitterTypes.h"

#include <QMetaType>
#include <QVariant>

// The enumerations a configuration tree carries in its QVariants, by value.
Q_DECLARE_METATYPE(ChannelType)
Q_DECLARE_METATYPE(SurveyTechniques)

// Registers the types of the configuration tree (and the transmitter-schedule and catalogue
// types it holds) under their own names, once.
void registerConfigMetaTypes();

// A stored value as an integer, whether it was written as an int, a number text or one of the
// enumerations above; `ok` tells whether it converted.
int configValueToInt(const QVariant& value, bool* ok = nullptr);
