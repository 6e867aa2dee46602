#include "recordings/ChannelDataItem.h"

ChannelDataItem::~ChannelDataItem() = default;

QVariant ChannelDataItem::data(int, int) const {
    return {};
}
