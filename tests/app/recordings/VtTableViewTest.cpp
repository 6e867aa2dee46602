/*
 * Checks that VtTableView refits its columns on every resize while still letting the user drag
 * them. FixedWidthModel gives column 0 a size hint of 80 and column 1 a hint of 30, in both its
 * cells and its header, so the fitted widths can be predicted exactly. The first test checks the
 * fit, a drag, and the refit after the next resize; the second checks that a model without columns
 * still resizes.
 */
#include "recordings/VtTableView.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A cell and a header that both ask for exactly 80 pixels.
class FixedWidthModel : public QStandardItemModel {
public:
    FixedWidthModel() : QStandardItemModel(3, 2) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::SizeHintRole)
            return QSize(index.column() == 0 ? 80 : 30, 20);
        return QStandardItemModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::SizeHintRole && orientation == Qt::Horizontal)
            return QSize(section == 0 ? 80 : 30, 20);
        return QStandardItemModel::headerData(section, orientation, role);
    }
};

TEST(VtTableViewTest, EveryResizeFitsTheColumnsWithAMarginAndLeavesThemDraggable) {
    FixedWidthModel model;
    VtTableView view;
    view.setShowGrid(false);
    view.setModel(&model);
    QHeaderView* header = view.horizontalHeader();

    view.resize(400, 300);
    view.show();
    // The 80 pixels of content plus a 20-pixel margin gives 100.
    EXPECT_EQ(header->sectionSize(0), 100);
    // Column 1 asks for 30, which is first raised to the header's minimum section size before the
    // margin is added.
    EXPECT_EQ(header->sectionSize(1), std::max(30, header->minimumSectionSize()) + 20);

    // The user drags the column; the next resize fits it again.
    header->resizeSection(0, 170);
    EXPECT_EQ(header->sectionSize(0), 170);
    view.resize(420, 300);
    // The dragged width of 170 does not survive the resize.
    EXPECT_EQ(header->sectionSize(0), 100);

    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    header->resizeSection(0, 140);
    EXPECT_EQ(header->sectionSize(0), 140);
}

TEST(VtTableViewTest, AViewWithoutColumnsOnlyResizes) {
    QStandardItemModel empty;
    VtTableView view;
    view.setModel(&empty);
    view.resize(300, 200);
    view.show();
    view.resize(320, 200);
    // With no columns to fit, the resize must still take the asked width.
    EXPECT_EQ(view.horizontalHeader()->count(), 0);
    EXPECT_EQ(view.width(), 320);
}

} // namespace
