// The configuration tree model: shape, channel rules across recordings and sensors, schedules,
// copies and the remembered defaults.
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ChannelBankItem.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
const QString E = "E";

// Every test starts and ends with no remembered defaults; the test main keeps the whole store
// away from the user's.
class ConfigTreeModelTest : public ::testing::Test {
protected:
    // Each test starts and ends by clearing the group, because a model left with saveOnDestroy on
    // writes to the store when destroyed, and a later model would read those values back as its
    // defaults.
    void SetUp() override { clearGroup(); }
    void TearDown() override { clearGroup(); }
    // Removes only the "ConfigModel" group and syncs at once, so the next model, or a check that
    // the group is gone, sees the removal and not a cached copy.
    static void clearGroup() {
        QSettings settings;
        settings.remove("ConfigModel");
        settings.sync();
    }
    // Times are built in UTC so durations are not shifted by the local zone or a daylight-saving
    // change. For example, at(2024, 1, 1, 22, 0) is 22:00 on Monday 1 January 2024.
    static QDateTime at(int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    }
    // A value of the expected kind: ints compare through the enumerations they may be stored as.
    static bool same(const QVariant& actual, const QVariant& expected) {
        // When an int is expected, the actual value must convert through configValueToInt with ok
        // set and give the same number, so a stored enumeration matches its plain number. Any
        // other kind must match in both type and value, so a double 50.0 does not equal an int 50.
        if (expected.userType() == QMetaType::Int) {
            bool ok = false;
            return configValueToInt(actual, &ok) == expected.toInt() && ok;
        }
        return actual.userType() == expected.userType() && actual == expected;
    }
    // Writes the type into the ScheduleType column of the schedule node; the duration texts and
    // recordings read later depend on it.
    static void setType(ConfigTreeModel& model, int scheduleType) {
        model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), scheduleType);
    }
};

// Banks are the rows under column 0 of a recording, and channels are the rows under a bank, so
// this counts the channels of one bank in one recording.
int channelCountOfBank(const ConfigTreeModel& model, int recording, int bank) {
    return model.rowCount(model.index(bank, 0, model.getScheduledItemIndex(recording, 0)));
}
} // namespace

TEST_F(ConfigTreeModelTest, NewModelHasItsShapeAndPassesTheTester) {
    ConfigTreeModel model;
    // Turned off so the model writes nothing to the settings store when destroyed. Only the first
    // two models of the last test leave it on, to check what is remembered.
    model.saveOnDestroy = false;
    // Fatal mode stops at the first broken rule. The tester stays attached for the whole test, so
    // the later inserts, removal, reset and copy are checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // A new tree has four top-level rows and a single recording, the manual override. It has no
    // start or stop, so its duration reads "---".
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rowCount(model.getScheduleIndex(0)), 1);
    EXPECT_EQ(model.data(model.getScheduledItemIndex(0, ScheduleDataItem::Name)).toString(),
              "Manual Override");
    EXPECT_TRUE(model.data(model.getScheduledItemIndex(0, ScheduleDataItem::Start)).toDateTime().isNull());
    EXPECT_TRUE(model.data(model.getScheduledItemIndex(0, ScheduleDataItem::Stop)).toDateTime().isNull());
    EXPECT_EQ(model.data(model.getScheduledItemIndex(0, ScheduleDataItem::Duration)).toString(), "---");
    // The override holds three banks: five electric channels in bank 0, then H1–H3 in bank 1 and
    // H4–H6 in bank 2, as the tag lookups in a later test show.
    EXPECT_EQ(model.rowCount(model.getScheduledItemIndex(0, 0)), 3);
    EXPECT_EQ(channelCountOfBank(model, 0, 0), 5);
    EXPECT_EQ(channelCountOfBank(model, 0, 1), 3);
    EXPECT_EQ(channelCountOfBank(model, 0, 2), 3);
    const QModelIndex h6 = model.getChannelSettingsIndex(0, "H6", 0);
    // The root, the schedule, a recording and a channel all report the same 20 columns, so
    // columnCount does not vary with the node kind.
    for (const QModelIndex& parent :
         {QModelIndex(), model.getScheduleIndex(0), model.getScheduledItemIndex(0, 0), h6})
        EXPECT_EQ(model.columnCount(parent), 20);

    // Tree rule: a parent in another column has no rows, though index() still takes it.
    EXPECT_EQ(model.rowCount(model.getScheduleIndex(3)), 0);
    EXPECT_TRUE(model.index(0, 4, model.getScheduleIndex(3)).isValid());
    // A channel's parent is its bank in column 0; for H6 that is bank row 2 of the override.
    EXPECT_EQ(model.parent(h6), model.index(2, 0, model.getScheduledItemIndex(0, 0)));
    // The network node sits at the top level, so its parent is the invalid root.
    EXPECT_FALSE(model.parent(model.getNetworkIndex(5)).isValid());
    // The meta node gives no tooltip, yet its first column reads as a valid empty string rather
    // than an invalid variant.
    EXPECT_FALSE(model.data(model.getMetaIndex(0), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.getMetaIndex(0), Qt::EditRole), QVariant(QString("")));

    // The tester follows every change too.
    model.addScheduledItem("A", at(2024, 1, 2, 3, 4), at(2024, 1, 2, 5, 4), true, QModelIndex());
    model.addScheduledItem("B", at(2024, 1, 1, 3, 4), at(2024, 1, 2, 5, 4), true,
                           model.getScheduledItemIndex(1, 0));
    // Each of the remove, reset and deep-copy steps is a structural change that the attached
    // tester validates.
    model.removeRows(1, 1, model.getScheduleIndex(0));
    model.reset();
    ConfigTreeModel other;
    other.saveOnDestroy = false;
    model.deepCopy(&other);
}

