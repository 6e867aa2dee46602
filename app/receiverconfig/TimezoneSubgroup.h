#pragma once

#include <QString>
#include <QStringList>

// Second level of the time-zone menu: a region and the zones in it.
struct TimezoneSubgroup {
    QString name;
    QStringList entries;
};
