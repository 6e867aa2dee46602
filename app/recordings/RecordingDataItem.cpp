#include "recordings/RecordingDataItem.h"

RecordingDataItem::~RecordingDataItem() = default;

QVariant RecordingDataItem::data(int, int) const {
    return {};
}