// Each case reads one column of one node of a new model. An invalid expected value means the
// column itself must read as invalid.
TEST_F(ConfigTreeModelTest, EveryNodeKindStartsWithItsDefaults) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    using Getter = std::function<QModelIndex(int)>;
    const Getter meta = [&](int c) { return model.getMetaIndex(c); };
    const Getter receiver = [&](int c) { return model.getReceiverIndex(c); };
    const Getter schedule = [&](int c) { return model.getScheduleIndex(c); };
    const Getter recording = [&](int c) { return model.getScheduledItemIndex(0, c); };
    const Getter network = [&](int c) { return model.getNetworkIndex(c); };
    const Getter e3 = [&](int c) { return model.getChannelSettingsIndex(0, "E3", c); };
    const Getter h5 = [&](int c) { return model.getChannelSettingsIndex(0, "H5", c); };
    // Row 2 of the override's banks is the H4–H6 bank.
    const Getter bank = [&](int c) { return model.index(2, c, model.getScheduledItemIndex(0, 0)); };
    // none is an invalid variant, while empty is a valid empty string; the cases tell "unset"
    // apart from "blank".
    const QVariant none;
    const QString empty("");

    const struct {
        const char* what;
        Getter node;
        int column;
        QVariant expected;
    } cases[] = {
        {"company", meta, 0, empty},
        {"operator", meta, 1, empty},
        {"technique", meta, 2, 0},
        {"survey", meta, 3, empty},
        {"station", meta, 4, empty},
        {"geometry", meta, 5, 0},
        {"zone", meta, 6, empty},
        {"offset", meta, 7, 0},
        {"powerline", meta, 8, 0},
        {"tx mask", meta, 11, none},
        {"tx type", meta, 12, 0},
        {"tx serial", meta, 13, 0},
        {"loop length", meta, 14, none},
        {"wire", meta, 17, none},
        {"driver", meta, 18, none},
        {"tx sensor", meta, 19, none},
        {"power recovery", meta, 20, none},
        {"gps", meta, 21, 1},
        {"qzss", meta, 22, 1},
        {"beidou", meta, 23, 0},
        {"galileo", meta, 24, 0},
        {"glonass", meta, 25, 0},
        {"receiver", receiver, 0, 1},
        {"schedule type", schedule, 0, 0},
        {"number", recording, 0, 0},
        {"notes", recording, 5, empty},
        {"mode", recording, 6, 1},
        {"scheme", recording, 7, 11},
        {"density", recording, 8, none},
        {"rtmt", recording, 12, none},
        {"net mode", network, 0, 0},
        {"ip", network, 1, empty},
        {"keep password", network, 5, none},
        {"keep key", network, 12, none},
        {"keep mqtt", network, 17, none},
        {"rsync limit", network, 19, none},
        {"E tag", e3, 0, QString("E3")},
        {"E type", e3, 1, 0},
        {"E on", e3, 2, true},
        {"E lpf", e3, 3, 3},
        {"E gain", e3, 4, 3},
        {"E length1", e3, 5, 50.0},
        {"E length2", e3, 6, 50.0},
        {"E line", e3, 7, 20.0},
        {"E sensor", e3, 8, none},
        {"E shared", e3, 12, none},
        {"H tag", h5, 0, QString("H5")},
        {"H type", h5, 1, 1},
        {"H on", h5, 2, true},
        {"H lpf", h5, 3, 3},
        {"H gain", h5, 4, 1},
        {"H length", h5, 5, none},
        {"H sensor", h5, 8, 14},
        {"H name", h5, 9, QString("KCR-145")},
        {"H serial", h5, 10, 0},
        {"H bank", h5, 11, 1},
        {"H shared", h5, 12, false},
        {"bank number", bank, 0, 1},
        {"bank column", bank, 1, none},
    };
    // A case whose expected value is invalid needs an invalid read. All others go through same(),
    // so the 14 expected for the H5 sensor matches whatever enumeration it is stored as.
    for (const auto& c : cases) {
        const QVariant actual = model.data(c.node(c.column));
        if (!c.expected.isValid())
            EXPECT_FALSE(actual.isValid()) << c.what;
        else
            EXPECT_TRUE(same(actual, c.expected)) << c.what << ": " << actual.toString().toStdString();
    }
    // Meta columns 9 and 10 hold typed values read back with value<>(): a header whose sample rate
    // starts at 0, and an empty list of schedule records.
    EXPECT_EQ(model.data(meta(9)).value<txScheduleHeader_t>().sampleRate, 0u);
    EXPECT_TRUE(model.data(meta(10)).value<std::vector<txScheduleRecord_t>>().empty());
    // Receiver column 4 follows the default receiver type 1 from the "receiver" case, giving
    // receiverArray[1]'s base sampling rate as a uint.
    EXPECT_EQ(model.data(receiver(4)), QVariant(uint(receiverArray[1].baseSamplingRate)));
}

