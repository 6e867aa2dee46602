#pragma once

#include <QMetaType>
#include <QStringList>

// Warnings of an item for display: a flag word (0 none, 1 warning, 2 error) and the messages.
struct WarningInfo {
    int flags = 0;
    QStringList messages;
};
Q_DECLARE_METATYPE(WarningInfo)
