/*
 * Builds the zone lists from a list of platform ids at one moment. Each id except "UTC" adds one
 * entry to tzIds, offsets and labels at the same index, and its '/'-separated parts place it in
 * menuTree. resolve sends any out-of-range index to defaultIndex, so getOffset and getTz accept
 * any index. On an empty list they return 0 and an empty string. Every call to setOffsets clears
 * all state first, so calling it again with another moment rebuilds the lists rather than
 * appending to them.
 */
#include "receiverconfig/TimezoneList.h"

#include <QTimeZone>

#include <cstdlib>

TimezoneList::TimezoneList() {
    setOffsets(QDateTime::currentDateTime());
}

TimezoneList::~TimezoneList() = default;

void TimezoneList::setOffsets(const QDateTime& when) {
    setOffsets(when, QTimeZone::availableTimeZoneIds(), QTimeZone::systemTimeZoneId());
}

void TimezoneList::setOffsets(const QDateTime& when, const QList<QByteArray>& ids, const QByteArray& systemId) {
    labels.clear();
    tzIds.clear();
    offsets.clear();
    menuTree.clear();
    defaultIndex = 0;

    for (const QByteArray& id : ids) {
        if (id == "UTC")
            continue;
        // tzIds.size() before the append is the index this zone is about to get. If the system id
        // is absent, or is "UTC", the default stays 0.
        if (id == systemId)
            defaultIndex = tzIds.size();

        // The offset is taken at `when`, so a zone with daylight saving gets the offset in force
        // at that moment.
        const int offset = QTimeZone(id).offsetFromUtc(when);
        const QString name = QString::fromLatin1(id).replace(QLatin1String("UTC"), QLatin1String("GPS"));
        tzIds.append(name);
        offsets.append(offset);
        const int absolute = std::abs(offset);
        // Example: offset -19800 gives absolute 19800, which is 5 h and 30 min, so the text is "
        // (GMT-05:30)". Leftover seconds are dropped.
        const QString offsetText =
            QString::asprintf(" (GMT%s%02d:%02d)", offset < 0 ? "-" : "+", absolute / 3600, (absolute % 3600) / 60);
        labels.append(name + offsetText);

        // Fixed-offset zones gather under one "GPS" group.
        QStringList parts = name.split(QLatin1Char('/'));
        // Example: the single part "GPS+05:30" becomes ["GPS", "GPS+05:30"]. It then lands as a
        // subgroup of "GPS" that carries its offset in its own name.
        if (parts.first().contains(QLatin1String("GPS+")) || parts.first().contains(QLatin1String("GPS-"))) {
            parts.append(parts.first());
            parts[0] = QStringLiteral("GPS");
        }

        // A linear search, so groups and subgroups keep the order in which they were first seen.
        int g = 0;
        while (g < menuTree.size() && menuTree[g].name != parts[0])
            ++g;
        if (g == menuTree.size())
            menuTree.append(TimezoneGroup{parts[0], {}});
        TimezoneGroup& group = menuTree[g];

        // A one-part id is a group on its own. The zone's offset goes into the group's name.
        if (parts.size() == 1) {
            group.name += offsetText;
            continue;
        }
        int s = 0;
        while (s < group.subgroups.size() && group.subgroups[s].name != parts[1])
            ++s;
        if (s == group.subgroups.size())
            group.subgroups.append(TimezoneSubgroup{parts[1], {}});
        TimezoneSubgroup& subgroup = group.subgroups[s];
        if (parts.size() == 2)
            subgroup.name += offsetText;
        else
            subgroup.entries.append(parts[2] + offsetText);
    }
}

// Example: with 10 zones and defaultIndex 3, both -1 and 10 resolve to 3.
int TimezoneList::resolve(int index) const {
    if (index < 0 || index >= tzIds.size())
        index = defaultIndex;
    // An empty list has no default zone either.
    return index < tzIds.size() ? index : -1;
}

int TimezoneList::getOffset(int index) const {
    const int k = resolve(index);
    return k < 0 ? 0 : offsets.at(k);
}

QString TimezoneList::getTz(int index) const {
    const int k = resolve(index);
    return k < 0 ? QString() : tzIds.at(k);
}
