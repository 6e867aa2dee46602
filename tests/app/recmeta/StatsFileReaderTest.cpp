/*
 * Tests StatsFileReader against files written by the synthetic stats writer, in both the current
 * and the old layout. makeStats derives every value from the interval index k and the channel
 * index, so a value read from the wrong interval or channel shows up. expectRecordsMatch
 * recomputes the channel values from the same formulas rather than reading them back from the
 * source. The fixture writes each file into its own temporary directory, and later tests reuse one
 * reader across several read calls to check that each read replaces what the previous one left.
 */
#include "RecmetaTestSupport.h"

#include "recmeta/StatsFileReader.h"
#include "support/SyntheticBytes.h"
#include "support/SyntheticStats.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using recmetatest::qs;

namespace {

// Intervals with distinct values per interval and channel: status fields from k, channel
// levels from k and the channel index.
orvtest::SyntheticStats makeStats(bool current, const std::vector<uint8_t>& channels, int intervals) {
    orvtest::SyntheticStats s;
    s.currentLayout = current;
    s.revision = 3;
    s.text = "K712ST";
    s.word = 0xA1B2C3D4;
    for (int k = 0; k < intervals; ++k) {
        orvtest::StatsInterval iv;
        iv.status.word0 = 1000 + k;
        iv.status.longitude = -123.25f + k;
        iv.status.latitude = 49.5f;
        iv.status.altitude = 87.f;
        iv.status.counter1 = 7u * k;
        iv.status.counter2 = 11u * k;
        iv.status.satellites = static_cast<uint8_t>(5 + k);
        iv.status.temperature = static_cast<int8_t>(20 + k);
        iv.status.batteryMv = static_cast<uint16_t>(12000 + k);
        // The old layout carries no CPU temperature, so it stays 0 there and the checks expect 0.
        iv.status.cpuTemperature = current ? static_cast<int8_t>(40 + k) : 0;
        for (uint8_t ch : channels) {
            orvtest::StatsChannelRecord c;
            c.index = ch;
            // For example, interval k=1 on channel 3 gives min -1.5*2-3 = -6, max 2.5*2+3 = 8,
            // level3 0.75 and missingFrames 31.
            c.min = -1.5f * (k + 1) - ch;
            c.max = 2.5f * (k + 1) + ch;
            c.level3 = 0.25f * ch;
            c.saturation = static_cast<uint16_t>(k);
            c.missingFrames = static_cast<uint16_t>(ch * 10 + k);
            iv.channels.push_back(c);
        }
        s.intervals.push_back(iv);
    }
    return s;
}

class StatsFile : public ::testing::Test {
protected:
    QString write(const orvtest::SyntheticStats& s, const std::string& name = "stats") {
        const std::string path = dir.file(name);
        s.write(path);
        return qs(path);
    }
    orvtest::TempDir dir{"orv_stats"};
};

// Channel values are recomputed from makeStats' formulas by channel index, so this check fits only
// files built by makeStats. Saturation is not compared here. With cpu false, zero is expected
// whatever the synthetic value.
void expectRecordsMatch(const StatsFileReader& r, const orvtest::SyntheticStats& s, bool cpu) {
    ASSERT_EQ(r.records().size(), s.intervals.size());
    for (std::size_t k = 0; k < s.intervals.size(); ++k) {
        const auto& want = s.intervals[k].status;
        const StatsRecord& got = r.records()[k];
        EXPECT_EQ(got.word0, want.word0);
        EXPECT_FLOAT_EQ(got.longitude, want.longitude);
        EXPECT_FLOAT_EQ(got.latitude, want.latitude);
        EXPECT_EQ(got.counter1, want.counter1);
        EXPECT_EQ(got.counter2, want.counter2);
        EXPECT_EQ(got.satellites, want.satellites);
        EXPECT_EQ(got.temperature, want.temperature);
        EXPECT_EQ(got.batteryMv, want.batteryMv);
        EXPECT_EQ(got.cpuTemperature, cpu ? want.cpuTemperature : 0);
    }
    // Only channels the reader returned are walked, so each test checks the channel count
    // separately.
    for (const auto& [index, records] : r.channelRecords()) {
        ASSERT_EQ(records.size(), s.intervals.size()) << "channel " << index;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const StatsChannelRecord& got = records[k];
            EXPECT_EQ(got.channel, index);
            EXPECT_FLOAT_EQ(got.min, -1.5f * (k + 1) - index);
            EXPECT_FLOAT_EQ(got.max, 2.5f * (k + 1) + index);
            EXPECT_FLOAT_EQ(got.level3, 0.25f * index);
            EXPECT_EQ(got.missingFrames, index * 10 + k);
        }
    }
}

} // namespace

