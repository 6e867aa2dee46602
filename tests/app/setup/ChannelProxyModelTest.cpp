/*
 * Checks ChannelProxyModel, which shows the channels of one recording at a time, chosen by
 * setFilter, over a ProcSetupProxyModel fed by a two-recording SetupLibrary. The Lists fixture
 * builds the library, wires the models together and finds channels by the tag at the start of
 * their label. The first test checks labels, tooltips, icons and flags for on, off and mismatched
 * channels. The second checks that check marks are kept per recording across filter changes and
 * that a maximum disables the remaining unchecked channels in every recording. It also checks the
 * order and signals the model reports.
 */
#include "setup/ChannelProxyModel.h"

#include "SetupLibrary.h"

#include "common/ChannelDataCols.h"
#include "setup/ProcSetupProxyModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using setuptest::SetupLibrary;
using setuptest::utc;

namespace {

struct Lists {
    // In recording A, H1 has sensor serial 2534 and H2 a serial that is not a number. Recording B
    // uses channel map version 2, expects another board on E2 and H3, and has H3 switched off.
    Lists() {
        auto& a = lib.add("10131", utc(2021, 3, 4, 8, 0), 3600);
        a.channel("H1").sensorSerial = 2534;
        a.channel("H2").chansExtra = {{"serial", "A12"}}; // not a number
        auto& b = lib.add("10132", utc(2021, 3, 4, 8, 0), 3600);
        b.channelMapVersion = 2;
        b.channel("E2").expectedModel = "KBX07"; // the board the map expects is not the one fitted
        b.channel("H3").expectedModel = "KBX07";
        b.channel("H3").on = false;
        lib.load();
        setup.setSourceModel(&lib.model);
    }
    // Looks only under proxy row 0, the one recording the filter shows, and matches the tag
    // followed by a space. It returns an invalid index when nothing matches.
    QModelIndex chan(const QString& tag) const {
        const QModelIndex rec = proxy.index(0, 0);
        for (int r = 0; r < proxy.rowCount(rec); ++r)
            if (proxy.index(r, 0, rec).data().toString().startsWith(tag + " "))
                return proxy.index(r, 0, rec);
        return {};
    }
    bool check(const QString& tag, Qt::CheckState state = Qt::Checked) {
        return proxy.setData(chan(tag), state, Qt::CheckStateRole);
    }
    Qt::ItemFlags flags(const QString& tag) const { return proxy.flags(chan(tag)); }

    // These are declared in this order so that setup exists before proxy is built over it, and
    // proxy is destroyed first.
    SetupLibrary lib;
    ProcSetupProxyModel setup{PROCESS_PARALLEL};
    ChannelProxyModel proxy{&setup};
};

} // namespace

