// The synthetic recording writer checked against the file layouts by decoding the
// written bytes by hand (never through the library's readers).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/SyntheticRecording.h"

using namespace orvtest;
namespace fs = std::filesystem;

namespace {
// Raw files follow a fixed arithmetic: 24000 samples a second are packed 20 to a 64-byte frame (60
// bytes of samples, then a 4-byte counter at offset 60), after a 128-byte header. A full raw file
// of 60 s therefore holds 1,440,000 samples in 72,000 frames.
constexpr double kPi = 3.141592653589793;

// Reads a fixed-width text field of n bytes at off and cuts it at the first NUL. If the field has
// no NUL, find returns npos and substr keeps all n bytes.
std::string headerText(const std::vector<uint8_t>& b, std::size_t off, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(b.data() + off), n);
    return s.substr(0, s.find('\0'));
}
} // namespace

TEST(SyntheticRecording, RawFilesFollowTheHeaderFrameAndNamingLayout) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    // At 60 s per raw file, 61 s splits into 72,000 frames in file 1 and 1,200 frames (24,000
    // samples) in file 2.
    rec.durationSeconds = 61; // one full file and one of a single second
    SyntheticChannel& e1 = rec.addChannel(3, "E1");
    e1.gainCode = 3;
    e1.preamp = true;
    // The signal is given in input volts. The writer turns it into counts through the channel's
    // scale factor, and the sample loop below checks that step both exactly and against the
    // signal.
    e1.signal = [](double t) { return 2e-3 * std::sin(2 * kPi * 7.5 * t) - 1e-4; };
    const std::string folder = rec.write();

    EXPECT_TRUE(std::regex_match(fs::path(folder).filename().string(),
                                 std::regex("^[0-9]{5}_\\d{4}-\\d\\d-\\d\\d-\\d{6}$")));
    // The start time 1600000000 written as upper-case hex is 5F5E1000, which the file prefix
    // carries after the instrument id and before the channel number.
    EXPECT_EQ("10128_2020-09-13-122640", rec.folderName());
    EXPECT_EQ(folder + "/3/10128_5F5E1000_3_", rec.filePrefix(e1));

    // Raw file indexes start at 1 and are zero-padded to eight digits.
    const auto f1 = readFileBytes(rec.filePrefix(e1) + "00000001.bin");
    const auto f2 = readFileBytes(rec.filePrefix(e1) + "00000002.bin");
    EXPECT_FALSE(fs::exists(rec.filePrefix(e1) + "00000003.bin"));
    ASSERT_EQ(128u + 72000u * 64u, f1.size());
    ASSERT_EQ(128u + 1200u * 64u, f2.size());

    // Header fields sit at fixed offsets: byte 0 is a file-type tag (1 for raw, 2 for decimated,
    // 19 for stacked in the tests below), bytes 2..3 the header length, 20..23 the start time, 24
    // the channel number and 59..60 the sample rate.
    EXPECT_EQ(1, f1[0]);
    EXPECT_EQ(128, getU16(&f1[2]));
    EXPECT_EQ(1600000000u, getU32(&f1[20]));
    EXPECT_EQ(3, f1[24]);
    EXPECT_EQ("KBX06-B", headerText(f1, 31, 16));
    EXPECT_EQ(0x1C, f1[51]); // gain code 3, preamplifier on
    EXPECT_EQ(0x28, f1[52]); // electric, detected electric
    EXPECT_EQ(24000, getU16(&f1[59]));
    EXPECT_EQ(0, static_cast<int8_t>(f1[61]));

    // Frame counters run on across the file boundary; samples decode to the signal.
    EXPECT_EQ(0u, getU32(&f1[128 + 60]) & 0x0FFFFFFF);
    // The mask keeps the 28-bit frame counter. The top four bits hold the channel's
    // counterHighBits, checked in the next test. The counter keeps counting into file 2 instead of
    // restarting at 0.
    EXPECT_EQ(71999u, getU32(&f1[128 + 71999 * 64 + 60]) & 0x0FFFFFFF);
    EXPECT_EQ(72000u, getU32(&f2[128 + 60]) & 0x0FFFFFFF);
    // Counts are 24-bit values stored shifted up by 8 in a 32-bit range, hence the division by
    // 2^31 here and the multiplication by 256 below.
    const double scale = 10.0 / 2147483648.0 / (8.0 * 8.0); // range 10 V, gain 8 x preamp 8
    EXPECT_DOUBLE_EQ(scale, e1.scaleFactor(Units::InputVolts));
    // The sample indexes cover the first sample, both sides of the first frame boundary (19 and
    // 20), the last sample of file 1, and seven samples into file 2.
    for (uint64_t n : {0ull, 19ull, 20ull, 1439999ull, 1440000ull + 7}) {
        const auto& f = n < 1440000 ? f1 : f2;
        const uint64_t local = n % 1440000;
        // Sample n lies in frame local/20 at byte 3*(local%20). For example, n = 1440007 gives
        // local 7 in f2, so frame 0 at byte 21 after the header.
        const uint8_t* p = &f[128 + (local / 20) * 64 + (local % 20) * 3];
        const double got = static_cast<double>(getBE24(p) * 256) * scale;
        EXPECT_EQ(e1.expectedRaw(n, Units::InputVolts), got) << "sample " << n;
        // One count is worth 256*scale, so a tolerance of 128*scale allows only the half-count
        // error left by rounding to a whole count.
        EXPECT_NEAR(e1.signal(n / 24000.0), got, 128 * scale) << "sample " << n;
    }
}