TEST_F(StatsFile, CurrentLayoutGivesOneStatusRecordPerIntervalAndOneVectorPerChannel) {
    const auto s = makeStats(true, {0, 3}, 3);
    StatsFileReader r(write(s));
    ASSERT_TRUE(r.isLoaded());
    // Byte 0 differs by layout: 22 here and 1 in the old layout. Byte 14 equals the two channels
    // written.
    EXPECT_EQ(r.header()[0], 22);
    EXPECT_EQ(r.header()[14], 2);
    EXPECT_EQ(r.revision(), 3);
    ASSERT_EQ(r.channelRecords().size(), 2u);
    EXPECT_EQ(r.channelRecords().count(0), 1u);
    EXPECT_EQ(r.channelRecords().count(3), 1u);
    expectRecordsMatch(r, s, true);
}

TEST_F(StatsFile, OldLayoutTakesStatusFromTheFirstRecordsChannel) {
    // Channels are listed out of order; the reader keys them by index, so all four are found.
    const auto s = makeStats(false, {2, 0, 1, 3}, 10);
    StatsFileReader r(write(s));
    ASSERT_TRUE(r.isLoaded());
    EXPECT_EQ(r.header()[0], 1);
    EXPECT_EQ(r.revision(), 3);
    // Bytes 2 to 7 hold the text. Bytes 10 and 13 are the low and high bytes of the word
    // 0xA1B2C3D4, so the word is stored least significant byte first.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.header().data()) + 2, 6), "K712ST");
    EXPECT_EQ(r.header()[8], 0); // text up to its NUL
    EXPECT_EQ(r.header()[10], 0xD4);
    EXPECT_EQ(r.header()[13], 0xA1);
    EXPECT_EQ(r.channelRecords().size(), 4u);
    expectRecordsMatch(r, s, false);
}

TEST_F(StatsFile, HeaderWithoutChannelsGivesOnlyStatusRecords) {
    auto s = makeStats(true, {}, 4);
    StatsFileReader r(write(s));
    EXPECT_EQ(r.records().size(), 4u);
    EXPECT_TRUE(r.channelRecords().empty());
}

TEST_F(StatsFile, SaturationTopBitCountsInSixteensFromRevisionThree) {
    struct Case {
        bool current;
        uint8_t revision;
        uint16_t stored;
        uint32_t count;
    } cases[] = {{true, 3, 0x8003, 48},    {true, 2, 0x8003, 32771}, {true, 3, 0x0003, 3},
                 {false, 3, 0x8003, 48},   {false, 2, 0x8003, 32771}, {true, 4, 0xFFFF, 0x7FFF0}};
    // From revision 3 on, a set top bit multiplies the low 15 bits by 16: 0x8003 gives 3*16 = 48,
    // and 0xFFFF gives 0x7FFF*16 = 0x7FFF0. Before revision 3, the stored word is the count, so
    // 0x8003 stays 32771. Either layout behaves alike, and saturationRaw keeps the stored word
    // unchanged.
    for (const Case& c : cases) {
        auto s = makeStats(c.current, {1}, 1);
        s.revision = c.revision;
        s.intervals[0].channels[0].saturation = c.stored;
        StatsFileReader r(write(s));
        ASSERT_EQ(r.channelRecords().at(1).size(), 1u);
        EXPECT_EQ(r.channelRecords().at(1)[0].saturation, c.count)
            << (c.current ? "current" : "old") << " revision " << int(c.revision) << " stored " << c.stored;
        EXPECT_EQ(r.channelRecords().at(1)[0].saturationRaw, c.stored);
    }
}

// Extremes are taken over every interval, zeros included, and any extreme equal to zero is left
// out. Satellites {0, 9} give a minimum of 0, which is dropped, and a maximum of 9. Temperatures
// {-5, 0, 12} keep both -5 and 12.
TEST_F(StatsFile, ExtremesLeaveOutZeroSatellitesAndZeroTemperatures) {
    struct Case {
        std::vector<int> satellites;
        std::vector<int> temperatures;
        QJsonObject stats;
    } cases[] = {
        {{0, 9}, {21, 23}, {{"gps_max", 9}, {"temperature_min", 21.0}, {"temperature_max", 23.0}}},
        {{4, 9}, {-5, 0, 12}, {{"gps_min", 4}, {"gps_max", 9}, {"temperature_min", -5.0}, {"temperature_max", 12.0}}},
        {{0, 0}, {0, 7}, {{"temperature_max", 7.0}}},
        {{3}, {0}, {{"gps_min", 3}, {"gps_max", 3}}},
    };
    for (const Case& c : cases) {
        orvtest::SyntheticStats s;
        const std::size_t n = std::max(c.satellites.size(), c.temperatures.size());
        for (std::size_t k = 0; k < n; ++k) {
            orvtest::StatsInterval iv;
            // The shorter list repeats its last value; satellites {4, 9} against three
            // temperatures give a third interval with 9 satellites.
            iv.status.satellites = static_cast<uint8_t>(c.satellites[std::min(k, c.satellites.size() - 1)]);
            iv.status.temperature = static_cast<int8_t>(c.temperatures[std::min(k, c.temperatures.size() - 1)]);
            s.intervals.push_back(iv);
        }
        StatsFileReader r(write(s));
        EXPECT_EQ(r.stats(), c.stats) << QJsonDocument(r.stats()).toJson().constData();
    }
}