TEST_F(ConfigTreeModelTest, TagsWithoutAChannelGiveInvalidIndexes) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    // Tag lookup is exact. Lower case, a trailing space, an empty tag, numbers outside E1–E5 and
    // H1–H6, and an unknown letter all give an invalid index.
    for (const char* tag : {"h1", "E9", "H1 ", "", "E0", "H7", "E6", "E7", "E8", "C1"})
        EXPECT_FALSE(model.getChannelSettingsIndex(0, tag, 2).isValid()) << tag;
    EXPECT_FALSE(model.getChannelSettingsIndex(1, "E1", 2).isValid()); // no such recording
    EXPECT_FALSE(model.getChannelSettingsIndex(-1, "H4", 2).isValid());
    // Reading an unknown tag gives an invalid variant, not a default value.
    EXPECT_FALSE(model.getChannelData(0, "E7", 2).isValid());

    // H4 is row 0 of bank 2 and keeps the column asked for. E5 is row 4 of bank 0, and H3 belongs
    // to bank 1.
    const QModelIndex h4 = model.getChannelSettingsIndex(0, "H4", 2);
    EXPECT_EQ(h4.row(), 0);
    EXPECT_EQ(h4.column(), 2);
    EXPECT_EQ(h4.parent().row(), 2);
    EXPECT_EQ(model.getChannelSettingsIndex(0, "E5", 0).row(), 4);
    EXPECT_EQ(model.getChannelSettingsIndex(0, "H3", 0).parent().row(), 1);

    // A write meant for E7 used to land on E1.
    QSignalSpy changed(&model, qOverload<>(&ConfigTreeModel::dataChanged));
    // Writes to tags with no channel are refused, leave E1 unchanged and emit nothing. A write to
    // the invalid root is refused too.
    EXPECT_FALSE(model.setChannelData(0, "E7", 2, false));
    EXPECT_FALSE(model.setChannelData(0, "E8", 8, 5));
    EXPECT_EQ(model.getChannelData(0, "E1", 2), QVariant(true));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(model.setData(QModelIndex(), 1));
}

