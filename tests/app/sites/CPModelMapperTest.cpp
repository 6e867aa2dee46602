// The four mask lists of a site over its mask model, and their list models.
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Fixture made of a VTMask file in a temporary folder, a mapper over its model, and one proxy per
// CPViewType from 0 to 3. The test uses these as the workbench, robust filter, magnitude/phase
// mask and time mask lists.
struct Lists {
    explicit Lists(const orvtest::TempDir& dir)
        : mask(QString::fromStdString(dir.file("mask")), "{site}"), mapper(&mask) {
        for (int t = 0; t < 4; ++t) {
            views[t] = new CPProxyModel(&mapper, CPViewType(t), &mapper);
            views[t]->setSourceModel(mask.model());
            // The mapper parents each view, and each view parents its tester, so they are all
            // deleted with the fixture. Warning mode reports breaches without stopping the test.
            testers[t] = new QAbstractItemModelTester(views[t], QAbstractItemModelTester::FailureReportingMode::Warning,
                                                      views[t]);
        }
        // listened mirrors the workbench ids announced by the add and remove signals, so it can be
        // compared with the ids the list actually shows.
        QObject::connect(views[0], &CPProxyModel::wbRowAdded, [this](int id) { listened.append(id); });
        QObject::connect(views[0], &CPProxyModel::wbRowRemoved, [this](int id) { listened.removeAll(id); });
    }
    // Robust, magnitude/phase and time id of a mask-model row.
    QList<unsigned> combination(int row) const {
        const QModelIndex i = mask.model()->index(row, 0);
        return {i.data(RobustIdRole).toUInt(), i.data(MPIdRole).toUInt(), i.data(TimeIdRole).toUInt()};
    }
    // Row 0 of the mask model is skipped. The (robust, mask, time) triples of one workbench are
    // then sorted, so the expected lists do not depend on row order.
    QList<QList<unsigned>> groupsOf(unsigned workbench) const {
        QList<QList<unsigned>> out;
        for (int r = 1; r < mask.model()->rowCount(); ++r)
            if (mask.model()->index(r, 0).data(WorkbenchIdRole).toUInt() == workbench)
                out << combination(r);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Wraps the single selected combination in a list, so it compares with the same literal form
    // that groupsOf uses.
    QList<QList<unsigned>> selected() const {
        return {combination(mask.getSelectedIndex(OutputNone).row())};
    }
    // Starts at row 1, so the fixed row 0 of the workbench list is never counted as a workbench.
    QList<int> viewIds() const {
        QList<int> ids;
        for (int r = 1; r < views[0]->rowCount(); ++r)
            ids << int(views[0]->index(r, 0).data(WorkbenchIdRole).toUInt());
        return ids;
    }
    VTMask mask;
    CPModelMapper mapper;
    CPProxyModel* views[4];
    QAbstractItemModelTester* testers[4];
    QList<int> listened;
};
} // namespace

