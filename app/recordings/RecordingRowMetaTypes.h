#pragma once

#include "common/DipoleLocRef.h"
#include "common/RecordingType.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "recordings/WarningInfo.h"

#include "vtlib/recording/ChannelMap.h"
#include "vtlib/recording/decimationScheme.h"

#include <QMetaType>
#include <QTimeZone>
#include <QVector>
#include <memory>
#include <string>

class VtChannel;

// Values that the recording and channel rows hold in their columns.
Q_DECLARE_METATYPE(RecordingType)
Q_DECLARE_METATYPE(QTimeZone)
Q_DECLARE_METATYPE(ChannelMap)
Q_DECLARE_METATYPE(decimationScheme)
Q_DECLARE_METATYPE(QVector<std::string>)
Q_DECLARE_METATYPE(std::shared_ptr<VtChannel>)

// Registers the row types under their own names ("RecordingType", "ChannelMap",
// "ChannelType", "DipoleLocRef", "QTimeZone", "QVector<string>", "shared_ptr<VtChannel>", "WarningInfo");
// runs once, whoever calls it first. Every row calls it when it is built.
void registerRecordingRowMetaTypes();
