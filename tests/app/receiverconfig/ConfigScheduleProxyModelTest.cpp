// The schedule table over a configuration tree.
#include "receiverconfig/ConfigScheduleProxyModel.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypes.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Builds a UTC date-time from its parts; the expected texts below show the same hours and minutes
// that are passed in.
QDateTime at(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Fixture: a configuration tree with its stored "ConfigModel" group cleared, seen through the
// proxy as a flat table.
class ConfigScheduleProxyModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove("ConfigModel");
        tree.saveOnDestroy = false;
        // Rows of the proxy follow the children of the tree's schedule node from the moment it
        // gets its source.
        proxy.setSourceModel(&tree);
    }
    void setScheduleType(const QVariant& type) { tree.setData(tree.getScheduleIndex(0), type); }
    void setReceiverType(int type) {
        tree.setData(tree.getReceiverIndex(ReceiverPanelItem::ReceiverType), type);
    }
    // Collects the display text of every column of one proxy row.
    QStringList rowTexts(int row) const {
        QStringList texts;
        for (int column = 0; column < proxy.columnCount(); ++column)
            texts << proxy.index(row, column).data().toString();
        return texts;
    }
    QStringList headers() const {
        QStringList texts;
        for (int section = 0; section < proxy.columnCount(); ++section)
            texts << proxy.headerData(section, Qt::Horizontal).toString();
        return texts;
    }

    ConfigTreeModel tree;
    ConfigScheduleProxyModel proxy;
};
} // namespace

TEST_F(ConfigScheduleProxyModelTest, PassesTheTesterWithNoneOneAndSixSchedules) {
    // In Fatal mode the tester aborts at any breach of the model contract during every change that
    // follows, not only at construction.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Removing the only schedule row leaves an empty table, while the column count and headers
    // stay at four.
    tree.removeRows(0, 1, tree.getScheduleIndex(0));
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.columnCount(), 4);
    // With the default schedule type the two middle headers are blank.
    EXPECT_EQ(headers(), QStringList({"Schedule Name", "", "", "Duration"}));

    // reset brings back the single default row.
    tree.reset();
    EXPECT_EQ(proxy.rowCount(), 1);
    setScheduleType(Daily);
    // Each added recording runs one hour from 10+i o'clock, so proxy row r shows S(r-1) from
    // (9+r):00 to (10+r):00; row 1 is S0 from 10:00 to 11:00.
    for (int i = 0; i < 5; ++i)
        tree.addScheduledItem(QString("S%1").arg(i), at(2024, 1, 1, 10 + i, 0), at(2024, 1, 1, 11 + i, 0),
                              true, QModelIndex());
    ASSERT_EQ(proxy.rowCount(), 6);
    for (int row = 1; row < 6; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QModelIndex index = proxy.index(row, column);
            ASSERT_TRUE(index.isValid()) << row << "," << column;
            EXPECT_EQ(proxy.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32), so no cell is editable.
            EXPECT_EQ(int(proxy.flags(index)), 33);
        }
        EXPECT_EQ(rowTexts(row), QStringList({QString("S%1").arg(row - 1), QString("%1:00").arg(9 + row),
                                              QString("%1:00").arg(10 + row), "1.00 hour"}));
        EXPECT_FALSE(proxy.parent(proxy.index(row, 2)).isValid());
        EXPECT_EQ(proxy.rowCount(proxy.index(row, 0)), 0);
        // A proxy cell maps to the same row of the tree's schedule node, with column 0 as Name and
        // column 2 as Stop, and back again.
        EXPECT_EQ(proxy.mapToSource(proxy.index(row, 0)),
                  tree.getScheduledItemIndex(row, ScheduleDataItem::Name));
        EXPECT_EQ(proxy.mapFromSource(tree.getScheduledItemIndex(row, ScheduleDataItem::Stop)),
                  proxy.index(row, 2));
    }
    EXPECT_FALSE(proxy.index(6, 0).isValid());
    EXPECT_FALSE(proxy.index(0, 4).isValid());
    EXPECT_EQ(proxy.flags(QModelIndex()), Qt::NoItemFlags);
    // The table is read-only: neither an edit nor a removal goes through it, and the tree keeps
    // its six rows.
    EXPECT_FALSE(proxy.setData(proxy.index(1, 0), QString("renamed")));
    EXPECT_FALSE(proxy.removeRows(1, 1));
    EXPECT_EQ(tree.rowCount(tree.getScheduleIndex(0)), 6);

    tree.removeRows(2, 1, tree.getScheduleIndex(0));
    EXPECT_EQ(proxy.rowCount(), 5);
    ConfigTreeModel other;
    other.saveOnDestroy = false;
    // After deepCopy with a fresh model the table shows a single row, as a fresh tree has.
    tree.deepCopy(&other);
    EXPECT_EQ(proxy.rowCount(), 1);
}

