/*
 * Recording row whose RecordingTypeCol is set to CSAMT as soon as it is constructed.
 */
#include "recordings/CsamtRxRecordingDataItem.h"

CsamtRxRecordingDataItem::CsamtRxRecordingDataItem(SiteTreeItemTypes type, RecordingTreeItem* parent) : RecordingDataItem(type, parent) {
    setData(RecordingDataCol::RecordingTypeCol, QVariant::fromValue(REC_TYPE_CSAMT));
}