TEST(CPModelMapperTest, ListsOfAWorkbenchFollowTheMaskGroups) {
    orvtest::TempDir dir;
    Lists l(dir);
    // A fresh list holds only row 0, and that row has no children.
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(l.views[t]->rowCount(), 1);
        EXPECT_EQ(l.views[t]->rowCount(l.views[t]->index(0, 0)), 0);
    }
    EXPECT_EQ(l.views[1]->columnCount(), 3);
    // findRowByID returns -1 for an unknown id. indexByID falls back to row 0 instead of returning
    // an invalid index.
    EXPECT_EQ(l.mapper.findRowByID(CPRobustFilter, 0), 0);
    EXPECT_EQ(l.mapper.findRowByID(CPRobustFilter, 9), -1);
    EXPECT_EQ(l.views[1]->indexByID(9).row(), 0);

    // No mask of a workbench that is not there.
    EXPECT_FALSE(l.views[3]->addRow("T", {}));

    // An empty name makes the list name the workbench itself, starting at "Workbench 1".
    ASSERT_TRUE(l.views[0]->addRow(QString(), {}));
    EXPECT_EQ(l.views[0]->getSelectedIndex().data().toString(), "Workbench 1");
    QMap<int, QVariant> robust;
    // The robust row data is keyed by role number. Key 0 holds per-frequency RobustMaskData and
    // keys 1 to 3 hold plain numbers.
    robust.insert(0, QVariant::fromValue(QMap<double, RobustMaskData>{{1.0, RobustMaskData{true, false}}}));
    robust.insert(1, 0);
    robust.insert(2, 0.9);
    robust.insert(3, 0.5);
    ASSERT_TRUE(l.views[1]->addRow("R", robust));
    ASSERT_TRUE(l.views[3]->addRow(QString(), {}));
    EXPECT_EQ(l.views[3]->getSelectedIndex().data().toString(), "Time Mask 1");
    // Each add created a new group rather than changing the existing one. The unfiltered (0,0,0)
    // remains, robust filter 1 adds (1,0,0), and the time mask adds (1,0,1).
    EXPECT_EQ(l.groupsOf(1), (QList<QList<unsigned>>{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}));

    // The robust filter of two groups is one list row; a new name reaches both groups.
    ASSERT_EQ(l.views[1]->rowCount(), 2);
    // Filter 1 now sits in two mask-model rows, so the count over every row is expected to reach
    // 2.
    EXPECT_TRUE(l.views[1]->setData(l.views[1]->index(1, 0), "Renamed"));
    int renamed = 0;
    for (int r = 0; r < l.mask.model()->rowCount(); ++r)
        renamed += l.mask.model()->index(r, 0).data(RobustNameRole).toString() == "Renamed";
    EXPECT_EQ(renamed, 2);
    // An ordinary workbench has no tool tip.
    EXPECT_EQ(l.views[0]->data(l.views[0]->index(1, 0), Qt::ToolTipRole).toString(), QString());

    // Adding the mask M keeps the current robust filter and time mask, so the selection becomes
    // (1,1,1).
    ASSERT_TRUE(l.views[2]->addRow("M", {}));
    EXPECT_EQ(l.selected(), (QList<QList<unsigned>>{{1, 1, 1}}));
    // Row 0 of the time list: no group without a time mask has this filter and mask, so one is made.
    const int before = l.mask.model()->rowCount();
    l.views[3]->select(l.views[3]->index(0, 0));
    EXPECT_EQ(l.mask.model()->rowCount(), before + 1);
    EXPECT_EQ(l.selected(), (QList<QList<unsigned>>{{1, 1, 0}}));
    // Back to the time mask: that combination exists and is selected, nothing made.
    l.views[3]->select(l.views[3]->index(1, 0));
    EXPECT_EQ(l.mask.model()->rowCount(), before + 1);
    EXPECT_EQ(l.selected(), (QList<QList<unsigned>>{{1, 1, 1}}));
    EXPECT_EQ(l.views[3]->getSelectedIndex().row(), 1);

    // A second time mask only on (1, 1, _); then the mask M goes: the group whose time mask is
    // its own stays with its mask part reset, the others go.
    l.views[3]->select(l.views[3]->index(0, 0));
    ASSERT_TRUE(l.views[3]->addRow("T2", {}));
    EXPECT_EQ(l.selected(), (QList<QList<unsigned>>{{1, 1, 2}}));
    l.views[2]->select(l.views[2]->index(0, 0));
    EXPECT_EQ(l.selected(), (QList<QList<unsigned>>{{1, 0, 2}}));
    l.views[3]->select(l.views[3]->index(1, 0));
    l.views[2]->select(l.views[2]->index(0, 0));
    EXPECT_EQ(l.selected(), (QList<QList<unsigned>>{{1, 0, 1}}));
    ASSERT_TRUE(l.views[2]->removeRow(l.views[2]->index(1, 0)));
    for (const QList<unsigned>& g : l.groupsOf(1))
        EXPECT_EQ(g[1], 0u);
    EXPECT_TRUE(l.groupsOf(1).contains({1, 0, 2}));
    EXPECT_EQ(l.views[2]->rowCount(), 1);

    // Workbenches: named after the count, numbered after the largest id.
    ASSERT_TRUE(l.views[0]->addRow(QString(), {}));
    ASSERT_TRUE(l.views[0]->addRow(QString(), {}));
    ASSERT_TRUE(l.views[0]->addRow(QString(), {}));
    EXPECT_EQ(l.views[0]->getSelectedIndex().data().toString(), "Workbench 4");
    EXPECT_EQ(l.views[0]->getSelectedIndex().data(WorkbenchIdRole).toUInt(), 4u);
    ASSERT_TRUE(l.views[0]->removeRow(l.views[0]->indexByID(2)));
    ASSERT_TRUE(l.views[0]->addRow("Fifth", {}));
    EXPECT_EQ(l.views[0]->getSelectedIndex().data(WorkbenchIdRole).toUInt(), 5u);
    // Removing the selected row moves the selection back to row 0, and row 0 itself cannot be
    // removed.
    ASSERT_TRUE(l.views[0]->removeRow(l.views[0]->getSelectedIndex()));
    EXPECT_EQ(l.views[0]->getSelectedIndex().row(), 0);
    EXPECT_FALSE(l.views[0]->removeRow(l.views[0]->index(0, 0)));
    // listened is expected to equal the shown ids, so every add and remove was announced exactly
    // once.
    EXPECT_EQ(l.viewIds(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(l.listened, l.viewIds());
    // Removing workbench 2 also removed its mask groups.
    EXPECT_TRUE(l.groupsOf(2).isEmpty());

    // An uncombined workbench carries the tool tip.
    l.mask.model()->setData(l.mask.model()->index(l.mapper.getSrcPos(1, 0, CPWorkbench).row(), 0), 0, 255);
    EXPECT_EQ(l.views[0]->data(l.views[0]->indexByID(1), Qt::ToolTipRole).toString(),
              "Uncombined mode no longer supported, workbench cannot be edited");
    EXPECT_FALSE(l.views[1]->data(l.views[1]->index(0, 0), Qt::ToolTipRole).toString().startsWith("Uncombined"));
}

TEST(CPModelMapperTest, RefusedChangesAnnounceNothing) {
    // The mapper has no mask, so every change is refused. The spies check that a refused change
    // emits no workbench signal.
    CPModelMapper empty(nullptr);
    CPProxyModel view(&empty, CPWorkbench);
    QSignalSpy added(&view, &CPProxyModel::wbRowAdded);
    QSignalSpy removed(&view, &CPProxyModel::wbRowRemoved);
    EXPECT_FALSE(view.addRow("W", {}));
    EXPECT_FALSE(view.removeRow(view.index(1, 0)));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(removed.isEmpty());

    orvtest::TempDir dir;
    // With a real mask, row 0 of the workbench list still cannot be removed, and no removal is
    // announced.
    Lists l(dir);
    QSignalSpy wbRemoved(l.views[0], &CPProxyModel::wbRowRemoved);
    EXPECT_FALSE(l.views[0]->removeRow(l.views[0]->index(0, 0)));
    EXPECT_TRUE(wbRemoved.isEmpty());
}