TEST_F(ConfigTreeModelTest, ChannelColumnsFollowTheirRulesAcrossRecordings) {
    const struct {
        const char* what;
        const char* tag;
        int column;
        QVariant value;
        // (recording, tag, expected) after the write; expected invalid: unchanged default.
        std::vector<std::tuple<int, const char*, QVariant>> expect;
    } cases[] = {
        {"length1 everywhere", "E2", 5, 75.0, {{0, "E2", 75.0}, {1, "E2", 75.0}, {1, "E1", 50.0}}},
        {"enabled in its own", "E2", 2, false, {{0, "E2", false}, {1, "E2", true}}},
        {"line length to every electric",
         "E4",
         7,
         33.0,
         {{0, "E1", 33.0}, {0, "E5", 33.0}, {1, "E1", 33.0}, {1, "E3", 33.0}}},
        {"serial everywhere", "H5", 10, 812, {{0, "H5", 812}, {1, "H5", 812}, {1, "H4", 0}}},
        {"gain in its own", "H1", 4, 2, {{0, "H1", 2}, {1, "H1", 1}}},
        {"type 19 is unknown", "H2", 8, 19, {{0, "H2", 0}, {1, "H2", 0}, {0, "H1", 14}}},
        {"negative type is unknown", "H2", 8, -3, {{0, "H2", 0}, {1, "H2", 0}}},
    };
    // Each case uses a fresh model with two recordings and writes one column of one channel in
    // recording 0. The results show the rules: length1 and serial reach the same tag in every
    // recording. Enabled and gain stay in their own recording. Line length reaches every electric
    // channel everywhere. Sensor types 19 and -3 are stored as 0 for that tag in all recordings.
    for (const auto& c : cases) {
        ConfigTreeModel model;
        model.saveOnDestroy = false;
        // The second recording is added before the spy starts, so only the write under test is
        // counted.
        model.addScheduledItem("second", at(2024, 3, 1, 8, 0), at(2024, 3, 1, 9, 0), true, QModelIndex());
        QSignalSpy changed(&model, qOverload<>(&ConfigTreeModel::dataChanged));
        EXPECT_TRUE(model.setData(model.getChannelSettingsIndex(0, c.tag, c.column), c.value)) << c.what;
        // One signal per write, however many channels in however many recordings the rule changed.
        EXPECT_EQ(changed.count(), 1) << c.what;
        for (const auto& [recording, tag, expected] : c.expect)
            EXPECT_TRUE(same(model.getChannelData(recording, tag, c.column), expected))
                << c.what << ": " << tag << " of " << recording << " reads "
                << model.getChannelData(recording, tag, c.column).toString().toStdString();
    }
}

TEST_F(ConfigTreeModelTest, ThreeAxisSensorIsSharedByItsBankUntilASingleAxisOneIsChosen) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    model.addScheduledItem("second", at(2024, 3, 1, 8, 0), at(2024, 3, 1, 9, 0), true, QModelIndex());

    // Type 5 on H1 sets the type, the name "Fluxgate FXG-70" and the shared flag in column 12 on
    // H1–H3 in both recordings. H4, in the other bank, keeps type 14 and stays unshared.
    ASSERT_TRUE(model.setChannelData(0, "H1", 8, 5));
    for (int recording : {0, 1}) {
        for (const char* tag : {"H1", "H2", "H3"}) {
            EXPECT_EQ(configValueToInt(model.getChannelData(recording, tag, 8)), 5) << tag;
            EXPECT_EQ(model.getChannelData(recording, tag, 9).toString(), "Fluxgate FXG-70") << tag;
            EXPECT_EQ(model.getChannelData(recording, tag, 12), QVariant(true)) << tag;
        }
        EXPECT_EQ(configValueToInt(model.getChannelData(recording, "H4", 8)), 14);
        EXPECT_EQ(model.getChannelData(recording, "H4", 12), QVariant(false));
    }
    // A shared bank switches on and off as one sensor, in its own recording only.
    model.setChannelData(1, "H2", 2, false);
    for (const char* tag : {"H1", "H2", "H3"}) {
        EXPECT_EQ(model.getChannelData(1, tag, 2), QVariant(false)) << tag;
        EXPECT_EQ(model.getChannelData(0, tag, 2), QVariant(true)) << tag;
    }
    // A recording added now takes the sensor of recording 0.
    model.addScheduledItem("third", at(2024, 3, 2, 8, 0), at(2024, 3, 2, 9, 0), true, QModelIndex());
    EXPECT_EQ(configValueToInt(model.getChannelData(2, "H3", 8)), 5);
    EXPECT_EQ(model.getChannelData(2, "H3", 9).toString(), "Fluxgate FXG-70");
    EXPECT_EQ(model.getChannelData(2, "H3", 12), QVariant(true));

    // Writing type 14 to any member of the shared bank, here H3, puts all of H1–H3 back to
    // "KCR-145", unshared, in all three recordings.
    ASSERT_TRUE(model.setChannelData(0, "H3", 8, 14));
    for (int recording : {0, 1, 2}) {
        for (const char* tag : {"H1", "H2", "H3"}) {
            EXPECT_EQ(configValueToInt(model.getChannelData(recording, tag, 8)), 14) << tag;
            EXPECT_EQ(model.getChannelData(recording, tag, 9).toString(), "KCR-145") << tag;
            EXPECT_EQ(model.getChannelData(recording, tag, 12), QVariant(false)) << tag;
        }
    }
    // Out of the catalogue: the unknown sensor's name, not bank-shared.
    EXPECT_TRUE(model.setChannelData(0, "H6", 8, 25));
    EXPECT_EQ(configValueToInt(model.getChannelData(1, "H6", 8)), 0);
    EXPECT_EQ(model.getChannelData(1, "H6", 9).toString(), "Unknown");
    EXPECT_EQ(model.getChannelData(1, "H6", 12), QVariant(false));
}

