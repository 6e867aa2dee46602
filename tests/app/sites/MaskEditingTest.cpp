// Editing the mask tree: new groups and masks, selection per output mode, data per frequency.
#include "MaskFixtures.h"

#include "sites/VTMask.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
// Members initialise in declaration order: dir first, then mask inside it, then m from mask, so
// this order must stay.
struct Editing : testing::Test {
    orvtest::TempDir dir;
    // In a fresh directory the mask file does not exist yet, so the model starts empty apart from
    // the root.
    VTMask mask{QString::fromStdString(dir.file("mask")), "{edit}"};
    QAbstractItemModel* m = mask.model();

    // Builds a non-empty sector with magnitude 1..10 whose phase spans 0.5 from start.
    MPMaskRange sector(double start) {
        MPMaskRange r;
        r.magMin = 1;
        r.magMax = 10;
        r.phaseStart = start;
        r.phaseEnd = start + 0.5;
        r.empty = false;
        return r;
    }
};
} // namespace

TEST_F(Editing, ANewModelHoldsTheRootAloneAndPassesTheModelTester) {
    // Warning mode makes the tester report model inconsistencies as warnings instead of failing
    // the test at once.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), "Unedited");
    EXPECT_EQ(mask.loadError(), 0u);
    // Every output mode starts with the root selected.
    for (OutputMode mode : {OutputResistivity, OutputImpedance, OutputTipper})
        EXPECT_EQ(mask.getSelectedIndex(mode), m->index(0, 0));
    // A mask is refused while the root is selected.
    EXPECT_FALSE(mask.newMaskGroup(5, "MP", {}, CPMagPhaseMask, OutputResistivity).isValid());
    EXPECT_EQ(m->rowCount(), 1);

    // Exercise the tree under the tester.
    const QModelIndex wb = mask.newMaskGroup(1, "Bench", {{RotationRole, 30.0}}, CPWorkbench, OutputResistivity);
    // Gives the workbench an MP id before MP data is edited on it below.
    m->setData(wb, 2u, MPIdRole);
    for (double f : {10.0, 1.0, 100.0, 10.0})
        mask.newFrequencyMask(wb, f);
    // Frequencies come back sorted, and the repeated 10 stays as its own item.
    EXPECT_EQ(mask.getEditedFrequenciesFromIdx(wb), (QList<double>{1, 10, 10, 100}));
    EXPECT_NEAR(wb.data(RotationRole).toDouble(), 30.0, 1e-12);
    mask.setPhaseUnit(Radians);
    // Switching to radians converts the stored rotation: 30 degrees becomes about 0.5236.
    EXPECT_NEAR(wb.data(RotationRole).toDouble(), 30.0 * M_PI / 180, 1e-6);
    mask.setPhaseUnit(Radians); // the current unit: nothing
    EXPECT_NEAR(wb.data(RotationRole).toDouble(), 30.0 * M_PI / 180, 1e-6);
    // Stores the sector on the YX curve at 10 Hz, one of the frequencies added above.
    EXPECT_TRUE(mask.modifyMaskData(CurveYX, wb, MPDataRole, QVariant::fromValue(sector(0.1)), 10.0, true));
    EXPECT_TRUE(mask.newMaskGroup(7, "Robust", {{1, 1}, {2, 0.25}, {3, 0.2}}, CPRobustFilter, OutputResistivity)
                    .isValid());
}

TEST_F(Editing, AddingAMaskCopiesTheSelectedGroupsOtherMasksAndSelectionMovesUp) {
    // The new workbench becomes the selected group for resistivity, which is why the next group is
    // placed above it.
    const QPersistentModelIndex wb = mask.newMaskGroup(1, "Bench", {}, CPWorkbench, OutputResistivity);
    QMap<double, MPMaskRange> xy{{1.0, sector(0.1)}, {2.0, sector(0.2)}};
    // Key 0 carries the XY ranges, which are read back through CurveXY below; key 1 is an empty
    // map.
    QMap<int, QVariant> mpData{{0, QVariant::fromValue(xy)}, {1, QVariant::fromValue(QMap<double, MPMaskRange>())}};
    const QPersistentModelIndex mp = mask.newMaskGroup(5, "Sector", mpData, CPMagPhaseMask, OutputResistivity);
    ASSERT_TRUE(mp.isValid());
    EXPECT_EQ(mp.row(), 1); // above the selected workbench
    EXPECT_EQ(wb.row(), 2);
    ASSERT_TRUE(mask.selectMaskGroup(mp, OutputResistivity));
    EXPECT_EQ(mask.getSelectedIndex(OutputResistivity), QModelIndex(mp));

    const QMap<double, RobustMaskData> flags{{1.0, RobustMaskData{true, false}}};
    // Created while the MP group is selected, the robust group goes to row 1 above it and takes
    // the MP group's id, name and XY ranges.
    const QPersistentModelIndex robust = mask.newMaskGroup(
        9, "Robust", {{0, QVariant::fromValue(flags)}, {1, 2}, {2, 0.5}, {3, 0.1}}, CPRobustFilter, OutputResistivity);
    ASSERT_TRUE(robust.isValid());
    EXPECT_EQ(robust.row(), 1);
    EXPECT_EQ(robust.data(MPIdRole).toUInt(), 5u);
    EXPECT_EQ(robust.data(MPNameRole).toString(), "Sector");
    for (double f : {1.0, 2.0})
        EXPECT_EQ(mask.getMaskCurveData(CurveXY, MPDataRole, f, robust).value<MPMaskRange>(), xy.value(f));
    EXPECT_EQ(mask.getMaskCurveData(CurveXY, RobustDataRole, 1.0, robust).value<RobustMaskData>(), flags.value(1.0));
    EXPECT_TRUE(m->index(robust.row(), 2).data(Qt::ToolTipRole).toString().contains("Partial Coherence"));

    // A combination below the selected one moves to its row when selected.
    QSignalSpy spy(&mask, &VTMask::selectionChanged);
    // The uid is read first because selecting wb rebuilds its row, and the uid identifies it
    // afterwards.
    const quint32 wbUid = wb.data(UidRole).toUInt();
    ASSERT_TRUE(mask.selectMaskGroup(wb, OutputResistivity));
    // The row is taken out and put back, so indexes held on it are dropped; the selection follows.
    EXPECT_EQ(mask.getSelectedIndex(OutputResistivity).row(), 2);
    EXPECT_EQ(mask.getSelectedIndex(OutputResistivity).data(UidRole).toUInt(), wbUid);
    // Rows are now root 0, robust 1, wb 2 and mp 3.
    EXPECT_EQ(mp.row(), 3);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(mask.getSelectedWorkbenchID(OutputResistivity), 1u);
    // Row 1 answers for workbench id 1 here, not the moved workbench at row 2.
    EXPECT_EQ(mask.getIndexByWorkbenchId(1).row(), 1);
}

