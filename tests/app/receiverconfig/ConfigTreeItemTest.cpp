// Nodes of a receiver configuration tree: defaults, copies, banks and the receiver's derived columns.
#include "receiverconfig/ChannelBankItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ElectricChannelSettingsItem.h"
#include "receiverconfig/MagneticChannelSettingsItem.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>

namespace {
// A recording with one electric bank (E1, E2) and one magnetic bank (H1 to H3).
ScheduleDataItem* makeRecording(ConfigTreeItem* parent, int number) {
    // The nodes are constructed with their parent and then listed with addChild; both banks carry
    // bank number 0.
    auto* recording = new ScheduleDataItem(number, parent);
    auto* electric = new ChannelBankItem(0, recording);
    recording->addChild(electric);
    electric->addChild(new ElectricChannelSettingsItem("E1", electric));
    electric->addChild(new ElectricChannelSettingsItem("E2", electric));
    auto* magnetic = new ChannelBankItem(0, recording);
    recording->addChild(magnetic);
    for (const char* tag : {"H1", "H2", "H3"})
        magnetic->addChild(new MagneticChannelSettingsItem(tag, 0, magnetic));
    return recording;
}
} // namespace

TEST(ConfigTreeItemTest, ChildrenAreOwnedAndRemovedOnlyInRange) {
    ConfigTreeItem root(ConfigTreeItem::Root, nullptr);
    ScheduleTypeItem* schedules = new ScheduleTypeItem(&root);
    root.addChild(schedules);
    // The recordings are numbered 0, 1 and 2, but the third is inserted at position 1, giving the
    // order 0, 2, 1.
    schedules->addChild(makeRecording(schedules, 0));
    schedules->addChild(makeRecording(schedules, 1));
    schedules->addChild(makeRecording(schedules, 2), 1);

    EXPECT_EQ(schedules->childCount(), 3);
    EXPECT_EQ(schedules->child(1)->data(ScheduleDataItem::Number).toInt(), 2);
    // childNumber is the node's position in its parent's list; a root without a parent reports 0.
    EXPECT_EQ(schedules->child(2)->childNumber(), 2);
    EXPECT_EQ(root.childNumber(), 0);
    // Each node keeps its parent, so walking up from the third magnetic channel reaches the first
    // recording.
    EXPECT_EQ(schedules->child(0)->child(1)->child(2)->parent()->parent(), schedules->child(0));

    // Indices -1 and childCount are out of range and are ignored.
    schedules->removeChild(-1);
    schedules->removeChild(schedules->childCount());
    EXPECT_EQ(schedules->childCount(), 3);
    // Removing index 0 drops recording 0, so recording 2 moves to the front.
    schedules->removeChild(0);
    EXPECT_EQ(schedules->childCount(), 2);
    EXPECT_EQ(schedules->child(0)->data(ScheduleDataItem::Number).toInt(), 2);

    // A node its parent does not list.
    ConfigTreeItem orphan(ConfigTreeItem::ScheduleData, schedules);
    // A node whose parent does not list it reports -1.
    EXPECT_EQ(orphan.childNumber(), -1);

    schedules->removeChildren();
    EXPECT_EQ(schedules->childCount(), 0);
}

TEST(ConfigTreeItemTest, ColumnsNeverSetAreInvalidAndCountsFollowTheKind) {
    ElectricChannelSettingsItem electric("E1", nullptr);
    MagneticChannelSettingsItem magnetic("H4", 1, nullptr);
    ConfigTreeItem root(ConfigTreeItem::Root, nullptr);
    ConfigMetaItem meta(nullptr);
    ReceiverPanelItem receiver(nullptr);
    ScheduleTypeItem schedules(nullptr);
    ScheduleDataItem recording(0, nullptr);
    ChannelBankItem bank(1, nullptr);
    ConfigNetItem network(nullptr);

    // Columns never written read as invalid QVariants, and so do index 40, past the end, and a
    // bank's column 1.
    EXPECT_FALSE(electric.data(ChannelSettingsItem::SensorTypeId).isValid());
    EXPECT_FALSE(electric.data(ChannelSettingsItem::BankShared).isValid());
    EXPECT_FALSE(magnetic.data(ChannelSettingsItem::Length1).isValid());
    EXPECT_FALSE(magnetic.data(40).isValid());
    EXPECT_FALSE(bank.data(1).isValid());

    // Column counts by node kind; a bank, the root and the schedule-type node each have one
    // column.
    const struct {
        const ConfigTreeItem* node;
        ConfigTreeItem::ConfigTreeItemType type;
        int columns;
    } cases[] = {
        {&root, ConfigTreeItem::Root, 1},
        {&meta, ConfigTreeItem::Meta, 26},
        {&receiver, ConfigTreeItem::ReceiverPanel, 6},
        {&schedules, ConfigTreeItem::ScheduleType, 1},
        {&recording, ConfigTreeItem::ScheduleData, 13},
        {&electric, ConfigTreeItem::ElectricChannel, 13},
        {&magnetic, ConfigTreeItem::MagneticChannel, 13},
        {&bank, ConfigTreeItem::ChannelBank, 1},
        {&network, ConfigTreeItem::Network, 20},
    };
    // getItemType must report the kind each constructor sets.
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->getItemType(), c.type);
        EXPECT_EQ(c.node->columnCount(), c.columns) << c.type;
    }
}