TEST_F(ConfigTreeModelTest, MagneticCountIsOfRecordingZeroAndTheReceiversChannels) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    model.addScheduledItem("second", at(2024, 3, 1, 8, 0), at(2024, 3, 1, 9, 0), true, QModelIndex());
    // The receiver type is written as its enumeration, and the expected count comes from that
    // receiver's numHChannels.
    model.setData(model.getReceiverIndex(0), QVariant::fromValue(RECEIVER_KVR6));
    const int magnetic = receiverArray[RECEIVER_KVR6].numHChannels;
    ASSERT_GE(magnetic, 2);
    EXPECT_EQ(model.getTotalMagEnabled(), magnetic);
    // Switching H2 off in recording 0 lowers the count by one. Switching H1 off in recording 1
    // does not count at all. H6 is set on only when the receiver has six channels, so the total
    // stays magnetic - 1 either way.
    model.setChannelData(0, "H2", 2, false);
    model.setChannelData(1, "H1", 2, false);
    model.setChannelData(0, "H6", 2, magnetic >= 6);
    EXPECT_EQ(model.getTotalMagEnabled(), magnetic - 1);
    // A receiver value of 255 gives a count of 0.
    model.setData(model.getReceiverIndex(0), 255);
    EXPECT_EQ(model.getTotalMagEnabled(), 0);
}

TEST_F(ConfigTreeModelTest, DurationTextsFollowTheScheduleType) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    // 1 January 2024 is a Monday, so these are Monday 22:00 and Monday 06:00.
    const QDateTime monday22 = at(2024, 1, 1, 22, 0);
    const QDateTime monday06 = at(2024, 1, 1, 6, 0);
    const struct {
        QVariant type;
        QDateTime start, stop;
        const char* text;
    } cases[] = {
        {3, monday22, monday06, "8.00 hours"},
        {3, monday06, at(2024, 1, 1, 7, 0), "1.00 hour"},
        {3, monday06, at(2024, 1, 3, 7, 30), "1.50 hours"},
        {4, monday22, monday06, "152.00 hours"},
        {4, monday22, at(2024, 1, 2, 23, 0), "25.00 hours"},
        {4, at(2024, 1, 3, 6, 0), at(2024, 1, 1, 7, 0), "121.00 hours"},
        {4, monday06, at(2024, 1, 8, 7, 0), "1.00 hour"},
        {1, monday22, at(2024, 1, 1, 20, 0), "-2.00 hour(s)"},
        {2, monday06, at(2024, 1, 1, 7, 0), "1.00 hour(s)"},
        {0, monday06, monday22, "---"},
        {-1, monday06, monday22, "---"},
        {7, monday06, monday22, "---"},
        {QString("weekly"), monday06, monday22, "---"},
        {QVariant::fromValue(Daily), monday22, monday06, "8.00 hours"},
    };
    // Type 3 and Daily both ignore the date and wrap a stop before the start into the next day:
    // 22:00 to 06:00 gives 8 hours, and 06:00 to 07:30 two days later gives 1.5 hours. Type 4
    // wraps within a week: Monday 22:00 to Monday 06:00 is 168 - 16 = 152 hours, and Wednesday
    // 06:00 to Monday 07:00 is 168 - 47 = 121 hours. Types 1 and 2 give the plain difference with
    // "hour(s)", even when it is negative. Any other value reads "---".
    for (const auto& c : cases) {
        // The type goes into column 0 of the schedule node, which getScheduleDuration then reads.
        model.setData(model.getScheduleIndex(0), c.type);
        EXPECT_EQ(model.getScheduleDuration(c.start, c.stop).toStdString(), c.text)
            << c.type.toString().toStdString() << " " << c.start.toString().toStdString();
    }
}

