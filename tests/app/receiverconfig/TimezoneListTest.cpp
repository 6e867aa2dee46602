// The time-zone catalogue from a fixed id list at fixed moments.
#include "receiverconfig/TimezoneList.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The ids mix nested paths, a slash-free name, half-hour and 45-minute offsets, and three UTC
// spellings, so renaming, grouping and label formatting are all exercised.
const QList<QByteArray> IDS = {"America/Argentina/Buenos_Aires",
                               "America/St_Johns",
                               "Asia/Kathmandu",
                               "Asia/Kolkata",
                               "EST",
                               "Etc/UTC",
                               "Europe/Berlin",
                               "UTC",
                               "UTC+01:00"};

// Fixed mid-January and mid-July moments in UTC give each daylight-saving zone both of its
// offsets.
const QDateTime JANUARY(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
const QDateTime JULY(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);

TimezoneList listAt(const QDateTime& when, const QByteArray& systemId = "Europe/Berlin") {
    TimezoneList list;
    // setOffsets computes each zone's offset at the given moment, and the system id chooses the
    // default index.
    list.setOffsets(when, IDS, systemId);
    return list;
}

// The menu texts in walk order: a group without subgroups, a subgroup without entries and
// each entry are one item each.
QStringList walk(const TimezoneList& list) {
    QStringList items;
    for (const TimezoneGroup& g : list.menuTree) {
        if (g.subgroups.isEmpty())
            items << g.name;
        for (const TimezoneSubgroup& s : g.subgroups) {
            if (s.entries.isEmpty())
                items << s.name;
            // A subgroup's entries are appended in their stored order after it.
            items << s.entries;
        }
    }
    return items;
}

} // namespace

TEST(TimezoneListTest, LabelsIdsAndOffsets) {
    // The test stops at once if the platform lacks time-zone data, since every later offset
    // depends on it.
    ASSERT_TRUE(QTimeZone("Asia/Kathmandu").isValid()) << "time-zone data missing";
    const TimezoneList list = listAt(JANUARY);
    // Nine ids give eight, and no name keeps UTC: Etc/GPS and GPS+01:00 appear where the UTC ids
    // were, in input order.
    EXPECT_EQ(list.tzIds, QStringList({"America/Argentina/Buenos_Aires", "America/St_Johns", "Asia/Kathmandu",
                                       "Asia/Kolkata", "EST", "Etc/GPS", "Europe/Berlin", "GPS+01:00"}));
    EXPECT_EQ(list.labels[0], "America/Argentina/Buenos_Aires (GMT-03:00)");
    EXPECT_EQ(list.labels[2], "Asia/Kathmandu (GMT+05:45)");
    EXPECT_EQ(list.labels[3], "Asia/Kolkata (GMT+05:30)");
    EXPECT_EQ(list.labels[5], "Etc/GPS (GMT+00:00)");
    EXPECT_EQ(list.labels[7], "GPS+01:00 (GMT+01:00)");
    // Offsets are seconds east of GMT: -12600 is minus 3.5 hours, shown as GMT-03:30.
    EXPECT_EQ(list.offsets[1], -12600);
    EXPECT_EQ(list.offsets[6], 3600);
    EXPECT_EQ(list.labels[1], "America/St_Johns (GMT-03:30)");
    for (const QString& id : list.tzIds)
        EXPECT_FALSE(id.contains("UTC")) << id.toStdString();

    const TimezoneList summer = listAt(JULY);
    // In July St_Johns moves to -9000, which is minus 2.5 hours, and Berlin from 3600 to 7200.
    EXPECT_EQ(summer.offsets[1], -9000);
    EXPECT_EQ(summer.labels[1], "America/St_Johns (GMT-02:30)");
    EXPECT_EQ(summer.offsets[6], 7200);
    EXPECT_EQ(summer.labels[6], "Europe/Berlin (GMT+02:00)");
}

TEST(TimezoneListTest, MenuTreeMeetsTheZonesInIndexOrder) {
    const TimezoneList list = listAt(JANUARY);
    QStringList groups;
    for (const TimezoneGroup& g : list.menuTree)
        groups << g.name;
    // Groups are the first path part. EST, which has no slash, is a group named by its own label,
    // and GPS+01:00 falls under a GPS group.
    EXPECT_EQ(groups, QStringList({"America", "Asia", "EST (GMT-05:00)", "Etc", "Europe", "GPS"}));
    EXPECT_EQ(list.menuTree[0].subgroups[0].name, "Argentina");
    EXPECT_EQ(list.menuTree[0].subgroups[0].entries, QStringList({"Buenos_Aires (GMT-03:00)"}));
    EXPECT_EQ(list.menuTree[3].subgroups[0].name, "GPS (GMT+00:00)");
    EXPECT_EQ(list.menuTree[5].subgroups[0].name, "GPS+01:00 (GMT+01:00)");

    // Walking the tree yields one item per label, in label order, and each item is the tail of its
    // label, which ties menu positions to list indexes.
    const QStringList items = walk(list);
    ASSERT_EQ(items.size(), list.labels.size());
    for (int k = 0; k < items.size(); ++k)
        EXPECT_TRUE(list.labels[k].endsWith(items[k])) << k << " " << items[k].toStdString();
}

TEST(TimezoneListTest, DefaultZoneAndIndexesOutsideTheList) {
    const TimezoneList list = listAt(JANUARY, "Europe/Berlin");
    // Europe/Berlin is index 6. An index of -1 or one past the end falls back to the default zone,
    // giving 3600 and Berlin.
    EXPECT_EQ(list.defaultIndex, 6);
    EXPECT_EQ(list.getOffset(-1), 3600);
    EXPECT_EQ(list.getOffset(list.tzIds.size()), 3600);
    EXPECT_EQ(list.getTz(-1), "Europe/Berlin");
    EXPECT_EQ(list.getTz(3), "Asia/Kolkata");
    EXPECT_EQ(list.getOffset(3), 19800);

    // The UTC id is renamed away, so it matches nothing; like an unknown zone, it leaves the
    // default index at 0.
    EXPECT_EQ(listAt(JANUARY, "UTC").defaultIndex, 0);
    EXPECT_EQ(listAt(JANUARY, "Pacific/Nowhere").defaultIndex, 0);

    TimezoneList empty;
    // With no ids there are no labels and no tree; offsets fall back to 0 and getTz returns a null
    // string.
    empty.setOffsets(JANUARY, {}, "Europe/Berlin");
    EXPECT_TRUE(empty.labels.isEmpty());
    EXPECT_TRUE(empty.menuTree.isEmpty());
    EXPECT_EQ(empty.getOffset(-1), 0);
    EXPECT_EQ(empty.getOffset(0), 0);
    EXPECT_EQ(empty.getTz(0), QString());
}

TEST(TimezoneListTest, PlatformListIsReadWhole) {
    // The default constructor reads the platform's own zone list. The checks hold whatever the
    // list holds: parallel arrays of equal size, no bare UTC, and a tree that covers every label.
    const TimezoneList list;
    EXPECT_EQ(list.labels.size(), list.tzIds.size());
    EXPECT_EQ(list.offsets.size(), list.tzIds.size());
    EXPECT_GT(list.tzIds.size(), 100);
    EXPECT_FALSE(list.tzIds.contains("UTC"));
    EXPECT_EQ(walk(list).size(), list.labels.size());
}
