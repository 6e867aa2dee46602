/*
 * Builds the seeds of the application's harnesses by writing real data through the application's
 * own writers and the test fixtures into a temporary folder, reading the bytes back and handing
 * each to put under a harness name. Several seeds start with one selector byte ('\0', '\1' or
 * '\2') ahead of the data. Inputs made of several files are combined with orvfuzz::joined. Every
 * Qt-based writer below runs under the QApplication made at the start, which needs the offscreen
 * platform set before it is constructed.
 */
#include "AppSeeds.h"

#include "FuzzInput.h"

#include <QDateTime>

#include "app/procmeta/RecordingDocs.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticStats.h"
#include "support/SyntheticTxSchedule.h"
#include "support/SyntheticXpBin.h"
#include "support/SyntheticXpSite.h"

#include "common/ProcParams.h"
#include "exports/VtCompressor.h"
#include "filters/ProcessGroupModel.h"
#include "procmeta/MetadataBuilder.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/RobustTemplateManager.h"
#include "recmeta/RecDataIO.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

namespace {

// Reads the whole file through the shared fuzz helper, after converting the Qt path.
std::string bytesOf(const QString& path) {
    return orvfuzz::readFile(path.toStdString());
}

using orvfuzz::joined;

// Compact JSON keeps the seeds small; the document is the object's, not an array.
std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Copies the bytes one for one, so NUL and high bytes survive.
std::string str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

} // namespace

