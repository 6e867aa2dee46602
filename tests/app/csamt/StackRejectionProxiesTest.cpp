// The lists over the stack-rejection model: frequencies, the workbenches of one key, the accepted
// stacks of one frequency, and the flat child proxy under them.
#include "StackMaskFixtures.h"

#include "app/plots/PlotTestSupport.h"
#include "csamt/ChildProxyModel.h"
#include "csamt/FreqFilterProxy.h"
#include "csamt/StackMaskFilterProxy.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <limits>

using Col = StackRejectionModel;

TEST(StackRejectionProxiesTest, FrequencyListsKeepFirstAppearances) {
    const struct {
        QVector<float> frequencies;
        QList<float> distinct;
    } cases[] = {{{8, 8, 4, 8, 2}, {8, 4, 2}},
                 {{}, {}},
                 {{0.5f}, {0.5f}},
                 {{1, 2, 3, 2, 1}, {1, 2, 3}}};
    for (const auto& c : cases) {
        StackChannel channel(c.frequencies);
        auto model = channel.open("K");
        // frequencyList keeps each frequency once, in order of first appearance: 1,2,3,2,1 gives
        // 1,2,3, and an empty channel gives an empty list.
        EXPECT_EQ(model->frequencyList(), c.distinct);
        // Indices outside the stacks, -1 or one past the end, give 0.
        EXPECT_EQ(model->frequencyAt(-1), 0.0f);
        EXPECT_EQ(model->frequencyAt(c.frequencies.size()), 0.0f);
        if (!c.frequencies.isEmpty()) {
            EXPECT_EQ(model->frequencyAt(c.frequencies.size() - 1), c.frequencies.last());
        }
    }
}

