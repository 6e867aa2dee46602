// The user's MT path on the demo's recordings, step by step, from import to EDI: demo written,
// MT01, RR01 and the calibration files imported through the recording loader and the copy queue,
// the set-up wizard accepted with RR01 as remote reference, the run through the processing
// queue, the EDI export. The processing step is then repeated through the decimated processing
// layer alone on the same set-up: the application's run must stay within 1.5 times of it (exit
// status 1 otherwise).
#include "DemoReceiverData.h"

#include "calibration/CalibrationModel.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "core/MTK712DecimatedProcessLayer.h"
#include "core/ThreadQueueManager.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "setup/DialogProcessQueue.h"
#include "setup/DialogProcessSetupWizard.h"
#include "setup/ProjectFolderSource.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/MTProcessSite.h"
#include "writers/EDIExporter.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

// Gives the set-up wizard a widget whose projectFolder() returns whatever path is stored in
// folder, here the benchmark's own project directory.
class Folder : public QWidget, public ProjectFolderSource {
public:
    QString folder;
    QString projectFolder() const override { return folder; }
};

// Polls done every 5 ms. QTest::qWait runs the event loop in between, so queued signals and
// finished worker tasks get delivered. Returns true as soon as done holds, and false once more
// than ms milliseconds pass without it.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Reports a failed step on stderr and returns exit status 2. This keeps a broken run apart from
// status 1, which main uses only for a ratio above 1.5.
int fail(const char* what) {
    std::fprintf(stderr, "bench_userpaths: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Test mode for standard paths, plus settings redirected to a temporary directory, keep the
    // run away from the user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering prints each step's time as soon as its line ends, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir settingsHome;
    // settingsHome lives until main returns, so both settings paths stay valid for the whole run.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());

    orvtest::TempDir tmp("orv_bench_userpaths");
    QElapsedTimer step;
    step.start();
    const orvdemo::DemoFolders demo = orvdemo::writeReceiverData(tmp.path());
    // restart() returns the milliseconds since the last start and starts again, so each printed
    // time covers only its own step.
    std::printf("demo written         %8.2f s\n", step.restart() / 1000.0);

    const QString project = QString::fromStdString(tmp.path()) + "/project";
    QDir().mkpath(project);
    RecordingLoader loader{QDir(project)};
    RecordingModel library;
    // Both connections are made before copyRecordings, so no signal from the import is lost.
    QObject::connect(&loader, &RecordingLoader::recsLoaded, &library, &RecordingModel::insertRecs);
    QStringList calFiles;
    QObject::connect(&loader, &RecordingLoader::calibrationFilesFound, [&](QStringList f) { calFiles << f; });
    loader.copyRecordings({QString::fromStdString(demo.mtLocal), QString::fromStdString(demo.mtRemote),
                           QString::fromStdString(demo.calibration)});
    // The import runs on the thread queue. It counts as done only when no task is left and both
    // recordings, MT01 and RR01, sit in the library, within 120 s.
    if (!waitUntil([&] { return ThreadQueueManager::getInstance()->getNumTasks() == 0 && library.rowCount() == 2; },
                   120000))
        return fail("the import did not end");
    std::printf("import (copy queue)  %8.2f s\n", step.restart() / 1000.0);

    CalibrationModel calibrations(QString::fromStdString(demo.calibration));
    // Filled from the calibration file names the loader reported during the import.
    calibrations.insertCals(calFiles);
    SensorModel sensorCatalogue;
    SensorProxyModel sensors(&sensorCatalogue);
    RecordingProxyModel proxy;
    proxy.setSourceModel(&library);
    const QModelIndex local = library.recIndex(QDir(QString::fromStdString(demo.mtLocal)).dirName());
    Folder window;
    window.folder = project;
    ProcParams params;
    {
        // The wizard receives the local recording's index mapped through the proxy, since it works
        // on the proxy model.
        DialogProcessSetupWizard wizard(&proxy, QPersistentModelIndex(proxy.mapFromSource(local)), &calibrations,
                                        &sensors, &window, PROCESS_ORTHOGONAL);
        auto* next = wizard.findChild<QPushButton*>("buttonNext");
        // Four Next clicks walk the pages. On page 2 new reference channels are chosen, and the
        // last remote entry mentioning RR01 or 10130 is selected. A disabled Next means the page
        // rejected its input.
        for (int page = 1; page <= 4; ++page) {
            if (wizard.currentPage() == 2) {
                wizard.findChild<QRadioButton*>("useNewRefChansRadio")->click();
                auto* remote = wizard.findChild<QComboBox*>("remoteStationRefCombo");
                for (int i = 0; i < remote->count(); ++i)
                    if (remote->itemText(i).contains("RR01") || remote->itemText(i).contains("10130"))
                        remote->setCurrentIndex(i);
            }
            if (!next->isEnabled())
                return fail("the wizard refused a page");
            next->click();
        }
        wizard.findChild<QLineEdit*>("resultsNameEdit")->setText("MT01 remote");
        // A fifth click after the four pages finishes the wizard.
        next->click();
        if (wizard.result() != QDialog::Accepted)
            return fail("the wizard was not accepted");
        // Copied out before the wizard is destroyed at the closing brace.
        params = wizard.m_procParams;
    }
    std::printf("wizard               %8.2f s\n", step.restart() / 1000.0);

    DialogProcessQueue queue(&sensors, &calibrations, project);
    ProcessSiteLoader sites(project);
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed, &sites, &ProcessSiteLoader::addNewMTSite);
    std::map<double, CrossPowerAvgOut> averages;
    ProcParams ran; // as the queue ran them, calibration files in the site folder
    // Keeps the averages for the EDI export and the parameters as the queue used them, which the
    // layer run reuses.
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed,
                     [&](QString, const ProcParams& used, const std::map<double, CrossPowerAvgOut>& output,
                         const DialogProcessQueue::SegmentMap&, const DialogProcessQueue::RobustList&) {
                         averages = output;
                         ran = used;
                     });
    QSharedPointer<MTProcessSite> site;
    QObject::connect(&sites, &ProcessSiteLoader::newMTSiteAdded, [&](QSharedPointer<MTProcessSite> s) { site = s; });
    queue.startProcess(params);
    // The site is set only through newMTSiteAdded, so a null site after 600 s means the run never
    // finished.
    if (!waitUntil([&] { return !site.isNull(); }, 600000))
        return fail("the processing did not end");
    const double appSeconds = step.restart() / 1000.0;
    std::printf("processing (queue)   %8.2f s\n", appSeconds);

    EDIExporter edi(site, averages, QString());
    edi.saveEDI(QString::fromStdString(tmp.path()) + "/MT01.edi");
    std::printf("EDI export           %8.2f s\n", step.restart() / 1000.0);

    // The same set-up through the processing layer alone, in this thread.
    MTK712DecimatedProcessLayer layer(ran.decimationScheme, ran.toMTParams());
    layer.startTime = ran.startTime;
    layer.stopTime = ran.stopTime;
    for (auto it = ran.channels.cbegin(); it != ran.channels.cend(); ++it)
        layer.addChannel(it.key(), it.value());
    if (!layer.startProcessing())
        return fail("the processing layer failed");
    const double layerSeconds = step.restart() / 1000.0;
    std::printf("processing (layer)   %8.2f s\n", layerSeconds);
    // For example, 30 s through the queue against 24 s through the layer gives 1.25, and the exit
    // status is 0.
    const double ratio = appSeconds / layerSeconds;
    std::printf("application / layer %9.2f (at most 1.50)\n", ratio);
    return ratio <= 1.5 ? 0 : 1;
}
