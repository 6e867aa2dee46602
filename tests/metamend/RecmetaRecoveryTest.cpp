/*
 * Tests RecmetaRecovery, whose constructor rebuilds a recording folder's recmeta.json from the
 * folder name, config.json and the time series files of channel 0, and throws VtException when it
 * cannot. DamagedFolder describes a synthetic folder without metadata; each test changes its
 * description or files, writes it, constructs the recovery and reads the JSON it produced. Case
 * tables cover the header fields, times and sampling rate, the stop of a short last file, the UTC
 * reading of the folder name, channel entries shaped by config.json, numbered backups, and
 * failures that must leave no file behind.
 */
#include "RecmetaRecovery.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/VtChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <ctime>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr uint32_t START = 1614834367; // 2021-03-04 05:06:07 UTC, 0x60406ABF

// A recording folder "10123_2021-03-04-050607" whose metadata was lost: config.json and
// one hour of channel 0 at 150 Hz in ten files of 360 s, no recmeta.json. The receiver
// is the model whose default panel puts H2 on channel 0.
struct DamagedFolder {
    // tmp is declared before rec so it exists when rec takes its path; members are built in
    // declaration order.
    orvtest::TempDir tmp{"metamend"};
    orvtest::SyntheticRecording rec{tmp.path()};

    // Only channel 0 writes decimated files (see the loop below), so all times and rates must come
    // from that channel; the other four channels exist only in config.json.
    DamagedFolder() {
        rec.instrumentId = "10123";
        rec.start = START;
        rec.durationSeconds = 3600;
        rec.decimationScheme = orvtest::makeScheme(1, 0, 0, 0, true, false);
        rec.decimatedSecondsPerFile = 360;
        rec.receiverModel = "ZMK03";
        rec.latitude = 49.25;
        rec.longitude = -123.125;
        rec.altitude = 87.5;
        rec.writeRecmeta = false;
        rec.writeConfig = true;
        auto& h2 = rec.addChannel(0, "H2");
        h2.sensorSerial = 2611;
        h2.sensorType = 7;
        h2.sensorTypeName = "MTC-150";
        auto& e1 = rec.addChannel(1, "E1");
        e1.length1 = 42.5;
        e1.length2 = 47.5;
        e1.attenuator = true;
        rec.addChannel(2, "H1");
        rec.addChannel(3, "H3");
        rec.addChannel(4, "E2");
        for (auto& ch : rec.channels)
            ch.writeDecimated = ch.index == 0;
        // The "abc" note lets tests check that the recovery places its warning note before the
        // notes already in config.json.
        rec.editConfig = [](json& j) { j["config"][0]["layout"]["Notes"] = "abc"; };
    }

    // Writes the folder as currently described and returns its path, so any change to rec must
    // come before this call unless it is made on the files afterwards.
    QString write() const { return QString::fromStdString(rec.write()); }
    std::string file(const std::string& name) const { return rec.folderPath() + "/" + name; }
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Throws on text that is not JSON, which fails the test that called it.
json readJson(const std::string& path) {
    return json::parse(readText(path));
}

// Returns the first channel entry with the tag, or null when there is none; the pointer stays
// valid only while doc exists.
const json* chanByTag(const json& doc, const std::string& tag) {
    for (const json& c : doc["chconfig"]["chans"])
        if (c["tag"] == tag)
            return &c;
    return nullptr;
}

} // namespace