TEST(StackRejectionProxiesTest, FreqFilterListsTheAcceptedStacksOfOneFrequency) {
    StackChannel channel(QVector<float>{8, 4, 8, 4, 8, 2});
    auto model = channel.open("K");
    createCurrent(*model, "edit");
    // Rows 2 (8 Hz) and 5 (2 Hz) are rejected, so the proxy lists only accepted stacks of the
    // chosen frequency.
    ASSERT_TRUE(setAccepted(*model, 2, false));
    ASSERT_TRUE(setAccepted(*model, 5, false));

    FreqFilterProxy proxy(model.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto rowsOf = [&](float f) {
        // Setting the filter on each call is what re-runs the filtering, so the later toggle
        // becomes visible only through this.
        proxy.setFreqFilter(f);
        QStringList rows;
        for (int r = 0; r < proxy.rowCount(); ++r)
            rows << proxy.index(r, Col::StackRow).data().toString();
        return rows;
    };
    EXPECT_EQ(rowsOf(8), QStringList({"0", "4"}));
    EXPECT_EQ(rowsOf(4), QStringList({"1", "3"}));
    EXPECT_EQ(rowsOf(2), QStringList()) << "every stack of 2 Hz is rejected";
    EXPECT_EQ(rowsOf(16), QStringList());
    // A NaN filter equals no frequency, so no row passes.
    EXPECT_EQ(rowsOf(std::numeric_limits<float>::quiet_NaN()), QStringList());

    // A toggle shows once the owner re-filters.
    ASSERT_TRUE(setAccepted(*model, 2, true));
    EXPECT_EQ(rowsOf(8), QStringList({"0", "2", "4"}));
    // Proxy row 1 is now source row 2, the stack that was accepted again.
    EXPECT_EQ(proxy.index(1, Col::StackText).data().toString(), "Stack 3/6 - 8[Hz]");
}

TEST(StackRejectionProxiesTest, WorkbenchListShowsUneditedAndTheFilterKey) {
    StackChannel channel(3);
    auto model = channel.open("SRC1H1");
    // These create ids 1 ("mine"), 2 ("theirs", under another key) and 3 ("mine too").
    model->createWorkbench("mine", "SRC1H1");
    model->createWorkbench("theirs", "SRC2H1");
    model->createWorkbench("mine too", "SRC1H1");

    StackMaskFilterProxy proxy(model.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setFilter("SRC1H1");
    QStringList names;
    for (int r = 0; r < proxy.rowCount(); ++r)
        names << proxy.index(r, 0).data().toString();
    EXPECT_EQ(names, QStringList({"Unedited", "mine", "mine too"}));
    EXPECT_EQ(proxy.rowCount(proxy.index(1, 0)), 0) << "stacks are not listed";
    // Proxy rows map to workbench ids and back, and an id filtered out or unknown gives -1.
    EXPECT_EQ(proxy.getWBIDFromRow(0), 0);
    EXPECT_EQ(proxy.getWBIDFromRow(2), 3);
    EXPECT_EQ(proxy.getRowFromWBID(3), 2);
    EXPECT_EQ(proxy.getRowFromWBID(2), -1) << "another key's workbench";
    EXPECT_EQ(proxy.getRowFromWBID(9), -1);
    EXPECT_EQ(proxy.getCurrentRow(), 0);
    model->setCurrentWBIndex(model->indexByID(3, 0));
    // The current row follows the model's current workbench through the id mapping.
    EXPECT_EQ(proxy.getCurrentRow(), 2);

    // The key only has to contain the filter text, case counting.
    proxy.setFilter("SRC");
    // "SRC" is contained in all three keys, giving 4 rows with "Unedited". The lower-case filter
    // matches no key, leaving "Unedited" alone.
    EXPECT_EQ(proxy.rowCount(), 4);
    proxy.setFilter("src1h1");
    EXPECT_EQ(proxy.rowCount(), 1);
}

TEST(StackRejectionProxiesTest, WorkbenchListOfAFileWithTwoKeys) {
    StackChannel channel(3);
    {
        auto a = channel.open("A");
        // Ids 1 and 3 go to key A and id 2 to key B, all saved in one file.
        a->createWorkbench("a1", "A");
        a->createWorkbench("b1", "B");
        a->createWorkbench("a2", "A");
        ASSERT_TRUE(a->save());
    }
    auto b = channel.open("B");
    StackMaskFilterProxy proxy(b.get());
    proxy.setFilter(b->key());
    // Under key B only "Unedited" and b1 remain, and A's ids map to no row.
    ASSERT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(proxy.index(1, 0).data().toString(), "b1");
    EXPECT_EQ(proxy.getRowFromWBID(1), -1);
    EXPECT_EQ(proxy.getRowFromWBID(3), -1);
}

TEST(StackRejectionProxiesTest, ChildProxyShowsOneWorkbenchAsAFlatTable) {
    StackChannel channel(4);
    auto model = channel.open("K");
    createCurrent(*model, "edit");
    ASSERT_TRUE(setAccepted(*model, 1, false));

    ChildProxyModel proxy;
    proxy.setSourceModel(model.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Root child 1 is the "edit" workbench, so its four stacks become top-level rows carrying all
    // nine columns.
    proxy.setRootChild(1);
    ASSERT_EQ(proxy.rowCount(), 4);
    EXPECT_EQ(proxy.columnCount(), 9);
    const QModelIndex second = proxy.index(1, Col::StackAccepted);
    EXPECT_FALSE(second.data().toBool());
    EXPECT_FALSE(proxy.parent(second).isValid());
    EXPECT_EQ(proxy.rowCount(second), 0);

    const QModelIndex source = model->index(1, Col::StackAccepted, model->index(1, 0));
    EXPECT_EQ(proxy.mapToSource(second), source);
    EXPECT_EQ(proxy.mapFromSource(source), second);
    // Only children of the chosen root map into the proxy; another workbench's child or a
    // top-level row gives an invalid index.
    EXPECT_FALSE(proxy.mapFromSource(model->index(1, 0, model->index(0, 0))).isValid()) << "another workbench";
    EXPECT_FALSE(proxy.mapFromSource(model->index(1, 0)).isValid()) << "a top-level row";
    EXPECT_FALSE(proxy.mapToSource(QModelIndex()).isValid());

    // Writing through the proxy writes the source child.
    EXPECT_TRUE(proxy.setData(second, true));
    EXPECT_TRUE(source.data().toBool());

    // A root child without children, and one that names no row.
    QStandardItemModel tree;
    // The only top-level row has no children, so the default root 0 gives no rows but keeps the
    // source's one column. Root -1 lists the top level instead.
    tree.appendRow(new QStandardItem("empty"));
    ChildProxyModel onEmpty;
    onEmpty.setSourceModel(&tree);
    EXPECT_EQ(onEmpty.rowCount(), 0);
    EXPECT_EQ(onEmpty.columnCount(), 1);
    onEmpty.setRootChild(-1);
    EXPECT_EQ(onEmpty.rowCount(), 1) << "an invalid root lists the top level";
    EXPECT_FALSE(onEmpty.mapFromSource(tree.index(0, 0)).isValid());
}

TEST(StackRejectionProxiesTest, ChildProxyWithoutSourceOnlyWarns) {
    MessageCapture log;
    ChildProxyModel proxy;
    // With no source model, setRootChild is ignored and the root stays 0. Each call logs its own
    // warning and returns zero or an invalid index.
    proxy.setRootChild(3);
    EXPECT_EQ(proxy.rootChild(), 0);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.columnCount(), 0);
    EXPECT_FALSE(proxy.index(0, 0).isValid());
    EXPECT_FALSE(proxy.mapToSource(QModelIndex()).isValid());
    for (const char* text : {"Failed to setRootChild while no source model set",
                             "Failed to rowCount while no source model set",
                             "Failed to columnCount while no source model set",
                             "Failed to mapToSource while no source model set"})
        EXPECT_TRUE(log.contains(text)) << text;
}