TEST(SyntheticRecording, DroppedFramesShiftLaterFramesAndCountersWrap) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    // With one-second files, 3 s gives 3,600 frames over three raw files.
    rec.durationSeconds = 3;
    rec.rawSecondsPerFile = 1; // 1200 frames per file
    SyntheticChannel& h1 = rec.addChannel(0, "H1");
    // Each count is its sample index minus 24000, so the first sample of a frame identifies which
    // frame was written at a position.
    h1.counts.resize(72000);
    for (std::size_t i = 0; i < h1.counts.size(); ++i)
        h1.counts[i] = static_cast<int32_t>(i) - 24000;
    // The counter starts two below 2^28, so the third frame's counter wraps to 0 under the 28-bit
    // mask.
    h1.firstFrameCounter = 0x0FFFFFFE;
    h1.counterHighBits = 0xA;
    // Frames 5 and 6 are dropped, so position 5 holds frame 7. Its counter is 0x0FFFFFFE + 7 =
    // 2^28 + 5, which masks to 5, and its first sample is 140 - 24000 = -23860.
    h1.droppedFrames = {{5, 2}};
    // File 2 is not written, although its frames still count toward later positions.
    h1.skippedRawFiles = {2};
    rec.write();

    const auto f1 = readFileBytes(rec.rawFilePath(h1, 1));
    ASSERT_EQ(128u + 1200u * 64u, f1.size());
    EXPECT_FALSE(fs::exists(rec.rawFilePath(h1, 2)));
    // The two dropped frames move every later frame back by two positions, so the last file comes
    // up two frames short.
    EXPECT_EQ(128u + 1198u * 64u, fileSize(rec.rawFilePath(h1, 3))); // two frames short

    struct Case {
        std::size_t position;
        uint32_t counter;
        int32_t firstSample;
    };
    for (const Case& c : {Case{0, 0x0FFFFFFE, -24000}, Case{1, 0x0FFFFFFF, -23980}, Case{2, 0, -23960},
                          Case{4, 2, -23920}, Case{5, 5, -23860}}) {
        const uint8_t* p = &f1[128 + c.position * 64];
        EXPECT_EQ(0xAu, getU32(p + 60) >> 28);
        EXPECT_EQ(c.counter, getU32(p + 60) & 0x0FFFFFFF) << "position " << c.position;
        EXPECT_EQ(c.firstSample, getBE24(p)) << "position " << c.position;
        // countAt gives the same first sample as the bytes, because frameAtPosition maps a written
        // position back to its source frame.
        EXPECT_EQ(c.firstSample, h1.countAt(20 * static_cast<uint64_t>(rec.frameAtPosition(h1, c.position))));
    }
    // Only 3,598 frames are written (positions 0..3597). The last position maps to the final frame
    // 3599, and position 3598 has no frame, which returns -1.
    EXPECT_EQ(3599, rec.frameAtPosition(h1, 3597));
    EXPECT_EQ(-1, rec.frameAtPosition(h1, 3598));
}

