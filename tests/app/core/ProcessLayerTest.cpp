/*
 * Tests the processing layers. A decimated layer rejects a non-decimated scheme before touching
 * any file. addChannel merges and drops channels. An external filter changes only the electric
 * system response. A stop issued before the driver exists still ends the run. A ProcessTask on a
 * synthetic recording runs the library's raw driver to completion.
 */
#include "FakeProcessing.h"

#include "core/MTK712DecimatedProcessLayer.h"
#include "core/MTK712RawProcessingLayer.h"
#include "core/ProcessTask.h"
#include "support/SyntheticRecording.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/KVRZNL6Processing.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a filled channel, marked non-empty, with fixed electrode resistances, so each test sets
// only the path, the type and the optional external filter.
ChanParams channel(const std::string& tsPath, ChannelType type, ExtFilterType filter = EXT_FILTER_NONE) {
    ChanParams p;
    p.empty = false;
    p.tsPath = tsPath;
    p.channelType = type;
    p.extFilter = filter;
    p.posResistance = 1500;
    p.negResistance = 2500;
    p.lpf = 10000; // a low-pass setting the default board offers
    return p;
}

// Opens the layer's system response to the test.
class ResponseLayer : public MTK712RawProcessingLayer {
public:
    using MTK712RawProcessingLayer::MTK712RawProcessingLayer;
    // Builds the system response, takes ownership of it so it is freed here, and returns its first
    // set; at(0) throws if there is none.
    std::map<ProcessingComponents, CalibrationLUT> responseSet() {
        setupSystemResponse();
        std::unique_ptr<SystemResponse> response(takeSystemResponse());
        return response->getSystemResponses().at(0);
    }
};

// Tables of different length never match; otherwise every record must agree within 1e-12 in
// magnitude and 1e-9 in phase.
bool sameTable(CalibrationLUT a, CalibrationLUT b) {
    if (a.records.size() != b.records.size())
        return false;
    for (size_t i = 0; i < a.records.size(); ++i) {
        if (std::abs(a.records[i].magnitude - b.records[i].magnitude) > 1e-12 ||
            std::abs(a.records[i].phase - b.records[i].phase) > 1e-9)
            return false;
    }
    return true;
}

} // namespace

TEST(ProcessLayer, DecimatedLayerRefusesANonDecimatedSchemeBeforeReadingAnything) {
    MTK712DecimatedProcessLayer layer(decimationScheme(0), MTProcessingParams());
    // The path does not exist, so the expected exception proves the scheme is checked before any
    // file is read.
    layer.addChannel(Ex, channel("/nowhere/0/10128_5F5E1000_0_", CHANNEL_TYPE_ELECTRIC));
    try {
        layer.startProcessing();
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_STREQ(e.what(),
                     "Wrong process setup! Not a decimated scheme being passed in Decimated Process Layer.");
        EXPECT_EQ(e.location, "processing/MTK712DecimatedProcessLayer:12");
        EXPECT_EQ(int(e.type), 12);
    }
    // A null driver shows the layer threw before it made one.
    EXPECT_EQ(layer.driver(), nullptr);
}

TEST(ProcessLayer, OnePhysicalChannelUnderOneComponentAndEmptyChannelsIgnored) {
    MTK712RawProcessingLayer layer{MTProcessingParams()};
    layer.addChannel(Ex, channel("/rec/0/a_", CHANNEL_TYPE_ELECTRIC));
    // The test expects a second component on an already-used file to be dropped, keeping the first
    // (Ex).
    layer.addChannel(Ey, channel("/rec/0/a_", CHANNEL_TYPE_ELECTRIC)); // same file: ignored
    layer.addChannel(Hx, ChanParams());                                // never filled: ignored
    layer.addChannel(Hy, channel("/rec/3/b_", CHANNEL_TYPE_MAGNETIC));
    layer.addChannel(Hy, channel("/rec/4/c_", CHANNEL_TYPE_MAGNETIC)); // replaces the earlier Hy
    // Ex and the replacing Hy are kept; the duplicate path and the unfilled channel are dropped.
    ASSERT_EQ(layer.channels().size(), 2u);
    EXPECT_EQ(layer.channels().at(Ex).tsPath, "/rec/0/a_");
    EXPECT_EQ(layer.channels().at(Hy).tsPath, "/rec/4/c_");
}

