/*
 * Tests VtChannel, which reads one channel folder of a recording. prepare loads the data-file
 * header, the recording metadata and the statistics, derives gain and scale factors, and sets the
 * prepared flag. The fixture owns one temp folder and SyntheticRecording, and tests needing
 * several recordings make their own TempDir per case. Cases cover the metadata each channel kind
 * exposes, the software versions that shift channel numbering, version parsing, dipole lengths,
 * metadata-file precedence and failures, the choice of first data file, and decimated channels.
 */
#include "support/SyntheticRecording.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/VtChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;
using orvtest::TempDir;
using orvtest::Units;

class VtChannelTest : public testing::Test {
protected:
    // Fixes the duration at two seconds, so prepared channels report a stop time of start + 2.
    SyntheticRecording& recording() {
        rec.durationSeconds = 2;
        return rec;
    }
    // Prepares the channel folder of `ch` and returns the exception type, -1 when none.
    int prepareType(VtChannel& channel) {
        try {
            channel.prepare();
        } catch (const VtException& e) {
            // lastMessage is written only on a throw, so a test that compares it after a
            // successful call must clear it first.
            lastMessage = e.message;
            return e.type;
        }
        return -1;
    }
    TempDir tmp;
    SyntheticRecording rec{tmp.path()};
    std::string lastMessage;
};

TEST_F(VtChannelTest, PrepareReadsHeaderMetadataAndStatistics) {
    SyntheticRecording& r = recording();
    SyntheticChannel& e1 = r.addChannel(0, "E1");
    e1.gainCode = 3;
    e1.preamp = true;
    e1.attenuator = true;
    e1.polInv = true;
    e1.length1 = 40;
    e1.length2 = 60.5;
    e1.firmware = 0x2A17F;
    SyntheticChannel& h1 = r.addChannel(2, "H1");
    h1.sensorRange5V = true;
    h1.gainCode = 1;
    h1.sensorSerial = 1234;
    h1.sensorType = 3;
    h1.sensorTypeName = "KCR-70H";
    orvtest::SyntheticStats stats;
    stats.currentLayout = false;
    // Statistics are per interval: each entry gives a channel index with its minimum and maximum.
    stats.intervals.push_back({{}, {{0, -1.5f, 2.5f}, {2, -0.1f, 0.1f}}});
    stats.intervals.push_back({{}, {{0, -150.f, 2.f}, {2, -0.2f, 0.2f}}}); // out of range: skipped
    stats.intervals.push_back({{}, {{0, -3.f, 100.f}}});
    r.stats = stats;
    const std::string folder = r.write();

    VtChannel e(folder + "/0", INPUT_VOLTS);
    ASSERT_EQ(prepareType(e), -1) << lastMessage;
    EXPECT_TRUE(e.prepared);
    EXPECT_EQ(e.getChannelNumber(), 0);
    EXPECT_EQ(e.getSampleRate(), 24000u);
    // The firmware number is reported as lower-case hex, so 0x2A17F gives 2a17f.
    EXPECT_EQ(e.getChanFirmware(), "2a17f");
    EXPECT_EQ(e.getChannelType(), CHANNEL_TYPE_ELECTRIC);
    EXPECT_DOUBLE_EQ(e.getTotalGain(), e1.totalGain());
    EXPECT_DOUBLE_EQ(e.scaleFactor, e1.scaleFactor(Units::InputVolts));
    // polInv on the channel makes the final factor the negated scale factor.
    EXPECT_DOUBLE_EQ(e.getFinalScaleFactor(), -e.scaleFactor);
    // The channel's full range is 10 V divided by its total gain.
    EXPECT_DOUBLE_EQ(e.getMaximumVoltageOfChannel(), 10.0 / e1.totalGain());
    EXPECT_EQ(e.getStartTime(), r.start);
    EXPECT_EQ(e.getStopTime(), r.start + 2);
    EXPECT_EQ(e.getInstrumentID(), "10128");
    EXPECT_DOUBLE_EQ(e.getLatitude(), r.latitude);
    EXPECT_DOUBLE_EQ(e.getLongtitude(), r.longitude);
    EXPECT_EQ(e.metadata.timingSerial, "TM2087");
    EXPECT_EQ(e.metadata.receiverType, RECEIVER_KVR4M);
    EXPECT_EQ(e.metadata.receiverModel, "ZMK03");
    EXPECT_EQ(e.metadata.channelTag, "E1");
    EXPECT_EQ(e.metadata.boardHardware, "KBX06-B");
    EXPECT_EQ(e.metadata.boardSerial, "KB0042");
    // The dipole length is the sum of both lengths: 40 + 60.5 = 100.5.
    EXPECT_FLOAT_EQ(e.metadata.dipoleLength, 100.5f);
    EXPECT_TRUE(e.metadata.polarityInverted);
    EXPECT_FALSE(e.metadata.decimated);
    // Channel 0 keeps intervals one and three, giving min {-1.5, -3} and max {2.5, 100}; the
    // interval with -150 is dropped.
    EXPECT_EQ(*e.getOverallMin(), (std::vector<double>{-1.5, -3.0}));
    EXPECT_EQ(*e.getOverallMax(), (std::vector<double>{2.5, 100.0}));

    // Read in ADC_VOLTS, the magnetic channel's scale factor is the 5 V sensor range over 2^31 =
    // 2147483648, without its gain of 4.
    VtChannel h(folder + "/2", ADC_VOLTS);
    ASSERT_EQ(prepareType(h), -1) << lastMessage;
    EXPECT_EQ(h.channelType(), CHANNEL_TYPE_MAGNETIC);
    EXPECT_EQ(h.getSensorRange(), 5.0);
    EXPECT_EQ(h.getTotalGain(), 4.0);
    EXPECT_DOUBLE_EQ(h.scaleFactor, 5.0 / 2147483648.0);
    EXPECT_EQ(h.metadata.sensorSerial, 1234);
    EXPECT_EQ(h.metadata.sensorType, 3);
    EXPECT_EQ(h.metadata.sensorTypeName, "KCR-70H");
    // Magnetic channels carry a dipole length of 1, and setDipoleLength leaves it unchanged.
    EXPECT_EQ(h.metadata.dipoleLength, 1.0f);
    // Skipping is per channel: the interval dropped for channel 0 still supplies channel 2's
    // values, 0.1 from the first interval and 0.2 from the second.
    EXPECT_EQ(*h.getOverallMax(), (std::vector<double>{double(0.1f), double(0.2f)}));
    h.setDipoleLength(50);
    EXPECT_EQ(h.metadata.dipoleLength, 1.0f);
    // Inversion set after prepare still flips the final factor.
    h.setInvertedPolarity(true);
    EXPECT_DOUBLE_EQ(h.getFinalScaleFactor(), -h.scaleFactor);
}