TEST(RecmetaRecovery, RebuildsADamagedFolderThatTheRecordingReaderAccepts) {
    DamagedFolder f;
    const QString folder = f.write();
    ASSERT_TRUE(folder.endsWith("/10123_2021-03-04-050607"));

    RecmetaRecovery recovery(folder);
    // No recmeta.json existed before, so nothing was backed up and the path is empty.
    EXPECT_TRUE(recovery.backupPath().isEmpty());

    const std::string text = readText(f.file("recmeta.json"));
    // The text must begin with an opening brace, a newline and a four-space-indented "acqtime"
    // key: layout and first key are fixed, not just the parsed content.
    EXPECT_EQ(text.rfind("{\n    \"acqtime\": 3600,\n", 0), 0u) << text.substr(0, 80);
    const json doc = json::parse(text);
    EXPECT_EQ(doc["version"], 6);
    EXPECT_EQ(doc["instid"], "10123");
    EXPECT_EQ(doc["start"], START);
    EXPECT_EQ(doc["acqtime"], 3600);
    EXPECT_EQ(doc["uptime"], 3600);
    EXPECT_EQ(doc["stop"], START + 3600);
    EXPECT_EQ(doc["status"], "dataacq");
    EXPECT_EQ(doc["receiver_commercial_name"], "KVR-4M");
    EXPECT_EQ(doc["receiver_model"], "ZMK03");
    EXPECT_EQ(doc["layout"]["Notes"], RecmetaRecovery::WARNING_NOTE.toStdString() + "abc");
    EXPECT_EQ(doc["layout"]["Station_Name"], "SYN01");
    EXPECT_EQ(doc["decimation"], f.rec.configJson()["config"][0]["decimation"]);
    EXPECT_EQ(doc["timing"]["gps_lat"], 49.25);
    EXPECT_EQ(doc["timing"]["gps_lon"], -123.125);
    EXPECT_EQ(doc["timing"]["gps_alt"], 87.5);
    // Values that neither config.json nor the time series files hold are written as "N/A".
    EXPECT_EQ(doc["timing"]["tm_serial"], "N/A");
    EXPECT_EQ(doc["motherboard"],
              json({{"mb_fw_ver", "N/A"}, {"mb_hw_ver", "N/A"}, {"mb_serial", "N/A"}, {"version", 1}}));

    // The mapping follows the default panel of receiver model ZMK03, not the order of idx, with H2
    // on index 0.
    const json mapping = json::array({{{"idx", 2}, {"tag", "H1"}},
                                      {{"idx", 1}, {"tag", "E1"}},
                                      {{"idx", 0}, {"tag", "H2"}},
                                      {{"idx", 4}, {"tag", "E2"}},
                                      {{"idx", 3}, {"tag", "H3"}}});
    EXPECT_EQ(doc["channel_map"]["mapping"], mapping);
    ASSERT_EQ(doc["chconfig"]["chans"].size(), 5u);
    for (const json& c : doc["chconfig"]["chans"]) {
        // 24000 is the rate in the time series header, not the 150 Hz of the files themselves.
        EXPECT_EQ(c["sampleRate"], 24000) << c["tag"];
        EXPECT_EQ(c["hw"], "N/A");
    }
    // E entries carry lengths, attenuator and pot_p but no serial; the M entry below carries
    // serial and type names but no lengths.
    const json& e1 = *chanByTag(doc, "E1");
    EXPECT_EQ(e1["ty"], "E");
    EXPECT_EQ(e1["length1"], 42.5);
    EXPECT_EQ(e1["length2"], 47.5);
    EXPECT_EQ(e1["at"], 1);
    EXPECT_EQ(e1["pot_p"], 0);
    EXPECT_FALSE(e1.contains("serial"));
    const json& h2 = *chanByTag(doc, "H2");
    EXPECT_EQ(h2["ty"], "M");
    EXPECT_EQ(h2["serial"], 2611);
    EXPECT_EQ(h2["type_name"], "MTC-150");
    EXPECT_EQ(h2["type_name_detected"], "Unknown");
    EXPECT_FALSE(h2.contains("length1"));

    // The main program's channel reader takes the rebuilt file like a receiver's.
    VtChannel channel(f.rec.channelFolder(f.rec.channel("H2")), static_cast<VtChannelDataUnits>(2));
    // The channel reader must take the rebuilt file, and its metadata must match what the folder
    // was written with.
    ASSERT_NO_THROW(channel.prepare());
    EXPECT_EQ(channel.metadata.start, START);
    EXPECT_EQ(channel.metadata.stop, START + 3600);
    EXPECT_EQ(channel.metadata.instrumentId, "10123");
    EXPECT_EQ(channel.metadata.channelTag, "H2");
    EXPECT_EQ(channel.metadata.sensorSerial, 2611);
    EXPECT_EQ(channel.metadata.receiverType, RECEIVER_KVR4M);
    EXPECT_DOUBLE_EQ(channel.metadata.latitude, 49.25);
}

