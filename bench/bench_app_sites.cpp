// A processed MT site of a long run: finishAndSave of 100 frequencies x 2000 segments with two
// robust templates, then reopening it with every plot cache deleted and three masked workbenches
// (robust, magnitude/phase, time), so that every cache is regenerated from "xp.bin".
// Floors: regeneration at least 100 000 segment evaluations per second on one core; resident
// memory back within 10 % of its level before the regeneration; finishAndSave under 3 s.
#include "common/MPMaskRange.h"
#include "common/ProcParams.h"
#include "common/TimeMaskRange.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
// The segment evaluations counted per workbench come to 100 × 2000 = 200 000.
constexpr int kFrequencies = 100;
constexpr int kSegments = 2000;

// Finds the /proc/self/status line starting with key, e.g. "VmRSS:", and turns its kB value into
// MB by dividing by 1024. std::stod skips the leading spaces and stops at " kB". It returns 0 when
// the key is absent.
double statusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0.0;
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvtest::TempDir dir;
    const QString uuid = "{0b6a0c2e-1111-4222-8333-944455550000}";
    const QString sitePath = QString::fromStdString(dir.path()) + "/_process_sites/" + uuid;
    QDir().mkpath(sitePath);

    MTProcessSite::SegmentMap segments;
    std::map<double, CrossPowerAvgOut> averages;
    MTProcessSite::RobustList robust(2);
    for (int i = 0; i < kFrequencies; ++i) {
        // The frequencies are log-spaced over five decades from 0.01: i = 0 gives 0.01, i = 50
        // gives about 3.16, and i = 99 gives about 891.
        const double f = 0.01 * std::pow(10.0, i * 5.0 / kFrequencies);
        segments[f] = orvtest::halfSpaceSegments(f, 100.0, kSegments, uint32_t(i + 1), 1.6e9, 60);
        // Each frequency's average is computed with every segment kept and no rotation.
        averages[f] = MTEditing::GetMaskedFinalMatrix(f, segments[f], std::vector<bool>(kSegments, true), 0.0,
                                                      MT_ROTATION_NONE, true);
        for (int r = 0; r < 2; ++r) {
            std::vector<bool> keep(kSegments, true);
            // Template r drops every tenth segment starting at r, e.g. template 0 drops 0, 10, 20
            // … and template 1 drops 1, 11, 21 …, which is 200 of the 2000 each time.
            for (int k = r; k < kSegments; k += 10)
                keep[size_t(k)] = false;
            robust[size_t(r)].second[f] = keep;
        }
    }
    robust[0].first.name = "Coherence";
    robust[0].first.threshold = 0.9;
    // Only the first template is marked as the default.
    robust[0].first.isDefault = true;
    robust[1].first.name = "Strict";
    robust[1].first.threshold = 0.95;

    ProcParams params;
    params.uuid = uuid;
    params.siteName = "Bench";
    double saveSeconds = 0.0;
    {
        MTProcessSite site(sitePath, params);
        const auto start = std::chrono::steady_clock::now();
        if (!site.finishAndSave(averages, segments, robust)) {
            std::printf("finishAndSave failed\n");
            return 1;
        }
        saveSeconds = seconds(start);
        // Two more workbenches: a magnitude/phase mask and a time mask at every frequency.
        site.getWorkbenchView()->addRow("MagPhase", {});
        site.getMapper()->addNewRow("M", {}, CPMagPhaseMask);
        MPMaskRange range;
        range.magMin = 50;
        range.magMax = 200;
        range.phaseStart = 0;
        range.phaseEnd = 1.2;
        range.empty = false;
        site.getWorkbenchView()->addRow("Time", {});
        site.getMapper()->addNewRow("T", {}, CPTimeMask);
        // The time mask range is the same at every frequency and ends 500 × 60 = 30 000 after
        // 1.6e9, the same start and step passed to halfSpaceSegments.
        for (const auto& e : segments) {
            site.getMapper()->modifyCurMaskData(
                CPTimeMask, CurveXY,
                QVariant::fromValue(QList<TimeMaskRange>{{0, quint64(1.6e9), quint64(1.6e9 + 500 * 60)}}), e.first);
        }
        // The magnitude/phase range is applied while workbench 2 is active, and workbench 0 is
        // active again when the block ends.
        site.setActiveWorkbench(2);
        for (const auto& e : segments)
            site.getMapper()->modifyCurMaskData(CPMagPhaseMask, CurveXY, QVariant::fromValue(range), e.first);
        site.setActiveWorkbench(0);
    }
    // The inputs are dropped from memory and every plot_cache_*.bin file is deleted, so the
    // reopened site has to rebuild each cache from what is left on disk.
    segments.clear();
    averages.clear();
    robust.clear();
    for (const QString& cache : QDir(sitePath).entryList({"plot_cache_*.bin"}))
        QFile::remove(sitePath + "/" + cache);

    ProcmetaHandler handler;
    handler.loadFromProcMetaFile(sitePath + "/procmeta.json", "nohash");
    MTProcessSite site(sitePath, handler);
    // Resident size is sampled right around loadOutputs alone, so the memory floor compares the
    // state before and after regeneration.
    const double rssBefore = statusMB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    site.loadOutputs();
    const double regenSeconds = seconds(start);
    const double rssAfter = statusMB("VmRSS:");
    // One row of the workbench view is left out of the count. Evaluations are workbenches × 100 ×
    // 2000, e.g. three workbenches give 600 000.
    const int workbenches = site.getWorkbenchView()->rowCount() - 1;
    const double evaluations = double(workbenches) * kFrequencies * kSegments;
    const double rate = evaluations / regenSeconds;

    std::printf("finishAndSave: %.2f s (%d x %d segments, 2 robust templates)\n", saveSeconds, kFrequencies,
                kSegments);
    std::printf("regeneration: %.2f s for %d workbenches + the unedited cache, %.0f segment evaluations/s\n",
                regenSeconds, workbenches, rate);
    std::printf("resident memory: %.1f MB before, %.1f MB after, peak %.1f MB\n", rssBefore, rssAfter,
                statusMB("VmHWM:"));
    // Memory counts as released when resident size after regeneration is at most 110 % of before,
    // e.g. 400 MB before allows 440 MB after.
    const bool fast = rate >= 100000.0, lean = rssAfter <= 1.1 * rssBefore, quick = saveSeconds < 3.0;
    std::printf("floors: regeneration rate %s, memory released %s, finishAndSave %s\n", fast ? "met" : "NOT MET",
                lean ? "met" : "NOT MET", quick ? "met" : "NOT MET");
    // The floors are only printed; the exit status is 0 whatever they show.
    return 0;
}
