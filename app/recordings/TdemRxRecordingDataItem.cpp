#include "recordings/TdemRxRecordingDataItem.h"

TdemRxRecordingDataItem::TdemRxRecordingDataItem(SiteTreeItemTypes type, RecordingTreeItem* parent) : RecordingDataItem(type, parent) {
    setData(RecordingDataCol::RecordingTypeCol, QVariant::fromValue(REC_TYPE_TDEM));
    setData(RecordingDataCol::ManualGateDelay, 0.0);
    // The TDEM views divide stacked decay voltages by this.
    setData(RecordingDataCol::DecayNormalisation, 1000);
}