TEST(ConfigTreeItemTest, NetworkNodeDefaultsLeaveTheKeepFlagsUnset) {
    ConfigNetItem network(nullptr);
    // Mode defaults to 0, and NameServers to an empty QVariantList rather than a string.
    EXPECT_EQ(network.data(ConfigNetItem::Mode), QVariant(0));
    // These columns default to the empty string.
    for (int column : {1, 2, 3, 4, 9, 10, 11, 14, 15, 16})
        EXPECT_EQ(network.data(column), QVariant(QString(""))) << column;
    EXPECT_EQ(network.data(ConfigNetItem::NameServers).userType(), QMetaType::QVariantList);
    EXPECT_TRUE(network.data(ConfigNetItem::NameServers).toList().isEmpty());
    EXPECT_EQ(network.data(ConfigNetItem::FileTransferEnabled), QVariant(false));
    EXPECT_EQ(network.data(ConfigNetItem::MqttEnabled), QVariant(false));
    EXPECT_EQ(network.data(ConfigNetItem::FileTransferMethod), QVariant(0));
    // Columns 5, 12, 17, 18 and 19 are left unset, so they read invalid and convert to false.
    for (int column : {5, 12, 17, 18, 19}) {
        EXPECT_FALSE(network.data(column).isValid()) << column;
        EXPECT_FALSE(network.data(column).toBool());
    }

    // A copy takes every column, the unset ones included.
    network.setData(ConfigNetItem::KeepSshKey, true);
    // This write and the KeepSshKey one go to the standalone node, not to the node placed under
    // root, so neither reaches the copy.
    network.setData(ConfigNetItem::MqttUrl, QString("mqtt://127.0.0.1"));
    ConfigTreeItem root(ConfigTreeItem::Root, nullptr);
    root.addChild(new ConfigNetItem(&root));
    ConfigTreeItem copyRoot(ConfigTreeItem::Root, nullptr);
    root.child(0)->setData(ConfigNetItem::RsyncLimit, 200);
    // clone gives copyRoot a copy of root's child that keeps its type, a ConfigNetItem.
    copyRoot.clone(&root);
    ConfigTreeItem* copy = copyRoot.child(0);
    EXPECT_NE(dynamic_cast<ConfigNetItem*>(copy), nullptr);
    EXPECT_EQ(copy->data(ConfigNetItem::RsyncLimit), QVariant(200));
    // The copy's keep flag is invalid because the node it was cloned from never had it set.
    EXPECT_FALSE(copy->data(ConfigNetItem::KeepSshKey).isValid());
}

TEST(ConfigTreeItemTest, BankPassesWritesToItsChannelsAndKeepsOnlyItsNumber) {
    ScheduleDataItem recording(0, nullptr);
    // The recording is built apart, cloned in and then deleted, so the test works only on the
    // copies.
    ConfigTreeItem* built = makeRecording(nullptr, 0);
    recording.clone(built);
    delete built;
    ConfigTreeItem* electric = recording.child(0);
    ConfigTreeItem* magnetic = recording.child(1);
    EXPECT_EQ(electric->data(ChannelBankItem::BankNumber), QVariant(0));
    EXPECT_EQ(magnetic->data(ChannelBankItem::BankNumber), QVariant(0));

    // Writing a bank column passes the value down to each of its channels, while the bank's own
    // column stays invalid.
    magnetic->setData(ChannelSettingsItem::Enabled, false);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(magnetic->child(row)->data(ChannelSettingsItem::Enabled), QVariant(false)) << row;
    EXPECT_FALSE(magnetic->data(ChannelSettingsItem::Enabled).isValid());
    EXPECT_EQ(electric->child(0)->data(ChannelSettingsItem::Enabled), QVariant(true));
    // BankNumber cannot be overwritten through setData; it stays 0.
    magnetic->setData(ChannelBankItem::BankNumber, 7);
    EXPECT_EQ(magnetic->data(ChannelBankItem::BankNumber), QVariant(0));

    ChannelBankItem second(1, nullptr);
    // createDerivedItem returns a new bank with the same number and no children, owned by the
    // caller.
    std::unique_ptr<ConfigTreeItem> derived(second.createDerivedItem(nullptr));
    EXPECT_NE(dynamic_cast<ChannelBankItem*>(derived.get()), nullptr);
    EXPECT_EQ(derived->data(ChannelBankItem::BankNumber), QVariant(1));
    EXPECT_EQ(derived->childCount(), 0);
    ChannelBankItem empty(0, nullptr);
    empty.setData(3, 2); // no children: nothing happens
    EXPECT_FALSE(empty.data(3).isValid());
}

