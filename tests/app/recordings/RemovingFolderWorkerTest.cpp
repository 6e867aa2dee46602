/*
 * Builds a temporary tree and checks that RemovingFolderWorker refuses every path listed below and
 * deletes only the two real recording entries. The tree holds a project with a marker file, a
 * recording with data, a plain folder, an import folder, a recording outside any project, and a
 * symbolic link to a recording elsewhere. The working directory is switched to the tree's root,
 * which is itself marked as a project, so "." and relative paths resolve there. Each refused path
 * is both asked of isRemovableRecordingFolder and run synchronously. The two accepted removals run
 * on the global thread pool, and the test waits for it before checking what survives.
 */
#include "recordings/RemovingFolderWorker.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// Writes a one-byte file so the path exists as a regular file. A failed open records a fatal
// failure and returns from this helper only, not from the calling test.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Restores the working directory, which the guard test points at a folder holding a marker.
struct WorkingDir {
    // Saves the current path before switching, and the destructor switches back, so the change
    // lasts only as long as this object does.
    explicit WorkingDir(const QString& dir) : previous(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~WorkingDir() { QDir::setCurrent(previous); }
    QString previous;
};

} // namespace

TEST(RemovingFolderWorker, DeletesOnlyARecordingFolderOfAProject) {
    orvtest::TempDir tmp("orv_rmguard");
    const QString root = QString::fromStdString(tmp.path());
    const QString project = root + "/project";
    const QString outside = root + "/outside";
    // The recording folders take a number-date-time name. The "notes" folder does not, which is
    // what the "not named like a recording" row relies on.
    QDir().mkpath(project + "/10128_2020-09-13-122640/0");
    QDir().mkpath(project + "/notes");
    QDir().mkpath(outside + "/10128_2020-09-13-130000");
    QDir().mkpath(root + "/elsewhere/10128_2020-09-14-000000");
    touch(project + "/.project");
    touch(project + "/10128_2020-09-13-122640/0/data.td24k");
    QDir().mkpath(project + "/Imported");
    touch(project + "/Imported/recmeta.json");
    touch(root + "/.project"); // the current directory looks like a project too
    touch(root + "/elsewhere/10128_2020-09-14-000000/keep");
    // The link sits inside the project under a recording-style name but points to a folder outside
    // it. The assertion stops the test where links cannot be made.
    ASSERT_TRUE(QFile::link(root + "/elsewhere/10128_2020-09-14-000000", project + "/10128_2020-09-14-000000"));
    // Created after the absolute paths are built. From here on, "." and "project/..." resolve
    // against root.
    WorkingDir cwd(root);

    struct Row {
        const char* name;
        QString path;
        bool removed;
    } rows[] = {
        {"empty text", "", false},
        {"current directory", ".", false},
        {"relative", "project/10128_2020-09-13-122640", false},
        {"file-system root", "/", false},
        {"project folder", project, false},
        {"outside any project", outside + "/10128_2020-09-13-130000", false},
        {"not named like a recording", project + "/notes", false},
        {"a recording reached through \"..\"", project + "/notes/../10128_2020-09-13-122640", false},
        {"imported recording named through \"..\"", project + "/Imported/../Imported", false},
        {"missing", project + "/10128_2021-01-01-000000", false},
    };
    // Each row is checked twice. The static test must reject it, and a worker run synchronously on
    // it must leave the tree intact, which the checks after the loop confirm.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(RemovingFolderWorker::isRemovableRecordingFolder(row.path));
        RemovingFolderWorker worker{QDir(row.path)};
        worker.setAutoDelete(false);
        worker.run();
    }
    // The link goes as a link; its target and everything else stay.
    QThreadPool::globalInstance()->start(new RemovingFolderWorker(QDir(project + "/10128_2020-09-14-000000")));
    QThreadPool::globalInstance()->start(new RemovingFolderWorker(QDir(project + "/10128_2020-09-13-122640")));
    QThreadPool::globalInstance()->waitForDone();
    // An import keeps its own name and holds its metadata.
    EXPECT_TRUE(QDir(project + "/Imported").exists()) << "not through \"..\"";
    EXPECT_TRUE(RemovingFolderWorker::isRemovableRecordingFolder(project + "/Imported"));

    // Neither exists nor isSymLink holds, so the link entry itself is gone. The kept file checked
    // next shows that its target was not followed.
    EXPECT_FALSE(QFileInfo(project + "/10128_2020-09-14-000000").exists());
    EXPECT_FALSE(QFileInfo(project + "/10128_2020-09-14-000000").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(project + "/10128_2020-09-13-122640"));
    EXPECT_TRUE(QFile::exists(root + "/elsewhere/10128_2020-09-14-000000/keep"));
    EXPECT_TRUE(QFile::exists(root + "/.project"));
    EXPECT_TRUE(QFile::exists(project + "/.project"));
    EXPECT_TRUE(QDir(project + "/notes").exists());
    EXPECT_TRUE(QDir(outside + "/10128_2020-09-13-130000").exists());
}
