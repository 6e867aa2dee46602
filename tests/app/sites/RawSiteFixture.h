#pragma once

// A raw MT recording written into a project's folder, as an import places one, and processed as
// the processing queue processes it: the engine's run handed to the site loader, which saves the
// site into the project. Header-only: user-path tests share it.

#include "vtlib/engine/MtSynth.h"

#include "common/ProcParams.h"
#include "recmeta/RecDataItemIO.h"
#include "setup/ProcessSiteFolder.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/ProcmetaHandler.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/KVRZNL6Processing.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace rawsite {

struct Processed {
    std::unique_ptr<mtsynth::Recording> recording;
    std::map<double, double> runInflations; // the overlap inflations of the run itself
    MTProcessSite::RobustList robust;       // the keep flags of each robust template given
};

// `seconds` of a two-layer earth with noise on E, recorded at `headerRate` (every file header)
// while the metadata gives `metadataRate`; `adjust` runs on the recording before it is written.
// The robust templates run after the run, as the processing thread runs them; the magnetic
// channels' sensors are of type `coils` (the results pages draw only a known sensor's range).
inline Processed processIntoProject(const QString& project, const QString& uuid, const QString& name,
                                    const mtsynth::Options& options, uint32_t seconds, unsigned headerRate,
                                    unsigned metadataRate,
                                    const std::function<void(orvtest::SyntheticRecording&)>& adjust = {},
                                    const std::vector<RobustMetadata>& robustTemplates = {},
                                    SensorType coils = SENSOR_UNKNOWN) {
    Processed out;
    out.recording = std::make_unique<mtsynth::Recording>(project.toStdString());
    mtsynth::Recording& r = *out.recording;
    r.rec.editRecmeta = [metadataRate](nlohmann::json& j) {
        for (auto& ch : j["chconfig"]["chans"])
            ch["sampleRate"] = metadataRate;
    };
    if (adjust)
        adjust(r.rec);
    mtsynth::writeRaw(
        r, headerRate, seconds,
        mtsynth::oneDimensional([](double f) { return mtsynth::twoLayer(f, 100.0, 10.0, 1000.0); }), options);
    const QString recordingId = QDir(QString::fromStdString(r.folder)).dirName();

    ProcParams p;
    p.uuid = uuid;
    p.siteName = name;
    p.processType = PROCESS_WHITE_NOISE;
    p.referenceType = REFERENCE_MAGNETIC;
    p.startTime = r.rec.start;
    p.stopTime = r.rec.start + seconds;
    // The recording's metadata as the set-up wizard hands it to the run.
    p.recordings.insert(recordingId, RecDataItemIO(QString::fromStdString(r.folder), false).json());
    std::map<ProcessingComponents, ChanParams> channels;
    for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Rx, Ry}) {
        channels[c] = mtsynth::chanParams(r, c);
        channels[c].recordingId = recordingId.toStdString();
        if (channels[c].channelType == CHANNEL_TYPE_MAGNETIC)
            channels[c].sensorType = coils;
        p.channels.insert(c, channels[c]);
    }

    MTProcessingParams params;
    params.robustTemplates = robustTemplates;
    KVRZNL6Processing run(r.rec.start, r.rec.start + seconds, params,
                          new SystemResponse(channels, PROCESS_WHITE_NOISE, true));
    for (auto& c : channels)
        run.setupChannel(c.first, c.second);
    run.process();
    EXPECT_TRUE(run.runRobustTemplates());
    out.runInflations = run.overlapInflations();
    out.robust = run.robustResults;
    // The queue makes the site's folder as the run starts.
    const QString folder = ProcessSiteFolder::sitePath(project, uuid);
    QDir().mkpath(folder);
    ProcessSiteLoader loader(project);
    loader.addNewMTSite(folder, p, run.getProcOutput(), run.crossPowerSegments, run.robustResults);
    return out;
}

// The site as earlier versions stored it: metadata without the windows' layout, the cross-power
// file's digest made over that metadata.
inline void storeTheOldWay(const QString& folder) {
    const QString procmeta = folder + "/procmeta.json";
    QFile file(procmeta);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    json.remove("overlap_inflation");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(json).toJson());
    file.close();
    ProcmetaHandler metadata;
    ASSERT_TRUE(metadata.loadFromProcMetaFile(procmeta, "nohash"));
    const QByteArray digest = metadata.generateProcMetaJsonHash();
    metadata.deleteRecItems();
    const QString xp = folder + "/xp.bin";
    CrossPowerFileHandler reader(xp);
    const MTProcessSite::SegmentMap* segments = reader.getCPData();
    ASSERT_NE(segments, nullptr);
    const MTProcessSite::SegmentMap copy = *segments;
    ASSERT_TRUE(CrossPowerFileHandler(xp).writeFile(copy, digest));
}

} // namespace rawsite
