/*
 * Tests the folder watcher by changing files on disk in a fresh temporary folder and reading the
 * signals it emits through Qt signal spies. Each test builds a WatchedFolder, which creates the
 * requested files before calling addWatchPath, so only later changes are meant to be reported. A
 * test makes its change, waits up to five seconds for the signal it expects, then checks that
 * signal's path arguments and that the other spies stayed quiet. The tests cover renames of files
 * and subfolders, the gathering of removals and additions into list signals, the order of single
 * and list signals, and how removed names are classed as files or folders.
 */
#include "calibration/VtFileSystemWatcher.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so tmp makes the folder before dir refers to it, and
// watcher exists before any spy connects to its signals; a spy placed above watcher would connect
// to an object not yet built.
struct WatchedFolder {
    orvtest::TempDir tmp{"orv-watch"};
    QDir dir{QString::fromStdString(tmp.path())};
    VtFileSystemWatcher watcher;
    QSignalSpy renamed{&watcher, &VtFileSystemWatcher::fileRenamed};
    QSignalSpy dirRenamed{&watcher, &VtFileSystemWatcher::directoryRenamed};
    QSignalSpy removedOne{&watcher, &VtFileSystemWatcher::fileRemoved};
    QSignalSpy removedMany{&watcher, &VtFileSystemWatcher::filesRemoved};
    QSignalSpy dirRemoved{&watcher, &VtFileSystemWatcher::directoryRemoved};
    QSignalSpy addedOne{&watcher, &VtFileSystemWatcher::fileAdded};
    QSignalSpy addedMany{&watcher, &VtFileSystemWatcher::filesAdded};
    QSignalSpy dirAdded{&watcher, &VtFileSystemWatcher::directoryAdded};

