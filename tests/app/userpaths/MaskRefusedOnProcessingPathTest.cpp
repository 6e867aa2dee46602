// Runs of the processing queue whose new site's folder cannot take one of its files: the mask
// file, which keeps the site's workbenches, or the cross-power file, without which the site is not
// stored. The user is told which site, which file and why, rather than only that the processing
// is complete.
#include "UserPathFixture.h"

#include "sites/MTProcessSite.h"

namespace userpaths {
namespace {

using MaskRefusedOnProcessingPath = UserPath;
using SiteNotStoredOnProcessingPath = UserPath;

// The run of `data` started as the wizard starts it; the site's folder is made as it starts, and
// a folder put where the site's `file` goes stops root too. The site's folder, empty on failure.
QString startRefusing(ProjectWindow& window, const Project& project, const queuetest::HalfSpaceProject& data,
                      const QString& file) {
    EXPECT_TRUE(window.startProcess(data.params("Halfspace A")));
    const QDir sites(project.path + "/_process_sites");
    const QStringList made = sites.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(made.size(), 1);
    if (made.size() != 1)
        return QString();
    const QString folder = sites.filePath(made.first());
    EXPECT_TRUE(QDir().mkpath(folder + "/" + file + "/inside"));
    return folder;
}

TEST_F(MaskRefusedOnProcessingPath, TheQueueSaysTheMaskFileOfTheNewSiteWasNotWritten) {
    const Project project = newProject("Refusing");
    queuetest::HalfSpaceProject data;
    ProjectWindow window(project);
    const QString folder = startRefusing(window, project, data, "mask");
    ASSERT_FALSE(folder.isEmpty());
    const QString mask = folder + "/mask";

    ASSERT_TRUE(waitUntil([&] { return !window.getAvailableMTSites().isEmpty(); }, 120000))
        << boxes.tray.join("\n").toStdString();
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    EXPECT_EQ(boxes.boxes[0].title, "Writing Failed");
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith("Site Halfspace A was processed, but Orvanta could not write its mask file " +
                                mask + "."))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(".\n\nMask file open failed, writing failed.")) << text.toStdString();
    // The results themselves are stored and shown.
    EXPECT_TRUE(QFileInfo::exists(folder + "/xp.bin"));
    EXPECT_FALSE(window.getAvailableMTSites().first()->getOutputByID(0).frequencies.isEmpty());
}

TEST_F(SiteNotStoredOnProcessingPath, TheQueueSaysWhichSiteAndFileWereNotStored) {
    const Project project = newProject("Refusing");
    queuetest::HalfSpaceProject data;
    ProjectWindow window(project);
    const QString folder = startRefusing(window, project, data, "xp.bin");
    ASSERT_FALSE(folder.isEmpty());
    const QString xp = folder + "/xp.bin";

    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty() || !boxes.tray.isEmpty(); }, 120000));
    QTest::qWait(100); // anything the queue says after its first word
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message() << boxes.tray.join("\n").toStdString();
    EXPECT_EQ(boxes.boxes[0].title, "Writing Failed");
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith("Site Halfspace A was processed, but Orvanta could not store it: its file " +
                                xp + " could not be written."))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\nFilename refers to a directory")) << text.toStdString();
    EXPECT_FALSE(boxes.tray.join("\n").contains("Processing Complete"))
        << boxes.tray.join("\n").toStdString();
    // Nothing half stored turns up later.
    EXPECT_TRUE(window.getAvailableMTSites().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
} // namespace userpaths
