#pragma once

#include <QMetaType>
#include <QStringList>

// Warnings of a recording or channel row: flag bits (1 a warning, 2 an error) and the
// messages in the order they were found.
struct WarningInfo {
    enum Flag : int { Warning = 1, Error = 2 };

    int flags = 0;
    QStringList messages;

    bool operator==(const WarningInfo& other) const {
        return flags == other.flags && messages == other.messages;
    }
    bool operator!=(const WarningInfo& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(WarningInfo)