TEST_F(VtChannelTest, OldSoftwareCountsChannelsFromOne) {
    const struct {
        const char* version; // "sw_version"; nullptr leaves the key out
        int channel;
    } cases[] = {{"v0.18.3", 2}, {"v0.19.0", 2}, {"v0.19.1", 3}, {"v1.2", 3}, {"v0.19.0-rc2", 2},
                 {"", 3},        {nullptr, 3},   {"v0", 3},      {"v0.19", 2}};
    // The header says 3 in folder 2. Up to v0.19.0, including its release candidates and the short
    // 'v0.19', the channel number reported is 2. Later versions, an empty or missing version and a
    // bare 'v0' report 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(none)");
        TempDir dir;
        SyntheticRecording r(dir.path());
        r.durationSeconds = 1;
        r.swVersion = c.version ? c.version : "";
        if (!c.version)
            r.editRecmeta = [](nlohmann::json& j) { j.erase("sw_version"); };
        r.addChannel(2, "E2").headerChannel = 3; // the folder is 2, the old header says 3
        const std::string folder = r.write();
        VtChannel channel(folder + "/2", INPUT_VOLTS);
        ASSERT_NO_THROW(channel.prepare());
        EXPECT_EQ(channel.getChannelNumber(), c.channel);

        // The application's path: the version it knows, then the header alone.
        BackendVersion_S version;
        VtChannel::parseVersionFromString(c.version ? c.version : "", version);
        // Both routes must agree: prepare reading sw_version from the metadata, and a version
        // handed in before loadHeader.
        VtChannel loaded(folder + "/2", version);
        loaded.loadHeader();
        EXPECT_EQ(loaded.getChannelNumber(), c.channel);
    }
}

