#pragma once

#include "receiverconfig/TimezoneSubgroup.h"

#include <QList>
#include <QString>

// First level of the time-zone menu: a continent (or a zone without region).
struct TimezoneGroup {
    QString name;
    QList<TimezoneSubgroup> subgroups;
};
