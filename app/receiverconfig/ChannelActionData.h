#pragma once

#include "receiverconfig/ChannelSettingsItem.h"

#include <QMetaType>
#include <QPair>
#include <QVariant>

// What a channel-menu action writes: the channel-settings column and its new value.
using ChannelActionData = QPair<ChannelSettingsItem::ChannelSettingsColumn, QVariant>;
Q_DECLARE_METATYPE(ChannelActionData)
