/*
 * Checks the undo commands that StackRejectionModel pushes when a stack's accepted flag is edited.
 * The first test undoes and redoes one edit and expects one dataChanged for just that cell. The
 * second removes workbenches and expects each command to find its workbench by id, and to change
 * nothing once that workbench is gone.
 */
#include "csamt/StackRejectionCommand.h"
#include "csamt/StackRejectionModel.h"

#include "StackMaskFixtures.h"

#include <QSignalSpy>
#include <QUndoGroup>
#include <QUndoStack>

#include <gtest/gtest.h>

TEST(StackRejectionCommandTest, UndoAndRedoWriteOneIndexAndAnnounceIt) {
    StackChannel channel(4);
    auto model = channel.open("K");
    createCurrent(*model, "edit");
    ASSERT_TRUE(setAccepted(*model, 0, false));
    EXPECT_EQ(model->getCurrentMask(), maskOf({0, 1, 1, 1}));
    // A single setData edit pushes exactly one command onto the active stack of the model's undo
    // group.
    QUndoStack* history = model->undoGroup()->activeStack();
    ASSERT_EQ(history->count(), 1);

    const QModelIndex target =
        model->index(0, StackRejectionModel::StackAccepted, model->getCurrentWBIndex(StackRejectionModel::WbName));
    // The spy is created after the edit, so it counts only the undo and the redo.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    history->undo();
    EXPECT_EQ(model->getCurrentMask(), maskOf({1, 1, 1, 1}));
    ASSERT_EQ(changed.count(), 1);
    // Both the top-left and bottom-right indexes are the edited cell, so only that one cell is
    // announced.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), target);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), target);
    history->redo();
    EXPECT_EQ(model->getCurrentMask(), maskOf({0, 1, 1, 1}));
    EXPECT_EQ(changed.count(), 2);
}

// Removing a workbench above moves the rows: the command follows its own workbench by id, and
// once that workbench is gone it changes nothing.
TEST(StackRejectionCommandTest, FollowsItsWorkbenchByIdAfterRowsMove) {
    StackChannel channel(3);
    auto model = channel.open("K");
    const int wb1 = createCurrent(*model, "one");
    const int wb2 = createCurrent(*model, "two");
    const int wb3 = createCurrent(*model, "three");
    model->setCurrentWBIndex(model->indexByID(unsigned(wb3), 0));
    ASSERT_TRUE(setAccepted(*model, 0, false)); // workbench 3 has its own edit
    model->setCurrentWBIndex(model->indexByID(unsigned(wb2), 0));
    ASSERT_TRUE(setAccepted(*model, 1, false));
    // Each workbench has its own undo stack, looked up by id.
    QUndoStack* history2 = model->undoStackOf(unsigned(wb2));
    ASSERT_NE(history2, nullptr);
    ASSERT_EQ(history2->count(), 1);
    EXPECT_EQ(model->getMask(unsigned(wb2)), maskOf({1, 0, 1}));

    model->removeWorkbench(wb1);
    history2->undo();
    EXPECT_EQ(model->getMask(unsigned(wb2)), maskOf({1, 1, 1}));
    EXPECT_EQ(model->getMask(unsigned(wb3)), maskOf({0, 1, 1})) << "workbench 3 now sits on workbench 2's old row";
    history2->redo();
    EXPECT_EQ(model->getMask(unsigned(wb2)), maskOf({1, 0, 1}));
    EXPECT_EQ(model->getMask(unsigned(wb3)), maskOf({0, 1, 1}));

    model->removeWorkbench(wb2);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // The command outlives its workbench in history2, but undo then emits no dataChanged and
    // leaves the remaining masks unchanged.
    history2->undo();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model->getMask(unsigned(wb3)), maskOf({0, 1, 1}));
    EXPECT_EQ(model->getMask(0), maskOf({1, 1, 1}));
}
