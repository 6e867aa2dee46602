// A processed site whose raw recording has since been damaged: its errors can no longer be told
// how its windows overlapped, and the Processed MT Data page says so where the user looks at the
// site, beside a site of the same project whose recording is whole.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "app/sites/RawSiteFixture.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteTab.h"

#include <QAbstractProxyModel>
#include <QHelpEvent>
#include <QToolTip>

#include <filesystem>

namespace userpaths {
namespace {

using RawSiteWarningPath = UserPath;

const QString kWhole = "{3c8e22f5-1111-4222-8333-944455556666}";
const QString kDamaged = "{4d9f3306-1111-4222-8333-944455556666}";

// The site's row in the page's tree.
QModelIndex rowOf(ProcessSiteTab* page, ProcessDataModel* sites, const QString& siteId) {
    auto* proxy = qobject_cast<QAbstractProxyModel*>(page->tree()->model());
    return proxy ? proxy->mapFromSource(sites->indexOfSite(siteId)) : QModelIndex();
}

// The tool tip the tree shows over the site's row, as the pointer rests on it.
QString toolTipOver(ProcessSiteTab* page, ProcessDataModel* sites, const QString& siteId) {
    ProcessDataTree* tree = page->tree();
    const QPoint at = tree->visualRect(rowOf(page, sites, siteId)).center();
    QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    // A row without a tip leaves the event ignored (and the last tip fading out).
    const bool shown = QCoreApplication::sendEvent(tree->viewport(), &event) && event.isAccepted();
    return shown && QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(RawSiteWarningPath, ASiteWhoseRecordingCannotBeLaidOutAgainSaysSoInItsWarnings) {
    const Project project = newProject("Raw sites");
    mtsynth::Options o;
    o.noiseOnE = 0.5;
    rawsite::processIntoProject(project.path, kWhole, "Whole", o, 10, 24000, 24000);
    const rawsite::Processed damaged =
        rawsite::processIntoProject(project.path, kDamaged, "Damaged", o, 10, 24000, 24000,
                                    [](orvtest::SyntheticRecording& r) { r.instrumentId = "10129"; });
    // Stored as before sites kept their windows' layout, so only the recording could give it.
    rawsite::storeTheOldWay(project.path + "/_process_sites/" + kDamaged);
    // The first file of its Ex channel cut short inside the header, as an interrupted copy leaves it.
    const orvtest::SyntheticRecording& rec = damaged.recording->rec;
    std::filesystem::resize_file(rec.rawFilePath(rec.channels[0], 1), 64);

    ProjectWindow window(project);
    window.resize(1200, 700);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 2; }, 30000));
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* page = window.getMTSiteTab();

    const QString warning =
        "The windows of the site's recording cannot be laid out again: its error bars count "
        "overlapping windows as independent and are too narrow";
    clickSiteRow(page, window.processDataModel(), kDamaged);
    EXPECT_TRUE(page->tree()->selectionModel()->isSelected(rowOf(page, window.processDataModel(), kDamaged)));
    const QString shown = toolTipOver(page, window.processDataModel(), kDamaged);
    EXPECT_TRUE(shown.contains(warning)) << shown.toStdString();
    const QString wholeTip = toolTipOver(page, window.processDataModel(), kWhole);
    EXPECT_FALSE(wholeTip.contains("laid out")) << wholeTip.toStdString();
    EXPECT_TRUE(boxes.noneShown());

    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(folder + "/raw-site-warning.png");
}

} // namespace
} // namespace userpaths