TEST(ChannelProxyModelTest, ListsOneRecordingWithLabels) {
    Lists l;
    // The tester checks the proxy's structure after every change and stops the test at the first
    // fault.
    QAbstractItemModelTester tester(&l.proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With no filter set, the proxy shows no recording at all.
    EXPECT_EQ(l.proxy.rowCount(), 0); // empty filter
    l.proxy.setFilter("no such id");
    EXPECT_EQ(l.proxy.rowCount(), 0);

    l.proxy.setFilter(l.lib.id(0));
    ASSERT_EQ(l.proxy.rowCount(), 1);
    EXPECT_EQ(l.proxy.rowCount(l.proxy.index(0, 0)), 5);
    EXPECT_EQ(l.chan("E1").data().toString(), "E1 - [100 m]");
    const QString h1 = l.chan("H1").data().toString();
    EXPECT_TRUE(h1.startsWith("H1 - (")) << h1.toStdString();
    EXPECT_TRUE(h1.endsWith(" - 2534)")) << h1.toStdString();
    // H2's non-numeric serial is shown as 0.
    EXPECT_TRUE(l.chan("H2").data().toString().endsWith(" - 0)")) << l.chan("H2").data().toString().toStdString();
    EXPECT_FALSE(l.chan("E2").data(Qt::ToolTipRole).isValid()); // board as expected

    // An off channel: N/A, disabled, no check box, and no board warning even on a mismatch.
    l.proxy.setFilter(l.lib.id(1));
    // This is the off channel H3 of recording B.
    EXPECT_EQ(l.chan("H3").data().toString(), "H3 - N/A");
    EXPECT_FALSE(l.flags("H3") & Qt::ItemIsEnabled);
    EXPECT_FALSE(l.flags("H3") & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(l.chan("H3").data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(l.chan("E2").data(Qt::ToolTipRole).toString(), "Unsupported channel board");
    EXPECT_FALSE(l.chan("E2").data(Qt::DecorationRole).value<QPixmap>().isNull());
    // Other columns never get a check box.
    const QModelIndex column1 = l.chan("E1").sibling(l.chan("E1").row(), 1);
    EXPECT_FALSE(l.proxy.flags(column1) & Qt::ItemIsUserCheckable);
}

TEST(ChannelProxyModelTest, ChecksSurviveFilterAndRespectTheMaximum) {
    Lists l;
    QAbstractItemModelTester tester(&l.proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy spy(&l.proxy, &ChannelProxyModel::checkedChanged);
    // At most seven channels may be checked, counted over all recordings together.
    l.proxy.maximum = 7;

    l.proxy.setFilter(l.lib.id(0));
    // Only CheckStateRole changes a check; other roles are refused, with no signal.
    EXPECT_FALSE(l.proxy.setData(l.chan("E1"), Qt::Checked, Qt::EditRole));
    EXPECT_EQ(spy.count(), 0);
    for (const char* tag : {"E1", "E2", "H1", "H2", "H3"})
        ASSERT_TRUE(l.check(tag));
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(spy.last().at(1).value<Qt::CheckState>(), Qt::Checked);

    l.proxy.setFilter(l.lib.id(1));
    // Checks belong to each recording, so E1 of B is unchecked even though E1 of A is checked.
    EXPECT_EQ(l.chan("E1").data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    ASSERT_TRUE(l.check("E1"));
    ASSERT_TRUE(l.check("H1"));
    EXPECT_EQ(l.proxy.checkedSet().size(), 7);
    // Seven checked: every other channel is disabled, in every recording; checked ones stay checkable.
    EXPECT_FALSE(l.flags("E2") & Qt::ItemIsEnabled);
    EXPECT_TRUE(l.flags("H1") & Qt::ItemIsUserCheckable);

    l.proxy.setFilter(l.lib.id(0)); // back to A: its checks survived the switch
    for (const char* tag : {"E1", "E2", "H1", "H2", "H3"}) {
        EXPECT_EQ(l.chan(tag).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked) << tag;
        EXPECT_TRUE(l.flags(tag) & Qt::ItemIsUserCheckable) << tag;
    }
    // A partial check removes and is reported as such.
    ASSERT_TRUE(l.check("H3", Qt::PartiallyChecked));
    // The signal carries the requested state at argument 1 and, at argument 0, the channel's index
    // in the source model rather than in the proxy.
    EXPECT_EQ(spy.last().at(1).value<Qt::CheckState>(), Qt::PartiallyChecked);
    EXPECT_EQ(l.chan("H3").data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(spy.last().at(0).value<QPersistentModelIndex>(), QPersistentModelIndex(l.proxy.mapToSource(l.chan("H3"))));
    l.proxy.setFilter(l.lib.id(1));
    // Six are checked now, below the maximum, so B's E2 is enabled and checkable again.
    EXPECT_TRUE(l.flags("E2") & Qt::ItemIsEnabled);
    EXPECT_TRUE(l.flags("E2") & Qt::ItemIsUserCheckable);
    // Order of checking is kept for the owner.
    ASSERT_EQ(l.proxy.checkedInOrder().size(), 6);
    // B's H1 was checked last, so it ends the list; UserRole holds the bare tag.
    EXPECT_EQ(l.proxy.checkedInOrder().last().data(Qt::UserRole).toString(), "H1");

    // Without a maximum any number may be checked.
    l.proxy.maximum = -1;
    ASSERT_TRUE(l.check("E2"));
    ASSERT_TRUE(l.check("H2"));
    // A's five minus H3, plus E1 and H1 of B, plus E2 and H2 of B, gives 8.
    EXPECT_EQ(l.proxy.checkedSet().size(), 8);
}