TEST_F(StatsFile, FragmentsShorterThanARecordAreDropped) {
    // Current layout cut 5 bytes into its last channel record.
    const auto current = makeStats(true, {0, 1}, 3);
    std::vector<uint8_t> bytes = current.encode();
    // A channel record is 17 bytes here. Removing 17 and adding back 5 leaves channel 1's last
    // record with only 5 bytes, so that record is dropped while channel 0 keeps all three.
    bytes.resize(bytes.size() - 17 + 5);
    orvtest::writeFileBytes(dir.file("cut"), bytes);
    StatsFileReader r(qs(dir.file("cut")));
    ASSERT_TRUE(r.isLoaded());
    EXPECT_EQ(r.records().size(), 3u);
    EXPECT_EQ(r.channelRecords().at(0).size(), 3u);
    ASSERT_EQ(r.channelRecords().at(1).size(), 2u);
    // Channel 1's second surviving record is interval k=1, whose max is 2.5*2+1 = 6.
    EXPECT_FLOAT_EQ(r.channelRecords().at(1)[1].max, 2.5f * 2 + 1);

    // A status record cut short is no interval; nor is the tail of an old-layout record.
    bytes = current.encode();
    // This cuts off the last interval's two 17-byte channel records and 20 more bytes, which reach
    // into its status record, so the whole interval is dropped.
    bytes.resize(bytes.size() - 2 * 17 - 20);
    orvtest::writeFileBytes(dir.file("cut2"), bytes);
    // A truncated file still reads successfully, and its results replace those of the previous
    // file.
    EXPECT_TRUE(r.read(qs(dir.file("cut2"))));
    EXPECT_EQ(r.records().size(), 2u);

    bytes = makeStats(false, {0, 1}, 3).encode();
    // In the old layout, the status comes from an interval's first channel record, so the last
    // interval keeps its status while channel 1 loses its last record.
    bytes.resize(bytes.size() - 60);
    orvtest::writeFileBytes(dir.file("cut3"), bytes);
    EXPECT_TRUE(r.read(qs(dir.file("cut3"))));
    EXPECT_EQ(r.records().size(), 3u);
    EXPECT_EQ(r.channelRecords().at(1).size(), 2u);
}

TEST_F(StatsFile, AReusedReaderReportsOnlyTheLastFile) {
    auto first = makeStats(true, {0}, 2);
    StatsFileReader r(write(first, "first"));
    ASSERT_TRUE(r.stats().contains("gps_min"));

    orvtest::SyntheticStats second;
    second.intervals.resize(2);
    second.intervals[0].status.temperature = 15;
    EXPECT_TRUE(r.read(write(second, "second")));
    // The only nonzero value in the second file is one temperature, so only temperature_max is
    // reported; the first file's gps keys are gone.
    EXPECT_EQ(r.stats(), (QJsonObject{{"temperature_max", 15.0}}));
    EXPECT_EQ(r.records().size(), 2u);
    EXPECT_TRUE(r.channelRecords().empty());

    // A file that cannot be read leaves nothing of the one before.
    EXPECT_FALSE(r.read(qs(dir.file("missing"))));
    EXPECT_FALSE(r.isLoaded());
    EXPECT_TRUE(r.stats().isEmpty());
    EXPECT_TRUE(r.records().empty());
    dir.writeText("empty", "");
    EXPECT_FALSE(r.read(qs(dir.file("empty"))));
}

TEST_F(StatsFile, CopiesExtremesIntoADocumentKeepingKeysTheFileLacks) {
    orvtest::SyntheticStats s;
    s.intervals.resize(1);
    s.intervals[0].status.satellites = 8;
    write(s);
    QJsonObject doc{{"gps_min", 2}, {"temperature_max", 31.0}, {"acqtime", 5}};
    // copyStatsInto reads the stats file found in the given folder. It overwrites gps_min, adds
    // gps_max, and keeps temperature_max and acqtime, which the file does not supply because its
    // temperatures are zero.
    StatsFileReader::copyStatsInto(qs(dir.path()), doc);
    EXPECT_EQ(doc, (QJsonObject{{"gps_min", 8}, {"gps_max", 8}, {"temperature_max", 31.0}, {"acqtime", 5}}));
    QJsonObject untouched{{"gps_min", 2}};
    // An empty path and a folder without a stats file both leave the document as it was.
    StatsFileReader::copyStatsInto(QString(), untouched);
    StatsFileReader::copyStatsInto(qs(dir.subdir("nostats")), untouched);
    EXPECT_EQ(untouched, (QJsonObject{{"gps_min", 2}}));
}
