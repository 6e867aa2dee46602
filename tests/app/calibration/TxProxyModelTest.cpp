/*
 * Checks the transmitter catalogue tree and the proxy that shows it by survey technique, plus the
 * tree item class beneath them. TransmitterModel holds units at the top level and their
 * transmitters as children, and only column 0 carries children. TxProxyModel filters the children
 * by a technique mask and keeps every listed unit even when none of its transmitters pass. It also
 * reorders the children, and index mapping must work both ways.
 */
#include "calibration/BaseTxItem.h"
#include "calibration/TransmitterModel.h"
#include "calibration/TxProxyModel.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// Joins the column-2 names of the children under parent, in the order the model gives them.
QString namesUnder(const QAbstractItemModel& m, const QModelIndex& parent) {
    QStringList names;
    for (int r = 0; r < m.rowCount(parent); ++r)
        names << m.index(r, 2, parent).data().toString();
    return names.join(", ");
}

// "unit: transmitters; unit: transmitters" as the proxy lists them.
QString listing(const TxProxyModel& proxy) {
    QStringList units;
    for (int r = 0; r < proxy.rowCount(); ++r) {
        const QModelIndex unit = proxy.index(r, 0);
        units << proxy.index(r, 2).data().toString() + ": " + namesUnder(proxy, unit);
    }
    return units.join("; ");
}

} // namespace

// The default proxy is checked as mask 2, so that case shows what a proxy with no filter set
// lists. Mask 1 leaves both units with empty lists, which shows that units are never filtered out.
TEST(TxProxyModel, ListsTheTransmittersOfTheSurveyTechnique) {
    const std::vector<std::pair<quint64, QString>> cases = {
        {2, "JEX-1: GXR-20, GXR-20+, KX3; GXR-20+: GXR-20+"},
        {4, "JEX-1: GXR-20, GXR-20+, KX3, KX4; GXR-20+: GXR-20+"},
        {1, "JEX-1: ; GXR-20+: "},
    };
    TransmitterModel model;
    for (const auto& c : cases) {
        TxProxyModel proxy(&model);
        if (c.first != 2)
            proxy.setTechniqueFilter(c.first, true);
        EXPECT_EQ(listing(proxy), c.second) << "filter " << c.first;
    }
}

TEST(TransmitterModel, HoldsTheCatalogueColumns) {
    TransmitterModel model;
    // Three units in the source, while the proxy lists two of them.
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex jex1 = model.index(1, 0);
    EXPECT_EQ(model.rowCount(jex1), 5);
    EXPECT_EQ(namesUnder(model, jex1), "KX3, KX4, GXR-20, GXR-20+, UNKNOWN");
    // Column 4 of a unit holds one integer per child, five in all, matching the five transmitters.
    EXPECT_EQ(model.index(1, 4).data().value<QList<int>>(), QList<int>({1, 2, 3, 4, 0}));
    EXPECT_EQ(model.index(1, 2).data().toString(), "JEX-1");
    EXPECT_EQ(model.index(2, 6, jex1).data().toInt(), 11); // GXR-20: RZK-1
    EXPECT_STREQ(model.index(2, 6, jex1).data().typeName(), "SensorType");
    EXPECT_EQ(model.index(0, 6, jex1).data().toInt(), 9); // KX3
    EXPECT_EQ(model.index(1, 6, jex1).data().toInt(), 10);
    // Column 5 is a transmitter's technique mask; KX4 has 4, which is why only mask 4 lists it in
    // the proxy.
    EXPECT_EQ(model.index(1, 5, jex1).data().value<quint64>(), 4u);
    EXPECT_EQ(model.index(0, 0, jex1).data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(model.index(1, 3).data(Qt::UserRole).toInt(), 1);
    EXPECT_FALSE(model.index(0, 0, jex1).data(Qt::ToolTipRole).isValid());
    // A child's parent is column 0 of its unit, whichever column the child index is in; a unit has
    // no valid parent.
    EXPECT_EQ(model.parent(model.index(3, 2, jex1)), model.index(1, 0));
    EXPECT_FALSE(model.parent(jex1).isValid());
    EXPECT_EQ(model.rowCount(model.index(0, 0, jex1)), 0);
    // Only column 0 carries children.
    EXPECT_EQ(model.rowCount(model.index(1, 2)), 0);
    EXPECT_FALSE(model.index(0, 0, model.index(1, 2)).isValid());
}

// The proxy lists this unit's GXR-20 first, while the source keeps it at row 2, after KX3 and KX4;
// mapping must undo that reordering.
TEST(TxProxyModel, MapsTransmitterRowsBothWays) {
    TransmitterModel model;
    TxProxyModel proxy(&model);
    const QModelIndex unit = proxy.index(0, 0);
    const QModelIndex gxr = proxy.index(0, 2, unit);
    ASSERT_EQ(gxr.data().toString(), "GXR-20");
    EXPECT_EQ(proxy.parent(gxr), unit);
    const QModelIndex src = proxy.mapToSource(gxr);
    EXPECT_EQ(src.row(), 2);
    EXPECT_EQ(proxy.mapFromSource(src), gxr);
}

// addChild with a position inserts there, so b added at 0 goes before a. Removals outside
// 0..childCount-1 change nothing.
TEST(BaseTxItem, RemovingOutOfRangeChangesNothing) {
    BaseTxItem root(BaseTxItem::RootItem, nullptr);
    auto* a = new BaseTxItem(BaseTxItem::JexUnitItem, &root);
    auto* b = new BaseTxItem(BaseTxItem::JexUnitItem, &root);
    root.addChild(a);
    root.addChild(b, 0);
    EXPECT_EQ(a->row(), 1);
    EXPECT_EQ(b->row(), 0);
    root.removeChild(2);
    root.removeChild(-1);
    EXPECT_EQ(root.childCount(), 2);
    // An item given a parent but never added to it is not among the parent's children, so its row
    // is -1; an item without a parent reports row 0.
    BaseTxItem stray(BaseTxItem::TransmitterItem, &root);
    EXPECT_EQ(stray.row(), -1);
    EXPECT_EQ(root.row(), 0);
    // Removing row 0 takes out b, and a moves up to row 0.
    root.removeChild(0);
    EXPECT_EQ(root.child(0), a);
    root.removeChildren();
    EXPECT_EQ(root.childCount(), 0);
}

// The proxy stays consistent through two re-filters; mask 1 still lists both units.
TEST(TransmitterModel, PassesTheItemModelTester) {
    TransmitterModel model;
    QAbstractItemModelTester t1(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TxProxyModel proxy(&model);
    QAbstractItemModelTester t2(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setTechniqueFilter(4, true);
    proxy.setTechniqueFilter(1, true);
    EXPECT_EQ(proxy.rowCount(), 2);
}
