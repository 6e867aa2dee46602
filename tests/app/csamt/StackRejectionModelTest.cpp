// The workbench model of one channel's stacks: workbenches, undo histories, editing, the
// stack-mask file shared by several owners, and save failures that reach the user.
#include "StackMaskFixtures.h"

#include "app/plots/PlotTestSupport.h"
#include "common/ItemStatus.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "csamt/StackRejectionCommand.h"
#include "vtlib/base/VtException.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFileInfo>
#include <QUndoGroup>
#include <QUndoStack>
#include <gtest/gtest.h>

using Col = StackRejectionModel;

namespace {
// Records the boxes the error reporter shows.
class BoxRecorder : public MessageBoxPresenter {
public:
    // The recorder installs itself as the error presenter on construction and restores the
    // previous one on destruction. It must therefore live on the stack and be destroyed in reverse
    // order of creation.
    BoxRecorder() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~BoxRecorder() override { VtExceptionHandler::setPresenter(m_previous); }
    // Each box is stored as "title | text"; the icon is ignored.
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        boxes.append(title + " | " + text);
    }
    QStringList boxes;

private:
    MessageBoxPresenter* m_previous;
};

// Returns the first argument of the call-th emission recorded by spy, as an int.
int signalArg(const QSignalSpy& spy, int call) {
    return spy.at(call).at(0).toInt();
}
} // namespace

