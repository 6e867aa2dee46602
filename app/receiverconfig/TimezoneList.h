#pragma once

#include "receiverconfig/TimezoneGroup.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

// Every time zone the platform knows, with its offset from UTC at one moment, as flat lists
// (index k of each describes the same zone) and as a three-level menu tree. Ids carry GPS in
// place of UTC; the plain "UTC" id is left out.
class TimezoneList {
public:
    TimezoneList();
    ~TimezoneList();

    void setOffsets(const QDateTime& when);
    // The same from a given id list and system zone id.
    void setOffsets(const QDateTime& when, const QList<QByteArray>& ids, const QByteArray& systemId);

    // Seconds east of UTC of zone index; an index outside the list takes the default zone.
    int getOffset(int index) const;
    QString getTz(int index) const;

    QStringList labels;
    QStringList tzIds;
    QList<int> offsets;
    QList<TimezoneGroup> menuTree;
    int defaultIndex = 0;

private:
    int resolve(int index) const;
};
