// Path of TDEM: the demo's TDEM recording and its transmitter recording imported into a new
// project; the TDEM page's site gives the half-space's late-time apparent resistivity.
#include "UserPathFixture.h"

#include "recordings/RecordingModel.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "windows/ProjectWindow.h"

namespace userpaths {
namespace {

using TdemPath = UserPath;

TEST_F(TdemPath, ImportedStacksGiveTheHalfSpaceOnTheTdemPage) {
    const auto window = importIntoNewProject("Survey TDEM", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);

    auto* tab = qobject_cast<TDEMDataTab*>(window->getTDEMSiteTab());
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    QSharedPointer<TDEMProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    site->recalculateOutput(0);
    const QVector<double> times = site->getData(TDEMProcessSite::DecayTime, 0);
    const QVector<double> rho = site->getData(TDEMProcessSite::Resistivity, 0);
    ASSERT_EQ(times.size(), rho.size());
    int checked = 0;
    for (int g = 0; g < times.size(); ++g) {
        if (times[g] < 1.0) // late time: from 1 ms on
            continue;
        EXPECT_NEAR(rho[g] / orvdemo::kHalfSpaceRho, 1.0, 0.01) << "gate at " << times[g] << " ms";
        ++checked;
    }
    EXPECT_GT(checked, 5);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
}

} // namespace
} // namespace userpaths
