// Error bars of the "Robust" workbench, as the project shows them: each run processed with the
// project's robust templates applied after it, handed to the site loader as the processing queue
// hands a finished run over, the sites loaded from disk as opening the project loads them, and
// the errors of the robust workbench judged against the scatter of its estimates over the runs.
#include "vtlib/engine/ErrorCoverageStats.h"
#include "vtlib/engine/MtSynth.h"

#include "common/ProcParams.h"
#include "plots/MTProcessOutput.h"
#include "recmeta/RecDataItemIO.h"
#include "setup/ProcessSiteFolder.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/MTProcessSite.h"
#include "support/SyntheticScheme.h"
#include "support/TempDir.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"
#include "vtlib/engine/MTShared.h"
#include "xpeditor/CrosspowerDataInterface.h"
#include "xpeditor/RobustThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

namespace {
using namespace errorcoverage;

// The template a new one starts as, and one that asks for a coherence the noise does not allow
// and so rejects its full 30 % of every frequency's blocks.
RobustMetadata robustTemplate(const char* name, double threshold, double ratio) {
    RobustMetadata t;
    t.algorithm = ROBUST_MULTIPLE_COHERENCE;
    t.threshold = threshold;
    t.maxRejectionRatio = ratio;
    t.name = name;
    t.isDefault = true;
    return t;
}
std::complex<double> truth(double f) {
    return mtsynth::twoLayer(f, 100.0, 10.0, 1000.0);
}

// The same figures against the earth's own impedance rather than the runs' centre: printed, as a
// bias of the estimates shows here and nowhere else.
void printAgainstTruth(const Ensemble& ensemble, const std::string& what) {
    int in1 = 0, count = 0, cells = 0;
    double logRatio = 0;
    for (const auto& fq : ensemble) {
        const std::complex<double> z = truth(fq.first);
        const double expected[4] = {std::abs(z), std::abs(z), std::arg(z), std::arg(z)};
        for (int q = 0; q < 4; ++q) {
            const std::vector<Estimate>& runs = fq.second[size_t(q)];
            bool usable = !runs.empty();
            for (const Estimate& e : runs)
                usable = usable && e.independent >= 20;
            if (!usable)
                continue;
            double sq = 0, meanError = 0;
            for (const Estimate& e : runs) {
                const double d = e.value - expected[q];
                sq += d * d / double(runs.size());
                meanError += e.error / double(runs.size());
                in1 += std::abs(d) <= e.error;
                ++count;
            }
            logRatio += std::log(meanError / std::sqrt(sq));
            ++cells;
        }
    }
    std::cout << what << " against the truth: " << count << " estimates, "
              << (count ? 100.0 * in1 / count : 0.0) << " % within one error, error / deviation "
              << (cells ? std::exp(logRatio / cells) : 0.0) << std::endl;
}

const std::array<RobustMetadata, 2> kTemplates = {robustTemplate("Multiple Coherence", 0.1, 0.1),
                                                  robustTemplate("Strict", 0.95, 0.3)};

class RobustWorkbenchErrorBars : public testing::Test {
protected:
    static constexpr int kRuns = 24;
    static constexpr uint32_t kSeconds = 3600;

    // The continuous 30 Hz level in blocks of ten seconds: the long periods' blocks hold a few
    // windows each, whose residuals scatter most, so that rejecting those of largest residual
    // leaves the least residual behind.
    static uint32_t scheme() { return orvtest::makeScheme(6, 0, 0, 0, false, true); }

    static void SetUpTestSuite() {
        uint64_t seed = 20240901;
        if (const char* s = std::getenv("ORV_TEST_SEED"))
            seed = std::strtoull(s, nullptr, 10);
        std::cout << "seed " << seed << ", " << kRuns << " runs" << std::endl;
        for (int k = 0; k < kRuns; ++k) {
            orvtest::TempDir dir("robustsite");
            const QString project = QString::fromStdString(dir.path());
            QFile(project + "/.project").open(QIODevice::WriteOnly);

            mtsynth::Recording r(dir.path());
            mtsynth::Options o;
            o.seed = seed + uint64_t(k);
            o.noiseOnE = 0.5;
            mtsynth::writeDecimated(r, scheme(), kSeconds + 1, mtsynth::oneDimensional([](double f) {
                                        return mtsynth::twoLayer(f, 100.0, 10.0, 1000.0);
                                    }),
                                    o);
            const QString recordingId = QDir(QString::fromStdString(r.folder)).dirName();

            // The set-up as the wizard hands it to the queue, with the project's templates.
            ProcParams p;
            p.siteName = "Robust A";
            p.decimated = true;
            p.decimationScheme = scheme();
            p.processType = PROCESS_WHITE_NOISE;
            p.referenceType = REFERENCE_MAGNETIC;
            p.startTime = r.rec.start + 1;
            p.stopTime = r.rec.start + 1 + kSeconds;
            p.recordings.insert(recordingId, RecDataItemIO(QString::fromStdString(r.folder), false).json());
            p.robustTemplates = QList<RobustMetadata>(kTemplates.begin(), kTemplates.end());
            std::map<ProcessingComponents, ChanParams> channels;
            for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Rx, Ry}) {
                channels[c] = mtsynth::chanParams(r, c);
                channels[c].recordingId = recordingId.toStdString();
                p.channels.insert(c, channels[c]);
            }