TEST_F(VtChannelTest, VersionTexts) {
    const struct {
        const char* text;
        std::vector<uint32_t> numbers;
        const char* suffix;
    } cases[] = {{"v1.2", {1, 2, 0}, ""},
                 {"v2.3.4-rc1", {2, 3, 4}, "rc1"},
                 {"v5-beta", {5}, "beta"},
                 {"v0.19.1", {0, 19, 1}, ""},
                 {"", {0}, ""},
                 {"vx.7", {0, 7, 0}, ""},
                 {"v1.2.3.4", {1, 2, 3, 4}, ""}};
    // Numbers after 'v' are split on dots, and two parts are padded to three: v1.2 gives 1.2.0,
    // while v5 stays one number and four parts are kept. A non-numeric part reads as 0, empty text
    // gives {0}, and text after '-' becomes the suffix.
    for (const auto& c : cases) {
        BackendVersion_S version;
        version.suffix = c.suffix; // a parse leaves an existing suffix when there is none
        VtChannel::parseVersionFromString(c.text, version);
        // The full input text is kept unchanged in text.
        EXPECT_EQ(version.text, c.text);
        EXPECT_EQ(version.numbers, c.numbers) << c.text;
        EXPECT_EQ(version.suffix, c.suffix) << c.text;
    }
}

TEST_F(VtChannelTest, DipoleLengthByLayoutAndEntryKind) {
    const struct {
        int layoutType;
        const char* ty;
        float dipole;
    } cases[] = {{0, "E", 100.f}, {2, "E", 100.f}, {0, "M", 1.f}};
    // Layout 0 takes 50 + 50 = 100 for an electric entry. Layout 2 also gives 100 although length1
    // is 7, so it does not use the sum of both lengths. An 'M' entry on an electric board gives 1.
    for (const auto& c : cases) {
        TempDir dir;
        SyntheticRecording r(dir.path());
        r.durationSeconds = 1;
        r.layoutType = c.layoutType;
        SyntheticChannel& e1 = r.addChannel(0, "E1");
        e1.length1 = c.layoutType == 2 ? 7 : 50;
        e1.length2 = 50;
        e1.ty = c.ty;
        const std::string folder = r.write();
        VtChannel channel(folder + "/0", INPUT_VOLTS);
        // Stdout is captured to check whether the magnetic-description message is printed.
        testing::internal::CaptureStdout();
        channel.prepare();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(channel.metadata.dipoleLength, c.dipole) << c.layoutType << " " << c.ty;
        // a sensor description on an electric board is not taken silently
        EXPECT_EQ(out.find("described as a magnetic sensor") != std::string::npos, std::string(c.ty) != "E");
    }
}

