// Error bars of a processed site made from a raw recording, as the project shows them: each run
// handed from the engine to the site loader as the processing queue hands a finished run over,
// the project's sites then loaded from disk as opening the project loads them, and the errors of
// the unedited results judged against the scatter of the estimates over the runs.
#include "RawSiteFixture.h"
#include "vtlib/engine/ErrorCoverageStats.h"

#include "plots/MTProcessOutput.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/MTProcessSite.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTShared.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

namespace {
using namespace errorcoverage;

const QString kUuid = "{2b7d11e4-1111-4222-8333-944455556666}";

class RawSiteErrorBars : public testing::Test {
protected:
    static constexpr int kRuns = 8;
    static constexpr uint32_t kSeconds = 10; // one block
    // The receiver's exact rate, in every file header; its metadata gives the nominal rate.
    static constexpr unsigned kHeaderRate = 24020, kMetadataRate = 24000;

    static void SetUpTestSuite() {
        uint64_t seed = 20240801;
        if (const char* s = std::getenv("ORV_TEST_SEED"))
            seed = std::strtoull(s, nullptr, 10);
        for (int k = 0; k < kRuns; ++k) {
            orvtest::TempDir dir("rawsite");
            const QString project = QString::fromStdString(dir.path());
            QFile(project + "/.project").open(QIODevice::WriteOnly);

            mtsynth::Options o;
            o.seed = seed + uint64_t(k);
            o.noiseOnE = 0.5;
            const rawsite::Processed run =
                rawsite::processIntoProject(project, kUuid, "Raw A", o, kSeconds, kHeaderRate, kMetadataRate);

            QList<QSharedPointer<MTProcessSite>> sites;
            QList<QSharedPointer<PNTProcessSite>> noise;
            ProcessSiteLoader(project).loadSitesOnDisk(sites, noise);
            ASSERT_EQ(sites.size(), 1);
            MTProcessSite& site = *sites.first();
            if (k == 0)
                warnings = site.getSiteWarningInfo(-1).messages;
            const std::map<double, double> layout = site.overlapInflations();
            const MTProcessOutput& unedited = site.getOutputByID(0);
            // Which bands are judged rests on the run's own layout, not on the site's.
            const std::map<double, double>& truth = run.runInflations;
            for (const auto& entry : unedited.resultHandler.getMTResults()) {
                const double f = entry.first;
                if (!hasOverlapInflation(layout, f))
                    lost.insert(f);
                collect(finals, f, entry.second,
                        independentEstimates(double(unedited.resultHandler.results.at(f).numEstimates),
                                             overlapInflationAt(truth, f)));
            }
        }
    }
    static void TearDownTestSuite() {
        finals.clear();
        lost.clear();
        warnings.clear();
    }

    static Ensemble finals;
    static std::set<double> lost;
    static QStringList warnings;
};
Ensemble RawSiteErrorBars::finals;
std::set<double> RawSiteErrorBars::lost;
QStringList RawSiteErrorBars::warnings;

TEST_F(RawSiteErrorBars, EveryFrequencyFindsTheRunsWindowLayoutAndTheErrorsMatchTheScatter) {
    EXPECT_TRUE(warnings.filter("laid out").isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_TRUE(lost.empty()) << lost.size() << " frequencies without their overlap inflation, the first "
                              << (lost.empty() ? 0.0 : *lost.begin()) << " Hz";
    expectHonest(coverage(finals, 20, 1e300), "unedited results of a raw site");
}

} // namespace