TEST(ConfigTreeItemTest, ScheduledRecordingNamesCopiesAndSamplingDefaults) {
    // An empty name is replaced by one built from the number, so 3 gives "Schedule 3"; with no
    // source the recording has no children.
    ScheduleDataItem unnamed(3, QString(), QDateTime(), QDateTime(), "---", nullptr, nullptr);
    EXPECT_EQ(unnamed.data(ScheduleDataItem::Name).toString(), "Schedule 3");
    EXPECT_EQ(unnamed.childCount(), 0);

    std::unique_ptr<ScheduleDataItem> source(makeRecording(nullptr, 0));
    source->setData(ScheduleDataItem::Notes, QString("north line"));
    source->setData(ScheduleDataItem::Mode, 0);
    source->setData(ScheduleDataItem::DecimationScheme, 4);
    source->setData(ScheduleDataItem::DensityText, QString("dense"));
    source->setData(ScheduleDataItem::RtmtHigh, true);
    source->setData(ScheduleDataItem::RtmtText, QString("rt"));
    source->child(1)->child(2)->setData(ChannelSettingsItem::SensorSerial, 4242);

    const QDateTime start(QDate(2024, 5, 6), QTime(14, 5), Qt::UTC);
    // A recording built from a source copies channels and some sampling fields but not all: Notes
    // comes out empty, Mode 1 and DecimationScheme 11 whatever the source holds, while
    // DensityText, RtmtHigh and RtmtText carry over and RtmtMid stays unset.
    ScheduleDataItem copy(4, "Night", start, start.addSecs(3600), "1.00 hour", nullptr, source.get());
    EXPECT_EQ(copy.data(ScheduleDataItem::Number), QVariant(4));
    EXPECT_EQ(copy.data(ScheduleDataItem::Name), QVariant(QString("Night")));
    EXPECT_EQ(copy.data(ScheduleDataItem::Start).toDateTime(), start);
    EXPECT_EQ(copy.data(ScheduleDataItem::Duration).toString(), "1.00 hour");
    EXPECT_EQ(copy.data(ScheduleDataItem::Notes), QVariant(QString("")));
    EXPECT_EQ(copy.data(ScheduleDataItem::Mode), QVariant(1));
    EXPECT_EQ(copy.data(ScheduleDataItem::DecimationScheme), QVariant(11));
    EXPECT_EQ(copy.data(ScheduleDataItem::DensityText).toString(), "dense");
    EXPECT_EQ(copy.data(ScheduleDataItem::RtmtHigh), QVariant(true));
    EXPECT_FALSE(copy.data(ScheduleDataItem::RtmtMid).isValid());
    EXPECT_EQ(copy.data(ScheduleDataItem::RtmtText).toString(), "rt");
    // Banks and channels are copied deeply, keeping their node types, column values and parent
    // links.
    ASSERT_EQ(copy.childCount(), 2);
    EXPECT_NE(dynamic_cast<ChannelBankItem*>(copy.child(1)), nullptr);
    EXPECT_NE(dynamic_cast<MagneticChannelSettingsItem*>(copy.child(1)->child(2)), nullptr);
    EXPECT_EQ(copy.child(1)->child(2)->data(ChannelSettingsItem::SensorSerial), QVariant(4242));
    EXPECT_EQ(copy.child(1)->child(2)->parent(), copy.child(1));
    EXPECT_EQ(copy.child(0)->child(1)->data(ChannelSettingsItem::Tag).toString(), "E2");
}