TEST_F(VtChannelTest, MetadataFilesAndTheirFailures) {
    SyntheticRecording& r = recording();
    r.addChannel(0, "E1");
    const std::string folder = r.write();
    const std::string recmeta = folder + "/recmeta.json";

    // The program's own copy wins over the receiver's file.
    nlohmann::json own = r.recmetaJson();
    // Only the instrument ID differs, so the ID read back shows which file was used.
    own["instid"] = "20999";
    tmp.writeText(r.folderName() + "/orvanta_recmeta.json", own.dump());
    VtChannel copy(folder + "/0", INPUT_VOLTS);
    ASSERT_EQ(prepareType(copy), -1) << lastMessage;
    EXPECT_EQ(copy.getInstrumentID(), "20999");
    // Removed so the cases below depend on recmeta.json alone.
    std::filesystem::remove(folder + "/orvanta_recmeta.json");

    const struct {
        const char* name;
        std::string text; // empty: no metadata file at all
        int type;
        std::string message;
    } cases[] = {
        {"missing", "", VT_INVALID_RECMETA,
         "Could not parse recording metadata file " + folder + "/0/../recmeta.json"},
        {"not JSON", "{\"start\": 5,", VT_INVALID_RECMETA,
         "Could not parse recording metadata file " + folder + "/0/../recmeta.json"},
        {"stop before start", R"({"start": 1600000001, "stop": 1600000000})", VT_INVALID_DATA,
         "Invalid start and stop time found."},
        {"stop equal to start", R"({"start": 1600000000, "stop": 1600000000})", -1, ""},
    };
    // The file is removed first so that the missing case really has none. A file holding only
    // start and stop is enough to prepare, and equal start and stop are accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(recmeta);
        if (!c.text.empty())
            orvtest::writeFileBytes(recmeta, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        VtChannel channel(folder + "/0", INPUT_VOLTS);
        lastMessage.clear();
        EXPECT_EQ(prepareType(channel), c.type);
        EXPECT_EQ(lastMessage, c.message);
        // prepared must be true exactly when prepare did not throw.
        EXPECT_EQ(channel.prepared, c.type == -1);
    }

    // Preparing again after the metadata went bad must not leave the old state claimed.
    VtChannel again(folder + "/0", INPUT_VOLTS);
    ASSERT_EQ(prepareType(again), -1) << lastMessage;
    // A lone '{' makes the second prepare fail, and prepared must drop back to false instead of
    // keeping the first success.
    orvtest::writeFileBytes(recmeta, std::vector<uint8_t>{'{'});
    EXPECT_EQ(prepareType(again), VT_INVALID_RECMETA);
    EXPECT_FALSE(again.prepared);
}

TEST_F(VtChannelTest, FirstDataFileOfTheFolder) {
    // The channel is built on an empty folder; files are then added step by step and rescanned
    // with validateRecording each time.
    const std::string folder = tmp.subdir("rec/0");
    VtChannel channel(folder, INPUT_VOLTS);
    tmp.writeText("rec/0/notes.txt", "x");
    tmp.writeText("rec/0/a_00000001.bin", "x"); // a raw name must begin with a digit
    // Neither notes.txt nor a name starting with a letter counts as a data file, so the scan
    // returns an empty name and prepare fails.
    EXPECT_EQ(channel.validateRecording(folder), "");
    try {
        channel.prepare();
        ADD_FAILURE() << "a folder without data files was prepared";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Cannot open " + folder + ", because the data files are missing or damaged.");
        EXPECT_EQ(e.type, VT_INVALID_DATA);
    }
    // A .td_24k file counts as a data file and marks the channel decimated.
    tmp.writeText("rec/0/1_00000001.td_24k", "x");
    EXPECT_EQ(channel.validateRecording(folder), "1_00000001.td_24k");
    EXPECT_TRUE(channel.metadata.decimated);
    tmp.writeText("rec/0/1_00000001.bin", "x");
    // With both a .bin and a .td_24k file, either may be found first, so the test accepts both and
    // checks only that decimated matches the pick.
    const std::string first = channel.validateRecording(folder);
    EXPECT_TRUE(first == "1_00000001.bin" || first == "1_00000001.td_24k") << first;
    EXPECT_EQ(channel.metadata.decimated, first != "1_00000001.bin");
    // A missing folder yields an empty name instead of an exception.
    EXPECT_EQ(channel.validateRecording(tmp.file("nowhere")), "");
}

TEST_F(VtChannelTest, DecimatedChannelAndRateExponent) {
    SyntheticRecording& r = recording();
    r.durationSeconds = 120;
    r.decimationScheme = orvtest::makeScheme(1, 2, 0, 0, false, false); // 96 kHz only
    r.addChannel(1, "E2");
    const std::string folder = r.write();
    ASSERT_EQ(orvtest::readFileBytes(r.decimatedFilePath(r.channel("E2"), ".td_96k", 1))[61],
              1); // 9600 x 10^1

    // The sample rate, 96000, comes from the decimated file, and getDecimationScheme returns the
    // scheme written to the recording.
    VtChannel channel(folder + "/1", INPUT_VOLTS);
    channel.prepare();
    EXPECT_TRUE(channel.metadata.decimated);
    EXPECT_EQ(channel.getSampleRate(), 96000u);
    EXPECT_EQ(uint32_t(channel.getDecimationScheme()), r.decimationScheme);
}

} // namespace