TEST(SyntheticRecording, ScaleFactorsFollowTheBoardSettings) {
    struct Case {
        const char* tag;
        const char* board;
        uint8_t byte0, byte1, byte4;
        double gain, preamp, att, range, total;
    };
    // Only fingerprint bytes 0, 1 and 4 vary. In the electric rows the total is gain × preamp ×
    // attenuator factor (for example 16 × 4 × 0.1 = 6.4), while the magnetic row with the preamp
    // byte set still totals only its gain.
    const Case cases[] = {
        {"E1", "KBX05-A1", 0x1C, 0x28, 0, 32, 8, 1.0, 10, 256},
        {"E1", "KBX06-B", 0x1C, 0x28, 0, 8, 8, 1.0, 10, 64},
        {"E1", "KBX03-A", 0x18, 0x28, 1, 16, 4, 0.1, 10, 6.4},
        {"E1", "KBX06-C", 0x04, 0x28, 1, 4, 1, 0.10013402259237986, 10, 4 * 0.10013402259237986},
        {"H1", "KBX06-B", 0x1C, 0x01, 1, 8, 1, 0.10013402259237986, 5, 8}, // magnetic: gain only
        {"H1", "KBX06-B", 0x00, 0x09, 0, 1, 1, 1.0, 10, 1},                // electric bit: range 10
    };
    for (const Case& c : cases) {
        // The channel is built without a recording, so these getters are computed from the
        // channel's own fields alone.
        SyntheticChannel ch(0, c.tag);
        ch.boardName = c.board;
        ch.fingerprintOverride = std::array<uint8_t, 8>{c.byte0, c.byte1, 0, 0, c.byte4, 0, 0, 0};
        SCOPED_TRACE(c.board);
        EXPECT_DOUBLE_EQ(c.gain, ch.gain());
        EXPECT_DOUBLE_EQ(c.preamp, ch.preampGain());
        EXPECT_DOUBLE_EQ(c.att, ch.attenuatorFactor());
        EXPECT_DOUBLE_EQ(c.range, ch.sensorRange());
        EXPECT_DOUBLE_EQ(c.total, ch.totalGain());
    }
    SyntheticChannel e(0, "E1");
    e.gainCode = 1; // x4
    // 10 / 2^31 is about 4.6566e-9. Dividing by 4 gives this value, so on the default board gain
    // code 1 yields a total gain of 4.
    EXPECT_EQ(1.1641532182693481e-09, e.scaleFactor(Units::InputVolts));
    // 1/256 undoes the 8-bit shift, giving values in 24-bit ADC counts.
    EXPECT_EQ(0.00390625, e.scaleFactor(Units::AdcCounts));
    EXPECT_DOUBLE_EQ(10 * e.scaleFactor(Units::InputVolts), e.scaleFactor(Units::InputVoltsX10));
    EXPECT_DOUBLE_EQ(20 * e.scaleFactor(Units::InputVolts), e.scaleFactor(Units::InputVoltsX20));
    // Counts saturate at 24 bits; a value maps back to a whole count.
    EXPECT_EQ(8388607, e.toCount(1e3));
    EXPECT_EQ(-8388608, e.toCount(-1e3));
    // The input is 2.4 counts' worth of volts at the default channel's scale (total gain 1). It
    // maps to -2, the nearest whole count.
    EXPECT_EQ(-2, SyntheticChannel(0, "E1").toCount(-2.4 * 256 * 10 / 2147483648.0));
}