TEST(ProcessLayer, ExternalFilterFoldsIntoElectricChannelsOnly) {
    ResponseLayer plain{MTProcessingParams()};
    plain.addChannel(Ex, channel("/rec/0/a_", CHANNEL_TYPE_ELECTRIC));
    plain.addChannel(Hx, channel("/rec/2/b_", CHANNEL_TYPE_MAGNETIC));
    ResponseLayer filtered{MTProcessingParams()};
    filtered.addChannel(Ex, channel("/rec/0/a_", CHANNEL_TYPE_ELECTRIC, EXT_FILTER_TEVRO_180_500));
    filtered.addChannel(Hx, channel("/rec/2/b_", CHANNEL_TYPE_MAGNETIC, EXT_FILTER_TEVRO_180_500));

    auto without = plain.responseSet();
    auto with = filtered.responseSet();
    // Both layers have the same channels except for the filter, so any difference in Ex comes from
    // the filter alone.
    EXPECT_FALSE(sameTable(with.at(Ex), without.at(Ex))) << "the filter is part of the electric channel";
    EXPECT_TRUE(sameTable(with.at(Hx), without.at(Hx))) << "a magnetic channel takes no external filter";
}

TEST(ProcessLayer, StopThatComesBeforeTheDriverExistsStillEndsTheRun) {
    DriverScript script; // the scripted driver runs until it is stopped
    FakeLayer layer(MTProcessingParams(), &script);
    layer.startTime = 1600000000;
    layer.stopTime = 1600003600;
    // The stop is issued before startProcessing has made the driver, so the layer must pass it on
    // to the driver it makes later.
    layer.stop();
    QThread* runner = QThread::create([&] { layer.startProcessing(); });
    runner->start();
    // Waits at most 2 s; finishing later counts as a run that ignored the stop.
    const bool ended = runner->wait(2000);
    script.finish = true; // lets a run that ignored the stop end, so the test cannot hang
    runner->wait();
    delete runner;
    EXPECT_TRUE(ended);
    // Shows the driver really ran and was then stopped, rather than never being started.
    EXPECT_TRUE(script.started);
}

// The task, its layer and the library's raw driver on a recording: the job ends done, having
// processed its whole span, with results.
TEST(ProcessLayer, RawJobRunsThroughTheLibraryDriver) {
    orvtest::TempDir dir;
    orvtest::SyntheticRecording rec(dir.path());
    rec.durationSeconds = 20;
    rec.rawSecondsPerFile = 10;
    const char* tags[] = {"E1", "E2", "H1", "H2"};
    for (int i = 0; i < 4; ++i) {
        auto& ch = rec.addChannel(i, tags[i]);
        const double f = 3.0 + i;
        // Each channel gets its own sine: 3, 4, 5 and 6 Hz with phase offset i, amplitude 1e-3 for
        // the two electric channels and 0.1 for the two magnetic ones.
        ch.signal = [f, i](double t) { return (i < 2 ? 1e-3 : 0.1) * std::sin(2 * M_PI * f * t + i); };
    }
    rec.write();

    ProcParams job;
    job.uuid = "{raw}";
    job.processType = PROCESS_WHITE_NOISE; // unity sensors: no calibration files needed
    job.startTime = rec.start;
    job.stopTime = rec.start + rec.durationSeconds;
    for (int i = 0; i < 4; ++i) {
        ChanParams p =
            channel(rec.filePrefix(rec.channels[i]), i < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC);
        p.tag = tags[i];
        p.recStartTime = rec.start;
        p.dipoleLength = i < 2 ? 100.0 : 1.0;
        job.channels.insert(ProcessingComponents(i), p);
    }

    ProcessTask task("/site", job, nullptr, nullptr);
    MTResultMap last;
    QObject::connect(&task, &ProcessTask::updateMTResult, [&](QString, MTResultMap out) { last = out; });
    task.startProcessing();
    // Polls for up to 6000 × 5 ms, about 30 s, pumping events so the task's queued signals arrive.
    for (int i = 0; i < 6000 && task.isRunning(); ++i)
        QTest::qWait(5);
    ASSERT_EQ(task.status(), PROCESS_DONE);
    EXPECT_NE(dynamic_cast<KVRZNL6Processing*>(task.layer()->driver()), nullptr);
    // At least 10 s of the 20 s recording, one raw file's worth, must have been processed.
    EXPECT_GE(task.layer()->secondsProcessed(), 10u);
    EXPECT_FALSE(last.empty()) << "the final results reach the task's listeners";
}
