// Path of damaged receiver data: a folder with a damaged "recmeta.json" and one whose time series
// were cut to nothing are reported in one box and left out, the rest of the batch is imported and
// nothing already in the project changes; metamend rebuilds the metadata and the import succeeds.
#include "UserPathFixture.h"

#include "RecmetaRecovery.h"

#include "recordings/RecordingModel.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticScheme.h"
#include "windows/ProjectWindow.h"

#include <QFile>

namespace userpaths {
namespace {

using DamagedInputPath = UserPath;

// An MT recording with its receiver's "config.json", as metamend needs it.
std::string writeRecording(const std::string& parent, const std::string& instrument) {
    orvtest::SyntheticRecording rec(parent);
    rec.instrumentId = instrument;
    rec.start = 1718200000;
    rec.durationSeconds = 300;
    rec.decimationScheme = orvtest::makeScheme(13, 0, 0, 0, true, true);
    rec.writeConfig = true;
    rec.addStandardMTChannels();
    return rec.write();
}

void truncate(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(size));
}

TEST_F(DamagedInputPath, DamagedFoldersAreReportedAndSkippedAndMetamendMakesOneImportable) {
    const QString scratch = home("card");
    QDir().mkpath(scratch);
    const QString brokenMeta = qs(writeRecording(scratch.toStdString(), "10140"));
    truncate(brokenMeta + "/recmeta.json", 40);
    const QString cutSeries = qs(writeRecording(scratch.toStdString(), "10141"));
    for (const QFileInfo& file : QDir(cutSeries + "/0").entryInfoList(QDir::Files))
        truncate(file.absoluteFilePath(), 0);

    const Project project = newProject("Survey D");
    ProjectWindow window(project);
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    window.addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return window.recordingModel()->rowCount() == 1; }));
    const QString localCopy = QDir(project.path).absoluteFilePath(QDir(qs(demo().mtLocal)).dirName());
    const auto localBefore = checksums(localCopy);
    const QStringList entriesBefore = QDir(project.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    dialogAnswers << QStringList{brokenMeta, cutSeries, qs(demo().pnt)};
    window.addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return window.recordingModel()->rowCount() == 2; }));
    QTest::qWait(200); // a late row would show here
    EXPECT_EQ(window.recordingModel()->rowCount(), 2);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const BoxLog::Box& box = boxes.boxes[0];
    EXPECT_EQ(box.title, "Loading recordings issues");
    const QString details = box.details;
    const int metaHeading = details.indexOf("could not be read, and may be corrupted");
    const int seriesHeading = details.indexOf("do not contain timeseries files");
    ASSERT_GE(metaHeading, 0) << details.toStdString();
    ASSERT_GE(seriesHeading, 0) << details.toStdString();
    EXPECT_EQ(details.indexOf(brokenMeta, metaHeading), details.indexOf(brokenMeta));
    EXPECT_GT(details.indexOf(cutSeries, seriesHeading), seriesHeading);
    EXPECT_FALSE(details.contains(qs(demo().pnt)));

    // Only the good recording was added; what was there is untouched.
    QStringList expected = entriesBefore;
    expected << QDir(qs(demo().pnt)).dirName();
    expected.sort();
    QStringList entriesAfter = QDir(project.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entriesAfter.sort();
    EXPECT_EQ(entriesAfter, expected);
    EXPECT_EQ(checksums(localCopy), localBefore);

    // metamend rebuilds the damaged metadata (keeping the damaged file), and the folder imports.
    RecmetaRecovery recovery(brokenMeta);
    EXPECT_FALSE(recovery.backupPath().isEmpty());
    dialogAnswers << QStringList{brokenMeta};
    window.addDataProject();
    ASSERT_TRUE(waitForCopies());
    EXPECT_TRUE(waitUntil([&] { return window.recordingModel()->rowCount() == 3; }));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(window.recordingModel()->recIndex(QDir(brokenMeta).dirName()).isValid());
}

} // namespace
} // namespace userpaths