TEST(ConfigTreeItemTest, CloneReplacesColumnsAndAppendsCopiedChildren) {
    MagneticChannelSettingsItem source("H5", 1, nullptr);
    source.setData(ChannelSettingsItem::SensorSerial, 77);
    ElectricChannelSettingsItem target("E3", nullptr);
    // clone replaces the target's columns and item type with the source's, so an electric node
    // becomes a magnetic one tagged H5.
    target.clone(&source);
    EXPECT_EQ(target.getItemType(), ConfigTreeItem::MagneticChannel);
    EXPECT_EQ(target.data(ChannelSettingsItem::Tag).toString(), "H5");
    EXPECT_EQ(target.data(ChannelSettingsItem::SensorSerial), QVariant(77));
    // Entries the source lacks are gone.
    EXPECT_FALSE(target.data(ChannelSettingsItem::Length1).isValid());
    EXPECT_FALSE(target.data(ChannelSettingsItem::LineLength).isValid());

    // A derived item keeps the tag and bank index but sets SensorSerial back to 0.
    std::unique_ptr<ConfigTreeItem> derived(source.createDerivedItem(nullptr));
    EXPECT_EQ(derived->data(ChannelSettingsItem::Tag).toString(), "H5");
    EXPECT_EQ(derived->data(ChannelSettingsItem::BankIndex), QVariant(1));
    EXPECT_EQ(derived->data(ChannelSettingsItem::SensorSerial), QVariant(0));

    ConfigTreeItem withChild(ConfigTreeItem::ChannelBank, nullptr);
    withChild.addChild(new ElectricChannelSettingsItem("E1", &withChild));
    ChannelBankItem bank(0, nullptr);
    bank.addChild(new ElectricChannelSettingsItem("E4", &bank));
    // clone keeps existing children and appends copies of the source's, so E1 stays first and E4
    // follows.
    withChild.clone(&bank);
    ASSERT_EQ(withChild.childCount(), 2);
    EXPECT_EQ(withChild.child(0)->data(ChannelSettingsItem::Tag).toString(), "E1");
    EXPECT_EQ(withChild.child(1)->data(ChannelSettingsItem::Tag).toString(), "E4");
}

TEST(ConfigTreeItemTest, ReceiverColumnsFollowTheReceiverType) {
    ReceiverPanelItem receiver(nullptr);
    // A new receiver panel starts with receiver type 1.
    EXPECT_EQ(configValueToInt(receiver.data(ReceiverPanelItem::ReceiverType)), 1);
    // Columns not derived from the receiver type keep whatever is written to them.
    receiver.setData(2, QString("stored"));
    EXPECT_EQ(receiver.data(2).toString(), "stored");

    // LpfRange is 3 for KVR4N, 2 for types 10 and 12, and 1 for every other value tried, 255 and a
    // non-numeric string included; the non-numeric string reads the same row as type 0.
    const struct {
        QVariant type;
        int range;
        int row; // receiver table row of columns 1, 3, 4; -1 none
    } cases[] = {
        {QVariant::fromValue(RECEIVER_KVR4N), 3, 2},
        {10, 2, 10},
        {12, 2, 12},
        {0, 1, 0},
        {1, 1, 1},
        {QString("not a type"), 1, 0},
        {255, 1, -1},
    };
    for (const auto& c : cases) {
        receiver.setData(ReceiverPanelItem::ReceiverType, c.type);
        EXPECT_EQ(receiver.data(ReceiverPanelItem::LpfRange), QVariant(c.range))
            << c.type.toString().toStdString();
        // Type 255 has no receiver table row, so the channel counts and base sample rate read
        // invalid.
        if (c.row < 0) {
            EXPECT_FALSE(receiver.data(ReceiverPanelItem::ElectricChannelCount).isValid());
            EXPECT_FALSE(receiver.data(ReceiverPanelItem::BaseSampleRate).isValid());
            continue;
        }
        // The counts and base rate are expected to equal the receiverArray entries for the type's
        // row.
        const ReceiverInfo_S& row = receiverArray[c.row];
        EXPECT_EQ(receiver.data(ReceiverPanelItem::ElectricChannelCount), QVariant(int(row.numEChannels)));
        EXPECT_EQ(receiver.data(ReceiverPanelItem::MagneticChannelCount), QVariant(int(row.numHChannels)));
        EXPECT_EQ(receiver.data(ReceiverPanelItem::BaseSampleRate), QVariant(uint(row.baseSamplingRate)));
    }
}