TEST(StackRejectionModelTest, NewModelOverAMissingFileHoldsOnlyUneditedAndWritesNothing) {
    // Five stacks at 8, 8, 4, 8 and 2 Hz, and no mask file exists yet.
    StackChannel channel(QVector<float>{8, 8, 4, 8, 2});
    auto model = channel.open("REC_E1");
    // In Fatal mode the tester aborts at the first breach of the item-model rules while the test
    // runs.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex name = model->index(0, Col::WbName);
    EXPECT_EQ(name.data().toString(), StackRejectionModel::tr("Unedited"));
    // The UserRole of a workbench name cell holds the workbench id, which is 0 for "Unedited".
    EXPECT_EQ(name.data(Qt::UserRole).toUInt(), 0u);
    EXPECT_EQ(model->index(0, Col::WbStatus).data(Qt::UserRole).toInt(), int(ITEM_UNAPPROVED));
    EXPECT_EQ(model->index(0, Col::WbStatus).data().toString(), "Unapproved");
    EXPECT_EQ(model->index(0, Col::WbKey).data().toString(), "REC_E1");
    // Under a workbench row there is one child row per stack, five here.
    EXPECT_EQ(model->rowCount(name), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(model->index(r, Col::StackAccepted, name).data(Qt::UserRole).toBool());
    EXPECT_EQ(model->getCurrentWBID(), 0u);
    // Every stack starts accepted, so the current mask is all true.
    EXPECT_EQ(model->getCurrentMask(), std::vector<bool>(5, true));
    EXPECT_EQ(model->nextWorkbenchId(), 1u);
    EXPECT_FALSE(QFileInfo::exists(channel.maskPath));

    // Stack rows as views show them.
    const QModelIndex third = model->index(2, Col::StackText, name);
    // Row 2 is shown 1-based and counted against the five stacks, followed by its 4 Hz frequency.
    EXPECT_EQ(third.data().toString(), "Stack 3/5 - 4[Hz]");
    EXPECT_EQ(third.data(Qt::UserRole).toFloat(), 4.0f);
    EXPECT_EQ(third.data(Qt::BackgroundRole).value<QColor>(), QColor(173, 235, 173));
    EXPECT_EQ(model->index(2, Col::StackLabel, name).data().toString(), "Stack 3/5");
    EXPECT_EQ(model->index(2, Col::StackRow, name).data().toString(), "2");
    EXPECT_EQ(model->index(2, Col::StackRate, name).data().toString(), "2400");
    EXPECT_EQ(model->index(2, Col::StackTime, name).data(Qt::UserRole).toUInt(), 1600000020u);
    // The accepted flag is read through UserRole; EditRole gives no value for it.
    EXPECT_FALSE(model->index(2, Col::StackAccepted, name).data(Qt::EditRole).isValid());
    EXPECT_FALSE(model->index(0, Col::StackText).data().isValid()) << "a workbench row has no stack columns";
    EXPECT_EQ(model->parent(third), name);

    // Saving a fresh model writes the file even though nothing was edited.
    ASSERT_TRUE(model->save());
    EXPECT_TRUE(QFileInfo::exists(channel.maskPath));
}

TEST(StackRejectionModelTest, WorkbenchesUndoHistoriesAndSelectionFollowIds) {
    StackChannel channel(6);
    auto model = channel.open("REC_E1");
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy adding(model.get(), &StackRejectionModel::addingWB);
    QSignalSpy selection(model.get(), &StackRejectionModel::selectionChanged);

    // Ids count up from 1, and each creation emits addingWB with the new id; the third emission
    // carries 3.
    EXPECT_EQ(model->createWorkbench("one", "REC_E1"), 1);
    EXPECT_EQ(model->createWorkbench("two", "REC_E1"), 2);
    EXPECT_EQ(model->createWorkbench("three", "REC_E1"), 3);
    ASSERT_EQ(adding.count(), 3);
    EXPECT_EQ(signalArg(adding, 2), 3);
    EXPECT_EQ(model->getCurrentWBID(), 0u) << "creating does not select";
    EXPECT_EQ(selection.count(), 0);

    // Removing id 2 leaves "Unedited", 1 and 3, so id 3 moves up to row 2.
    model->removeWorkbench(2);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(model->indexByID(2, Col::WbName).isValid());
    EXPECT_EQ(model->indexByID(3, Col::WbName).row(), 2);

    model->setCurrentWBIndex(model->indexByID(3, Col::WbName));
    model->setCurrentWBIndex(model->indexByID(3, Col::WbName));
    ASSERT_EQ(selection.count(), 1) << "a second selection of the same workbench emits nothing";
    EXPECT_EQ(signalArg(selection, 0), 3);
    // The undo stack of id 3 is still at position 3 of the group after id 2 was removed, so
    // histories are not renumbered when workbenches go.
    EXPECT_EQ(model->undoGroup()->activeStack(), model->undoGroup()->stacks().at(3));

    // Toggles go to the current workbench, 3. Rejecting rows 4 and then 1 gives the mask
    // 1,0,1,1,0,1.
    ASSERT_TRUE(setAccepted(*model, 4, false));
    ASSERT_TRUE(setAccepted(*model, 1, false));
    EXPECT_EQ(model->getCurrentMask(), maskOf({1, 0, 1, 1, 0, 1}));
    model->undo();
    EXPECT_EQ(model->getCurrentMask(), maskOf({1, 1, 1, 1, 0, 1})) << "undo reverts the last toggle of 3";
    // The undone command stays on the stack for redo, so the count is still 2.
    EXPECT_EQ(model->undoStackOf(3)->count(), 2);
    // Workbench 1 was never edited, so all six of its stacks are still accepted.
    EXPECT_EQ(model->getMask(1), std::vector<bool>(6, true));

    // "Unedited" stays whatever is asked.
    model->setCurrentWBIndex(model->indexByID(0, Col::WbName));
    selection.clear();
    model->removeCurrentWorkbench();
    model->removeWorkbench(0);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(selection.count(), 0);

    // Removing the current workbench selects "Unedited" first, then announces the removal.
    model->setCurrentWBIndex(model->indexByID(3, Col::WbName));
    QStringList order;
    QObject::connect(model.get(), &StackRejectionModel::selectionChanged, [&](int id) { order << QString("sel %1").arg(id); });
    QObject::connect(model.get(), &StackRejectionModel::removingWB, [&](int id) { order << QString("rm %1").arg(id); });
    model->removeCurrentWorkbench();
    EXPECT_EQ(order, QStringList({"sel 0", "rm 3"}));
    EXPECT_EQ(model->getCurrentWBID(), 0u);
    EXPECT_EQ(model->nextWorkbenchId(), 4u) << "ids never go back";

    // An unknown id is ignored; the rows left are "Unedited" and workbench 1.
    model->removeWorkbench(42); // no such workbench
    EXPECT_EQ(model->rowCount(), 2);
}

TEST(StackRejectionModelTest, EditsGoToTheCurrentWorkbenchHistoryEvenAfterANewWorkbench) {
    StackChannel channel(4);
    auto model = channel.open("K");
    // createCurrent creates a workbench and selects it. "second" is only created, so the following
    // toggle lands in the history of "first".
    const int first = createCurrent(*model, "first");
    const int second = model->createWorkbench("second", "K");
    ASSERT_TRUE(setAccepted(*model, 0, false));
    EXPECT_EQ(model->undoStackOf(unsigned(first))->count(), 1);
    EXPECT_EQ(model->undoStackOf(unsigned(second))->count(), 0);

    // Undoing in the new workbench's history later must not touch the first workbench.
    model->setCurrentWBIndex(model->indexByID(unsigned(second), Col::WbName));
    // The history of "second" is empty, so this undo changes nothing, and row 0 of "first" stays
    // rejected.
    model->undo();
    EXPECT_EQ(model->getMask(unsigned(first)), maskOf({0, 1, 1, 1}));
}

TEST(StackRejectionModelTest, SetDataFollowsTheColumnAndTheCurrentWorkbench) {
    StackChannel channel(QVector<float>{2, 4, 8, 8});
    auto model = channel.open("K");
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // While "Unedited" is current only statuses change.
    EXPECT_FALSE(setAccepted(*model, 2, false));
    EXPECT_EQ(model->undoGroup()->activeStack()->count(), 0);
    EXPECT_FALSE(model->setData(model->index(0, Col::WbKey), "X"));
    EXPECT_TRUE(model->setData(model->index(0, Col::WbStatus), int(ITEM_APPROVED)));
    EXPECT_EQ(model->index(0, Col::WbStatus).data(Qt::UserRole).toInt(), int(ITEM_APPROVED));

    const int id = createCurrent(*model, "edit");
    const QModelIndex wb = model->indexByID(unsigned(id), Col::WbName);
    const QModelIndex stack = model->index(2, Col::StackAccepted, wb);
    changed.clear();
    // Writing the flag on the current workbench pushes one command. Its text names row 2 as "Stack
    // 3" at 8 Hz, and it emits one dataChanged.
    ASSERT_TRUE(model->setData(stack, false));
    QUndoStack* history = model->undoGroup()->activeStack();
    ASSERT_EQ(history->count(), 1);
    EXPECT_EQ(history->text(0), "REJECTED: Stack 3 - 8[Hz]");
    EXPECT_EQ(stack.data(Qt::BackgroundRole).value<QColor>(), QColor(235, 173, 173));
    ASSERT_EQ(changed.count(), 1);

    model->undo();
    EXPECT_TRUE(stack.data().toBool());
    // The undo emits a second dataChanged whose top-left and bottom-right are both the toggled
    // cell.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>(), stack);
    EXPECT_EQ(changed.at(1).at(1).value<QModelIndex>(), stack);
    model->redo();
    EXPECT_FALSE(stack.data().toBool());

    // Statuses and keys change silently; a value that is no status gives unapproved.
    changed.clear();
    const QModelIndex status = model->indexByID(unsigned(id), Col::WbStatus);
    // A rejected status colours its cell #FF3D0D.
    EXPECT_TRUE(model->setData(status, QVariant::fromValue(ITEM_REJECTED)));
    EXPECT_EQ(status.data(Qt::UserRole).toInt(), int(ITEM_REJECTED));
    EXPECT_EQ(status.data(Qt::BackgroundRole).value<QColor>(), QColor("#FF3D0D"));
    // A value that is not a status is still accepted and stored as unapproved.
    EXPECT_TRUE(model->setData(status, "not a status"));
    EXPECT_EQ(status.data(Qt::UserRole).toInt(), int(ITEM_UNAPPROVED));
    EXPECT_TRUE(model->setData(model->indexByID(unsigned(id), Col::WbKey), "K2"));
    // None of the status or key writes above emitted dataChanged.
    EXPECT_EQ(changed.count(), 0);

    // Wrong node, column or role.
    EXPECT_FALSE(model->setData(model->index(1, Col::WbStatus, wb), 1)) << "a stack has no status";
    EXPECT_FALSE(model->setData(model->index(0, Col::StackAccepted), false)) << "a workbench has no flag";
    EXPECT_FALSE(model->setData(model->index(1, Col::StackRow, wb), 5));
    EXPECT_FALSE(model->setData(stack, true, Qt::DisplayRole));
    EXPECT_FALSE(model->setData(QModelIndex(), true));
    EXPECT_EQ(history->count(), 1);
}

TEST(StackRejectionModelTest, CommandTextsGiveTheStackAndItsFrequency) {
    // Frequencies are printed with six significant digits, so 1234567 appears as 1.23457e+06 and
    // 0.125 stays 0.125.
    StackChannel channel(QVector<float>{0.125f, 4, 1234567, 4, 4});
    auto model = channel.open("K");
    createCurrent(*model, "edit");
    const struct {
        int row;
        bool accept;
        const char* text;
    } cases[] = {{4, false, "REJECTED: Stack 5 - 4[Hz]"},
                 {4, true, "ACCEPTED: Stack 5 - 4[Hz]"},
                 {0, false, "REJECTED: Stack 1 - 0.125[Hz]"},
                 {2, false, "REJECTED: Stack 3 - 1.23457e+06[Hz]"},
                 {2, false, "REJECTED: Stack 3 - 1.23457e+06[Hz]"}}; // same flag again: still an entry
    // The cases are applied in order. The last one repeats the rejection of row 2 and still adds
    // its own entry.
    for (const auto& c : cases)
        ASSERT_TRUE(setAccepted(*model, c.row, c.accept));
    QUndoStack* history = model->undoGroup()->activeStack();
    ASSERT_EQ(history->count(), 5) << "no two toggles are merged";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(history->text(i), cases[i].text);
}

TEST(StackRejectionModelTest, CurrentStackIsKeptPerWorkbench) {
    StackChannel channel(3);
    auto model = channel.open("K");
    // With "Unedited" current, row 2 becomes its current stack. A new workbench starts at row 0,
    // the out-of-range 3 is ignored, and returning to "Unedited" brings back row 2, "Stack 3/3".
    model->setCurrentStack(2);
    EXPECT_EQ(model->getCurrentStack(Col::StackText).row(), 2);
    const int id = createCurrent(*model, "edit");
    EXPECT_EQ(model->getCurrentStack(Col::StackText).row(), 0);
    model->setCurrentStack(3); // past the last stack
    EXPECT_EQ(model->getCurrentStack(Col::StackText).row(), 0);
    EXPECT_EQ(model->getCurrentStack(Col::StackText).parent(), model->indexByID(unsigned(id), 0));
    model->setCurrentWBIndex(model->indexByID(0, 0));
    EXPECT_EQ(model->getCurrentStack(Col::StackLabel).data().toString(), "Stack 3/3");
}

// ---- the stack-mask file ----

TEST(StackRejectionModelTest, EachKeyListsAndKeepsItsOwnWorkbenches) {
    StackChannel channel(5);
    {
        auto a = channel.open("A");
        // This model makes a1 (id 1) and a2 (id 2) under key A, and b1 (id 3) under key B. Row 1
        // of a1 is rejected, and a2 ends as A's current workbench.
        createCurrent(*a, "a1");
        ASSERT_TRUE(setAccepted(*a, 1, false));
        createCurrent(*a, "a2");
        a->createWorkbench("b1", "B");
        ASSERT_TRUE(a->save());
    }
    {
        auto b = channel.open("B");
        // Id 3 is b1, written into the file by A's model; B selects it and saves that choice.
        b->setCurrentWBIndex(b->indexByID(3, 0)); // "b1"
        ASSERT_TRUE(b->save());
    }
    auto a = channel.open("A");
    auto b = channel.open("B");
    // Each key reopens on its own saved current workbench.
    EXPECT_EQ(a->indexByID(a->getCurrentWBID(), 0).data().toString(), "a2");
    EXPECT_EQ(b->indexByID(b->getCurrentWBID(), 0).data().toString(), "b1");
    EXPECT_EQ(a->getMask(1), maskOf({1, 0, 1, 1, 1}));
    // Each key's current history is active, by the position that is its id.
    EXPECT_EQ(a->undoGroup()->activeStack(), a->undoStackOf(a->getCurrentWBID()));
}

TEST(StackRejectionModelTest, ModelsOverOneFileKeepEachOthersWorkbenches) {
    StackChannel channel(4);
    auto a = channel.open("A");
    auto b = channel.open("B");
    // Both models are open before either one saves. A's second save comes after B's, yet each
    // reopened key still finds three rows, so saving keeps the workbenches that other owners wrote
    // to the file.
    createCurrent(*a, "from A");
    ASSERT_TRUE(setAccepted(*a, 0, false));
    ASSERT_TRUE(a->save());
    createCurrent(*b, "from B");
    ASSERT_TRUE(setAccepted(*b, 3, false));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(setAccepted(*a, 1, false)); // A saves again after B
    ASSERT_TRUE(a->save());

    for (const char* key : {"A", "B"}) {
        SCOPED_TRACE(key);
        auto reopened = channel.open(key);
        ASSERT_EQ(reopened->rowCount(), 3);
        const QString expected = QString("from ") + key;
        EXPECT_EQ(reopened->indexByID(reopened->getCurrentWBID(), 0).data().toString(), expected);
        // A rejected rows 0 and 1 of its workbench, and B rejected row 3 of its own.
        EXPECT_EQ(reopened->getCurrentMask(), QString(key) == "A" ? maskOf({0, 0, 1, 1}) : maskOf({1, 1, 1, 0}));
        EXPECT_EQ(reopened->index(0, 0).data().toString(), "Unedited");
    }
}

TEST(StackRejectionModelTest, TheSharedUneditedRowKeepsTheLastChangeToIt) {
    StackChannel channel(2);
    auto a = channel.open("A");
    auto b = channel.open("B");
    // Only A changes row 0. B saves later without touching it, and a third key C still reads the
    // status as approved.
    ASSERT_TRUE(a->setData(a->index(0, Col::WbStatus), int(ITEM_APPROVED)));
    ASSERT_TRUE(a->save());
    createCurrent(*b, "b");
    ASSERT_TRUE(b->save()); // B never touched row 0
    auto reopened = channel.open("C");
    EXPECT_EQ(reopened->index(0, Col::WbStatus).data(Qt::UserRole).toInt(), int(ITEM_APPROVED));
}

TEST(StackRejectionModelTest, FilesOfAnotherStackCountGiveTheirFirstFlags) {
    StackChannel channel(12);
    {
        // Twelve flags are saved with rows 1, 9 and 11 rejected. Opening with ten stacks keeps the
        // first ten flags, so row 11 is dropped.
        auto twelve = channel.open("K", 12);
        createCurrent(*twelve, "edit");
        for (int row : {1, 9, 11})
            ASSERT_TRUE(setAccepted(*twelve, row, false));
        ASSERT_TRUE(twelve->save());
    }
    auto ten = channel.open("K", 10);
    EXPECT_EQ(ten->getCurrentMask(), maskOf({1, 0, 1, 1, 1, 1, 1, 1, 1, 0}));

    StackChannel shorter(8);
    {
        auto eight = shorter.open("K", 8);
        createCurrent(*eight, "edit");
        ASSERT_TRUE(setAccepted(*eight, 7, false));
        ASSERT_TRUE(eight->save());
    }
    // Eight saved flags opened for ten stacks keep row 7 rejected, and the two extra stacks come
    // out accepted.
    auto tenOverEight = shorter.open("K", 10);
    EXPECT_EQ(tenOverEight->getCurrentMask(), maskOf({1, 1, 1, 1, 1, 1, 1, 0, 1, 1}));
}

TEST(StackRejectionModelTest, LongestStorableTextsAndManyStacksRoundTrip) {
    StackChannel channel(300);
    const QString key25 = QStringLiteral("00123_2023-05-01-120000") + "E1"; // recording id and tag
    ASSERT_EQ(key25.toUtf8().size(), 25);
    // 255 bytes, with two-byte characters in it.
    const QString name = QString(126, QChar(0x00E9)) + "abc";
    ASSERT_EQ(name.toUtf8().size(), 255);
    {
        auto model = channel.open(key25);
        const int id = createCurrent(*model, name);
        ASSERT_GE(id, 1);
        ASSERT_TRUE(setAccepted(*model, 299, false));
        ASSERT_TRUE(model->save());
    }
    auto model = channel.open(key25);
    EXPECT_EQ(model->getCurrentWBID(), 1u) << "the key still finds its workbench";
    EXPECT_EQ(model->indexByID(1, 0).data().toString(), name);
    EXPECT_EQ(model->rowCount(model->indexByID(1, 0)), 300);
    EXPECT_FALSE(model->getCurrentMask()[299]);

    MessageCapture log;
    // One more byte, 256 in all, is refused: the call returns -1, no row is added and the refusal
    // is logged.
    EXPECT_EQ(model->createWorkbench(name + "x", key25), -1);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(log.contains("Workbench name refused"));
    // A 26-byte key is refused, and the stored key stays as it was.
    EXPECT_FALSE(model->setData(model->indexByID(1, Col::WbKey), key25 + "X"));
    EXPECT_EQ(model->indexByID(1, Col::WbKey).data().toString(), key25);

    // Opening under a 26-byte key logs that the key cannot be stored.
    auto tooLong = channel.open(key25 + "X");
    EXPECT_TRUE(log.contains("cannot be stored under it"));
}

TEST(StackRejectionModelTest, AFailedSaveIsReportedOnceAndLeavesTheFile) {
    StackChannel channel(3);
    auto model = channel.open("K");
    createCurrent(*model, "edit");
    ASSERT_TRUE(setAccepted(*model, 0, false));

    // A file of a newer version appears beside the channel.
    const QByteArray newer("\x14\x07\x00\x00\x00\x00", 6);
    {
        QFile f(channel.maskPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(newer);
    }
    // The recorder and the log capture start only after the file is written, so they see the save
    // alone.
    BoxRecorder boxes;
    MessageCapture log;
    // The failing save returns false, shows exactly one box naming the file, logs the exception,
    // leaves the file's bytes as written and keeps the model's own edits.
    EXPECT_FALSE(model->save());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith("Invalid Data File | ")) << boxes.boxes[0].toStdString();
    EXPECT_TRUE(boxes.boxes[0].contains(channel.maskPath));
    EXPECT_TRUE(log.contains("Save failed with exception:"));
    EXPECT_EQ(channel.fileBytes(), newer);
    EXPECT_EQ(model->getCurrentMask(), maskOf({0, 1, 1})) << "the model keeps its state";
}

TEST(StackRejectionModelTest, DamagedFilesEndTheConstructionOrStartFromUnedited) {
    StackChannel channel(3);
    auto writeFile = [&](const QByteArray& bytes) {
        QFile f(channel.maskPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    writeFile("not a mask");
    // A file that is not a mask at all makes the constructor throw.
    EXPECT_THROW(channel.open("K"), VtException);

    // Cut short before its first workbench.
    writeFile(QByteArray("\x14\x02\x03\x00\x00\x00", 6));
    // A file that is cut short still opens, holding only "Unedited", which becomes the current
    // workbench.
    auto model = channel.open("K");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Unedited");
    EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toUInt(), 0u);
    EXPECT_EQ(model->getCurrentWBIndex(0), model->index(0, 0));
}
