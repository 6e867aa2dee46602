// A run of the processing queue whose new site's folder cannot take the mask file, which keeps
// the site's workbenches: the user is told which file and why, rather than only that the
// processing is complete.
#include "UserPathFixture.h"

#include "sites/MTProcessSite.h"

namespace userpaths {
namespace {

using MaskRefusedOnProcessingPath = UserPath;

TEST_F(MaskRefusedOnProcessingPath, TheQueueSaysTheMaskFileOfTheNewSiteWasNotWritten) {
    const Project project = newProject("Refusing");
    queuetest::HalfSpaceProject data;
    ProjectWindow window(project);
    ASSERT_TRUE(window.startProcess(data.params("Halfspace A")));

    // The site's folder is made as the run starts; a folder where its mask file goes stops root too.
    const QDir sites(project.path + "/_process_sites");
    const QStringList made = sites.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    const QString mask = sites.filePath(made.first()) + "/mask";
    ASSERT_TRUE(QDir().mkpath(mask + "/inside"));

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
    EXPECT_TRUE(QFileInfo::exists(sites.filePath(made.first()) + "/xp.bin"));
    EXPECT_FALSE(window.getAvailableMTSites().first()->getOutputByID(0).frequencies.isEmpty());
}

} // namespace
} // namespace userpaths