            // The processing thread's work: the run, then its robust stage.
            MTK712DecimatedProcessing run(p.startTime, p.stopTime, p.toMTParams(),
                                          new SystemResponse(channels, PROCESS_WHITE_NOISE, true), scheme());
            for (auto& c : channels)
                run.setupChannel(c.first, c.second);
            run.process();
            ASSERT_TRUE(run.runRobustTemplates());
            ASSERT_EQ(run.robustResults.size(), kTemplates.size());
            const std::map<double, double> inflations = run.overlapInflations();

            // One site per template, so that each is the site's "Robust" workbench.
            ProcessSiteLoader loader(project);
            for (size_t t = 0; t < kTemplates.size(); ++t) {
                ProcParams q = p;
                q.uuid = QString("{2b7d11e4-1111-4222-8333-94445555666%1}").arg(t);
                q.robustTemplates = {kTemplates[t]};
                const QString folder = ProcessSiteFolder::sitePath(project, q.uuid);
                QDir().mkpath(folder);
                loader.addNewMTSite(folder, q, run.getProcOutput(), run.crossPowerSegments,
                                    {run.robustResults[t]});
            }

            QList<QSharedPointer<MTProcessSite>> sites;
            QList<QSharedPointer<PNTProcessSite>> noise;
            ProcessSiteLoader(project).loadSitesOnDisk(sites, noise);
            ASSERT_EQ(sites.size(), int(kTemplates.size()));
            for (const QSharedPointer<MTProcessSite>& site : sites) {
                const size_t t = site->getUuid().endsWith("0}") ? 0 : 1;
                const MTProcessOutput& robust = site->getOutputByID(1);
                const MTProcessOutput& unedited = site->getOutputByID(0);
                for (const auto& entry : robust.resultHandler.getMTResults()) {
                    const double f = entry.first;
                    const CrossPowerAvgOut& a = robust.resultHandler.results.at(f);
                    // Judged by the windows the kept blocks hold, whatever count the errors take.
                    const double windows =
                        double(unedited.resultHandler.results.at(f).numEstimates) * a.numUsed / a.numTotal;
                    collect(ensembles[t], f, entry.second,
                            independentEstimates(windows, overlapInflationAt(inflations, f)));
                    kept[t] += a.numUsed;
                    offered[t] += a.numTotal;
                }
            }
            if (k == 0)
                firstRunMasks(project, run);
        }
    }
    static void TearDownTestSuite() {
        for (Ensemble& e : ensembles)
            e.clear();
        editorMasks.clear();
        templateMasks.clear();
    }

    // The editor's robust filter over the first run's site, with the stricter template's settings.
    static void firstRunMasks(const QString& project, const MTProcessing& run) {
        templateMasks = run.robustResults[1].second;
        const QString uuid = "{2b7d11e4-1111-4222-8333-944455556661}";
        CrosspowerDataInterface cache(ProcessSiteFolder::sitePath(project, uuid) + "/xp.bin");
        const RobustMetadata& t = kTemplates[1];
        RobustThread thread(QString::fromStdString(t.name), &cache, t.algorithm, t.threshold,
                            t.maxRejectionRatio);
        QSignalSpy finished(&thread, &RobustThread::robustFinished);
        thread.start();
        ASSERT_TRUE(thread.wait(120000));
        QCoreApplication::processEvents();
        ASSERT_EQ(finished.size(), 1);
        editorMasks = finished.first().at(1).value<QMap<int, QVariant>>().value(0).value<RobustResults>();
    }

    static double rejectedShare(size_t t) {
        return offered[t] ? 1.0 - double(kept[t]) / double(offered[t]) : 0.0;
    }

    static std::array<Ensemble, 2> ensembles;
    static std::array<uint64_t, 2> kept, offered;
    static RobustResults editorMasks, templateMasks;
};
std::array<Ensemble, 2> RobustWorkbenchErrorBars::ensembles;
std::array<uint64_t, 2> RobustWorkbenchErrorBars::kept, RobustWorkbenchErrorBars::offered;
RobustResults RobustWorkbenchErrorBars::editorMasks, RobustWorkbenchErrorBars::templateMasks;

TEST_F(RobustWorkbenchErrorBars, TheNewTemplatesDefaultsRejectNothingAndTheErrorsMatchTheScatter) {
    EXPECT_EQ(kept[0], offered[0]);
    printAgainstTruth(ensembles[0], "robust workbench, default template");
    const Coverage c = coverage(ensembles[0], 20, 1e300);
    std::cout << ensembles[0].size() << " frequencies, " << c.count / (4 * kRuns) << " judged" << std::endl;
    expectHonest(c, "robust workbench, default template");
}

TEST_F(RobustWorkbenchErrorBars, ErrorsOfTheBlocksLeftAfterRejectingThirtyPerCentMatchTheirScatter) {
    std::cout << 100 * rejectedShare(1) << " % of the blocks rejected" << std::endl;
    EXPECT_GT(rejectedShare(1), 0.25);
    printAgainstTruth(ensembles[1], "robust workbench, 30 % rejected");
    const Coverage c = coverage(ensembles[1], 20, 1e300);
    std::cout << ensembles[1].size() << " frequencies, " << c.count / (4 * kRuns) << " judged" << std::endl;
    expectHonest(c, "robust workbench, 30 % rejected");
}

TEST_F(RobustWorkbenchErrorBars, TheEditorsRobustFilterRejectsWhatTheTemplateRejected) {
    ASSERT_FALSE(templateMasks.empty());
    EXPECT_EQ(editorMasks, templateMasks);
}

} // namespace