TEST_F(ConfigScheduleProxyModelTest, TreeChangesReachTheTableAsItsOwnSignals) {
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy headersChanged(&proxy, &QAbstractItemModel::headerDataChanged);

    // "late" is added first; "early" starts a day before it and is expected at row 1, ahead of
    // "late".
    tree.addScheduledItem("late", at(2024, 1, 2, 0, 0), at(2024, 1, 2, 1, 0), true, QModelIndex());
    tree.addScheduledItem("early", at(2024, 1, 1, 0, 0), at(2024, 1, 1, 1, 0), true, QModelIndex());
    ASSERT_EQ(inserted.count(), 2);
    // rowsInserted carries an invalid parent, since the table is flat, and row 1 as its first row.
    EXPECT_FALSE(inserted.at(1).at(0).value<QModelIndex>().isValid());
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(proxy.index(1, 0).data().toString(), "early");

    // Changes elsewhere in the tree insert nothing here.
    tree.setChannelData(0, "E1", 2, false);
    EXPECT_EQ(inserted.count(), 2);
    // The channel change still reaches the table as one dataChanged whose bottom-right cell is the
    // last row and column, (2, 3).
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), proxy.index(2, 3));

    setScheduleType(Weekly);
    // Changing the schedule type emits headerDataChanged twice.
    EXPECT_EQ(headersChanged.count(), 2);
    tree.removeRows(1, 1, tree.getScheduleIndex(0));
    EXPECT_EQ(removed.count(), 1);
    // Removing tree row 1 removes "early", so "late" moves up to row 1.
    EXPECT_EQ(proxy.index(1, 0).data().toString(), "late");
    tree.reset();
    // A tree reset arrives as a single modelReset and leaves the one default row.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(proxy.rowCount(), 1);
}

TEST_F(ConfigScheduleProxyModelTest, HeadersAndTimesFollowTheScheduleType) {
    setReceiverType(0);
    const QDateTime start = at(2024, 5, 8, 14, 5); // a Wednesday
    tree.setData(tree.getScheduledItemIndex(0, ScheduleDataItem::Start), start);
    tree.setData(tree.getScheduledItemIndex(0, ScheduleDataItem::Stop), start.addSecs(7200));
    tree.setData(tree.getScheduledItemIndex(0, ScheduleDataItem::Duration), QString("2.00 hours"));

    // Day and month names come from the system locale so the expectations match any language; Qt
    // numbers Wednesday 3 and May 5.
    const QString wed = QLocale::system().dayName(3, QLocale::ShortFormat);
    const QString may = QLocale::system().monthName(5, QLocale::ShortFormat);
    // Types 1 to 4 each name the middle columns and format start and stop in their own way, with
    // type 1 showing fixed condition words and "---" instead of the stored times; 0, 9 and a
    // non-numeric value all fall back to blank middle columns.
    const struct {
        QVariant type;
        QStringList headers;
        QStringList row;
    } cases[] = {
        {1,
         {"Schedule Name", "Start Condition", "Stop Condition", "Duration"},
         {"Manual Override", "Power-On", "Button-Press", "---"}},
        {2,
         {"Schedule Name", "Start Date-Time", "Stop Date-Time", "Duration"},
         {"Manual Override", may + " 08 2024 - 14:05", may + " 08 2024 - 16:05", "2.00 hours"}},
        {3,
         {"Schedule Name", "Start Time", "Stop Time", "Duration"},
         {"Manual Override", "14:05", "16:05", "2.00 hours"}},
        {4,
         {"Schedule Name", "Start Day-Time", "Stop Day-Time", "Duration"},
         {"Manual Override", wed + " 14:05", wed + " 16:05", "2.00 hours"}},
        {0, {"Schedule Name", "", "", "Duration"}, {"Manual Override", "", "", "2.00 hours"}},
        {9, {"Schedule Name", "", "", "Duration"}, {"Manual Override", "", "", "2.00 hours"}},
        {QString("x"), {"Schedule Name", "", "", "Duration"}, {"Manual Override", "", "", "2.00 hours"}},
    };
    for (const auto& c : cases) {
        setScheduleType(c.type);
        EXPECT_EQ(headers(), c.headers) << c.type.toString().toStdString();
        EXPECT_EQ(rowTexts(0), c.row) << c.type.toString().toStdString();
    }

    // A section beyond the four columns still yields a header numbered from one, so section 5
    // gives "Column 6".
    EXPECT_EQ(proxy.headerData(5, Qt::Horizontal).toString(), "Column 6");
    EXPECT_FALSE(proxy.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(proxy.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // 132 is Qt::AlignHCenter (4) plus Qt::AlignVCenter (128), so the stop cell is centred both
    // ways.
    EXPECT_EQ(proxy.index(0, 2).data(Qt::TextAlignmentRole), QVariant(132));
    EXPECT_FALSE(proxy.index(0, 2).data(Qt::ToolTipRole).isValid());
}

TEST_F(ConfigScheduleProxyModelTest, FirstRowIsHiddenDetailOnEveryReceiverButTheLegacyOne) {
    setScheduleType(Auto);
    tree.addScheduledItem("next", at(2024, 1, 1, 0, 0), at(2024, 1, 1, 1, 0), true, QModelIndex());
    // On receiver types 1, 2, 10 and 255 row 0 shows "---" in every column but the name, while
    // later rows still show their conditions; only type 0 shows them on row 0 as well.
    for (int receiver : {1, 2, 10, 255}) {
        setReceiverType(receiver);
        EXPECT_EQ(rowTexts(0), QStringList({"Manual Override", "---", "---", "---"})) << receiver;
        EXPECT_EQ(rowTexts(1), QStringList({"next", "Power-On", "Button-Press", "---"})) << receiver;
    }
    setReceiverType(0);
    EXPECT_EQ(rowTexts(0), QStringList({"Manual Override", "Power-On", "Button-Press", "---"}));
}

TEST(ConfigScheduleProxyModelLifetimeTest, TableEmptiesWhenTheTreeGoesFirst) {
    ConfigScheduleProxyModel proxy;
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_FALSE(proxy.index(0, 0).data().isValid());
    // A persistent index taken while the tree lives must turn invalid once the tree is destroyed,
    // and the table must then report no rows.
    QPersistentModelIndex kept;
    {
        ConfigTreeModel tree;
        tree.saveOnDestroy = false;
        proxy.setSourceModel(&tree);
        kept = proxy.index(0, 1);
        EXPECT_TRUE(kept.isValid());
    }
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_FALSE(kept.isValid());
}
