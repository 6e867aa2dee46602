// The network and channel-bank nodes as the editor relies on them in a whole model.
#include "receiverconfig/ChannelBankItem.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"

#include <gtest/gtest.h>

namespace {

// A node built without a parent holds 20 columns. Mode and FileTransferMethod start at 0, and
// columns 1-4, 9-11 and 14-16 start as an empty string. NameServers starts as an empty list and
// the two enable flags as false. Columns 5, 12 and 17-19 hold no value at all, which a QVariant
// comparison tells apart from an empty string.
TEST(ConfigTreeNodesTest, NewNetworkNodeHasTheTableDefaults) {
    ConfigNetItem node(nullptr);
    EXPECT_EQ(node.columnCount(), 20);
    EXPECT_EQ(node.data(ConfigNetItem::Mode), QVariant(0));
    for (int column : {1, 2, 3, 4, 9, 10, 11, 14, 15, 16})
        EXPECT_EQ(node.data(column), QVariant(QString(""))) << column;
    EXPECT_EQ(node.data(ConfigNetItem::NameServers), QVariant(QVariantList()));
    EXPECT_EQ(node.data(ConfigNetItem::FileTransferEnabled), QVariant(false));
    EXPECT_EQ(node.data(ConfigNetItem::FileTransferMethod), QVariant(0));
    EXPECT_EQ(node.data(ConfigNetItem::MqttEnabled), QVariant(false));
    for (int column : {5, 12, 17, 18, 19})
        EXPECT_FALSE(node.data(column).isValid()) << column;
}

TEST(ConfigTreeNodesTest, BanksFanOutAndKeepTheirClassAndNumberInACopy) {
    ConfigTreeModel source;
    source.saveOnDestroy = false;
    const QModelIndex recording = source.getScheduledItemIndex(0, 0);
    const QModelIndex magnetic = source.index(1, 0, recording);
    ASSERT_TRUE(magnetic.isValid());
    // Row 1 under the first scheduled recording is a magnetic bank. Switching off its Enabled cell
    // fans out to H1, H2 and H3, while H4, which the row 2 bank switches below, stays on.
    source.setData(source.index(1, ChannelSettingsItem::Enabled, recording), false);
    for (const char* tag : {"H1", "H2", "H3"})
        EXPECT_FALSE(source.getChannelData(0, tag, ChannelSettingsItem::Enabled).toBool()) << tag;
    EXPECT_TRUE(source.getChannelData(0, "H4", ChannelSettingsItem::Enabled).toBool());
    auto* bank = static_cast<ConfigTreeItem*>(magnetic.internalPointer());
    // Column 0 of this bank holds 0; the bank at row 2 of the copy holds 1.
    EXPECT_EQ(bank->data(0), QVariant(0));

    // RsyncLimit gets a non-default 99, so the column-by-column comparison after deepCopy shows
    // the value was carried over rather than both sides showing defaults.
    source.setData(source.getNetworkIndex(ConfigNetItem::RsyncLimit), 99);
    ConfigTreeModel copy;
    copy.saveOnDestroy = false;
    copy.deepCopy(&source);
    const QModelIndex copiedRecording = copy.getScheduledItemIndex(0, 0);
    copy.setData(copy.index(2, ChannelSettingsItem::Enabled, copiedRecording), false);
    for (const char* tag : {"H4", "H5", "H6"})
        EXPECT_FALSE(copy.getChannelData(0, tag, ChannelSettingsItem::Enabled).toBool()) << tag;
    auto* copiedBank = static_cast<ConfigTreeItem*>(copy.index(2, 0, copiedRecording).internalPointer());
    // The copy must rebuild row 2 as a ChannelBankItem, not a plain ConfigTreeItem, for the
    // fan-out to H4-H6 above to happen in it.
    ASSERT_NE(dynamic_cast<ChannelBankItem*>(copiedBank), nullptr);
    EXPECT_EQ(copiedBank->data(0), QVariant(1));
    for (int column = 0; column < 20; ++column)
        EXPECT_EQ(copy.data(copy.getNetworkIndex(column)), source.data(source.getNetworkIndex(column))) << column;
    // A column that was never set stays invalid in the copy instead of turning into an empty
    // value.
    EXPECT_FALSE(copy.data(copy.getNetworkIndex(ConfigNetItem::KeepSshKey)).isValid());
}

} // namespace
