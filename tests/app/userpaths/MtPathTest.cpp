// Path of MT processing: the demo's local recording set up with the wizard against its remote
// reference, run through the project's processing queue, and the site's apparent resistivity and
// phase compared with the layered earth the demo was made from; the site's EDI export, as the
// export dialog runs it, read back with the library's reader; the site's archive imported into a
// second project.
#include "UserPathFixture.h"

#include "exports/MTSiteExportType.h"
#include "exports/ProcessSiteImportExport.h"
#include "exports/VtEdiPltExporterThread.h"
#include "fieldqc/DialogLayout.h"
#include "plots/MTProcessOutput.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "setup/DialogProcessQueue.h"
#include "setup/DialogProcessSetupWizard.h"
#include "sites/MTProcessSite.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"
#include "vtlib/results/EDIParser.h"
#include "windows/ProjectWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace userpaths {
namespace {

using MtPath = UserPath;

TEST_F(MtPath, WizardQueueAndTabGiveTheLayeredEarthWhoseEdiAndArchiveReadBack) {
    const auto owner = importIntoNewProject("Survey MT", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.resize(1280, 720);
    window.show();

    auto* queue = qobject_cast<DialogProcessQueue*>(window.getProcessWindow());
    ASSERT_NE(queue, nullptr);
    QMap<double, quint64> estimates;
    QObject::connect(queue, &DialogProcessQueue::newSiteProcessed,
                     [&](QString, const ProcParams&, const std::map<double, CrossPowerAvgOut>& output,
                         const DialogProcessQueue::SegmentMap&, const DialogProcessQueue::RobustList&) {
                         for (const auto& f : output)
                             estimates.insert(f.first, f.second.numEstimates);
                     });

    startMtRun(window, "MT01 remote");
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();
    EXPECT_EQ(site->getName(), "MT01 remote");

    const MTProcessOutput& out = site->getOutputByID(0);
    int checked = 0;
    for (int i = 0; i < out.frequencies.size(); ++i) {
        const double f = out.frequencies[i];
        // Below about 70 estimates the 1 % magnetic noise alone scatters the resistivity by 2-4 %.
        if (estimates.value(f) < 70)
            continue;
        ++checked;
        const double rho = orvdemo::mtApparentResistivity(f), phase = orvdemo::mtPhaseDegrees(f);
        EXPECT_NEAR(out.rhoXY[i] / rho, 1.0, 0.02) << f << " Hz";
        EXPECT_NEAR(out.phaseXY[i], phase, 1.0) << f << " Hz";
        EXPECT_NEAR(out.rhoYX[i] / rho, 1.0, 0.02) << f << " Hz";
    }
    EXPECT_GT(checked, 5);

    // EDI of the site's first workbench: every frequency's averaged cross powers come back.
    orvtest::TempDir exportDir("orv_edi");
    VtEdiPltExporterThread::SiteMap sites;
    sites.insert(site, {0u});
    VtEdiPltExporterThread exporter(EDIExport, sites, QString::fromStdString(exportDir.path()), QString(),
                                    CompactInfo, nullptr);
    exporter.start();
    ASSERT_TRUE(exporter.wait(60000));
    EXPECT_TRUE(exporter.errors.isEmpty()) << exporter.errors.join("; ").toStdString();
    const QStringList written = QDir(QString::fromStdString(exportDir.path())).entryList({"*.edi"}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
    EDIParser back;
    back.parse(exportDir.path() + "/" + written.first().toStdString());
    const auto& results = out.resultHandler.results;
    ASSERT_FALSE(results.empty());
    ASSERT_EQ(back.crossPowers.size(), results.size());
    for (const auto& r : results) {
        const auto found = back.crossPowers.find(r.first);
        ASSERT_NE(found, back.crossPowers.end()) << r.first << " Hz";
        const double scale = r.second.matrix.cwiseAbs().maxCoeff();
        EXPECT_LT((found->second.matrix - r.second.matrix).cwiseAbs().maxCoeff() / scale, 1e-5) << r.first << " Hz";
        EXPECT_EQ(found->second.numEstimates, r.second.numEstimates) << r.first << " Hz";
    }

    // The site's archive, as the export controller packs it, imported into a second project: the
    // same site folder, file for file.
    orvtest::TempDir archiveDir("orv_archive");
    ProcessSiteImportExport archiving(&window);
    archiving.exportSites(sites, 1, QString::fromStdString(archiveDir.path()), "MT01 site.vtzip", CompactInfo,
                          ArchiveExport);
    ASSERT_TRUE(archiving.getErrors().isEmpty()) << archiving.getErrors().join("; ").toStdString();
    const QFileInfoList archives = QDir(QString::fromStdString(archiveDir.path())).entryInfoList(QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    auto second = std::make_unique<ProjectWindow>(newProject("Second survey"));
    second->siteLoader()->addArchivedSites({archives.first().absoluteFilePath()}, {}, second.get());
    ASSERT_TRUE(waitUntil([&] { return second->getAvailableMTSites().size() == 1; }))
        << boxes.tray.join("\n").toStdString();
    const QSharedPointer<MTProcessSite> copy = second->getAvailableMTSites().first();
    EXPECT_EQ(copy->getName(), site->getName());
    EXPECT_NE(copy->getFolderPath(), site->getFolderPath());
    EXPECT_EQ(checksums(copy->getFolderPath()), checksums(site->getFolderPath()));
    const MTProcessOutput& copied = copy->getOutputByID(0);
    ASSERT_EQ(copied.frequencies, out.frequencies);
    EXPECT_EQ(copied.rhoXY, out.rhoXY);
    EXPECT_EQ(copied.phaseYX, out.phaseYX);
}

} // namespace
} // namespace userpaths