TEST_F(ConfigTreeModelTest, RecordingsAreInsertedInStartOrder) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    // The schedule type is set to Single before any recording is added.
    setType(model, Single);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // With only the override present, a start at midnight on 1 January goes in at row 1; the
    // override stays at row 0.
    EXPECT_EQ(model.getScheduleInsertionPoint(at(2024, 1, 1, 0, 0)), 1);
    model.addScheduledItem("noon", at(2024, 1, 1, 12, 0), at(2024, 1, 1, 14, 0), true, QModelIndex());
    // A tie on start time goes after the existing "noon" row. With false as its fourth argument,
    // this row's duration reads "---".
    model.addScheduledItem("noon again", at(2024, 1, 1, 12, 0), at(2024, 1, 1, 13, 0), false, QModelIndex());
    // An empty name becomes "Schedule 3", from the three rows present when it was added. Its
    // earlier start places it at row 1, and the returned item is that row's item.
    ConfigTreeItem* earliest =
        model.addScheduledItem("", at(2023, 12, 31, 12, 0), at(2023, 12, 31, 13, 0), true, QModelIndex());
    model.addScheduledItem("late", at(2024, 1, 2, 0, 0), at(2024, 1, 2, 1, 0), true, QModelIndex());

    const QStringList order{"Manual Override", "Schedule 3", "noon", "noon again", "late"};
    ASSERT_EQ(model.rowCount(model.getScheduleIndex(0)), order.size());
    for (int row = 0; row < order.size(); ++row)
        EXPECT_EQ(model.data(model.getScheduledItemIndex(row, 1)).toString(), order[row]) << row;
    EXPECT_EQ(earliest, model.getScheduledItemIndex(1, 0).internalPointer());
    EXPECT_EQ(model.data(model.getScheduledItemIndex(2, 4)).toString(), "2.00 hour(s)");
    EXPECT_EQ(model.data(model.getScheduledItemIndex(3, 4)).toString(), "---");
    EXPECT_EQ(model.data(model.getScheduledItemIndex(4, 0)).toInt(), 4); // numbered by count
    // The third insertion signal names the schedule node as parent and row 1, where the earliest
    // recording went.
    ASSERT_EQ(inserted.count(), 4);
    EXPECT_EQ(inserted.at(2).at(0).value<QModelIndex>(), model.getScheduleIndex(0));
    EXPECT_EQ(inserted.at(2).at(1).toInt(), 1);

    // One row per call whatever the count; nothing without a parent or out of range.
    EXPECT_TRUE(model.removeRows(1, 3, model.getScheduleIndex(0)));
    EXPECT_EQ(model.rowCount(model.getScheduleIndex(0)), 4);
    EXPECT_EQ(model.data(model.getScheduledItemIndex(1, 1)).toString(), "noon");
    EXPECT_FALSE(model.removeRows(0, 1, QModelIndex()));
    EXPECT_FALSE(model.removeRows(4, 1, model.getScheduleIndex(0)));
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(ConfigTreeModelTest, CopiedAndFreshRecordingsTakeWhatTheyShould) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    // Daily, so the copy's 22:00 to 06:00 span below wraps to 8 hours.
    setType(model, Daily);
    const QModelIndex base = model.getScheduledItemIndex(0, 0);
    for (int column = 5; column <= 12; ++column)
        model.setData(model.getScheduledItemIndex(0, column), QString("col %1").arg(column));
    model.setChannelData(0, "E3", 2, false);
    model.setChannelData(0, "E3", 5, 12.5);
    model.setChannelData(0, "H2", 4, 2);
    model.setChannelData(0, "H4", 10, 1234);
    model.setChannelData(0, "H5", 8, 4);

    // Copying from the override resets notes, mode and scheme (columns 5–7) to "", 1 and 11.
    // Columns 8–12 and the channel settings are copied, and the copy keeps three banks.
    model.addScheduledItem("copy", at(2024, 1, 1, 22, 0), at(2024, 1, 2, 6, 0), true, base);
    const int copy = 1;
    EXPECT_EQ(model.data(model.getScheduledItemIndex(copy, 4)).toString(), "8.00 hours");
    EXPECT_EQ(model.data(model.getScheduledItemIndex(copy, 5)), QVariant(QString("")));
    EXPECT_EQ(model.data(model.getScheduledItemIndex(copy, 6)), QVariant(1));
    EXPECT_EQ(model.data(model.getScheduledItemIndex(copy, 7)), QVariant(11));
    for (int column = 8; column <= 12; ++column)
        EXPECT_EQ(model.data(model.getScheduledItemIndex(copy, column)).toString(),
                  QString("col %1").arg(column));
    EXPECT_EQ(model.getChannelData(copy, "E3", 2), QVariant(false));
    EXPECT_EQ(model.getChannelData(copy, "H2", 4), QVariant(2));
    EXPECT_EQ(model.rowCount(model.getScheduledItemIndex(copy, 0)), 3);
    // Still a bank: a write to it reaches its channels.
    model.setData(model.index(2, 3, model.getScheduledItemIndex(copy, 0)), 1);
    EXPECT_EQ(model.getChannelData(copy, "H6", 3), QVariant(1));

    // A fresh recording leaves column 8 invalid and gives enabled, length1 and gain their
    // defaults. Serial and sensor type still follow recording 0, and type 4 comes without bank
    // sharing.
    model.addScheduledItem("fresh", at(2024, 1, 3, 1, 0), at(2024, 1, 3, 2, 0), true, QModelIndex());
    const int fresh = 2;
    EXPECT_EQ(model.data(model.getScheduledItemIndex(fresh, 8)).isValid(), false);
    EXPECT_EQ(model.getChannelData(fresh, "E3", 2), QVariant(true));
    EXPECT_EQ(model.getChannelData(fresh, "E3", 5), QVariant(50.0));
    EXPECT_EQ(model.getChannelData(fresh, "H2", 4), QVariant(1));
    EXPECT_EQ(model.getChannelData(fresh, "H4", 10), QVariant(1234));
    EXPECT_EQ(configValueToInt(model.getChannelData(fresh, "H5", 8)), 4);
    EXPECT_EQ(model.getChannelData(fresh, "H5", 9), model.getChannelData(0, "H5", 9));
    EXPECT_EQ(model.getChannelData(fresh, "H5", 12), QVariant(false));
}