TEST_F(Editing, RefusalsAndLookUps) {
    // With OutputNone, the mode comes from the OutputModeRole given in the group data.
    const QPersistentModelIndex tipper =
        mask.newMaskGroup(3, "Tipper bench", {{OutputModeRole, QVariant::fromValue(OutputTipper)}}, CPWorkbench,
                          OutputNone);
    // OutputTipper is stored as 2.
    EXPECT_EQ(tipper.data(OutputModeRole).toUInt(), 2u);
    EXPECT_TRUE(mask.selectMaskGroup(tipper, OutputNone));
    EXPECT_EQ(mask.currentOutputMode(), OutputTipper);
    EXPECT_FALSE(mask.selectMaskGroup(tipper, OutputResistivity)); // another mode's group

    maskfx::Capture capture;
    const QModelIndex g = tipper;
    // Both refused edits still create their frequency items, 4.0 and 5.0.
    EXPECT_FALSE(mask.modifyMaskData(CurveXY, g, RobustAlgorithmRole, 1, 4.0, false));
    // CurveType(2) is neither XY nor YX, so it is refused with the logged message.
    EXPECT_FALSE(mask.modifyMaskData(CurveType(2), g, MPDataRole, QVariant::fromValue(sector(0)), 5.0, false));
    EXPECT_TRUE(capture.saw("Only support XY or YX curve to modify data"));
    EXPECT_EQ(mask.getEditedFrequenciesFromIdx(g), (QList<double>{4.0, 5.0})); // the new items remain
    const QModelIndex f4 = mask.findFreq(g, 4.0);
    // A frequency item has two child rows, and the refused robust value was not stored on the
    // first one.
    EXPECT_EQ(m->rowCount(f4), 2);
    EXPECT_FALSE(m->index(0, 0, f4).data(RobustAlgorithmRole).isValid());

    m->setData(g, 5u, TimeIdRole);
    // A time id is set first so the time range is stored; the return value is not checked.
    mask.modifyMaskData(CurveXY, g, TimeDataRole, QVariant::fromValue(QList<TimeMaskRange>{{0, 1, 2}}), 4.0, false);
    EXPECT_FALSE(mask.clearMaskData(g, CPTimeMask));
    EXPECT_TRUE(capture.saw("Cannot erase a non-empty mask/filter data"));
    // Unlike clearMaskData, setToUnedited drops non-empty time data and renames the mask, but
    // keeps the frequency items.
    EXPECT_TRUE(mask.setToUnedited(g, CPTimeMask));
    EXPECT_FALSE(mask.getMaskCurveData(CurveXY, TimeDataRole, 4.0, g).isValid());
    EXPECT_EQ(g.data(TimeNameRole).toString(), "Unedited");
    EXPECT_EQ(mask.getEditedFrequenciesFromIdx(g).size(), 2);
    // A workbench cannot be reset to unedited. The data of an invalid index cannot be cleared, and
    // a group cannot copy onto itself.
    EXPECT_FALSE(mask.setToUnedited(g, CPWorkbench));
    EXPECT_FALSE(mask.clearMaskData(QModelIndex(), CPTimeMask));
    EXPECT_FALSE(mask.copyMaskData(g, g, CPWorkbench));

    // uidCounter() + 1 has never been handed out, so no row carries it.
    EXPECT_FALSE(mask.getIndexByUID(mask.uidCounter() + 1).isValid());
    EXPECT_EQ(mask.getIndexByUID(tipper.data(UidRole).toUInt()), QModelIndex(tipper));
    // Uid 0 belongs to the root row.
    EXPECT_EQ(mask.getIndexByUID(0), m->index(0, 0));
    EXPECT_FALSE(mask.getIndexByWorkbenchId(99).isValid());
    // findFreq only searches directly under a group, so a frequency item yields nothing.
    EXPECT_FALSE(mask.findFreq(mask.findFreq(g, 4.0), 4.0).isValid());
}
