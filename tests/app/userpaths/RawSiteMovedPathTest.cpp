// A site processed from a raw recording that later goes on without it: packed into a site archive
// and opened in another project, or left behind when the recording is deleted. Its exported errors
// stay those its own project wrote while the recording was there; a site that never kept how its
// windows overlapped says in every file that its errors are too narrow.
#include "MtSiteExports.h"
#include "UserPathFixture.h"

#include "app/sites/RawSiteFixture.h"

#include <map>

namespace userpaths {
namespace {

using RawSiteMovedPath = UserPath;

const QString kSite = "{5ea04417-1111-4222-8333-944455556666}";
const QString kWarning = "The windows of the site's recording cannot be laid out again: its error bars count "
                         "overlapping windows as independent and are too narrow";

bool waitForSites(ProjectWindow& window, int count) {
    return waitUntil([&] { return window.getAvailableMTSites().size() == count; }, 30000);
}

void expectSameResults(const std::map<QString, QString>& got, const std::map<QString, QString>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& file : expected) {
        SCOPED_TRACE(file.first.toStdString());
        ASSERT_EQ(got.count(file.first), 1u);
        const QString& text = got.at(file.first);
        ASSERT_FALSE(resultPart(text).isEmpty());
        EXPECT_EQ(resultPart(text).toStdString(), resultPart(file.second).toStdString());
        EXPECT_FALSE(text.contains("WARNING")) << text.left(3000).toStdString();
    }
}

TEST_F(RawSiteMovedPath, ItsArchiveInAnotherProjectAndTheSiteWhoseRecordingWasDeletedKeepTheirErrors) {
    const Project first = newProject("Raw survey");
    mtsynth::Options o;
    o.noiseOnE = 0.5;
    const rawsite::Processed processed =
        rawsite::processIntoProject(first.path, kSite, "Raw A", o, 10, 24000, 24000);
    MtSiteExports exports(dialogAnswers);
    std::map<QString, QString> original;
    QString archive;
    {
        ProjectWindow window(first);
        ASSERT_TRUE(waitForSites(window, 1));
        original = exports.edi(window);
        ASSERT_FALSE(original.empty());
        const std::map<QString, QString> packed = exports.all(window, {"exportVtzipRadioBtn"}, "sites.vtzip");
        ASSERT_EQ(packed.size(), 1u);
        archive = packed.begin()->second;
    }

    // File > Import of the archive into a project that never held the recording.
    {
        ProjectWindow second(newProject("Office"));
        dialogAnswers << QStringList{archive};
        {
            ModalDriver driver(60000);
            second.addProcessedSitesToProject();
        }
        ASSERT_TRUE(waitForSites(second, 1)) << boxes.tray.join("\n").toStdString();
        EXPECT_TRUE(second.getAvailableMTSites()
                        .first()
                        ->getSiteWarningInfo(-1)
                        .messages.filter("laid out")
                        .isEmpty());
        SCOPED_TRACE("the archive in another project");
        expectSameResults(exports.edi(second), original);
    }

    // The recording deleted from the first project, which is opened again.
    ASSERT_TRUE(QDir(QString::fromStdString(processed.recording->folder)).removeRecursively());
    {
        ProjectWindow window(first);
        ASSERT_TRUE(waitForSites(window, 1));
        SCOPED_TRACE("the recording deleted");
        expectSameResults(exports.edi(window), original);
    }
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(RawSiteMovedPath, AnOldSiteWhoseRecordingIsGoneSaysInItsFilesThatItsErrorsAreTooNarrow) {
    const Project project = newProject("Old survey");
    mtsynth::Options o;
    o.noiseOnE = 0.5;
    const rawsite::Processed processed =
        rawsite::processIntoProject(project.path, kSite, "Raw A", o, 10, 24000, 24000);
    rawsite::storeTheOldWay(project.path + "/_process_sites/" + kSite);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir(QString::fromStdString(processed.recording->folder)).removeRecursively());

    ProjectWindow window(project);
    ASSERT_TRUE(waitForSites(window, 1));
    MtSiteExports exports(dialogAnswers);
    const struct {
        const char* what;
        QStringList buttons;
        const char* suffix;
    } formats[] = {
        {"EDI", {"exportMtExchangeRadioBtn", "exportEDIRadioBtn"}, ".edi"},
        {"PLT", {"exportMtExchangeRadioBtn", "exportPLTRadioBtn"}, ".plt"},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.what);
        const std::map<QString, QString> files =
            exports.all(window, format.buttons, QString("site") + format.suffix);
        ASSERT_FALSE(files.empty());
        for (const auto& file : files) {
            EXPECT_TRUE(file.first.endsWith(format.suffix)) << file.first.toStdString();
            EXPECT_TRUE(file.second.contains("    WARNING: " + kWarning + "\n"))
                << file.second.left(3000).toStdString();
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
