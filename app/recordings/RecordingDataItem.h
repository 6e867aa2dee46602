#pragma once

#include "common/RecordingDataCol.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/RecordingTreeItem.h"

// One recording's row in the recording library tree, with a ChannelDataItem child per channel.
// The metadata loader stores the columns; data() converts some for display and computes others
// (times, summary, grid values, warnings, channel presence) on every call.
class RecordingDataItem : public RecordingTreeItem {
public:
    explicit RecordingDataItem(SiteTreeItemTypes type = RecordingItem,
                               RecordingTreeItem* parent = nullptr);

    // Same recording: equal unique IDs (column 0).
    bool operator==(const RecordingDataItem& other) const;
    bool operator!=(const RecordingDataItem& other) const { return !(*this == other); }

    QVariant data(int column, int role) const override;
    int columnCount() const override;
    QVariant headerData(int column) const override;

    // A true azimuth in degrees brought by whole turns into [-180, 180].
    static double wrapAzimuth(double degrees);

private:
    QString summaryHtml() const;
};
