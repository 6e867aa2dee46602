#include "procmeta/ProcmetaData.h"

#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"

QVariant ProcmetaData::getChanData(ProcessingComponents component, int column, int role) const {
    const auto it = channels.find(component);
    if (it == channels.end() || !it->channelItem)
        return {};
    return it->channelItem->data(column, role);
}

QVariant ProcmetaData::getRecData(ProcessingComponents component, int column, int role) const {
    const auto it = channels.find(component);
    if (it == channels.end())
        return {};
    const RecordingDataItem* item = recordingItems.value(it->recordingId, nullptr);
    return item ? item->data(column, role) : QVariant();
}
