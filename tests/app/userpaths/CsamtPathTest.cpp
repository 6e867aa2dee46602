// Path of CSAMT: the demo's CSAMT recording and its transmitter recording imported into a new
// project; the CSAMT page's site gives the half-space the stacks were made from.
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "recordings/RecordingModel.h"
#include "windows/ProjectWindow.h"

namespace userpaths {
namespace {

using CsamtPath = UserPath;

TEST_F(CsamtPath, ImportedStacksGiveTheHalfSpaceOnTheCsamtPage) {
    const auto window = importIntoNewProject("Survey CSAMT", {demo().csamt, demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);

    auto* tab = qobject_cast<CSAMTDataTab*>(window->getCSAMTSiteTab());
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(qs(demo().csamt)).dirName() + "_E1";
    QSharedPointer<CSAMTProcessSite> site;
    ASSERT_TRUE(waitUntil([&] {
        site = tab->getSite(siteId);
        return site && site->getOutputByID(0) && site->getOutputByID(0)->frequencies.size() > 0;
    }, 30000)) << siteId.toStdString();
    const CSAMTProcessOutput& out = *site->getOutputByID(0);
    QList<double> seen;
    for (int i = 0; i < out.frequencies.size(); ++i) {
        const double f = out.frequencies[i];
        seen << f;
        EXPECT_NEAR(out.rhoXY[i] / orvdemo::kHalfSpaceRho, 1.0, 0.01) << f << " Hz";
        EXPECT_NEAR(out.phaseXY[i], 45.0, 1.0) << f << " Hz";
    }
    EXPECT_EQ(seen.size(), int(orvdemo::csamtFrequencies().size()));
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
}

} // namespace
} // namespace userpaths