void appSeeds(int argc, char** argv, const PutSeed& put) {
    // Must come before the QApplication below, so Qt picks the offscreen platform and needs no
    // display; the last argument overwrites any value already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Lives for the whole function, so every Qt object made below has an application.
    QApplication app(argc, argv);
    // Holds every file written below.
    orvtest::TempDir tmp("orv-appseeds");

    {   // A small processed MT site: its metadata, cross powers, mask and unedited cache.
        const orvtest::SyntheticXpSite site(3, 6);
        const std::string procmeta = bytesOf(site.file("procmeta.json"));
        const std::string xp = bytesOf(site.file("xp.bin"));
        const std::string mask = bytesOf(site.file("mask"));
        // The '\0' selector marks metadata given as JSON; the '\1' seed further down carries a
        // legacy cross-power file instead.
        put("fuzz_app_procmeta", '\0' + procmeta);
        put("fuzz_app_xp_bin", xp);
        put("fuzz_app_mt_mask", mask);
        // The older layouts the loader converts in place: the same records under version 4,
        // with the plot cache the conversion reads the editing type from.
        std::string v4 = mask;
        // Byte 1 is overwritten, so the mask needs at least two bytes.
        if (v4.size() > 1) {
            v4[1] = 4;
            // The converted mask goes with the plot cache as a second part.
            put("fuzz_app_mt_mask", joined({v4, bytesOf(site.file("plot_cache_0.bin"))}));
        }
        // The whole site folder as an archive.
        VtCompressor packer;
        const QString archive = QString::fromStdString(tmp.file("site.vtsite"));
        // The archive is built from the site folder's files on disk, so it matches the bytes put
        // above.
        packer.compressDir({site.sitePath()}, archive, true);
        put("fuzz_app_site_archive", bytesOf(archive));
    }
    {   // Processing metadata with embedded recordings, in the current and the oldest layout.
        // Recording a holds channels 0 and 1 (E1, E2), b holds channels 2 to 4 (H1 to H3).
        procmetatest::RecordingDoc a, b;
        a.instid = "2001";
        a.channels = {{0, "E1"}, {1, "E2"}};
        b.instid = "2002";
        b.channels = {{2, "H1"}, {3, "H2"}, {4, "H3"}};
        ProcParams p;
        p.siteName = "Creek";
        p.uuid = "{c0ffee}";
        p.startTime = 1600001000;
        p.stopTime = 1600004600;
        // Each electric channel points at recording a by its id, so the id string must match the
        // key used in p.recordings below.
        for (const auto& c : {std::make_pair(Ex, "E1"), std::make_pair(Ey, "E2")}) {
            ChanParams ch;
            ch.empty = false;
            ch.recordingId = a.id().toStdString();
            ch.tag = c.second;
            p.channels.insert(c.first, ch);
        }
        // The magnetic channels point at recording b the same way.
        for (const auto& c : {std::make_pair(Hx, "H1"), std::make_pair(Hy, "H2"), std::make_pair(Hz, "H3")}) {
            ChanParams ch;
            ch.empty = false;
            ch.recordingId = b.id().toStdString();
            ch.tag = c.second;
            p.channels.insert(c.first, ch);
        }
        p.recordings.insert(a.id(), a.json());
        p.recordings.insert(b.id(), b.json());
        // Written by MetadataBuilder, so the seed has the layout the current writer produces.
        put("fuzz_app_procmeta", '\0' + compact(MetadataBuilder(p).getJson()));
        // The oldest layout is built by hand: recordings under "primary" and "magnetic", and the
        // channel tags under "layout".
        const QJsonObject v1{{"version", 1},
                             {"processed_site_name", "Old Mill"},
                             {"uuid", "{old}"},
                             {"start", 1600001000},
                             {"stop", 1600002000},
                             {"process_type", 0},
                             {"reference_type", "magnetic"},
                             {"primary", a.json()},
                             {"magnetic", b.json()},
                             {"layout", QJsonObject{{"Ex", "E1"}, {"Ey", "E2"}, {"Hx", "H1"}, {"Hy", "H2"},
                                                    {"Hz", "H3"}}}};
        put("fuzz_app_procmeta", '\0' + compact(v1));
        // Times out of every integer range, as fuzzing once found them.
        put("fuzz_app_procmeta", std::string(1, '\0') + R"({"version":3,"start":7e77})");
        put("fuzz_app_procmeta", std::string(1, '\0') + R"({"version":1,"start":-7e77,"stop":7e77})");
        // A legacy cross-power file carrying its metadata block.
        const std::string block = compact(QJsonObject{{"title", "Legacy 7"},
                                                      {"uuid", "{leg}"},
                                                      {"start", 1600001000},
                                                      {"stop", 1600002000},
                                                      {"process_type", 0},
                                                      {"Ex", a.id()},
                                                      {"Hx", b.id()},
                                                      {"e_panelid", 2},
                                                      {"h_panelid", 2}});
        orvtest::XpBinLayout layout;
        // jsonLength declares the block's size, so a reader finds where the JSON ends.
        layout.version = 3;
        layout.jsonLength = int32_t(block.size());
        // Two frequencies' worth of cross-power data in the version 3 layout.
        std::string legacy = str(orvtest::xpBinBytes(orvtest::plainFrequencies(2, 2), layout));
        // The count equals the block's length, so the block overwrites bytes from offset 63
        // without shifting what follows.
        legacy.replace(63, block.size(), block);
        // The same legacy bytes go to the metadata harness under '\1' and to the cross-power
        // harness as they are.
        put("fuzz_app_procmeta", '\1' + legacy);
        put("fuzz_app_xp_bin", legacy);
    }
    {   // A recording folder: the receiver's metadata with its stats, and the program's own copy.
        // Two channels, 0 (E1) and 2 (H1); writeConfig also writes config.json, read back below.
        orvtest::SyntheticRecording rec(tmp.file("rec"));
        rec.durationSeconds = 60;
        rec.addChannel(0, "E1");
        rec.addChannel(2, "H1");
        rec.writeConfig = true;
        orvtest::SyntheticStats stats;
        // Three intervals: satellites 6, 7, 8 and temperatures 20, 21, 22; the channel rows use
        // indexes 0 and 2, matching the channels added above.
        for (int i = 0; i < 3; ++i) {
            orvtest::StatsInterval interval;
            interval.status.satellites = uint8_t(6 + i);
            interval.status.temperature = int8_t(20 + i);
            interval.channels = {{0, -1.f, 1.f, 0.5f, 0, 0}, {2, -2.f, 2.f, 0.5f, 0, 1}};
            stats.intervals.push_back(interval);
        }
        rec.stats = stats;
        const QString folder = QString::fromStdString(rec.write());
        const std::string receiver = bytesOf(folder + "/recmeta.json");
        const std::string statsBytes = bytesOf(folder + "/stats");
        // The receiver's recmeta.json with the stats, under selector '\0'.
        put("fuzz_app_recording", '\0' + joined({receiver, statsBytes}));
        // The program's own metadata file is read from the folder after RecDataIO has been
        // constructed over it.
        RecDataIO own(folder, false);
        // That file goes with the same stats under selector '\1'.
        put("fuzz_app_recording", '\1' + joined({bytesOf(folder + "/" + RecDataIO::OwnFileName), statsBytes}));
        put("fuzz_app_receiver_config", bytesOf(folder + "/config.json"));
    }
    {   // A transmitter's configuration with its schedule, and the schedule blob alone.
        orvtest::SyntheticRecording rec(tmp.file("tx"));
        rec.durationSeconds = 60;
        rec.surveyTechnique = 2;
        rec.addChannel(0, "E1");
        rec.writeConfig = true;
        // Before the config is written, every entry of its "config" array gets a schedule built
        // from the frequencies 1, 2 and 4.
        rec.editConfig = [](nlohmann::json& j) {
            for (auto& entry : j["config"])
                entry["jexconfig"] = orvtest::txScheduleJexconfig({1.0f, 2.0f, 4.0f});
        };
        const QString folder = QString::fromStdString(rec.write());
        put("fuzz_app_receiver_config", bytesOf(folder + "/config.json"));
        // Four frequencies' schedule as raw bytes.
        const std::vector<uint8_t> blob = orvtest::txScheduleBytes({0.5f, 1.0f, 2.0f, 4.0f});
        put("fuzz_app_tx_schedule", '\0' + str(blob));
        // The '\1' seed splits the blob at byte 20 and joins the tail before the head, as two
        // parts.
        put("fuzz_app_tx_schedule", '\1' + joined({str({blob.begin() + 20, blob.end()}),
                                                   str({blob.begin(), blob.begin() + 20})}));
    }
    {   // Project settings: two grids, and two robust templates.
        const QString project = QString::fromStdString(tmp.subdir("project"));
        GridData one;
        one.id = "{11111111-2222-3333-4444-555555555555}";
        one.name = "Line A";
        one.azimuth = 12.5;
        one.lat = 49.25;
        one.lon = -123.25;
        one.isDefault = true;
        // A copy with the same name and place that differs in id and is not the default, so
        // exactly one grid is the default.
        GridData two = one;
        two.id = "{11111111-2222-3333-4444-666666666666}";
        two.isDefault = false;
        // Saved through GridManager, so the grid file has that manager's own format.
        GridManager::getInstance(project)->save({one, two});
        RobustTemplateManager templates;
        // Two freshly generated templates, saved in the manager's format.
        templates.addRobust(RobustTemplateManager::generateNewRobustItem());
        templates.addRobust(RobustTemplateManager::generateNewRobustItem());
        templates.save(project);
        // The grid file and the template file are joined in that order.
        put("fuzz_app_project_settings",
            joined({bytesOf(project + "/" + GridManager::FileName),
                    bytesOf(RobustTemplateManager::filePath(project))}));
    }
    {   // Filter and group files as the program writes them.
        // '\0' seeds a filter list: one criterion with an array evaluand and a null secondary
        // evaluand, one with a string evaluand.
        put("fuzz_app_filters", std::string(1, '\0') + R"([{"filterName": "Line A", "filterID": 1, "criteria": [)"
                                    R"({"version": 1, "filterType": 0, "column": "UniqueID", "evaluatorType": 7,)"
                                    R"( "primaryEvaluand": ["r1", "r2"], "secondaryEvaluand": null},)"
                                    R"({"version": 1, "filterType": 0, "column": "StationName", "evaluatorType": 5,)"
                                    R"( "primaryEvaluand": "a"}]}])");
        // '\1' seeds an older group list, with an extra "x" key.
        put("fuzz_app_filters",
            std::string(1, '\1') + R"([{"group_name": "Old", "sites": ["10001_2021-01-01-000000"], "x": 1}])");
        // '\2' seeds two groups, one with an empty site list.
        put("fuzz_app_filters", std::string(1, '\2') +
                                    R"([{"group_name": "North", "sites": ["{a}", "{b}"]}, {"group_name": "South", "sites": []}])");
    }
    {   // Real-time MT datagrams and status lines as receivers send them.
        const std::string full =
            R"({"rxid":"10128","f_Hz":8.0,"msg":"ok","v":3,"t_s":1700000000,"Zxy":10.5,"Zyx":-4.25})";
        put("fuzz_app_rtmt_datagram", full);
        // The full datagram followed by two partial ones that lack fields.
        put("fuzz_app_rtmt_datagram", joined({full, R"({"rxid":"7","f_Hz":8})", R"({"rxid":"10128","Zxy":2})"}));
        // Mixes "\r\n" and "\n" line ends.
        put("fuzz_app_live_status", "GPS: locked, 9 satellites\r\nBattery 12.4 V\nTemp 31 C\n");
        // A 1500-character line, then a line with a multi-byte UTF-8 sequence and a control byte.
        put("fuzz_app_live_status", std::string(1500, 'x') + "\nnext \xC3\xA9\x01 line\n");
    }
}