TEST(SyntheticRecording, RecmetaHoldsTheKeysTheChannelReaderUses) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.addStandardMTChannels();
    rec.channel("E2").polInv = true;
    rec.channel("E2").length1 = 40;
    rec.channelMapVersion = 2;
    rec.writeConfig = true;
    // Extra entries are merged into the recmeta JSON as given, as the acqtime check below shows.
    rec.recmetaExtra = {{"acqtime", 120}};
    rec.write();

    std::ifstream in(rec.recmetaPath());
    const auto j = nlohmann::json::parse(in);
    EXPECT_EQ(1600000000u, j["start"].get<uint32_t>());
    EXPECT_EQ(1600000120u, j["stop"].get<uint32_t>());
    EXPECT_EQ("10128", j["instid"]);
    EXPECT_EQ("ZMK03", j["receiver_model"]);
    EXPECT_EQ(120, j["acqtime"]);
    EXPECT_EQ(-123.2531, j["timing"]["gps_lon"].get<double>());
    EXPECT_TRUE(j["layout"]["E2_PolInv"].get<bool>());
    EXPECT_FALSE(j["layout"]["E1_PolInv"].get<bool>());
    // addStandardMTChannels adds five channels. E2 sits at index 1 and H1 at index 2 of both chans
    // and the channel-map mapping.
    ASSERT_EQ(5u, j["chconfig"]["chans"].size());
    const auto& e2 = j["chconfig"]["chans"][1];
    EXPECT_EQ("E2", e2["tag"]);
    EXPECT_EQ("E", e2["ty"]);
    EXPECT_EQ(40.0, e2["length1"].get<double>());
    EXPECT_EQ("KBX06-B", e2["hw"]);
    const auto& h1 = j["chconfig"]["chans"][2];
    EXPECT_EQ("M", h1["ty"]);
    EXPECT_EQ("ZKCR-20", h1["type_name"]);
    EXPECT_EQ(2, j["channel_map"]["version"]);
    EXPECT_EQ("H1", j["channel_map"]["mapping"][2]["tag"]);
    EXPECT_EQ(2, j["channel_map"]["mapping"][2]["idx"]);
    EXPECT_EQ("KBX06-B", j["channel_map"]["mapping"][2]["model"]);
    EXPECT_EQ(0, j["decimation"]["divider_id"]);

    // A config file is written only because writeConfig is set above.
    std::ifstream cin(rec.configPath());
    const auto c = nlohmann::json::parse(cin);
    EXPECT_EQ("KVR-4M", c["receiver"]);
    for (const char* key : {"chanconfig", "config_index", "decimation", "layout", "schedule_name"})
        EXPECT_TRUE(c["config"][0].contains(key)) << key;
}