TEST_F(ConfigTreeModelTest, ResetKeepsTheFixedNodesAndFollowsTheTechnique) {
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    model.setData(model.getMetaIndex(ConfigMetaItem::StationName), QString("S12"));
    model.setData(model.getNetworkIndex(ConfigNetItem::IpAddress), QString("10.0.0.5"));
    // Receiver type 2, along with the station and IP set above, is expected to survive the reset.
    model.setData(model.getReceiverIndex(0), 2);
    model.addScheduledItem("x", at(2024, 1, 1, 1, 0), at(2024, 1, 1, 2, 0), true, QModelIndex());
    model.setChannelData(0, "H2", 2, false);
    // The technique is set last; after the reset, which channels are enabled follows CSAMT.
    model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique),
                  QVariant::fromValue(SURVEY_TECHNIQUE_CSAMT));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // One modelReset. Only the override remains, with H1 and E5 on and H2–H6 off, while the meta,
    // network and receiver values are kept; the receiver's LpfRange reads 3.
    model.reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(model.getScheduleIndex(0)), 1);
    EXPECT_EQ(model.getChannelData(0, "H1", 2), QVariant(true));
    for (const char* tag : {"H2", "H3", "H4", "H5", "H6"})
        EXPECT_EQ(model.getChannelData(0, tag, 2), QVariant(false)) << tag;
    EXPECT_EQ(model.getChannelData(0, "E5", 2), QVariant(true));
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::StationName)).toString(), "S12");
    EXPECT_EQ(model.data(model.getNetworkIndex(ConfigNetItem::IpAddress)).toString(), "10.0.0.5");
    EXPECT_EQ(model.data(model.getReceiverIndex(ReceiverPanelItem::LpfRange)), QVariant(3));
}

