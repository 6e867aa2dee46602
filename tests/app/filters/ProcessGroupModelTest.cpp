/*
 * Tests the group model, which shows a placeholder "None" row at index 0 above the named site
 * groups it reads from a JSON array file. The tests check that loading never writes, even for a
 * damaged file or in a read-only folder, and that the first change keeps a damaged file as a .bak
 * copy. They also check how duplicate names get suffixes, how bad site entries are read, that the
 * placeholder is protected, and that removal saves the remaining groups.
 */
#include "FileText.h"

#include "filters/ProcessGroupModel.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// Path of the groups file inside a temporary folder.
QString path(const orvtest::TempDir& dir) { return QString::fromStdString(dir.file("groups")); }
} // namespace

TEST(ProcessGroupModel, WithoutAFileThereIsOnlyNoneAndNoFileIsMade) {
    orvtest::TempDir dir;
    // No file exists yet, so the model holds only the placeholder and must not create the file.
    ProcessGroupModel model(path(dir), nullptr);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data().toString(), "None");
    EXPECT_EQ(model.index(0).data(Qt::UserRole).value<GroupData>(), GroupData("None", {}));
    EXPECT_FALSE(QFile::exists(path(dir)));
}

TEST(ProcessGroupModel, ReadingNeverRewritesTheFile) {
    // One valid file and one cut-off JSON text; loading either must leave the bytes on disk
    // untouched.
    for (const QByteArray& text : {QByteArray(R"([{"group_name": "A", "sites": ["s1"], "colour": "red"}])"),
                                  QByteArray("{")}) {
        orvtest::TempDir dir;
        writeBytes(path(dir), text);
        ProcessGroupModel model(path(dir), nullptr);
        EXPECT_EQ(readBytes(path(dir)), text);
    }
    // A damaged file is kept beside when the first change replaces it.
    orvtest::TempDir dir;
    writeBytes(path(dir), "{");
    ProcessGroupModel model(path(dir), nullptr);
    // The first change writes a new file: the damaged text goes to groups.bak, and the new array
    // holds only the added group, with nothing kept from the unreadable text.
    model.insertNewData(GroupData("B", {"s2"}));
    EXPECT_EQ(readBytes(path(dir) + ".bak"), "{");
    EXPECT_EQ(readArray(path(dir)).size(), 1);
}

TEST(ProcessGroupModel, AReadOnlyFolderStillBuildsTheModel) {
    // The root user bypasses folder permissions, so the read-only case cannot be reproduced and
    // the test is skipped.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    orvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.subdir("_process_sites"));
    writeBytes(folder + "/groups", R"([{"group_name": "A", "sites": []}])");
    // The owner may read and enter the folder but not write to it, so any write made while loading
    // would fail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Loading must not throw, and it yields the placeholder plus group A.
    EXPECT_NO_THROW({
        ProcessGroupModel model(folder + "/groups", nullptr);
        EXPECT_EQ(model.rowCount(), 2);
    });
    // Restores write permission so that the temporary folder can be removed afterwards.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ProcessGroupModel, NamesSitesAndRemoval) {
    orvtest::TempDir dir;
    // Two groups share one name, and the second lists a number among its sites.
    writeBytes(path(dir), R"([{"group_name": "Same", "sites": ["a"]}, {"group_name": "Same", "sites": [1, "b"]}])");
    ProcessGroupModel model(path(dir), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);
    // The numeric site is read as an empty string, and its place in the list is kept.
    EXPECT_EQ(model.index(2).data(Qt::UserRole).value<GroupData>().sites, (QStringList{"", "b"}));

    // Stored again under its name, a duplicate gets the suffix; sites are kept exactly as given.
    EXPECT_TRUE(model.setData(model.index(2), QVariant::fromValue(GroupData("Same", {"x", "x", "y"}))));
    EXPECT_EQ(model.index(2).data(Qt::UserRole).value<GroupData>(), GroupData("Same (1)", {"x", "x", "y"}));
    EXPECT_TRUE(model.setData(model.index(1), QVariant::fromValue(GroupData("Same", {"a"}))));
    EXPECT_EQ(model.index(1).data().toString(), "Same");
    // The placeholder row rejects new data.
    EXPECT_FALSE(model.setData(model.index(0), QVariant::fromValue(GroupData("Z", {}))));

    // The placeholder's name counts as taken, so a new "None" group is stored as "None (1)".
    model.insertNewData(GroupData("None", {}));
    EXPECT_EQ(model.index(3).data().toString(), "None (1)");

    // Removing row 1 moves "Same (1)" up; the file then holds two groups, and the first has all
    // three sites x, x, y.
    EXPECT_TRUE(model.removeRows(1, 1));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1).data().toString(), "Same (1)");
    const QJsonArray saved = readArray(path(dir));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).toObject().value("sites").toArray().size(), 3);
}
