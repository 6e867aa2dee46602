/*
 * Checks that StackMaskWorkbenchList, a two-column list model, follows a StackRejectionModel as
 * workbenches are created, made current, given a status and removed. QAbstractItemModelTester and
 * two signal spies watch the list while every change is made on the mask model.
 */
#include "tdem/StackMaskWorkbenchList.h"

#include "csamt/StackRejectionModel.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The processed-site tree reads a TDEM site's workbenches through this list: rows, ids, status,
// the key filter and the add/remove announcements follow the stack-mask model.
TEST(StackMaskWorkbenchListTest, FollowsTheMaskModel) {
    orvtest::TempDir dir{"orv-tdem-list"};
    // Four stacks that share a frequency, a value and a start time, under the key "recH1" that the
    // filter is checked against below.
    StackRejectionModel mask(QString::fromStdString(dir.file("mask.bin")), QVector<float>(4, 25.f),
                             QVector<float>(4, 24000.f), QVector<unsigned>(4, 1600000000u), "recH1");
    StackMaskWorkbenchList list(&mask);
    // In Fatal mode the tester aborts the test on the first broken model invariant in any signal
    // the list emits.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy adding(&list, &StackedWorkbenchModel::addingWB);
    QSignalSpy removing(&list, &StackedWorkbenchModel::removingWB);
    // Before anything is created the list already has one row: workbench 0, which the filtered ids
    // below start with.
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.columnCount(), 2);
    const int w1 = mask.createWorkbench("First", "recH1");
    // Created under "recH2", this workbench adds a row but is left out of the "recH1" filter.
    const int other = mask.createWorkbench("Other", "recH2");
    const int w3 = mask.createWorkbench("Third", "recH1");
    EXPECT_EQ(adding.count(), 3);
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.filteredWorkbenchIds("recH1"), QList<quint32>({0u, quint32(w1), quint32(w3)}));
    EXPECT_EQ(list.indexByID(quint32(w3), 0).data().toString(), "Third");
    EXPECT_EQ(list.indexByID(quint32(w3), 0).data(Qt::UserRole).toInt(), w3);
    // The current workbench is set on the mask model alone, and the list reports w3 as current at
    // row 3.
    mask.setCurrentWBIndex(mask.indexByID(unsigned(w3), 0));
    EXPECT_EQ(list.getCurrentWBID(), unsigned(w3));
    EXPECT_EQ(list.getCurrentWBIndex(0).row(), 3);
    // The mask's status column shows up as column 1 of the list, read with Qt::UserRole.
    mask.setData(mask.indexByID(unsigned(w3), StackRejectionModel::WbStatus), 1);
    EXPECT_EQ(list.indexByID(quint32(w3), 1).data(Qt::UserRole).toInt(), 1);
    // Removing the row ahead of w3 moves the current workbench up from row 3 to row 2.
    mask.removeWorkbench(other);
    EXPECT_EQ(removing.count(), 1);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_FALSE(list.indexByID(quint32(other), 0).isValid());
    EXPECT_EQ(list.getCurrentWBIndex(0).row(), 2);
    EXPECT_TRUE(list.isEditable());
}
