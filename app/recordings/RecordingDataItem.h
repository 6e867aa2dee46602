#pragma once

#include "vtlib/recording/ChannelMap.h"

#include <QMetaType>
#include <QVariant>

// Column 46 of a recording row holds its channel map.
Q_DECLARE_METATYPE(ChannelMap)

// One recording row of the recording library. The processing-metadata readers also build rows
// for a site; their owner deletes them through the virtual destructor.
class RecordingDataItem {
public:
    virtual ~RecordingDataItem();
    // The cell (column, role) of the row; invalid when the row has no such cell.
    virtual QVariant data(int column, int role) const;
};
