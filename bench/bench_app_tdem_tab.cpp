// Select all on the "Processed TDEM Data" tab of a project of 20 TDEM sites with 3 workbenches
// each (1000 stacks of 4800 samples). Prints the sum of the 60 bare recalculateOutput calls on
// sites of their own, the first select-all on fresh sites (floor: at most 1.5x that sum) and a
// second select-all with everything drawn (floor: under 50 ms).
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"

#include "csamt/StackRejectionModel.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sites/SiteMapBridge.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include "bench_app_tdem_stacks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>

namespace {
constexpr int kSites = 20;
using tdembench::kSamples;
using tdembench::kStacks;
constexpr uint32_t kStart = 1600000000u;

std::vector<orvtest::StackRecord> makeStacks(uint32_t start, double gain) {
    return tdembench::stacks(start, [gain](double t) {
        const double half = 0.1, since = std::fmod(t, half) - 0.025;
        const double sign = t < half ? 1 : -1;
        return since <= 0 ? 0.0 : gain * sign * 1e-3 / (1 + 1e4 * since * since);
    });
}

double ms(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Sites of every recording, each with workbenches 1 and 2 rejecting one stack of their own.
QList<QSharedPointer<TDEMProcessSite>> makeSites(RecordingModel& model, ProcessDataModel& sites,
                                                 TDEMSiteController& controller) {
    QList<QModelIndex> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.index(i, 0);
    controller.generateSites(rows);
    const auto list = sites.getSites<TDEMProcessSite>(PSITE_TDEM);
    for (const auto& site : list) {
        StackRejectionModel* mask = site->getStackMaskModel(TdemChan);
        for (int n = 1; n <= 2; ++n) {
            const unsigned wb = unsigned(mask->createWorkbench(QString("Workbench %1").arg(n), mask->key()));
            mask->setCurrentWBIndex(mask->indexByID(wb, 0));
            mask->setData(mask->index(n * 3, StackRejectionModel::StackAccepted, mask->indexByID(wb, 0)), false);
        }
        mask->setCurrentWBIndex(mask->indexByID(0, 0));
    }
    return list;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvtest::TempDir tmp{"orv_bench_tdem_tab"};

    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    QList<RecordingDataItem*> items;
    for (int n = 0; n < kSites; ++n) {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "tdem_" + std::to_string(n);
        r.stationName = "S" + std::to_string(n);
        r.instrumentId = std::to_string(20000 + n);
        r.start = kStart + uint32_t(n) * 4000;
        r.durationSeconds = 3600;
        r.surveyTechnique = 3;
        r.writeRaw = r.writeDecimated = false;
        r.addChannel(0, "H1").stacks = makeStacks(r.start, 1 + 0.05 * n);
        r.editRecmeta = [](nlohmann::json& j) {
            j["layout"]["tdem_layout"] = {{"version", 1},       {"tx_loop_width_m", 100.0}, {"tx_loop_len_m", 100.0},
                                          {"tx_loop_turns", 1}, {"ramp_time_us", 50.0},     {"current_A", 10.0}};
        };
        r.write();
        items << RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath()));
    }
    model.insertRecs(items);
    SiteMapBridge::install();
    // Both measurements below read the stacked files from the page cache.
    for (const auto& r : recs) {
        QFile stacked(QString::fromStdString(r.stackedFilePath(r.channels.front())));
        if (stacked.open(QIODevice::ReadOnly))
            stacked.readAll();
    }

    // The 60 computations alone, on sites of their own; the second round is counted, so that both
    // it and the tab below find the memory of a round already released.
    double bare = 0;
    for (int round = 0; round < 2; ++round) {
        ProcessDataModel sites;
        TDEMSiteController controller(&model, &sites);
        const auto list = makeSites(model, sites, controller);
        QElapsedTimer clock;
        bare = 0;
        for (const auto& site : list)
            for (unsigned wb = 0; wb <= 2; ++wb) {
                clock.start();
                site->recalculateOutput(wb);
                bare += ms(clock);
            }
    }

    ProcessDataModel sites;
    TDEMSiteController controller(&model, &sites);
    const auto list = makeSites(model, sites, controller);
    const QString project = QString::fromStdString(tmp.path()) + "/project";
    QDir().mkpath(project + "/_process_sites");
    TDEMDataTab tab(&sites, project);
    tab.resize(1400, 900);
    QElapsedTimer clock;
    clock.start();
    tab.setSitesSelected(true);
    const double first = ms(clock);
    clock.start();
    tab.setSitesSelected(true);
    const double second = ms(clock);

    std::printf("TDEM tab, %d sites x 3 workbenches, %u stacks of %u samples, %d drawn\n", kSites, kStacks, kSamples,
                int(tab.plottedSites().size()));
    std::printf("sum of 60 recalculateOutput     %9.1f ms\n", bare);
    std::printf("first select all                %9.1f ms  (floor <= 1.5x sum: %.1f ms)  %s\n", first, 1.5 * bare,
                first <= 1.5 * bare ? "ok" : "ABOVE");
    std::printf("second select all (all drawn)   %9.1f ms  (floor < 50 ms)  %s\n", second,
                second < 50 ? "ok" : "ABOVE");
    return 0;
}