TEST(SyntheticRecording, SchemeWordsGiveTheirDecimatedLevels) {
    // makeScheme and makeOldScheme pack their arguments into a scheme word. schemeLevels turns a
    // word back into decimated levels, each with a file extension and samples per segment. A level
    // written as continuous seconds reports 0 samples per segment.
    EXPECT_EQ(0x40C00401u, makeScheme(1, 0, 1, 0, true, true));
    EXPECT_EQ(0x0412u, makeOldScheme(2, 1, 1));

    struct Case {
        uint32_t scheme;
        std::vector<std::string> extensions;
        std::vector<unsigned> samplesPerSegment;
    };
    const Case cases[] = {
        {0x40C00401u, {".td_24k", ".td_150", ".td_30"}, {24000, 0, 0}},
        {0x0412u, {".td1", ".td10", ".td160"}, {24000, 2400, 0}},
        {makeScheme(2, 2, 2, 0, true, false), {".td_96k", ".td_24k", ".td_150"}, {19200, 48000, 0}},
        {0, {}, {}},
        {0x40000001u, {}, {}},
    };
    for (const Case& c : cases) {
        const auto levels = schemeLevels(c.scheme);
        // A zero word, and the last word in the table, give no levels at all.
        ASSERT_EQ(c.extensions.size(), levels.size()) << std::hex << c.scheme;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(c.extensions[i], levels[i].extension);
            EXPECT_EQ(c.samplesPerSegment[i], levels[i].samplesPerSegment);
        }
    }
    // decimationJson expands a scheme word into the decimation object that recmeta carries.
    const auto d = decimationJson(0x40C00401u);
    EXPECT_EQ(1, d["divider_id"]);
    EXPECT_EQ(60, d["version_1"]["period"]);
    EXPECT_EQ(1, d["version_1"]["interleave_24k"]);
    EXPECT_EQ(1, d["version_1"]["interleave_30"]);
}

TEST(SyntheticRecording, DecimatedFilesHoldSegmentsAndContinuousSeconds) {
    // Both header versions must produce the same data layout. They differ only in how the scheme
    // word is stored and in the reader start.
    for (uint8_t version : {uint8_t(1), uint8_t(3)}) {
        SCOPED_TRACE(int(version));
        TempDir tmp;
        SyntheticRecording rec(tmp.path());
        rec.decimationScheme = makeScheme(1, 0, 2, 0, true, false); // 2 s of 24 kHz per minute + 150 Hz
        rec.headerVersion = version;
        rec.durationSeconds = 186;
        rec.decimatedSecondsPerFile = 120;
        rec.segmentStartOffset = 5;
        SyntheticChannel& ch = rec.addChannel(1, "E2");
        ch.signal = [](double t) { return 0.25 * t; };
        rec.write();

        EXPECT_FALSE(fs::exists(rec.rawFilePath(ch, 1)));
        // 24 kHz: segments at 5, 65, 125 (185 + 2 s would pass the end); file 2 from offset 120.
        const SyntheticLevel l24 = rec.levels()[0];
        EXPECT_EQ(3u, rec.segmentCount(l24));
        const auto a = readFileBytes(rec.decimatedFilePath(ch, ".td_24k", 1));
        const auto b = readFileBytes(rec.decimatedFilePath(ch, ".td_24k", 2));
        // File 1 holds the segments at 5 s and 65 s, each a 32-byte segment header plus 48,000
        // four-byte floats. File 2 starts at offset 120, so it holds only the segment at 125 s.
        ASSERT_EQ(128u + 2 * (32u + 48000u * 4), a.size());
        ASSERT_EQ(128u + 32u + 48000u * 4, b.size());
        EXPECT_EQ(2, a[0]);
        EXPECT_EQ(version, a[1]);
        EXPECT_EQ(120, getU16(&a[29]));
        EXPECT_EQ(0, getU16(&a[67]));
        EXPECT_EQ(4, a[62]);
        // Header versions up to 1 store only the low 16 bits of the scheme word.
        if (version <= 1) {
            EXPECT_EQ(rec.decimationScheme & 0xFFFF, getU32(&a[119]));
        } else {
            EXPECT_EQ(rec.decimationScheme, getU32(&a[119]));
        }
        const std::size_t seg2 = 128 + 32 + 48000 * 4;
        EXPECT_EQ(1600000005u, getU32(&a[128]));
        EXPECT_EQ(48000u, getU32(&a[132]));
        EXPECT_EQ(1600000065u, getU32(&a[seg2]));
        EXPECT_EQ(1600000125u, getU32(&b[128]));
        // seg2 + 32 skips the segment header of the segment at 65 s, and +40 selects float 10.
        // That float is 0.25 × (65 + 10/24000), rounded to float.
        EXPECT_EQ(static_cast<float>(0.25 * (65 + 10 / 24000.0)), getF32(&a[seg2 + 32 + 40]));
        // For header versions up to 2 the reader start is one second after the recording start.
        EXPECT_EQ(rec.decimatedReaderStart(), 1600000000u + (version <= 2 ? 1 : 0));

        // 150 Hz: file 1 holds seconds 1..119, file 2 seconds 120..185.
        const auto c1 = readFileBytes(rec.decimatedFilePath(ch, ".td_150", 1));
        const auto c2 = readFileBytes(rec.decimatedFilePath(ch, ".td_150", 2));
        // File 1 holds 119 s of 150 floats, and file 2 holds 186 - 120 = 66 s.
        ASSERT_EQ(128u + 119u * 150 * 4, c1.size());
        ASSERT_EQ(128u + 66u * 150 * 4, c2.size());
        EXPECT_EQ(2, getU16(&c1[67]));
        EXPECT_EQ(150, getU16(&c1[59]));
        EXPECT_EQ(static_cast<float>(0.25 * 1.0), getF32(&c1[128]));
        // Index 150 + 3 is the fourth sample of file 2's second second, which is second 121.
        EXPECT_EQ(static_cast<float>(0.25 * (121 + 3 / 150.0)), getF32(&c2[128 + (150 + 3) * 4]));
    }
}

