#pragma once

#include "common/ChannelDataCols.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/RecordingTreeItem.h"

class RecordingDataItem;

// One channel's row under its recording row. Azimuth, dipole length and centre and the
// dipole's position are read from (and the azimuth written to) the recording row; the
// warnings are computed on request.
class ChannelDataItem : public RecordingTreeItem {
public:
    // Stores the tag in columns 0 and 43 and 0 in the dipole columns; does not append itself.
    explicit ChannelDataItem(const QString& tag = QString(), SiteTreeItemTypes type = ChannelItem,
                             RecordingDataItem* parent = nullptr);

    QVariant data(int column, int role) const override;
    void setData(int column, const QVariant& value) override;
    int columnCount() const override;
    QVariant headerData(int column) const override;

    // The WarningInfo of a magnetic or an electric channel.
    QVariant getMagChanWarnings() const;
    QVariant getElecChanWarnings() const;
};
