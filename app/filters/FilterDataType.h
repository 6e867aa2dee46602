#pragma once

#include <QMetaType>

// Which rows of the recording tree a criterion tests.
enum FilterDataType : int {
    RecordingData = 0, // the recording row itself
    ChannelData = 1,   // the recording's channel rows; one passing channel is enough
};
Q_DECLARE_METATYPE(FilterDataType)
