#include "CopyFixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

using namespace copytest;

namespace {

struct Folders {
    QTemporaryDir sources;
    QTemporaryDir project;
};

// Calls `action` on the copy thread right after file number `k` has been handled.
void onFile(VtCopyK712Thread* copy, int k, std::function<void()> action) {
    QObject::connect(
        copy, &VtThread::update, copy,
        [k, action](QString, int done) {
            if (done == k)
                action();
        },
        Qt::DirectConnection);
}

} // namespace

TEST(RecordingCopy, NewRecordingGoesThroughTheWorkingFolder) {
    Folders f;
    const QString source = makeRecording(f.sources.path(), 4);
    const QString working = f.project.path() + "/." + kRecording;
    const QString final = f.project.path() + "/" + kRecording;
    auto* copy = makeCopy(source, f.project.path());
    EXPECT_EQ(copy->itemCount(), 3 + 2 * 2 * 4);
    std::atomic<int> inWorkingFolder{0};
    QObject::connect(
        copy, &VtThread::update, copy,
        [&](QString, int) { inWorkingFolder += QFileInfo(working).isDir() && !QFileInfo::exists(final); },
        Qt::DirectConnection);
    QSignalSpy messages(copy, &VtThread::updateMessage);
    QSignalSpy success(copy, &VtThread::success);

    ASSERT_TRUE(runToEnd(copy));

    EXPECT_EQ(inWorkingFolder, copy->itemCount());
    EXPECT_EQ(entries(f.project.path()), QStringList{kRecording});
    EXPECT_EQ(sumsDiffer(checksums(final), checksums(source)), "");
    ASSERT_EQ(success.size(), 1);
    EXPECT_EQ(success[0][0].value<QDir>().absolutePath(), final);
    QStringList texts;
    for (const auto& m : messages)
        texts << m[1].toString();
    EXPECT_TRUE(texts.contains("0.00B | Copying recmeta.json")) << texts.join(" / ").toStdString();
    EXPECT_EQ(texts.last(), "Finished");
    delete copy;
}

TEST(RecordingCopy, CancelledNewRecordingLeavesNothing) {
    for (int k : {1, 2, 9, 19}) {
        Folders f;
        const QString source = makeRecording(f.sources.path(), 4);
        const auto before = checksums(source);
        auto* copy = makeCopy(source, f.project.path());
        onFile(copy, k, [copy] { copy->cancel(); });
        QSignalSpy success(copy, &VtThread::success);
        ASSERT_TRUE(runToEnd(copy));
        EXPECT_TRUE(entries(f.project.path()).isEmpty())
            << "cancel after file " << k << ": " << entries(f.project.path()).join(",").toStdString();
        EXPECT_TRUE(success.isEmpty());
        EXPECT_EQ(sumsDiffer(checksums(source), before), "");
        delete copy;
    }
}

TEST(RecordingCopy, UpdateResumesAtTheLastFileOfEachChannel) {
    Folders f;
    const QString source = makeRecording(f.sources.path(), 6);
    makeRecording(f.project.path(), 3); // an earlier, interrupted copy of the same recording
    auto* copy = makeCopy(source, f.project.path());
    // The receiver's top-level files again (the project's own metadata copy stays), and per channel
    // and extension the last present file and the three after it.
    EXPECT_EQ(copy->itemCount(), 2 + 2 * 2 * 4);
    ASSERT_TRUE(runToEnd(copy));
    EXPECT_EQ(sumsDiffer(checksums(f.project.path() + "/" + kRecording), checksums(source)), "");
    EXPECT_EQ(entries(f.project.path()), QStringList{kRecording});
    delete copy;
}

TEST(RecordingCopy, CancelledUpdateLeavesEveryOriginalFileUnchanged) {
    // The project holds an older copy with other bytes, its own metadata copy and, in channel 0, a later
    // file the source does not have: no resume point there, so every file of that channel is replaced.
    auto prepare = [](const QString& project) {
        makeRecording(project, 3, {"0", "2"}, {".td_24k", ".td_150"}, kRecording, "old");
        writeFile(project + "/" + kRecording + "/0/10128_1700000000_0.td_150", "later");
    };
    Folders probe;
    const QString probeSource = makeRecording(probe.sources.path(), 6);
    prepare(probe.project.path());
    int items = 0;
    {
        auto* copy = makeCopy(probeSource, probe.project.path());
        items = copy->itemCount();
        delete copy;
    }
    ASSERT_EQ(items, 2 + 2 * 6 + 2 * 4);

    for (int k = -1; k <= items; ++k) {
        if (k == 0)
            continue; // -1 stands for before the first file
        Folders f;
        const QString source = makeRecording(f.sources.path(), 6);
        prepare(f.project.path());
        const auto originals = checksums(f.project.path());
        const auto sourceBefore = checksums(source);
        auto* copy = makeCopy(source, f.project.path());
        if (k < 0)
            copy->cancel(); // cancelled before it ever ran, e.g. its project closed while it waited
        else
            onFile(copy, k, [copy] { copy->cancel(); });
        ASSERT_TRUE(runToEnd(copy));
        EXPECT_EQ(sumsDiffer(checksums(f.project.path()), originals), "") << "cancel after file " << k;
        EXPECT_EQ(sumsDiffer(checksums(source), sourceBefore), "");
        delete copy;
    }
}