    explicit WatchedFolder(const QStringList& files = {}) {
        for (const QString& f : files)
            touch(f);
        // The files are created before watching starts, so their creation is not among the changes
        // the tests look for.
        watcher.addWatchPath(dir.absolutePath());
    }
    void touch(const QString& name) const {
        QFile f(dir.filePath(name));
        // A failed ASSERT here only leaves touch; the failure is still recorded for the running
        // test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Works on a copy and returns it sorted, so list comparisons do not depend on the order in which
// the watcher reports paths.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

} // namespace

TEST(VtFileSystemWatcher, ARenameIsReportedAtOnce) {
    WatchedFolder w({"a.scal"});
    ASSERT_TRUE(w.dir.rename("a.scal", "b.scal"));
    ASSERT_TRUE(w.renamed.wait(5000));
    EXPECT_EQ(w.renamed.first(), QVariantList({w.path("a.scal"), w.path("b.scal")}));
    QTest::qWait(300); // nothing else may follow the rename
    // The sum is 1 only if the rename was the sole report, with no removal or addition list
    // following it for the old or new name.
    EXPECT_EQ(w.removedMany.count() + w.addedMany.count() + w.renamed.count(), 1);
}

TEST(VtFileSystemWatcher, RenamingASubFolderIsAFolderRename) {
    WatchedFolder w;
    w.dir.mkdir("old");
    // The folder is registered again now that 'old' exists, before it is renamed.
    w.watcher.addWatchPath(w.dir.absolutePath());
    ASSERT_TRUE(w.dir.rename("old", "new"));
    ASSERT_TRUE(w.dirRenamed.wait(5000));
    EXPECT_EQ(w.dirRenamed.first(), QVariantList({w.path("old"), w.path("new")}));
    EXPECT_EQ(w.renamed.count(), 0);
}

TEST(VtFileSystemWatcher, RemovalsAreGatheredIntoOneReport) {
    WatchedFolder w({"a.scal", "b.rxcal"});
    ASSERT_TRUE(w.dir.remove("a.scal"));
    ASSERT_TRUE(w.dir.remove("b.rxcal"));
    ASSERT_TRUE(w.removedMany.wait(5000));
    EXPECT_EQ(sorted(w.removedMany.first().first().toStringList()),
              QStringList({w.path("a.scal"), w.path("b.rxcal")}));
    // With the two removals gathered, no single-file signal is sent.
    EXPECT_EQ(w.removedOne.count(), 0);
    EXPECT_EQ(w.removedMany.count(), 1);
}

TEST(VtFileSystemWatcher, OneRemovedFileIsReportedAloneThenInTheList) {
    WatchedFolder w({"a.scal", "b.scal"});
    QStringList order;
    // Lambdas record the order of the two signals, which separate spies cannot show.
    QObject::connect(&w.watcher, &VtFileSystemWatcher::fileRemoved, [&] { order << "one"; });
    QObject::connect(&w.watcher, &VtFileSystemWatcher::filesRemoved, [&] { order << "list"; });
    ASSERT_TRUE(w.dir.remove("a.scal"));
    ASSERT_TRUE(w.removedMany.wait(5000));
    EXPECT_EQ(order, QStringList({"one", "list"}));
    EXPECT_EQ(w.removedOne.first().first().toString(), w.path("a.scal"));
    EXPECT_EQ(w.removedMany.first().first().toStringList(), QStringList({w.path("a.scal")}));
}

TEST(VtFileSystemWatcher, ANewSubFolderIsReportedWithAnEmptyFileList) {
    WatchedFolder w;
    QStringList order;
    QObject::connect(&w.watcher, &VtFileSystemWatcher::directoryAdded, [&] { order << "dir"; });
    QObject::connect(&w.watcher, &VtFileSystemWatcher::filesAdded, [&] { order << "files"; });
    ASSERT_TRUE(w.dir.mkdir("sub"));
    ASSERT_TRUE(w.addedMany.wait(5000));
    EXPECT_EQ(order, QStringList({"dir", "files"}));
    EXPECT_EQ(w.dirAdded.first().first().toString(), w.path("sub"));
    // A new folder brings an empty file list and no single fileAdded.
    EXPECT_TRUE(w.addedMany.first().first().toStringList().isEmpty());
    EXPECT_EQ(w.addedOne.count(), 0);
}

TEST(VtFileSystemWatcher, RemovedNamesAreToldApartByTheirShape) {
    // Hyphens and second dots do not look like file names, so such entries are reported as folders.
    const std::vector<std::pair<QString, bool>> cases = {
        {"2021-03-04.scal", false}, {"a.b.scal", false}, {"Cal 12,3_x.rxcal", true}, {"noext", false},
        {"a.rx1", false}};
    for (const auto& c : cases) {
        // A fresh folder per case keeps signals from earlier cases out of the spies.
        WatchedFolder w({c.first});
        ASSERT_TRUE(w.dir.remove(c.first));
        ASSERT_TRUE(w.removedMany.wait(5000)) << c.first.toStdString();
        // Cases marked true are expected back as a removed file; the rest, including the name
        // without an extension and the one ending in a digit, come back as a removed folder with
        // an empty file list.
        if (c.second) {
            EXPECT_EQ(w.removedMany.first().first().toStringList(), QStringList({w.path(c.first)}));
            EXPECT_EQ(w.dirRemoved.count(), 0);
        } else {
            EXPECT_TRUE(w.removedMany.first().first().toStringList().isEmpty()) << c.first.toStdString();
            ASSERT_EQ(w.dirRemoved.count(), 1);
            EXPECT_EQ(w.dirRemoved.first().first().toString(), w.path(c.first));
        }
    }
}

TEST(VtFileSystemWatcher, AChangeThatAddsAndRemovesReportsOnlyTheAdditions) {
    WatchedFolder w({"a.scal"});
    ASSERT_TRUE(w.dir.remove("a.scal"));
    w.touch("b.scal");
    w.touch("c.scal");
    // Call the slot directly so the three changes arrive as one.
    w.watcher.directoryUpdated(w.dir.absolutePath());
    ASSERT_TRUE(w.addedMany.wait(5000));
    EXPECT_EQ(sorted(w.addedMany.first().first().toStringList()), QStringList({w.path("b.scal"), w.path("c.scal")}));
    // The wait gives any removal report for a.scal time to arrive before it is counted as absent.
    QTest::qWait(300);
    EXPECT_EQ(w.removedMany.count(), 0);
}
