// Low-pass filter choices per LPF range.
#include "receiverconfig/LPFProxyModel.h"
#include "receiverconfig/LPFModel.h"

#include <QAbstractItemModelTester>
#include <QStringList>
#include <gtest/gtest.h>

// The tester in Fatal mode aborts the test on any breach of the item-model contract. It watches
// the source table here and the proxy below, where it also checks every filter switch.
TEST(LPFProxyModelTest, ModelAndProxyPassTheTester) {
    LPFModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The source is a flat table of 16 rows and 4 columns: index(0, 0) has no children.
    EXPECT_EQ(model.rowCount(), 16);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.index(10, LPFModel::Cutoff).data(), QVariant(17800));
    // The cutoff is served only under the display role; asking row 10 for its EditRole yields an
    // invalid variant, while display gives 17800.
    EXPECT_FALSE(model.index(10, LPFModel::Cutoff).data(Qt::EditRole).isValid());
    // Indexes one past the last row or the last column are invalid.
    EXPECT_FALSE(model.index(16, 0).isValid());
    EXPECT_FALSE(model.index(0, 4).isValid());

    LPFProxyModel proxy;
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each setRangeFilter refilters the proxy while the tester checks the row removals and
    // insertions. The loop ends on range 0, which leaves the proxy empty.
    for (int range : {1, 2, 3, 4, 5, 0})
        proxy.setRangeFilter(range);
}

TEST(LPFProxyModelTest, EachRangeShowsItsChoicesInTableOrder) {
    struct Row {
        int cutoff;
        const char* text;
        int id;
    };
    const struct {
        int range;
        std::vector<Row> rows;
    } cases[] = {
        {1, {{10, "10 Hz", 1}, {100, "100 Hz", 2}, {1000, "1 kHz", 3}, {10000, "10 kHz", 4}}},
        {2, {{10, "10 Hz", 1}, {1000, "1 kHz", 2}, {11000, "11 kHz", 4}}},
        {3, {{10, "10", 1}, {1000, "1 kHz", 2}, {10000, "10 kHz", 3}, {17800, "17.8 kHz", 4}}},
        {4, {{10, "10 Hz", 1}, {1000, "1 kHz", 2}, {10000, "10 kHz", 3}, {23000, "23 kHz", 4}}},
        {5, {{80000, "TDEM", 5}}},
        {0, {}},
        {6, {}},
        {-1, {}},
    };
    LPFProxyModel proxy;
    // Before any range is chosen the proxy has no rows, so any filter id maps to -1.
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.getLPFItemRow(1), -1);
    for (const auto& c : cases) {
        proxy.setRangeFilter(c.range);
        ASSERT_EQ(proxy.rowCount(), static_cast<int>(c.rows.size())) << c.range;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            EXPECT_EQ(proxy.index(row, LPFModel::Cutoff).data(), QVariant(c.rows[row].cutoff)) << c.range;
            EXPECT_EQ(proxy.index(row, LPFModel::Text).data().toString(), c.rows[row].text) << c.range;
            EXPECT_EQ(proxy.index(row, LPFModel::FilterId).data(), QVariant(c.rows[row].id)) << c.range;
            // getLPFItemRow maps a filter id to its proxy row. In range 2, id 4 sits at row 2
            // because id 3 has no row there.
            EXPECT_EQ(proxy.getLPFItemRow(c.rows[row].id), row) << c.range;
        }
        // For a range with no choices, every id from 0 to 5 maps to -1.
        if (c.rows.empty()) {
            for (int id = 0; id <= 5; ++id)
                EXPECT_EQ(proxy.getLPFItemRow(id), -1) << c.range;
        }
    }

    proxy.setRangeFilter(2);
    EXPECT_EQ(proxy.getLPFItemRow(3), -1);
    EXPECT_EQ(proxy.getLPFItemRow(4), 2);
    // The same stored row means another cutoff under another range.
    const QVariant row2OfRange2 = proxy.index(2, LPFModel::Cutoff).data();
    proxy.setRangeFilter(4);
    // Row 2 holds 11000 under range 2 but 10000 under range 4.
    EXPECT_NE(proxy.index(2, LPFModel::Cutoff).data(), row2OfRange2);
}