// Start, length and sampling rate come from what the files say.
TEST(RecmetaRecovery, TimesAndRateFollowTheFilesOfChannelZero) {
    struct Case {
        const char* name;
        std::function<void(DamagedFolder&)> setup;
        uint32_t start;
        int acqtime;
        int sampleRate;
    };
    const Case cases[] = {
        {"ten 360 s files", [](DamagedFolder&) {}, START, 3600, 24000},
        {"header says 600 s per file",
         [](DamagedFolder& f) {
             // Ten files of 600 s give an acqtime of 6000.
             f.rec.decimatedSecondsPerFile = 600;
             f.rec.durationSeconds = 6000;
         },
         START, 6000, 24000},
        {"old header is one second early", [](DamagedFolder& f) { f.rec.headerVersion = 2; }, START + 1, 3600,
         24000},
        {"30 Hz files only",
         [](DamagedFolder& f) { f.rec.decimationScheme = orvtest::makeScheme(1, 0, 0, 0, false, true); },
         START, 3600, 24000},
        {"upper-case suffix is counted but not chosen",
         [](DamagedFolder& f) {
             // This setup writes the folder itself so it can add a stray upper-case file, which
             // raises the file count to eleven: 11 × 360 = 3960 s of acqtime, while the rate still
             // comes from a lower-case file.
             f.rec.write();
             std::ofstream(f.rec.channelFolder(f.rec.channel("H2")) + "/X.TD_150") << "x";
         },
         START, 3960, 24000},
        {"ten raw files of 60 s at the raw header's rate",
         [](DamagedFolder& f) {
             // Scheme 0 with 600 s makes the ten raw files of 60 s; the rate is taken from the
             // header's 96000 rather than the channel's 1000.
             f.rec.decimationScheme = 0;
             f.rec.durationSeconds = 600;
             auto& h2 = f.rec.channel("H2");
             h2.sampleRate = 1000; // small files; the header states the receiver's rate
             h2.editHeader = [](orvtest::SyntheticTsHeader& h, const std::string&, unsigned) {
                 h.setSampleRate(96000);
             };
         },
         START, 600, 96000},
        {"raw files beside decimated ones come first by name",
         [](DamagedFolder& f) {
             // Raw and decimated files lie side by side; the raw file's name sorts first, so its
             // 1000 becomes the rate.
             f.rec.writeRaw = true;
             f.rec.durationSeconds = 600;
             f.rec.decimatedSecondsPerFile = 60;
             f.rec.channel("H2").sampleRate = 1000;
         },
         START, 600, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedFolder f;
        c.setup(f);
        const QString folder = f.write();
        // The constructor does the whole rebuild, so a temporary object is enough.
        ASSERT_NO_THROW(RecmetaRecovery{folder});
        const json doc = readJson(f.file("recmeta.json"));
        EXPECT_EQ(doc["start"], c.start);
        EXPECT_EQ(doc["acqtime"], c.acqtime);
        EXPECT_EQ(doc["stop"], c.start + c.acqtime);
        EXPECT_EQ((*chanByTag(doc, "H2"))["sampleRate"], c.sampleRate);
    }
}

// The stop is where the data ends: a short last file counts only the seconds it holds,
// while "acqtime" stays the whole number of file periods.
TEST(RecmetaRecovery, StopEndsWithTheLastFilesOwnLength) {
    struct Case {
        const char* name;
        unsigned secondsPerFile;
        unsigned duration;
        int acqtime;
    };
    // A file period longer than the data gives acqtime 1800 with stop START + 600; two 360 s files
    // holding 500 s give 720 and START + 500.
    const Case cases[] = {
        {"one file, header period longer than the recording", 1800, 600, 1800},
        {"two files, the second short", 360, 500, 720},
        {"last file exactly full", 360, 720, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedFolder f;
        f.rec.decimatedSecondsPerFile = c.secondsPerFile;
        f.rec.durationSeconds = c.duration;
        const QString folder = f.write();
        ASSERT_NO_THROW(RecmetaRecovery{folder});
        const json doc = readJson(f.file("recmeta.json"));
        EXPECT_EQ(doc["acqtime"], c.acqtime);
        EXPECT_EQ(doc["stop"], START + c.duration);
    }
}

// The folder name's time is UTC: a time that the machine's own zone skips (a daylight
// saving gap) is still a valid start.
TEST(RecmetaRecovery, FolderNameTimeIsUtcWhateverTheLocalZone) {
    // The machine's zone for this test only, restored however it ends.
    struct LocalZone {
        // isNull tells an unset TZ from an empty one, so the destructor can restore exactly what
        // was there; tzset makes the C library read the change.
        QByteArray old = qgetenv("TZ");
        explicit LocalZone(const char* zone) {
            qputenv("TZ", zone);
            tzset();
        }
        ~LocalZone() {
            if (old.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", old);
            tzset();
        }
    } berlin("Europe/Berlin");
    DamagedFolder f;
    f.rec.start = 1616898600; // 2021-03-28 02:30:00 UTC; 02:30 does not exist that night in Berlin
    const QString folder = f.write();
    // The folder name is built from the UTC time, which does not exist as a local time in Berlin
    // that night.
    ASSERT_TRUE(folder.endsWith("/10123_2021-03-28-023000"));
    ASSERT_NO_THROW(RecmetaRecovery{folder});
    // The start must equal the UTC seconds, with no local-zone shift.
    EXPECT_EQ(readJson(f.file("recmeta.json"))["start"], 1616898600u);
}

// What config.json holds or lacks shapes the channel entries only.
TEST(RecmetaRecovery, ChannelEntriesFollowTheConfiguration) {
    // channels is the expected number of entries in both chconfig and the mapping; check runs
    // after the shared assertions.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        size_t channels;
        std::function<void(const json&)> check;
    };
    const Case cases[] = {
        {"first of two entries with one tag wins",
         [](json& j) {
             // Appends a copy of the second entry (E1) with length1 999; the rebuilt E1 keeps 42.5
             // from the first entry.
             json second = j["config"][0]["chanconfig"][1];
             second["length1"] = 999;
             j["config"][0]["chanconfig"].push_back(second);
         },
         5, [](const json& doc) { EXPECT_EQ((*chanByTag(doc, "E1"))["length1"], 42.5); }},
        {"a channel without entry gets null values", [](json& j) { j["config"][0]["chanconfig"].erase(0); },
         5,
         [](const json& doc) {
             const json& h2 = *chanByTag(doc, "H2");
             EXPECT_TRUE(h2["serial"].is_null());
             EXPECT_TRUE(h2["on"].is_null());
             EXPECT_EQ(h2["ty"], "M");
         }},
        {"receiver only inside the config element",
         [](json& j) {
             j["config"][0]["receiver"] = j["receiver"];
             j.erase("receiver");
         },
         0, [](const json& doc) { EXPECT_EQ(doc["receiver_model"], ""); }},
        {"receiver without a default panel", [](json& j) { j["receiver"] = "KVR-4N"; }, 0,
         [](const json& doc) { EXPECT_EQ(doc["channel_map"]["receiver_model"], "ZMK06"); }},
        {"unparsable configuration", [](json& j) { j = "{"; }, 0,
         [](const json& doc) {
             // Unparsable text leaves only the warning note and an empty decimation object, while
             // acqtime still comes from the files.
             EXPECT_EQ(doc["layout"], json({{"Notes", RecmetaRecovery::WARNING_NOTE.toStdString()}}));
             EXPECT_EQ(doc["decimation"], json::object());
             EXPECT_EQ(doc["acqtime"], 3600);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedFolder f;
        f.rec.editConfig = c.edit;
        const QString folder = f.write();
        // The edit turned the whole JSON into the string "{"; writing that text in place of its
        // quoted form makes config.json unparsable.
        if (f.rec.configJson().is_string()) // write the broken text itself, not its JSON string
            std::ofstream(f.file("config.json"), std::ios::trunc) << f.rec.configJson().get<std::string>();
        ASSERT_NO_THROW(RecmetaRecovery{folder});
        const json doc = readJson(f.file("recmeta.json"));
        EXPECT_EQ(doc["chconfig"]["chans"].size(), c.channels);
        EXPECT_EQ(doc["channel_map"]["mapping"].size(), c.channels);
        c.check(doc);
    }
}

TEST(RecmetaRecovery, KeepsTheOldFileAsBackupOnEveryRun) {
    DamagedFolder f;
    const QString folder = f.write();
    std::ofstream(f.file("recmeta.json")) << "{ damaged";

    RecmetaRecovery first(folder);
    // The first run saves the damaged text as recmeta.json.bak.
    EXPECT_EQ(first.backupPath(), folder + "/recmeta.json.bak");
    EXPECT_EQ(readText(f.file("recmeta.json.bak")), "{ damaged");
    const std::string rebuilt = readText(f.file("recmeta.json"));
    EXPECT_EQ(json::parse(rebuilt)["acqtime"], 3600);

    // With .bak already taken, the second run uses .bak2, which holds the first rebuild.
    RecmetaRecovery second(folder);
    EXPECT_EQ(second.backupPath(), folder + "/recmeta.json.bak2");
    EXPECT_EQ(readText(f.file("recmeta.json.bak")), "{ damaged");
    EXPECT_EQ(readText(f.file("recmeta.json.bak2")), rebuilt);
    // Nothing half-written is left beside the result.
    EXPECT_EQ(QDir(folder).entryList({"recmeta.json*"}, QDir::Files).size(), 3);
}

// A rebuild that cannot complete says why and leaves the folder's metadata as it was.
TEST(RecmetaRecovery, FailuresThrowAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(DamagedFolder&)> damage; // after the folder is written
        std::string message;
        // folderName is set only by the case that needs a folder name without a valid start.
        std::string folderName = "";
    };
    const Case cases[] = {
        {"no channel folder",
         [](DamagedFolder& f) { fs::remove_all(f.rec.channelFolder(f.rec.channel("H2"))); },
         "has no channel folder \"0\""},
        {"no time series files",
         [](DamagedFolder& f) {
             for (auto& e : fs::directory_iterator(f.rec.channelFolder(f.rec.channel("H2"))))
                 fs::remove(e.path());
         },
         "holds no time series files"},
        {"first file missing",
         [](DamagedFolder& f) { fs::remove(f.rec.decimatedFilePath(f.rec.channel("H2"), ".td_150", 1)); },
         "Failed to open the time series file"},
        {"first file shorter than its header",
         [](DamagedFolder& f) {
             // At 100 bytes the file is shorter than its own header.
             fs::resize_file(f.rec.decimatedFilePath(f.rec.channel("H2"), ".td_150", 1), 100);
         },
         "Time series file contains invalid data"},
        {"folder name without a start", [](DamagedFolder&) {}, "does not hold the recording start",
         "10123_2021-13-04-050607"},
        {"metadata path taken by a folder",
         [](DamagedFolder& f) { fs::create_directory(f.file("recmeta.json")); },
         "recmeta.json is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedFolder f;
        f.rec.folderNameOverride = c.folderName;
        const QString folder = f.write();
        // The damage comes after writing, so the folder is complete apart from that one defect.
        c.damage(f);
        try {
            RecmetaRecovery recovery(folder);
            // Reached only if the constructor returns without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const VtException& e) {
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        }
        EXPECT_FALSE(fs::is_regular_file(f.file("recmeta.json")));
        // Hidden entries are included, so no backup or temporary file may remain either.
        EXPECT_TRUE(QDir(folder).entryList({"recmeta.json.*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST(RecmetaRecovery, ReadOnlyFolderIsAnErrorAndKeepsTheOldFile) {
    // The super-user can write to the folder whatever its permissions, so the test would not show
    // a failure.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    DamagedFolder f;
    const QString folder = f.write();
    std::ofstream(f.file("recmeta.json")) << "old";
    // Owner read and execute only: files in the folder can be read, but none can be created or
    // renamed.
    fs::permissions(folder.toStdString(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(RecmetaRecovery{folder}, VtException);
    // Write permission is restored before the check, so the temporary folder can be removed
    // afterwards.
    fs::permissions(folder.toStdString(), fs::perms::owner_all);
    EXPECT_EQ(readText(f.file("recmeta.json")), "old");
}