// An update whose backups are held until the library has read it: taken back, the project's
// folder is byte for byte as before (replaced files back, added files and channel folders gone);
// kept, it holds the source's files from the resume point on but keeps the project's own metadata
// copy, and no backup is left.
TEST(RecordingCopy, AHeldUpdateIsTakenBackWholeOrKeptWithoutBackups) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "taken back");
        Folders f;
        const QString source = makeRecording(f.sources.path(), 6, {"0", "2", "4"});
        makeRecording(f.project.path(), 3, {"0", "2"}, {".td_24k", ".td_150"}, kRecording, "old");
        const QString folder = f.project.path() + "/" + kRecording;
        const auto before = checksums(folder);
        auto* copy = makeCopy(source, f.project.path());
        copy->holdBackupsAfterSuccess();
        QSignalSpy success(copy, &VtThread::success);
        ASSERT_TRUE(runToEnd(copy));
        ASSERT_EQ(success.count(), 1);
        VtCopyThread::HeldUpdate held = copy->takeHeldUpdate();
        delete copy; // the queue may delete the copy before the library has decided
        if (keep) {
            VtCopyThread::keepUpdate(held);
            const auto now = checksums(folder);
            const auto wanted = checksums(source);
            for (const QString& file : now.keys())
                EXPECT_FALSE(file.endsWith(VtCopyThread::BACKUP_SUFFIX)) << file.toStdString();
            EXPECT_EQ(now.value("orvanta_recmeta.json"), before.value("orvanta_recmeta.json"));
            for (const char* file :
                 {"recmeta.json", "0/10128_1600000720_0.td_24k", "4/10128_1600001800_4.td_150"})
                EXPECT_EQ(now.value(file), wanted.value(file)) << file;
        } else {
            VtCopyThread::undoUpdate(held);
            EXPECT_EQ(sumsDiffer(checksums(folder), before), "");
            EXPECT_EQ(entries(folder),
                      (QStringList{"0", "2", "config.json", "orvanta_recmeta.json", "recmeta.json"}));
        }
    }
}

TEST(RecordingCopy, NeverStartedUpdateTouchesNothing) {
    Folders f;
    const QString source = makeRecording(f.sources.path(), 4);
    makeRecording(f.project.path(), 2, {"0", "2"}, {".td_24k", ".td_150"}, kRecording, "old");
    const auto originals = checksums(f.project.path());
    delete makeCopy(source, f.project.path());
    EXPECT_EQ(sumsDiffer(checksums(f.project.path()), originals), "");
}

TEST(RecordingCopy, CancelWhilePausedEndsTheThread) {
    Folders f;
    const QString source = makeRecording(f.sources.path(), 4);
    auto* copy = makeCopy(source, f.project.path());
    onFile(copy, 3, [copy] { copy->pause(); });
    QSignalSpy paused(copy, &VtThread::paused);
    QSignalSpy ended(copy, qOverload<QString>(&VtThread::finished));
    copy->start();
    ASSERT_TRUE(paused.wait(5000));
    QTest::qWait(50);
    EXPECT_TRUE(ended.isEmpty()) << "a paused copy went on";
    copy->cancel();
    ASSERT_TRUE(ended.wait(3000) || !ended.isEmpty());
    ASSERT_TRUE(copy->wait(3000));
    EXPECT_TRUE(entries(f.project.path()).isEmpty());
    delete copy;
}

TEST(RecordingCopy, StaleWorkingFolderIsIgnoredAndReplaced) {
    Folders f;
    const QString source = makeRecording(f.sources.path(), 4);
    // Left by an import that was killed: part of the files, one of them damaged, and junk.
    makeRecording(f.project.path(), 2, {"0"}, {".td_24k"}, "." + kRecording, "broken");
    writeFile(f.project.path() + "/." + kRecording + "/0/junk.td_24k", "junk");
    auto* copy = makeCopy(source, f.project.path());
    EXPECT_EQ(copy->itemCount(), 3 + 2 * 2 * 4) << "resume points taken from a stale working folder";
    ASSERT_TRUE(runToEnd(copy));
    EXPECT_EQ(entries(f.project.path()), QStringList{kRecording});
    EXPECT_EQ(sumsDiffer(checksums(f.project.path() + "/" + kRecording), checksums(source)), "");
    delete copy;
}

TEST(RecordingCopy, CopiesOnlyTheRecordingsOwnFiles) {
    Folders f;
    const QString source = makeRecording(f.sources.path(), 2, {"0"}, {".td_24k"});
    writeFile(source + "/0/notes.txt", "not a time series");
    writeFile(source + "/0/sub/10128_1600000000_0.td_24k", "nested");
    writeFile(source + "/0/.10128_1600000000_0.td_24k", "hidden");
    writeFile(source + "/.hidden.json", "hidden");
    QFile::link(source + "/0/10128_1600000000_0.td_24k", source + "/0/link.td_24k");
    QFile::link(source + "/config.json", source + "/linked.json");

    auto* copy = makeCopy(source, f.project.path());
    ASSERT_TRUE(runToEnd(copy));
    const QString final = f.project.path() + "/" + kRecording;
    EXPECT_EQ(entries(final), (QStringList{"0", "config.json", "orvanta_recmeta.json", "recmeta.json"}));
    EXPECT_EQ(entries(final + "/0"), (QStringList{"10128_1600000000_0.td_24k", "10128_1600000360_0.td_24k"}));
    delete copy;
}

TEST(RecordingCopy, RemovesNoFolderOfANameThatIsNoRecordingName) {
    Folders f;
    const QString name = "not_a_recording";
    const QString source = makeRecording(f.sources.path(), 2, {"0"}, {".td_24k"}, name);
    writeFile(f.project.path() + "/." + name + "/keep.txt", "someone's file");
    auto* copy = makeCopy(source, f.project.path());
    onFile(copy, 2, [copy] { copy->cancel(); });
    ASSERT_TRUE(runToEnd(copy));
    EXPECT_TRUE(QFile::exists(f.project.path() + "/." + name + "/keep.txt"));
    delete copy;
}
