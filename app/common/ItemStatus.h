#pragma once

#include <QMetaType>
#include <QtGlobal>

// Approval state of a recording or processed site. Stored in files as "unapproved",
// "approved" and "rejected"; the numbers travel in QVariants and settings.
enum ItemStatus : quint8 {
    ITEM_UNAPPROVED = 0,
    ITEM_APPROVED = 1,
    ITEM_REJECTED = 2,
};
Q_DECLARE_METATYPE(ItemStatus)