TEST_F(ConfigTreeModelTest, DeepCopyTakesEveryColumnAndDropsWhatTheSourceLacks) {
    ConfigTreeModel source;
    source.saveOnDestroy = false;
    // Values set only on the source, including sensor type 5 for H4 in recording 1.
    source.setData(source.getMetaIndex(ConfigMetaItem::TxLoopTurns), 3);
    source.setData(source.getNetworkIndex(ConfigNetItem::KeepMqttPassword), true);
    source.addScheduledItem("x", at(2024, 1, 1, 1, 0), at(2024, 1, 1, 2, 0), true, QModelIndex());
    source.setChannelData(1, "H4", 8, 5);

    ConfigTreeModel target;
    target.saveOnDestroy = false;
    // Values set only on the target; the copy must clear them, because the source leaves them
    // unset.
    target.setData(target.getMetaIndex(ConfigMetaItem::TxWireSize), QString("AWG 10"));
    target.setData(target.getNetworkIndex(ConfigNetItem::RsyncLimit), 50);
    target.setData(target.getScheduledItemIndex(0, ScheduleDataItem::RtmtLow), true);
    QSignalSpy resets(&target, &QAbstractItemModel::modelReset);
    // One modelReset. Every column is taken from the source, so the target-only values read
    // invalid. Both recordings arrive, and H6 carries the FXG-70 name shared from H4's bank.
    target.deepCopy(&source);
    EXPECT_EQ(resets.count(), 1);

    EXPECT_EQ(target.data(target.getMetaIndex(ConfigMetaItem::TxLoopTurns)), QVariant(3));
    EXPECT_FALSE(target.data(target.getMetaIndex(ConfigMetaItem::TxWireSize)).isValid());
    EXPECT_FALSE(target.data(target.getNetworkIndex(ConfigNetItem::RsyncLimit)).isValid());
    EXPECT_EQ(target.data(target.getNetworkIndex(ConfigNetItem::KeepMqttPassword)), QVariant(true));
    EXPECT_FALSE(target.data(target.getScheduledItemIndex(0, ScheduleDataItem::RtmtLow)).isValid());
    EXPECT_EQ(target.rowCount(target.getScheduleIndex(0)), 2);
    EXPECT_EQ(target.getChannelData(1, "H6", 9).toString(), "Fluxgate FXG-70");
    EXPECT_EQ(target.data(target.getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)),
              source.data(source.getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)));

    // The copy is independent, and its nodes keep their behaviour.
    source.setChannelData(0, "E1", 5, 99.0);
    EXPECT_EQ(target.getChannelData(0, "E1", 5), QVariant(50.0));
    target.setChannelData(0, "E2", 7, 44.0);
    EXPECT_EQ(target.getChannelData(1, "E5", 7), QVariant(44.0));
    target.setChannelData(0, "H5", 12, false);
    EXPECT_EQ(target.getChannelData(1, "H4", 12), QVariant(false));
}

TEST_F(ConfigTreeModelTest, RemembersCompanySurveyAndZoneInTheSettingsStore) {
    {
        // saveOnDestroy keeps its default here, so the end of the block writes to the store.
        ConfigTreeModel model;
        model.setData(model.getMetaIndex(ConfigMetaItem::CompanyName), QString("Field Co"));
        model.setData(model.getMetaIndex(ConfigMetaItem::SurveyName), QString("Ridge 4"));
        model.setData(model.getMetaIndex(ConfigMetaItem::TimeZoneName), QString("Europe/Berlin (GMT+01:00)"));
        model.setData(model.getMetaIndex(ConfigMetaItem::StationName), QString("not kept"));
        model.setData(model.getReceiverIndex(0), 10);
        model.setData(model.getMetaIndex(ConfigMetaItem::TransmitterType), 2);
        model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique),
                      QVariant::fromValue(SURVEY_TECHNIQUE_MT));
    }
    {
        // The receiver type was stored as 10. With technique MT at destruction, no transmitter or
        // technique keys were written.
        QSettings settings;
        settings.beginGroup("ConfigModel");
        EXPECT_EQ(settings.value("receiverType").toInt(), 10);
        EXPECT_FALSE(settings.contains("transmitterType"));
        EXPECT_FALSE(settings.contains("transmitterDriverType"));
        EXPECT_FALSE(settings.contains("SurveyTechniques"));
    }
    {
        // Company, survey and zone come back, but the station does not, and the receiver stays at
        // 1 although 10 is stored.
        ConfigTreeModel model;
        EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::CompanyName)).toString(), "Field Co");
        EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::SurveyName)).toString(), "Ridge 4");
        EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TimeZoneName)).toString(),
                  "Europe/Berlin (GMT+01:00)");
        EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::StationName)).toString(), "");
        EXPECT_EQ(configValueToInt(model.data(model.getReceiverIndex(0))), 1); // not restored
        // Technique 4 is set first; after that, the transmitter and driver types are stored when
        // the model is destroyed.
        model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique), 4);
        model.setData(model.getMetaIndex(ConfigMetaItem::TransmitterType), 3);
        model.setData(model.getMetaIndex(ConfigMetaItem::TransmitterDriverType), 8);
    }
    {
        QSettings settings;
        settings.beginGroup("ConfigModel");
        EXPECT_EQ(settings.value("transmitterType").toInt(), 3);
        EXPECT_EQ(settings.value("transmitterDriverType").toInt(), 8);
    }
    // The store is emptied again, so the following check sees only what the unsaved model might
    // write.
    clearGroup();
    {
        ConfigTreeModel model;
        model.saveOnDestroy = false;
        model.setData(model.getMetaIndex(ConfigMetaItem::CompanyName), QString("discarded"));
    }
    QSettings settings;
    // A model with saveOnDestroy off leaves neither the group nor any of its keys in the store.
    EXPECT_TRUE(settings.childGroups().indexOf("ConfigModel") < 0);
    EXPECT_FALSE(settings.contains("ConfigModel/companyName"));
}