TEST(SyntheticRecording, StackedStatsAndTableFilesFollowTheirLayouts) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    SyntheticChannel& e1 = rec.addChannel(0, "E1");
    e1.writeRaw = false;
    e1.stacks = makeStacks(
        2, 4, 1024.f, 8.f, 1600000100u, 30, [](double t) { return t; }, 12);
    e1.stacks[1].declaredCount = 9;
    rec.stats = SyntheticStats{};
    rec.stats->currentLayout = false;
    StatsInterval iv;
    iv.status.satellites = 9;
    iv.status.temperature = -5;
    iv.channels = {{0, -1.5f, 2.5f, 0.f, 3, 4}, {2, -150.f, 1.f, 0.f, 0, 0}};
    rec.stats->intervals = {iv, iv};
    rec.write();

    const auto s = readFileBytes(rec.stackedFilePath(e1));
    EXPECT_FALSE(fs::exists(rec.rawFilePath(e1, 1)));
    ASSERT_EQ(128u + 2 * (24 + 16), s.size());
    EXPECT_EQ(19, s[0]);
    const uint8_t* r1 = &s[128 + 40];
    // In the second record, byte 0 holds the 12 passed to makeStacks and bytes 12..15 the start
    // 1600000100 + 30. Bytes 20..23 hold the declared count of 9 set above, not the real count.
    EXPECT_EQ(12u, getU32(r1));
    EXPECT_EQ(1024.f, getF32(r1 + 8));
    EXPECT_EQ(1600000130u, getU32(r1 + 12));
    EXPECT_EQ(8.f, getF32(r1 + 16));
    EXPECT_EQ(9u, getU32(r1 + 20));
    // The fourth data value is 3/1024, the identity signal evaluated at sample 3 over 1024.
    EXPECT_EQ(3.f / 1024.f, getF32(r1 + 24 + 12));

    const auto old = readFileBytes(rec.statsPath());
    // The old stats layout writes one 128-byte record per channel per interval: two intervals with
    // two channels each give four records.
    ASSERT_EQ(4u * 128, old.size());
    EXPECT_EQ(2, old[128 + 24]);
    EXPECT_EQ(-150.f, getF32(&old[128 + 107]));
    EXPECT_EQ(-1.5f, getF32(&old[107]));
    EXPECT_EQ(2.5f, getF32(&old[111]));
    EXPECT_EQ(9, old[92]);
    EXPECT_EQ(-5, static_cast<int8_t>(old[95]));
    EXPECT_EQ(4, getU16(&old[103]));

    rec.stats->currentLayout = true;
    const auto cur = rec.stats->encode();
    // The current layout is a 16-byte header, then for each interval 32 bytes plus 17 bytes per
    // channel.
    ASSERT_EQ(16u + 2 * (32 + 2 * 17), cur.size());
    EXPECT_EQ(22, cur[0]);
    EXPECT_EQ(2, cur[14]);
    EXPECT_EQ(9, cur[16 + 25]);
    EXPECT_EQ(2, cur[16 + 32 + 17]);
    EXPECT_EQ(3, getU16(&cur[16 + 32 + 13]));

    SyntheticTable t;
    t.setInt("MTSR", 0)
        .setReal("HNOM", 100.0)
        .setText("HXSN", "ZKCR")
        .setDateTime("STIM", packAmxDateTime(2019, 7, 4, 12, 30, 5));
    // Version 1 records are 25 bytes in insertion order: MTSR at 0, HNOM at 25, HXSN at 50, STIM
    // at 75. Each record has its name at 0, a type byte at 11 (1 for the real value) and the value
    // from 12.
    const auto v1 = t.encodeV1();
    ASSERT_EQ(5u * 25, v1.size());
    EXPECT_EQ("HNOM", headerText(v1, 25, 5));
    EXPECT_EQ(1, v1[25 + 11]);
    EXPECT_EQ(100.0, getF64(&v1[25 + 12]));
    EXPECT_EQ("ZKCR", headerText(v1, 50 + 12, 13));
    const uint8_t amx[8] = {5, 30, 12, 4, 7, 19, 1, 20};
    // The date-time record holds the bytes packAmxDateTime produced, compared byte for byte.
    EXPECT_TRUE(std::equal(amx, amx + 8, &v1[75 + 12]));
    EXPECT_EQ(3, v1[100]);
    const auto v2 = t.encodeV2();
    EXPECT_EQ(0x25, v2[7]);
    // Version 2 has a 32-byte header and 32-byte records, with the name at 0 and the value at 16
    // of each record. HNOM is the second record, at 64.
    ASSERT_EQ(32u + 5u * 32, v2.size());
    EXPECT_EQ("HNOM", headerText(v2, 64, 15));
    EXPECT_EQ(100.0, getF64(&v2[64 + 16]));

    const std::string legacy = tmp.file("A0001.TS3");
    writeLegacyTimeSeries(legacy, {946684800u, 1562243405u}, 10, 5);
    const auto lt = readFileBytes(legacy);
    // Each timestamp gives one record of a 32-byte header and 150 data bytes, so the second record
    // starts at 182.
    ASSERT_EQ(2u * (32 + 150), lt.size());
    const uint8_t first[6] = {0, 0, 0, 1, 1, 0}, second[6] = {5, 30, 12, 4, 7, 19};
    EXPECT_TRUE(std::equal(first, first + 6, lt.begin()));
    EXPECT_TRUE(std::equal(second, second + 6, lt.begin() + 182));
    EXPECT_EQ(10, getU16(&lt[10]));
    EXPECT_EQ(5, lt[12]);
}

TEST(SyntheticRecording, TempDirAndTimeHelpers) {
    std::string kept;
    {
        TempDir tmp("orvself");
        kept = tmp.path();
        // writeText creates the missing parent directories. Taking write permission away from a/b
        // then checks that TempDir's destructor still removes everything.
        tmp.writeText("a/b/c.txt", "x");
        fs::permissions(tmp.file("a/b"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(fs::exists(tmp.file("a/b/c.txt")));
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(1562243405u, utcSeconds(2019, 7, 4, 12, 30, 5));
    EXPECT_EQ("2019-07-04-123005", utcFolderTime(1562243405u));
    EXPECT_EQ("2021-03-04-050607", utcFolderTime(1614834367u));
    // hexUpper pads to eight digits by default, or to the width given.
    EXPECT_EQ("60406ABF", hexUpper(1614834367u));
    EXPECT_EQ("0000000A", hexUpper(10, 8));
}
