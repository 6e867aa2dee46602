// The MT sites tab over 100 sites of two workbenches and 60 frequencies each: select-all (every
// workbench plotted) and then a change of the plotted parameter, which re-adds every entry.
// Floor: each under 2 s. Then the hand-off of a finished run of 100 frequencies x 2000 segments
// from the queue's signal to the loader's save, with the peak resident memory around it: the
// hand-off passes the segments by reference, so the peak grows by less than one extra copy.
#include "plots/VtCustomDblPlot.h"
#include "setup/DialogProcessQueue.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/CPProxyModel.h"
#include "support/SyntheticProcessedSites.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
double ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Peak resident set (VmHWM) in MiB.
double peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Emits a finished run the way the queue dialog does.
class HandOff : public DialogProcessQueue {
public:
    using DialogProcessQueue::DialogProcessQueue;
    void send(const QString& path, const ProcParams& p, const std::map<double, CrossPowerAvgOut>& averages,
              const SegmentMap& segments) {
        emit newSiteProcessed(path, p, averages, segments, RobustList());
    }
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvtest::ProcessedProject project;
    QList<QSharedPointer<MTProcessSite>> sites;
    for (int i = 0; i < 100; ++i) {
        auto site = project.writeMTSite(QStringLiteral("Site %1").arg(i), orvtest::siteUuid(i), 60, 8);
        if (!site || !site->getWorkbenchView()->addRow("Second", {})) {
            std::fprintf(stderr, "writing site %d failed\n", i);
            return 1;
        }
        sites << site;
    }
    ProcessDataModel model;
    model.insertSites(sites);
    ProcessSiteLoader loader(project.path());
    ProcessSiteTab tab(nullptr, &model, &loader, project.path());
    tab.resize(1600, 1000);
    tab.show();
    QApplication::processEvents();

    auto t = std::chrono::steady_clock::now();
    tab.setSitesSelected(true);
    QApplication::processEvents();
    const double selectAll = ms(t);
    std::printf("select-all, %d entries: %.0f ms (floor 2000)\n", int(tab.plottedEntries().size()), selectAll);

    t = std::chrono::steady_clock::now();
    tab.plot()->setGeoModeCmbIdx(OutputImpedance, false);
    QApplication::processEvents();
    const double geo = ms(t);
    std::printf("geo-mode switch re-adding %d entries: %.0f ms (floor 2000)\n", int(tab.plottedEntries().size()), geo);
    tab.clearSelection();

    // Hand-off of a large run.
    const int frequencies = 100, segmentsPer = 2000;
    MTProcessSite::SegmentMap segments = orvtest::ProcessedProject::segments(frequencies, segmentsPer);
    const auto averages = orvtest::ProcessedProject::averages(segments);
    const double segmentMiB = double(frequencies) * segmentsPer * sizeof(CrossPowerOut_t) / (1024.0 * 1024.0);
    HandOff queue(nullptr, nullptr, project.path());
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed, &loader, &ProcessSiteLoader::addNewMTSite);
    bool added = false;
    QObject::connect(&loader, &ProcessSiteLoader::newMTSiteAdded, [&] { added = true; });
    const QString id = orvtest::siteUuid(500);
    QDir().mkpath(project.sitePath(id));
    const double before = peakMiB();
    t = std::chrono::steady_clock::now();
    queue.send(project.sitePath(id), project.params("Large", id), averages, segments);
    const double handOff = ms(t);
    const double after = peakMiB();
    std::printf("hand-off of %d x %d segments (%.0f MiB): %.0f ms, saved %s; peak resident %.0f -> %.0f MiB "
                "(+%.0f MiB, one copy would be +%.0f)\n",
                frequencies, segmentsPer, segmentMiB, handOff, added ? "yes" : "NO", before, after, after - before,
                segmentMiB);
    return (selectAll < 2000 && geo < 2000 && added && after - before < segmentMiB) ? 0 : 2;
}
