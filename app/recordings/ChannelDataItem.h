#pragma once

#include <QVariant>

// One channel row under a recording row of the recording library.
class ChannelDataItem {
public:
    virtual ~ChannelDataItem();
    // The cell (column, role) of the row; column 0 is the channel tag.
    virtual QVariant data(int column, int role) const;
};
