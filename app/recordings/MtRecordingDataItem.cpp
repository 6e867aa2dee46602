/*
 * Sets up an MT recording row by writing REC_TYPE_MT into its recording-type cell at construction.
 */
#include "recordings/MtRecordingDataItem.h"

MtRecordingDataItem::MtRecordingDataItem(SiteTreeItemTypes type, RecordingTreeItem* parent) : RecordingDataItem(type, parent) {
    setData(RecordingDataCol::RecordingTypeCol, QVariant::fromValue(REC_TYPE_MT));
}
