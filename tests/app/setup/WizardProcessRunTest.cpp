#include "QueueFixtures.h"
#include "WizardSetup.h"

#include "calibration/CalibrationModel.h"
#include "core/ProcessTable.h"
#include "plots/MTProcessOutput.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "setup/DialogProcessQueue.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/MTProcessSite.h"

#include <QSettings>
#include <gtest/gtest.h>

// The whole way a user takes: the half-space recording loaded through the library, the wizard
// walked page by page with what it proposes and accepted, its set-up handed to the queue as the
// project window hands it, a real processing run, and the site read back from the project folder
// giving the half-space.
TEST(WizardProcessRunTest, AcceptedWizardProcessesTheRecordingIntoASiteOnDisk) {
    QSettings settings;
    for (const char* group : {"DialogProcessSetupWizard", "combFilter", "QueueWindow"})
        settings.remove(group);
    queuetest::HalfSpaceProject project(false); // its calibration files and project folder
    // The half-space recording as a receiver leaves it: every channel with its low-pass filter
    // (10 kHz) in the metadata, which the receiver calibration needs.
    mtsynth::Recording recording(project.dir.path());
    recording.rec.editRecmeta = [](nlohmann::json& j) {
        for (auto& channel : j["chconfig"]["chans"])
            channel["lp"] = 10000;
    };
    mtsynth::writeDecimated(recording, orvtest::makeScheme(13, 0, 0, 0, true, true),
                            queuetest::HalfSpaceProject::kSeconds,
                            mtsynth::oneDimensional([](double f) { return mtsynth::halfSpace(f, 100.0); }), {});

    RecordingModel library;
    {
        RecDataItemIO io(QString::fromStdString(recording.folder), false);
        auto* row = new MtRecordingDataItem();
        io.loadRecordingData(row);
        library.insertRecs({row});
    }
    RecordingProxyModel proxy;
    proxy.setSourceModel(&library);
    ASSERT_EQ(proxy.rowCount(), 1);
    CalibrationModel calibrations(QFileInfo(project.rxCal).absolutePath());
    calibrations.insertCals({project.rxCal, project.sensorCal});
    SensorModel sensorCatalogue;
    SensorProxyModel sensors(&sensorCatalogue);
    wizardtest::ProjectWindow window;
    window.folder = project.projectPath;

    ProcParams accepted;
    {
        wizardtest::Boxes boxes;
        DialogProcessSetupWizard wizard(&proxy, QPersistentModelIndex(proxy.index(0, 0)), &calibrations, &sensors,
                                        &window, PROCESS_WHITE_NOISE);
        wizardtest::Form ui(&wizard);
        for (int page = 1; page <= 4; ++page) {
            ASSERT_TRUE(ui.buttonNext->isEnabled()) << "page " << wizard.currentPage() << ": "
                                                    << wizard.warningTexts(wizard.currentPage()).join("; ").toStdString();
            ui.buttonNext->click();
            ASSERT_EQ(wizard.currentPage(), page);
        }
        ASSERT_EQ(ui.buttonNext->text(), "&Process");
        ui.resultsNameEdit->setText("Wizard Site");
        ui.buttonNext->click();
        EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.titles.join("; ").toStdString();
        ASSERT_EQ(wizard.result(), QDialog::Accepted);
        accepted = wizard.m_procParams;
    }
    EXPECT_EQ(accepted.siteName, "Wizard Site");
    EXPECT_EQ(accepted.processType, PROCESS_WHITE_NOISE);

    queuetest::BoxRecorder boxes;
    DialogProcessQueue queue(&sensors, &calibrations, project.projectPath);
    ProcessSiteLoader loader(project.projectPath);
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed, &loader, &ProcessSiteLoader::addNewMTSite);
    QObject::connect(&loader, &ProcessSiteLoader::mtSiteSavingFailed, &queue, &DialogProcessQueue::removeProcessQueueRow);
    QSharedPointer<MTProcessSite> added;
    QObject::connect(&loader, &ProcessSiteLoader::newMTSiteAdded, [&](QSharedPointer<MTProcessSite> s) { added = s; });
    QMap<double, quint64> windows;
    queuetest::countWindows(queue, windows);

    queue.startProcess(accepted);
    ASSERT_EQ(queue.table()->rowCount(), 1) << boxes.boxes.join("\n").toStdString();
    ASSERT_TRUE(queuetest::waitUntil([&] { return !added.isNull() || queue.table()->rowCount() == 0; }))
        << "no end of the run";
    ASSERT_TRUE(added) << boxes.tray.join("\n").toStdString() << boxes.boxes.join("\n").toStdString();
    EXPECT_EQ(boxes.tray, QStringList{"Processing Complete|Processing of Wizard Site is complete"});
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();

    // The site as the next opening of the project finds it.
    QList<QSharedPointer<MTProcessSite>> onDisk;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    ProcessSiteLoader(project.projectPath).loadSitesOnDisk(onDisk, pnt);
    ASSERT_EQ(onDisk.size(), 1);
    const QSharedPointer<MTProcessSite> site = onDisk.first();
    EXPECT_EQ(site->getUuid(), added->getUuid());
    EXPECT_EQ(site->getName(), "Wizard Site");
    for (const char* name : {"procmeta.json", "xp.bin", "mask", "10128.rxcal"})
        EXPECT_TRUE(QFileInfo::exists(site->getFolderPath() + "/" + name)) << name;

    // rho_yx, the other mode from the same windows, within 3 ohm m.
    EXPECT_GT(queuetest::expectHalfSpace(site->getOutputByID(0), windows, 3.0), 3);
}
