/*
 * Builds a transmitter recording row, preset to the JEX recording type with a zero transmitter
 * ramp time.
 */
#include "recordings/TxRecordingDataItem.h"

TxRecordingDataItem::TxRecordingDataItem(SiteTreeItemTypes type, RecordingTreeItem* parent) : RecordingDataItem(type, parent) {
    setData(RecordingDataCol::RecordingTypeCol, QVariant::fromValue(REC_TYPE_JEX));
    setData(RecordingDataCol::TxRampTime, 0.0);
}
