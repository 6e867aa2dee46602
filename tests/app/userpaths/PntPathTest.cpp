// Path of the parallel noise test: the demo's two sensors side by side set up from the layout
// pane, processed, and the coherence and noise curves compared with the demo's input (the same
// field in both, white noise in each).
#include "UserPathFixture.h"

#include "pnt/DialogPNTSetup.h"
#include "pnt/PNTSiteTab.h"
#include "setup/ProcessQueue.h"
#include "sites/PNTProcessSite.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

namespace userpaths {
namespace {

using PntPath = UserPath;

TEST_F(PntPath, NoiseTestOfTwoSensorsGivesTheirCoherenceAndNoise) {
    const auto owner = importIntoNewProject("Survey PNT", {demo().pnt, demo().calibration}, 1);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.resize(1280, 720);
    window.show();
    const QModelIndex rec = window.recordingModel()->recIndex(QDir(qs(demo().pnt)).dirName());
    ASSERT_TRUE(rec.isValid());
    window.layoutPanel()->setRecording(QPersistentModelIndex(rec));
    QString id;
    QObject::connect(window.getProcessQueue(), &ProcessQueue::newProcessSite, &window,
                     [&id](QString, ProcParams params) { id = params.uuid; });
    ModalDriver driver(60000);
    driver.then([](QWidget* w) { return qobject_cast<DialogPNTSetup*>(w) != nullptr; },
                [&](QWidget* w) {
                    w->findChild<QLineEdit*>("siteNameLineEdit")->setText("PNT1 pair");
                    // The sensors' noise in field units: through their calibrations.
                    auto* calibrate = w->findChild<QCheckBox*>("applyCalCheckBx");
                    ASSERT_TRUE(calibrate->isEnabled());
                    calibrate->setChecked(true);
                    w->findChild<QPushButton*>("buttonProcess")->click();
                });
    window.layoutPanel()->findChild<QPushButton*>("buttonProcess")->click();
    ASSERT_TRUE(driver.done());
    ASSERT_TRUE(waitUntil([&] { return !id.isEmpty() && !window.isPNTProcessing() && window.getPNTSiteTab()->site(id); },
                          300000))
        << boxes.tray.join("\n").toStdString();
    EXPECT_TRUE(boxes.noneShown());
    // Both sensors see one field with a little white noise of their own: once their coils' response
    // is taken off, the pair's spectra agree,
    // its coherence stays near 1, the ratio of the two responses near 1, and the noise level is
    // flat (white) and below the field at every frequency.
    const PNTProcessOutput& out = window.getPNTSiteTab()->site(id)->output;
    const QVector<double>& f = out.getFrequencies();
    ASSERT_GT(f.size(), 5);
    const PNTChannelPairData& pair = out.getPairData(0, 1);
    ASSERT_EQ(pair.coherence.size(), f.size());
    for (int k = 0; k < f.size(); ++k) {
        EXPECT_GT(pair.coherence[k], 0.95) << f[k] << " Hz";
        EXPECT_NEAR(pair.ratio[k], 1.0, 0.03) << f[k] << " Hz";
        EXPECT_NEAR(pair.magnitude2[k] / pair.magnitude1[k], 1.0, 0.03) << f[k] << " Hz";
        EXPECT_LT(pair.noiseLevel[k], pair.magnitude1[k]) << f[k] << " Hz";
    }
    const auto [low, high] = std::minmax_element(pair.noiseLevel.cbegin(), pair.noiseLevel.cend());
    // Few estimates at the lowest frequencies make their noise level scatter; a coloured noise would
    // spread over decades.
    EXPECT_LT(*high / *low, 8.0);
}

} // namespace
} // namespace userpaths
