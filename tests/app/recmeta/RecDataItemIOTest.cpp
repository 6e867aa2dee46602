/*
 * Tests how RecDataItemIO turns a recording folder's metadata JSON into a RecordingDataItem row
 * with one child per mapped channel, and how it writes an edited row back to that JSON. Each
 * fixture test builds a SyntheticRecording in a temporary folder, may change its JSON through
 * editRecmeta, writes it, then loads it read-only or read-write and checks columns through the
 * cell helper. StopTimeFix adds time-series files so the loader can recompute a wrong stored stop
 * from the last file's length. Saving loads read-write, edits columns, saves through a second
 * RecDataItemIO, then rereads both the JSON and a fresh load. The legacy tests build the document
 * from a site name, receiver id, stop time, layout and ChannelInfo list instead of from a folder.
 */
#include "RecmetaTestSupport.h"

#include "common/ChannelInfo.h"
#include "receiverconfig/FreqSchedReader.h"
#include "recmeta/GnssMetaData.h"
#include "recmeta/RecDataItemIO.h"
#include "recmeta/RecordingGnssCol.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/CsamtRxRecordingDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/TdemRxRecordingDataItem.h"
#include "recordings/TxRecordingDataItem.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticTsHeader.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/recording/ChannelMap.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>

using namespace recmetatest;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// File name of the program's own metadata copy; recording() writes the synthetic JSON under this
// name, and ownCopy() points at it inside a recording folder.
const char* const kOwn = "orvanta_recmeta.json";

// Picks the concrete row class for a recording kind, because the loader fills whichever item it is
// handed; any kind other than CSAMT, JEX and TDEM, MT included, gets an MtRecordingDataItem.
std::unique_ptr<RecordingDataItem> makeRow(RecordingType type) {
    switch (type) {
    case REC_TYPE_CSAMT:
        return std::make_unique<CsamtRxRecordingDataItem>();
    case REC_TYPE_JEX:
        return std::make_unique<TxRecordingDataItem>();
    case REC_TYPE_TDEM:
        return std::make_unique<TdemRxRecordingDataItem>();
    default:
        return std::make_unique<MtRecordingDataItem>();
    }
}

// DisplayRole gives the shown text or number of a column; many checks ask for Qt::UserRole instead
// to reach the typed value behind it.
QVariant cell(const RecordingTreeItem* item, int column, int role = Qt::DisplayRole) {
    return item->data(column, role);
}

// Reads a date-time column through Qt::UserRole and narrows its seconds since the Unix epoch to
// quint32, so it compares directly with the unsigned values in the test tables.
quint32 secondsOf(const RecordingTreeItem* item, int column) {
    return static_cast<quint32>(cell(item, column, Qt::UserRole).toDateTime().toSecsSinceEpoch());
}

// Answers nullptr when no child carries the tag, so callers that use the result straight away rely
// on the tag being in the channel map.
const RecordingTreeItem* channelRow(const RecordingDataItem* row, const QString& tag) {
    for (int i = 0; i < row->childCount(); ++i)
        if (cell(row->child(i), CC::ChanTag).toString() == tag)
            return row->child(i);
    return nullptr;
}

// Turns the loader's std::string list into a QStringList so EXPECT_EQ can compare it with a table
// row and print both sides on failure.
QStringList extensions(const QVector<std::string>& list) {
    QStringList out;
    for (const std::string& e : list)
        out << QString::fromStdString(e);
    return out;
}

// Fixture for tests that load recordings from a scratch folder; each call to recording() adds a
// new recording there, so one test can build several without clashing.
class RecordingLoad : public ::testing::Test {
protected:
    // A recording folder holding the program's own copy (version 12, nothing converted),
    // channel folders without time-series files, and E1, E2, H1, H2, H3 on channels 0 to 4.
    orvtest::SyntheticRecording& recording() {
        // A deque keeps references to its earlier elements valid across emplace_back, so the
        // references handed out by earlier calls stay usable for the whole test.
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        // Numbering folders by the deque size gives every recording of a test its own directory
        // under tmp.
        r.folderNameOverride = "rec" + std::to_string(recs.size());
        r.recmetaFileName = kOwn;
        r.recmetaVersion = 12;
        r.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        r.writeRaw = false;
        r.writeDecimated = false;
        r.addStandardMTChannels();
        return r;
    }
    static QString folder(const orvtest::SyntheticRecording& r) { return qs(r.folderPath()); }
    static QString ownCopy(const orvtest::SyntheticRecording& r) { return folder(r) + "/" + kOwn; }

    // Loads the way the application does: a RecDataItemIO bound to the folder path, then
    // loadRecordingData into an empty row of the requested kind. With readOnly false the loader
    // may write to the folder, as the stop-time tests show.
    std::unique_ptr<RecordingDataItem> load(const QString& path, RecordingType type, bool readOnly = true) {
        RecDataItemIO io(path, readOnly);
        auto row = makeRow(type);
        io.loadRecordingData(row.get());
        return row;
    }
    // Writes the synthetic files first, so an editRecmeta hook set on r is applied before the load
    // reads the JSON.
    std::unique_ptr<RecordingDataItem> writeAndLoad(const orvtest::SyntheticRecording& r, RecordingType type,
                                                    bool readOnly = true) {
        r.write();
        return load(folder(r), type, readOnly);
    }

    ProgramVersion program;
    // Every recording made by one test lives under this temporary directory.
    orvtest::TempDir tmp{"orv_recitem"};
    std::deque<orvtest::SyntheticRecording> recs;
};

} // namespace

// ---------------------------------------------------------------------------------- times

TEST_F(RecordingLoad, StartStopAndDurationCarryTheFirmwareAndDecimationSeconds) {
    // Every row stores start 1000 and stop 4600. Firmware v1.66.9 gives corrected start 1001 and
    // stop 4601, v1.67.0 keeps 1000 and 4600. A decimated MT recording adds one more second to the
    // data start, so duration is 4601 - 1002 = 3599 or 4600 - 1001 = 3599; CSAMT and undecimated
    // MT skip that second and give 4601 - 1001 = 3600. A missing sw_version is expected to behave
    // like the old firmware.
    struct Row {
        const char* name;
        const char* swVersion; // nullptr: no "sw_version"
        RecordingType type;
        // Stored as the divider_id of "decimation"; 0 in the last row leaves the MT recording
        // undecimated, and its extension falls back to ".bin".
        int divider;
        quint32 recorded, corrected, start, stop, duration;
        bool decimated;
        QStringList ext;
    } rows[] = {
        {"old firmware, decimated MT", "v1.66.9", REC_TYPE_MT, 2, 1000, 1001, 1002, 4601, 3599, true,
         {".td160"}},
        {"firmware v1.67.0", "v1.67.0", REC_TYPE_MT, 2, 1000, 1000, 1001, 4600, 3599, true, {".td160"}},
        {"CSAMT: no decimation second", "v1.66.9", REC_TYPE_CSAMT, 2, 1000, 1001, 1001, 4601, 3600, false,
         {".stacked"}},
        {"no sw_version", nullptr, REC_TYPE_MT, 0, 1000, 1001, 1001, 4601, 3600, false, {".bin"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& r = recording();
        // The hook captures the table row by reference; it runs inside writeAndLoad during this
        // iteration, while that row still exists.
        r.editRecmeta = [&row](nlohmann::json& j) {
            j["start"] = 1000;
            j["stop"] = 4600;
            // Marking the stop as already checked keeps the loader from reading time-series files,
            // which these recordings do not have, as the StopTimeFix tests show.
            j["stopTimeValidated"] = true;
            j["decimation"] = {{"divider_id", row.divider}, {"interleave_lev0", 0}, {"interleave_lev1", 0}};
            if (row.swVersion)
                j["sw_version"] = row.swVersion;
            else
                j.erase("sw_version");
        };
        // One new folder per table row, so rows never read each other's files.
        const auto item = writeAndLoad(r, row.type);
        EXPECT_EQ(secondsOf(item.get(), RC::RecordedStartDateTime), row.recorded);
        EXPECT_EQ(secondsOf(item.get(), RC::CorrectedStartDateTime), row.corrected);
        EXPECT_EQ(secondsOf(item.get(), RC::StartDateTime), row.start);
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), row.stop);
        // The seconds columns must agree with the date-time columns: both carry the corrected data
        // start and stop, not the stored ones.
        EXPECT_EQ(cell(item.get(), RC::StartTimeSecondsSinceEpoch, Qt::UserRole).toUInt(), row.start);
        EXPECT_EQ(cell(item.get(), RC::StopTimeSecondsSinceEpoch, Qt::UserRole).toUInt(), row.stop);
        EXPECT_EQ(cell(item.get(), RC::Duration, Qt::UserRole).toUInt(), row.duration);
        // Written only as true: other kinds leave the column empty.
        EXPECT_EQ(cell(item.get(), RC::IsDecimated, Qt::UserRole).isValid(), row.decimated);
        // A recorded start 1000 s after the epoch reads 1970-01-01 00:16:40, so the id ends in
        // "001640" in every row.
        EXPECT_EQ(cell(item.get(), RC::UniqueID).toString(), "10128_1970-01-01-001640");
        // Decimated MT reads the ".td160" level, CSAMT ".stacked" and undecimated MT ".bin",
        // matching the kind and the divider of each row.
        EXPECT_EQ(extensions(cell(item.get(), RC::TimeSeriesExtensions, Qt::UserRole).value<QVector<std::string>>()),
                  row.ext);
    }
}

// A stop of 0 would make stop minus start negative, and as a quint32 that would wrap to a huge
// number; expecting 0 pins down that the duration is clamped instead.
TEST_F(RecordingLoad, StopBeforeTheDataStartGivesZeroDuration) {
    // A recording still in progress may carry stop 0; stop = start loses to the decimation second.
    for (int stop : {0, 1000}) {
        SCOPED_TRACE(stop);
        auto& r = recording();
        r.editRecmeta = [stop](nlohmann::json& j) {
            j["start"] = 1000;
            j["stop"] = stop;
            j["stopTimeValidated"] = true;
            j["decimation"] = {{"divider_id", 1}, {"interleave_lev0", 0}, {"interleave_lev1", 0}};
        };
        // Divider 1 makes this MT recording decimated, so the data start gains its extra second.
        const auto item = writeAndLoad(r, REC_TYPE_MT);
        EXPECT_EQ(cell(item.get(), RC::Duration, Qt::UserRole).toUInt(), 0u);
    }
}

// Calls getTimeSeriesExtensions on hand-built rows with no folder at all. Words with 0x40000000
// set are expected to give the newer level names, the others the ".tdN" names, each list in the
// order shown. An MT row not marked decimated answers ".bin" even for a new-layout word, and TDEM
// and JEX answer ".stacked" whatever the word.
TEST(RecDataItemIOExtensions, FollowTheKindAndTheSchemeLayout) {
    struct Row {
        RecordingType type;
        bool decimated;
        quint32 word;
        QStringList expected;
    } rows[] = {
        {REC_TYPE_MT, true, 0x40000000u | (1u << 4) | (1u << 10) | (1u << 11), {".td_96k", ".td_24k"}},
        {REC_TYPE_MT, true, 0x40000000u | (1u << 16) | (1u << 22) | (1u << 23), {".td_2400", ".td_150", ".td_30"}},
        {REC_TYPE_MT, true, (1u << 4) | (1u << 10), {".td1", ".td10", ".td160"}},
        {REC_TYPE_MT, true, 1u, {".td160"}},
        {REC_TYPE_MT, false, 0x40000010u, {".bin"}},
        {REC_TYPE_TDEM, false, 0u, {".stacked"}},
        {REC_TYPE_JEX, false, 0u, {".stacked"}},
    };
    // An empty JSON object is enough here, since the answer comes from the row's own columns.
    const RecDataItemIO io(QJsonObject(), true);
    for (const Row& row : rows) {
        auto item = makeRow(row.type);
        // Only decimated rows set IsDecimated; the others leave it unset, as the loader does for
        // anything but true.
        if (row.decimated)
            item->setData(RC::IsDecimated, true);
        item->setData(RC::DecimationScheme, QVariant::fromValue(decimationScheme(row.word)));
        // The word is printed in hex on failure so the failing row can be told apart.
        EXPECT_EQ(extensions(io.getTimeSeriesExtensions(item.get())), row.expected) << std::hex << row.word;
    }
}

// ------------------------------------------------------------------------------- channels

TEST_F(RecordingLoad, ChannelRowsFollowTheMapAndMarkMissingEntries) {
    // The map holds four channels on indexes 0 to 3, but the JSON list is cut down to E1 and H1
    // below.
    auto& r = recording();
    r.channels.clear();
    r.addChannel(0, "E1");
    r.addChannel(1, "E2");
    r.addChannel(2, "H1");
    r.addChannel(3, "H2");
    r.editRecmeta = [](nlohmann::json& j) {
        // Rebuilds "chans" from the E1 and H1 entries only, so E2 and H2 keep map slots without
        // any metadata entry.
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& e : j["chconfig"]["chans"])
            if (e["tag"] == "E1" || e["tag"] == "H1")
                kept.push_back(e);
        j["chconfig"]["chans"] = kept;
    };
    // Loaded read-only, so the reduced JSON is what every check sees.
    const auto item = writeAndLoad(r, REC_TYPE_MT);
    // Children follow the channel map, not the JSON list: four rows in map order.
    ASSERT_EQ(item->childCount(), 4);
    const QStringList tags = {"E1", "E2", "H1", "H2"};
    for (int i = 0; i < 4; ++i) {
        const RecordingTreeItem* ch = item->child(i);
        EXPECT_EQ(cell(ch, CC::ChanTag).toString(), tags[i]);
        const bool missing = tags[i] == "E2" || tags[i] == "H2";
        EXPECT_EQ(cell(ch, CC::ChanMetadataMissing, Qt::UserRole).toBool(), missing) << tags[i].toStdString();
        // Channels without an entry get no channel type, so that typed column stays an invalid
        // QVariant.
        EXPECT_EQ(cell(ch, CC::ChanTypeCol, Qt::UserRole).isValid(), !missing) << tags[i].toStdString();
    }
    // H1 sits on map index 2, and its file index column carries that number.
    EXPECT_EQ(cell(item->child(2), CC::ChanFileIndex).toInt(), 2);
}

// All three magnetic channels are switched off. Only CSAMT then asks for a magnetic source; MT
// does not, and both still report E1/E2 present and no magnetic channel.
TEST_F(RecordingLoad, MagneticSourceIsNeededOnlyForCsamtWithoutMagneticChannel) {
    for (RecordingType type : {REC_TYPE_CSAMT, REC_TYPE_MT}) {
        auto& r = recording();
        // Throughout these tests surveyTechnique 2 goes with CSAMT and 1 with MT.
        r.surveyTechnique = type == REC_TYPE_CSAMT ? 2 : 1;
        r.channel("H1").on = false;
        r.channel("H2").on = false;
        r.channel("H3").on = false;
        const auto item = writeAndLoad(r, type);
        EXPECT_EQ(cell(item.get(), RC::NeedsMagSource).toBool(), type == REC_TYPE_CSAMT) << type;
        EXPECT_FALSE(cell(item.get(), RC::HasMagnetic).toBool());
        EXPECT_TRUE(cell(item.get(), RC::HasE1E2).toBool());
    }
}

// Each row switches on only the listed H channels of a CSAMT recording. With H2 and H1 on, H1 is
// chosen although H2 is listed first; H2 with H3 gives H2; H3 alone gives an empty channel. In
// these rows the source recording is the recording itself.
TEST_F(RecordingLoad, CsamtMagneticSourceComparesTagsAsText) {
    struct Row {
        std::vector<const char*> on;
        const char* expected;
    } rows[] = {{{"H2", "H1"}, "H1"}, {{"H3"}, ""}, {{"H2", "H3"}, "H2"}};
    for (const Row& row : rows) {
        auto& r = recording();
        r.surveyTechnique = 2;
        // csamt_layout carries a line index but no MagSource object, so the loader has to choose a
        // source channel itself.
        r.editRecmeta = [](nlohmann::json& j) { j["layout"]["csamt_layout"] = {{"line_idx", 1}}; };
        for (const char* t : {"H1", "H2", "H3"})
            r.channel(t).on = false;
        for (const char* t : row.on)
            r.channel(t).on = true;
        const auto item = writeAndLoad(r, REC_TYPE_CSAMT);
        EXPECT_EQ(cell(item.get(), RC::MagSourceChannel).toString(), row.expected);
        EXPECT_EQ(cell(item.get(), RC::MagSourceRecording).toString(), cell(item.get(), RC::UniqueID).toString());
    }
    // A csamt_layout that names a MagSource is taken as given: its recording id and channel reach
    // the columns unchanged.
    auto& borrowed = recording();
    borrowed.editRecmeta = [](nlohmann::json& j) {
        j["layout"]["csamt_layout"] = {{"MagSource", {{"recId", "10130_2020-09-13-122640"}, {"chanId", "H2"}}}};
    };
    const auto item = writeAndLoad(borrowed, REC_TYPE_CSAMT);
    EXPECT_EQ(cell(item.get(), RC::MagSourceRecording).toString(), "10130_2020-09-13-122640");
    EXPECT_EQ(cell(item.get(), RC::MagSourceChannel).toString(), "H2");
}

// A header and two records are packed into bytes, base64-encoded and stored as "jexSched"; after
// the load the header and records columns must decode back to equal values.
TEST_F(RecordingLoad, GnssOfEverySystemAndTheTransmitterSchedule) {
    txScheduleHeader_t header;
    header.fixed0 = 10;
    header.fixed1 = 2;
    header.sampleRate = 24000;
    header.recordCount = 2;
    txScheduleRecord_t a, b;
    a.frequency = 4.0f;
    a.duration = 60;
    b.frequency = 1024.0f;
    b.duration = 30;
    const QByteArray blob = header.toBytes() + a.toBytes() + b.toBytes();

    auto& r = recording();
    r.editRecmeta = [&blob](nlohmann::json& j) {
        // k runs 1 to 6 over the six names, giving configMode k and max_satellite 10 k.
        int k = 1;
        for (const char* s : {"GPS", "BeiDou", "Galileo", "GLONASS", "SBAS", "QZSS"}) {
            j["timing"]["gnss_constellations"][s] = {{"configMode", k}, {"max_satellite", 10 * k}};
            ++k;
        }
        // SBAS is removed, so its column must keep its name but read 0 for both numbers.
        j["timing"]["gnss_constellations"].erase("SBAS");
        j["jexconfig"] = {{"version", 2}, {"jexSched", blob.toBase64().toStdString()}};
    };
    const auto item = writeAndLoad(r, REC_TYPE_MT);
    const char* names[] = {"GPS", "BeiDou", "Galileo", "GLONASS", "SBAS", "QZSS"};
    for (int k = 0; k < 6; ++k) {
        // The six GNSS columns are read as consecutive column numbers from GnssGps, in the order
        // of names.
        const GnssMetaData g = cell(item.get(), RecordingGnssCol::GnssGps + k).value<GnssMetaData>();
        EXPECT_EQ(g.name, names[k]);
        // Index 4 is SBAS, erased above; every other system carries k + 1 and 10 (k + 1) as
        // written.
        EXPECT_EQ(g.configMode, k == 4 ? 0 : k + 1) << names[k];
        EXPECT_EQ(g.maxSatellites, k == 4 ? 0 : 10 * (k + 1)) << names[k];
    }
    EXPECT_EQ(cell(item.get(), RC::TxScheduleHeader, Qt::UserRole).value<txScheduleHeader_t>(), header);
    const auto records = cell(item.get(), RC::TxScheduleRecords, Qt::UserRole).value<std::vector<txScheduleRecord_t>>();
    ASSERT_EQ(records.size(), 2u);
    // Checking the second record confirms both the record order and the float frequency survive
    // the round trip.
    EXPECT_EQ(records[1].frequency, 1024.0f);
}

// ---------------------------------------------------------------------------- stop-time fix

namespace {

// Decimated MT recording whose slowest level is ".td160" and whose stored stop is wrong.
class StopTimeFix : public RecordingLoad {
protected:
    // The stored stop is set to kStart + 100, far short of the data on disk.
    static constexpr quint32 kStart = 1600000000;
    static constexpr quint32 kPerFile = 43200; // the header keeps 16 bits
    // Two header-only files count for 43200 s each and the last holds 3600 s: 1600000000 + 86400 +
    // 3600 = 1600090000.
    static constexpr quint32 kExpected = kStart + 3600 + 2 * kPerFile;

    // Writes a recording with divider 1, so it counts as decimated MT, then applies edit;
    // metadataFile lets a test store the JSON under the receiver's file name instead of the
    // program's own copy.
    orvtest::SyntheticRecording& decimated(std::function<void(nlohmann::json&)> edit = nullptr,
                                           const char* metadataFile = kOwn) {
        auto& r = recording();
        r.recmetaFileName = metadataFile;
        r.start = kStart;
        // The wrong stored stop, only 100 s after the start.
        r.stop = kStart + 100;
        r.editRecmeta = [edit](nlohmann::json& j) {
            j["decimation"] = {{"divider_id", 1}, {"interleave_lev0", 0}, {"interleave_lev1", 0}};
            if (edit)
                edit(j);
        };
        r.write();
        return r;
    }
    // Three files in E1's folder; the last holds 3600 s at 150 samples/s, 4 bytes each.
    static void writeFiles(const orvtest::SyntheticRecording& r, uint16_t rate = 150, uint8_t bytes = 4) {
        orvtest::SyntheticTsHeader h;
        h.fileType = 2;
        // 43200 still fits the 16-bit field, whose largest value is 65535.
        h.secondsPerFile = static_cast<uint16_t>(kPerFile);
        h.rateMantissa = rate;
        h.rateExponent = 0;
        h.bytesPerSample = bytes;
        const auto encoded = h.encode();
        // Only the first 128 bytes of the encoded header go at the start of each file.
        const QByteArray head(reinterpret_cast<const char*>(encoded.data()), 128);
        // Every channel folder alike: the fix reads the first channel that has data.
        for (const auto& ch : r.channels) {
            const QString dir = qs(r.channelFolder(ch));
            for (int k = 0; k < 3; ++k) {
                // The sequence number is zero-padded to four digits, so k = 2 gives "_0002" and is
                // the last file of the folder.
                QFile f(dir + QString("/10128_5F5E1000_%1_%2.td160").arg(ch.index).arg(k, 4, 10, QChar('0')));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(head);
                // Only the last file gets a body: 2160000 bytes / (150 samples/s x 4 bytes) = 3600
                // s. The first two hold just the header and are expected to count as full files.
                if (k == 2)
                    f.write(QByteArray(2160000, '\0'));
            }
        }
    }
    // Maps each file under path, subfolders included, to its bytes, so two snapshots are equal
    // only if no file was added, removed or changed.
    static QMap<QString, QByteArray> snapshot(const QString& path) {
        QMap<QString, QByteArray> files;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            files.insert(f, fileBytes(f));
        }
        return files;
    }
};

} // namespace

// Read-only loads must report the corrected stop and a duration counted from kStart + 1. The
// second pass and the snapshot show that nothing reaches the disk, so the correction is worked out
// afresh on each read-only load.
TEST_F(StopTimeFix, ReadOnlyLoadCorrectsTheColumnsOnly) {
    auto& r = decimated();
    writeFiles(r);
    // Snapshot taken after the files exist and before any load, so any write by either pass would
    // show.
    const auto before = snapshot(folder(r));
    for (int pass = 0; pass < 2; ++pass) {
        const auto item = load(folder(r), REC_TYPE_MT, true);
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), kExpected);
        EXPECT_EQ(cell(item.get(), RC::StopTimeSecondsSinceEpoch, Qt::UserRole).toUInt(), kExpected);
        EXPECT_EQ(cell(item.get(), RC::Duration, Qt::UserRole).toUInt(), kExpected - (kStart + 1));
    }
    EXPECT_EQ(snapshot(folder(r)), before);
}

// The receiver's JSON is written under RecDataIO::ReceiverFileName and the own copy is replaced by
// truncated JSON. A read-write load still corrects the columns from the files, yet rewrites
// neither file on either pass.
TEST_F(StopTimeFix, ReadWriteLoadLeavesADamagedOwnCopyAlone) {
    auto& r = decimated(nullptr, RecDataIO::ReceiverFileName);
    writeFiles(r);
    const QByteArray damaged = "{\"version\": 12, \"stop\": 16";
    {
        QFile f(ownCopy(r));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // The receiver file's bytes are kept to prove after each pass that it is left as written.
    const auto receiver = fileBytes(folder(r) + "/" + RecDataIO::ReceiverFileName);
    for (int pass = 0; pass < 2; ++pass) {
        const auto item = load(folder(r), REC_TYPE_MT, false);
        // The columns carry the fixed stop; the damaged copy waits for the user.
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), kExpected);
        EXPECT_EQ(fileBytes(ownCopy(r)), damaged);
        EXPECT_EQ(fileBytes(folder(r) + "/" + RecDataIO::ReceiverFileName), receiver);
    }
}

// Runs once without the stopTimeValidated key and once with it false; both must count as not yet
// validated.
TEST_F(StopTimeFix, ReadWriteLoadValidatesTheStopOnce) {
    for (bool keyFalse : {false, true}) {
        SCOPED_TRACE(keyFalse);
        auto& r = decimated([keyFalse](nlohmann::json& j) {
            if (keyFalse)
                j["stopTimeValidated"] = false;
        });
        writeFiles(r);
        // This read-write load is expected to store the corrected stop, keep the stored one under
        // "old_stop" and mark the stop validated.
        load(folder(r), REC_TYPE_MT, false);
        const QJsonObject doc = readJson(ownCopy(r));
        EXPECT_EQ(doc.value("stop").toVariant().toLongLong(), kExpected);
        EXPECT_EQ(doc.value("old_stop").toVariant().toLongLong(), kStart + 100);
        EXPECT_TRUE(doc.value("stopTimeValidated").toBool());

        // The next load takes the stored stop and never looks at the files again.
        for (const auto& ch : r.channels)
            QDir(qs(r.channelFolder(ch))).removeRecursively();
        // With the channel folders gone, a new correction attempt would fail to open files and
        // warn; no such warning plus the same stop show that the validated value was used.
        Warnings warnings;
        const auto item = load(folder(r), REC_TYPE_MT, false);
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), kExpected);
        EXPECT_FALSE(warnings.contains("Failed to open"));
    }
}

// Three cases where the correction must give up and keep the stored stop: no files at all, a
// header with zero rate or zero sample size, and a decimation word that names no level.
TEST_F(StopTimeFix, GivesUpWithoutFileDivisorOrExtension) {
    {
        auto& r = decimated();
        Warnings warnings;
        const auto item = load(folder(r), REC_TYPE_MT, false);
        // With no files found the warning names an empty file, shown as "()".
        EXPECT_TRUE(warnings.contains("Failed to open the last ts file () while attempting to fix stop time"));
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), kStart + 100);
    }
    // First a zero rate mantissa, then zero bytes per sample; either leaves no way to turn a file
    // length into seconds.
    for (auto [rate, bytes] : {std::pair<uint16_t, uint8_t>{0, 4}, {150, 0}}) {
        auto& r = decimated();
        writeFiles(r, rate, bytes);
        const QByteArray doc = fileBytes(ownCopy(r));
        Warnings warnings;
        const auto item = load(folder(r), REC_TYPE_MT, false);
        EXPECT_TRUE(warnings.contains("gives no sampling rate or sample size"));
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), kStart + 100);
        // The own copy is compared byte for byte: giving up must not write the document, even on a
        // read-write load.
        EXPECT_EQ(fileBytes(ownCopy(r)), doc);
    }
    {
        // A new-layout word without any level names no time-series file.
        auto& r = decimated([](nlohmann::json& j) {
            // Replaces the whole decimation object, so the interleave_lev keys set by decimated()
            // are gone.
            j["decimation"] = {{"divider_id", 1},
                               {"version", 1},
                               {"version_1", {{"period", 60}, {"interleave_96k", 0}, {"interleave_24k", 0}}}};
        });
        writeFiles(r);
        const QByteArray doc = fileBytes(ownCopy(r));
        Warnings warnings;
        const auto item = load(folder(r), REC_TYPE_MT, false);
        EXPECT_TRUE(warnings.contains("names no time-series level"));
        EXPECT_EQ(secondsOf(item.get(), RC::StopDateTime), kStart + 100);
        EXPECT_EQ(fileBytes(ownCopy(r)), doc);
    }
}

// ------------------------------------------------------------------------- layout and zones

TEST_F(RecordingLoad, WithoutLayoutTheColumnsTakeTheirDefaults) {
    // With "layout" erased the columns read their defaults: no station name or notes, unapproved
    // status, location 0, 0, 0, offset 0 with the bare " (GPS)" suffix, azimuths 0, the receiver
    // location as dipole reference, and no line index or windows per decade.
    auto& r = recording();
    r.editRecmeta = [](nlohmann::json& j) { j.erase("layout"); };
    const auto item = writeAndLoad(r, REC_TYPE_MT);
    EXPECT_FALSE(cell(item.get(), RC::StationName).isValid());
    EXPECT_FALSE(cell(item.get(), RC::Notes).isValid());
    EXPECT_EQ(cell(item.get(), RC::SiteStatus).toInt(), ITEM_UNAPPROVED);
    EXPECT_EQ(cell(item.get(), RC::Location, Qt::UserRole).value<QGeoCoordinate>(), QGeoCoordinate(0, 0, 0));
    EXPECT_EQ(cell(item.get(), RC::GpsTimeSuffix).toString(), " (GPS)");
    EXPECT_EQ(cell(item.get(), RC::TimezoneOffset).toInt(), 0);
    EXPECT_EQ(cell(item.get(), RC::E1Azimuth).toInt(), 0);
    EXPECT_EQ(cell(item.get(), RC::H4Azimuth).toInt(), 0);
    EXPECT_EQ(cell(item.get(), RC::DipoleLocationRef, Qt::UserRole).value<DipoleLocRef>(), ReceiverLocation);
    EXPECT_FALSE(cell(item.get(), RC::LineIndex, Qt::UserRole).isValid());
    EXPECT_FALSE(cell(item.get(), RC::WindowsPerDecade, Qt::UserRole).isValid());
}

// The layout's zone is applied at the recording start, so Berlin reads +7200 s in July and +3600 s
// in January, and St John's -12600 s, shown as -03:30. UTC and an unknown zone both give no local
// time, offset 0 and the bare suffix.
TEST_F(RecordingLoad, TimeZoneOffsetAtTheRecordingStart) {
    struct Row {
        const char* zone;
        quint32 start;
        bool local;
        int offset;
        const char* suffix;
    } rows[] = {
        {"UTC", 1600000000, false, 0, " (GPS)"},
        {"America/St_Johns", 1610000000, true, -12600, " (GPS -03:30)"}, // January
        {"Asia/Kolkata", 1600000000, true, 19800, " (GPS +05:30)"},
        {"Europe/Berlin", 1594000000, true, 7200, " (GPS +02:00)"},       // July
        {"Europe/Berlin", 1610000000, true, 3600, " (GPS +01:00)"},       // January
        {"Nowhere/Atlantis", 1600000000, false, 0, " (GPS)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        auto& r = recording();
        r.start = row.start;
        r.editRecmeta = [&row](nlohmann::json& j) {
            j["layout"]["timezone"] = row.zone;
            j["stopTimeValidated"] = true;
        };
        // Each zone gets its own recording, with the stop already validated so no files are looked
        // for.
        const auto item = writeAndLoad(r, REC_TYPE_MT);
        EXPECT_EQ(cell(item.get(), RC::LocalTime).toBool(), row.local);
        EXPECT_EQ(cell(item.get(), RC::TimezoneOffset).toInt(), row.offset);
        EXPECT_EQ(cell(item.get(), RC::GpsTimeSuffix).toString(), row.suffix);
        const QTimeZone zone = cell(item.get(), RC::Timezone, Qt::UserRole).value<QTimeZone>();
        // When the time is not local the Timezone column holds the zero-offset QTimeZone, not the
        // named zone.
        EXPECT_EQ(zone, row.local ? QTimeZone(row.zone) : QTimeZone(0));
    }
}

// A TDEM recording with a version-1 tdem_layout, first on two receiver models, then with a
// tx_layout added. The version-1 layout gives width 50 on both, but its current only on the first
// model; the second leaves TxCurrent invalid. When tx_layout is present its width and current win,
// and TxRampTime stays invalid because tx_layout has none, though tdem_layout does.
TEST_F(RecordingLoad, TransmitterLayoutsAndTheirPrecedence) {
    struct Row {
        const char* name;
        const char* receiver;
        bool withTx;
        double width;
        QVariant current;
    } rows[] = {
        {"tdem v1 on a receiver", "ZMK03", false, 50.0, 8.0},
        {"tdem v1 on the current recorder", "JEX01", false, 50.0, QVariant()},
        {"tx_layout wins", "ZMK03", true, 100.0, 12.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& r = recording();
        r.receiverModel = row.receiver;
        r.surveyTechnique = 3;
        r.editRecmeta = [&row](nlohmann::json& j) {
            j["layout"]["tdem_layout"] = {{"version", 1},    {"tx_loop_width_m", 50.0}, {"tx_loop_len_m", 60.0},
                                          {"tx_loop_turns", 2}, {"current_A", 8.0},      {"ramp_time_us", 20.0},
                                          {"txTypeName", "GXR-20"}};
            if (row.withTx)
                j["layout"]["tx_layout"] = {{"tx_loop_width_m", 100.0}, {"tx_loop_len_m", 110.0},
                                            {"current_A", 12.0},        {"pos_dist", 400.0},
                                            {"tx_wire_size", "AWG10"}};
        };
        const auto item = writeAndLoad(r, REC_TYPE_TDEM);
        EXPECT_EQ(cell(item.get(), RC::TxLoopWidth).toDouble(), row.width);
        EXPECT_EQ(cell(item.get(), RC::TxCurrent, Qt::UserRole), row.current);
        // WindowsPerDecade reads 10 in every row, though neither layout sets it.
        EXPECT_EQ(cell(item.get(), RC::WindowsPerDecade).toInt(), 10);
        // The transmitter type name comes from tdem_layout in every row, tx_layout never carrying
        // one.
        EXPECT_EQ(cell(item.get(), RC::TxTypeName).toString(), "GXR-20");
        if (row.withTx) {
            EXPECT_EQ(cell(item.get(), RC::TxPositiveDistance).toDouble(), 400.0);
            EXPECT_FALSE(cell(item.get(), RC::TxRampTime, Qt::UserRole).isValid());
        }
    }
}

// H1 carries a digital model, an analog model and a detected type name. The first two rows expect
// the family name they list only when the digital model matches exactly in upper case and the
// analog model is one of those two; a lower-case digital model, or the analog model of the last
// row, falls back to H1's detected type name.
TEST_F(RecordingLoad, SensorFamilyAndDipoleNames) {
    struct Row {
        const char* digital;
        const char* analog;
        const char* detected;
    } rows[] = {{"WQS09-A", "WQS09", "GFM-1"}, {"WQS09-A", "KCR-1xx", "GFM-1"}, {"wqs09-a", "WQS09", "KCR-70H"},
                {"WQS09-A", "KCR-170", "KCR-70H"}};
    for (const Row& row : rows) {
        auto& r = recording();
        r.surveyTechnique = 2;
        r.channel("H1").chansExtra = {{"model_detected_digital", row.digital},
                                      {"model_detected_analog", row.analog},
                                      {"type_name_detected", "KCR-70H"}};
        // An empty dipole name makes the loader build one from the line and station indexes, here
        // "L2_S7"; E2's own name "D4" is kept as stored.
        r.channel("E1").chansExtra = {{"dipole", {{"name", ""}, {"line_idx", 2}, {"station_idx", 7}}}};
        r.channel("E2").chansExtra = {{"dipole", {{"name", "D4"}, {"line_idx", 2}, {"station_idx", 8}}}};
        const auto item = writeAndLoad(r, REC_TYPE_CSAMT);
        const RecordingTreeItem* h1 = channelRow(item.get(), "H1");
        EXPECT_EQ(cell(h1, CC::ChanSensorTypeDetected).toString(), row.detected) << row.digital << " " << row.analog;
        // The analog-model column reads the family name exactly in the rows where the detected
        // type is that name.
        EXPECT_EQ(cell(h1, CC::ChanSensorModelAnalog).toString() == "GFM-1", QString(row.detected) == "GFM-1");
        EXPECT_EQ(cell(channelRow(item.get(), "E1"), CC::ChanDipoleName).toString(), "L2_S7");
        EXPECT_EQ(cell(channelRow(item.get(), "E2"), CC::ChanDipoleName).toString(), "D4");
        EXPECT_EQ(cell(channelRow(item.get(), "E2"), CC::ChanStationIndex).toInt(), 8);
    }
}

// The site lies at 49.28, -123.12, checked first with the city list cleared, then with two cities
// loaded.
TEST_F(RecordingLoad, ClosestCityOnlyFromALoadedList) {
    auto& r = recording();
    r.latitude = 49.28;
    r.longitude = -123.12;
    r.write();
    {
        // Nothing loaded (the list is not shipped yet): no city, no crash.
        GeonamesCity::instance()->clear();
        const auto item = load(folder(r), REC_TYPE_MT);
        EXPECT_FALSE(cell(item.get(), RC::ClosestCity, Qt::UserRole).isValid());
    }
    LoadedCities cities({{"Seattle", 47.61, -122.33, "US", "America/Los_Angeles"},
                         {"Vancouver", 49.25, -123.12, "CA", "America/Vancouver"}});
    // Vancouver at 49.25, -123.12 is about 3 km away, Seattle well over 100 km, so Vancouver must
    // win.
    const auto item = load(folder(r), REC_TYPE_MT);
    const Geoname city = cell(item.get(), RC::ClosestCity, Qt::UserRole).value<Geoname>();
    EXPECT_EQ(city.asciiName, "Vancouver");
    EXPECT_EQ(city.countryCode, "CA");
}

// --------------------------------------------------------------------------- channel values

TEST_F(RecordingLoad, ChannelGainsAndLevelsComputedIndependently) {
    // Finds the first catalogue row from 1 up with a 5 V signal range, and the first with any
    // other range; row 0 is never picked.
    int fiveVolt = -1;
    for (int k = 1; k < SENSOR_TYPE_COUNT && fiveVolt < 0; ++k)
        if (sensorArray[k].signalRange == SIGNAL_RANGE_5V)
            fiveVolt = k;
    ASSERT_GT(fiveVolt, 0);
    int tenVolt = -1;
    for (int k = 1; k < SENSOR_TYPE_COUNT && tenVolt < 0; ++k)
        if (sensorArray[k].signalRange != SIGNAL_RANGE_5V)
            tenVolt = k;

    auto& r = recording();
    r.editRecmeta = [](nlohmann::json& j) {
        j["stopTimeValidated"] = true;
        // The stop is marked validated so no files are read; the decimation values feed the
        // digital-range check below.
        j["decimation"] = {{"divider_id", 1}, {"interleave_lev0", 2}, {"interleave_lev1", 0}};
    };
    // E1 gets a DC count and a sample rate, E2 the attenuator on (at 1); H1 takes the non-5 V type
    // and H2 the 5 V type, while H3's type 25 lies outside the catalogue, as the next test relies
    // on.
    r.channel("E1").chansExtra = {{"dc", 49152}, {"ga", 4}, {"pg", 4}, {"at", 0}, {"sampleRate", 24000}};
    r.channel("E2").chansExtra = {{"ga", 4}, {"pg", 4}, {"at", 1}};
    r.channel("H1").chansExtra = {{"dc", 49152}, {"type", tenVolt}, {"pg", 1}, {"at", 0}};
    r.channel("H2").chansExtra = {{"type", fiveVolt}};
    r.channel("H3").chansExtra = {{"type", 25}};
    const auto item = writeAndLoad(r, REC_TYPE_MT);
    const RecordingTreeItem* e1 = channelRow(item.get(), "E1");
    const RecordingTreeItem* e2 = channelRow(item.get(), "E2");
    const RecordingTreeItem* h1 = channelRow(item.get(), "H1");
    // 49152 / 65536 x 5 - 2.5 = 1.25 V at the ADC: / (0.25 x 4 x 1) for E, x 10 / 2.5 for H.
    EXPECT_DOUBLE_EQ(cell(e1, CC::ChanDC).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(cell(h1, CC::ChanDC).toDouble(), 5.0);
    // With the attenuator on, E2 reads total gain 1.6 and attenuator factor 0.1.
    EXPECT_DOUBLE_EQ(cell(e2, CC::ChanTotalGain).toDouble(), 1.6);
    EXPECT_DOUBLE_EQ(cell(e2, CC::ChanAttenuator).toDouble(), 0.1);
    // Sensor ranges come from each type's catalogue row: 10 for H1, 5 for H2.
    EXPECT_EQ(cell(h1, CC::ChanSensorRange).toInt(), 10);
    EXPECT_EQ(cell(channelRow(item.get(), "H2"), CC::ChanSensorRange).toInt(), 5);
    // Word 0x21: old layout with 2 s at 24000 samples/s, read as bits of the 96 kHz level.
    EXPECT_DOUBLE_EQ(cell(e1, CC::ChanDigitalRange).toDouble(), 48000.0);

    // An empty tag asks for every channel: five entries keyed by tag, carrying the same DC, range
    // and digital-range values as the columns.
    const QMap<QString, ChannelInfo> infos = RecDataItemIO::generateChannelInfos(item.get(), QString());
    ASSERT_EQ(infos.size(), 5);
    EXPECT_DOUBLE_EQ(infos["E1"].dcLevel, 1.25);
    EXPECT_DOUBLE_EQ(infos["E1"].digitalRange, 48000.0);
    EXPECT_EQ(infos["H1"].sensorRange, 10);
    EXPECT_DOUBLE_EQ(infos["H1"].dcLevel, 5.0);
    EXPECT_EQ(infos["H2"].sensorRange, 5);
    EXPECT_EQ(infos["H2"].sensorTypeIndex, fiveVolt);
    EXPECT_EQ(infos["E2"].index, 1);
    // A tag with no channel gives an empty map; a present tag gives that single entry.
    EXPECT_TRUE(RecDataItemIO::generateChannelInfos(item.get(), "H4").isEmpty());
    EXPECT_EQ(RecDataItemIO::generateChannelInfos(item.get(), "H2").keys(), QStringList{"H2"});
}

// Types 25, -3 and 0 all fall back to catalogue row 0: type index 0, name "Unknown" and row 0's
// range.
TEST_F(RecordingLoad, SensorTypesOutsideTheCatalogueReadRowZero) {
    // 5 if row 0 is a 5 V sensor, otherwise 10, the same rule the range column follows.
    const int rowZeroRange = sensorArray[0].signalRange == SIGNAL_RANGE_5V ? 5 : 10;
    for (int type : {25, -3, 0}) {
        SCOPED_TRACE(type);
        auto& r = recording();
        r.channel("H1").chansExtra = {{"type", type}};
        const auto item = writeAndLoad(r, REC_TYPE_MT);
        EXPECT_EQ(cell(channelRow(item.get(), "H1"), CC::ChanSensorRange).toInt(), rowZeroRange);
        const ChannelInfo info = RecDataItemIO::generateChannelInfos(item.get(), "H1").value("H1");
        EXPECT_EQ(info.sensorTypeIndex, 0);
        EXPECT_EQ(info.sensorName, "Unknown");
        EXPECT_EQ(info.sensorRange, rowZeroRange);
    }
}

// ------------------------------------------------------------------------------------ saving

namespace {

// QJsonValue::toObject answers an empty object when "layout" is absent or not an object, so
// callers need no check.
QJsonObject layoutOf(const QJsonObject& doc) {
    return doc.value("layout").toObject();
}

QJsonArray chansOf(const QJsonObject& doc) {
    return doc.value("chconfig").toObject().value("chans").toArray();
}

// First channel entry with the tag; an empty object when none matches.
QJsonObject entryOf(const QJsonObject& doc, const QString& tag) {
    for (const QJsonValue& v : chansOf(doc))
        if (v.toObject().value("tag").toString() == tag)
            return v.toObject();
    return {};
}

// Wrapping the value in a one-element array lets any value, null included, print as comparable
// compact text, and shows a rounded number as "[13]".
QByteArray jsonText(const QJsonValue& v) {
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
}

// Fixture for save tests; each builds on the loading fixture's folders.
class Saving : public RecordingLoad {
protected:
    // Loads the folder read-write, lets `edit` change the row, saves through a fresh object
    // as the recording library does, and answers the saved document.
    QJsonObject editAndSave(const orvtest::SyntheticRecording& r, RecordingType type,
                            const std::function<void(RecordingDataItem*)>& edit,
                            SaveJsonCode expected = SAVE_JSON_SUCCESS) {
        // Writing then loading read-write gives the row the loader's own column values, which the
        // save then writes back.
        r.write();
        auto row = load(folder(r), type, false);
        edit(row.get());
        // The save goes through a new object built from the folder, so it works from the file on
        // disk and the edited row alone.
        RecDataItemIO io(folder(r), false);
        EXPECT_EQ(io.saveData(row.get()), expected);
        return readJson(ownCopy(r));
    }
    static void setChannel(RecordingDataItem* row, const QString& tag, int column, const QVariant& value) {
        // channelRow answers a const pointer, so editing the child needs the const_cast; the tag
        // must exist or the pointer is null.
        const_cast<RecordingTreeItem*>(channelRow(row, tag))->setData(column, value);
    }
    // Sets the shared columns every kind's save is checked for: names, notes, approved status,
    // declination 15.5 and layout type 2.
    static void editNames(RecordingDataItem* row) {
        row->setData(RC::StationName, "S-77");
        row->setData(RC::SurveyName, "Survey B");
        row->setData(RC::CompanyName, "Field Co");
        row->setData(RC::Operators, "AK");
        row->setData(RC::Notes, "windy");
        row->setData(RC::SiteStatus, static_cast<int>(ITEM_APPROVED));
        row->setData(RC::Declination, 15.5);
        row->setData(RC::LayoutType, 2.0);
    }
};

} // namespace

// Four kinds each prepare their JSON, edit columns, save, and check both the saved document and a
// fresh read-only load; the loop then checks keys that every kind must leave untouched.
TEST_F(Saving, EveryKindWritesItsColumnsBackAndKeepsWhatItNeverWrites) {
    struct Row {
        const char* name;
        RecordingType type;
        int technique;
        const char* receiver;
        std::function<void(orvtest::SyntheticRecording&)> prepare;
        std::function<void(RecordingDataItem*)> edit;
        std::function<void(const QJsonObject&, const RecordingDataItem*)> check;
    };
    const std::vector<Row> rows = {
        {"MT", REC_TYPE_MT, 1, "ZMK03",
         [](orvtest::SyntheticRecording& r) {
             r.editRecmeta = [](nlohmann::json& j) {
                 // A null E_Azimuth and a second E1 entry with length1 1.0 check that saving keeps
                 // a null key and edits every entry sharing a tag.
                 j["layout"]["E_Azimuth"] = nullptr;
                 j["chconfig"]["chans"].push_back({{"tag", "E1"}, {"length1", 1.0}});
             };
         },
         [](RecordingDataItem* row) {
             editNames(row);
             row->setData(RC::ElectricFilterType, 1.0);
             row->setData(RC::H1Azimuth, 12.0);
             setChannel(row, "E1", CC::ChanDipoleLengthPos, 33.0);
             setChannel(row, "E1", CC::ChanDipoleLengthNeg, 34.0);
             setChannel(row, "E1", CC::ChanPolarityInverted, true);
             // Sensor type index 2 must also write that catalogue row's commercial name as
             // type_name.
             setChannel(row, "H1", CC::ChanSensorTypeIdx, 2);
             // The serial is set as text but expected in the file as the number 4711.
             setChannel(row, "H1", CC::ChanSensorSerial, "4711");
         },
         [](const QJsonObject& doc, const RecordingDataItem* back) {
             EXPECT_EQ(layoutOf(doc).value("Station_Name").toString(), "S-77");
             EXPECT_EQ(layoutOf(doc).value("elecFilterType").toInt(), 1);
             EXPECT_TRUE(layoutOf(doc).value("E_Azimuth").isNull()); // loaded as null: kept
             EXPECT_EQ(cell(back, RC::H1Azimuth).toDouble(), 12.0);
             int e1 = 0;
             for (const QJsonValue& v : chansOf(doc)) {
                 const QJsonObject e = v.toObject();
                 if (e.value("tag").toString() != "E1")
                     continue;
                 ++e1; // both "E1" entries are edited
                 EXPECT_EQ(e.value("length1").toDouble(), 33.0);
                 EXPECT_EQ(e.value("length2").toDouble(), 34.0);
                 EXPECT_TRUE(e.value("polInv").toBool());
             }
             EXPECT_EQ(e1, 2);
             EXPECT_EQ(entryOf(doc, "H1").value("type").toInt(), 2);
             EXPECT_EQ(entryOf(doc, "H1").value("type_name").toString(), QString(sensorArray[2].commercialName));
             EXPECT_EQ(entryOf(doc, "H1").value("serial").toInt(), 4711);
             EXPECT_EQ(cell(channelRow(back, "E1"), CC::ChanDipoleLengthPos).toDouble(), 33.0);
         }},
        {"CSAMT", REC_TYPE_CSAMT, 2, "ZMK03",
         [](orvtest::SyntheticRecording& r) {
             r.editRecmeta = [](nlohmann::json& j) {
                 // Extra csamt_layout keys and a layout elecFilterType of 3 that the CSAMT save
                 // must keep.
                 j["layout"]["csamt_layout"] = {{"line_idx", 1}, {"powerline_filter", 60}, {"txTypeName", "GXR-20"}};
                 j["layout"]["elecFilterType"] = 3;
             };
             // "stake" is a dipole key the program never writes; it must survive the save.
             r.channel("E1").chansExtra = {{"dipole", {{"line_idx", 1}, {"station_idx", 4}, {"stake", "B7"}}}};
         },
         [](RecordingDataItem* row) {
             editNames(row);
             row->setData(RC::LineIndex, 3);
             row->setData(RC::StartingStation, 100);
             // 12.6 is expected in the file as 13, so the line offset is stored as a whole number.
             row->setData(RC::LineOffset, 12.6);
             row->setData(RC::FirstElectrodeOffset, 2.5);
             // GridOrigin is expected stored as dipole_loc_ref 2.
             row->setData(RC::DipoleLocationRef, QVariant::fromValue(GridOrigin));
             row->setData(RC::GridId, "G1");
             setChannel(row, "E1", CC::ChanStationIndex, 9);
             setChannel(row, "E1", CC::ChanDipoleName, "D9");
             setChannel(row, "E1", CC::ChanPosElectrodeSPos, 55.0);
         },
         [](const QJsonObject& doc, const RecordingDataItem* back) {
             const QJsonObject layout = layoutOf(doc);
             EXPECT_EQ(layout.value("Station_Name").toString(), "SYN01"); // never written for CSAMT
             EXPECT_EQ(layout.value("elecFilterType").toInt(), 3);
             const QJsonObject csamt = layout.value("csamt_layout").toObject();
             EXPECT_EQ(jsonText(csamt.value("line_offset")), "[13]");
             EXPECT_EQ(csamt.value("powerline_filter").toInt(), 60);
             EXPECT_EQ(csamt.value("dipole_loc_ref").toInt(), 2);
             // The saved MagSource names the recording's own id.
             EXPECT_EQ(csamt.value("MagSource").toObject().value("recId").toString(),
                       cell(back, RC::UniqueID).toString());
             const QJsonObject dipole = entryOf(doc, "E1").value("dipole").toObject();
             EXPECT_EQ(dipole.value("stake").toString(), "B7"); // a key this program never writes
             // Saved dipole objects carry version 3.
             EXPECT_EQ(dipole.value("version").toInt(), 3);
             EXPECT_EQ(dipole.value("PosElectrod_SPos").toDouble(), 55.0);
             EXPECT_EQ(cell(back, RC::LineIndex).toInt(), 3);
             EXPECT_EQ(cell(back, RC::StartingStation).toInt(), 100);
             EXPECT_EQ(cell(back, RC::GridId).toString(), "G1");
             EXPECT_EQ(cell(back, RC::Notes).toString(), "windy");
             EXPECT_EQ(cell(channelRow(back, "E1"), CC::ChanDipoleName).toString(), "D9");
             EXPECT_EQ(cell(channelRow(back, "E1"), CC::ChanStationIndex).toInt(), 9);
         }},
        {"JEX", REC_TYPE_JEX, 2, "JEX01",
         [](orvtest::SyntheticRecording& r) {
             r.channels.clear();
             r.addChannel(0, "C1");
             r.editRecmeta = [](nlohmann::json& j) {
                 // One mapped channel C1 but three chanconfig entries; C1 also has a hardware key
                 // that the save must keep.
                 j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
                 j["jexconfig"] = {{"version", 2},
                                   {"chanconfig",
                                    nlohmann::json::array({{{"tag", "C1"}, {"type", 9}, {"hw", "KBX05-A"}},
                                                           {{"tag", "C2"}, {"type", 10}},
                                                           {{"tag", "C3"}, {"type", 11}}})}};
                 j["layout"]["tx_layout"] = {{"pos_dist", 10.0}, {"electrode", "steel"}};
             };
         },
         [](RecordingDataItem* row) {
             editNames(row);
             row->setData(RC::TxPositiveDistance, 500.0);
             row->setData(RC::TxLoopTurns, 2.5);
             row->setData(RC::TxWireSize, "AWG8");
             // Only C1 is edited; entries C2 and C3 must keep types 10 and 11 as loaded.
             setChannel(row, "C1", CC::ChanSensorTypeIdx, 10);
             setChannel(row, "C1", CC::ChanPolarityInverted, true);
         },
         [](const QJsonObject& doc, const RecordingDataItem* back) {
             const QJsonArray chanconfig = doc.value("jexconfig").toObject().value("chanconfig").toArray();
             ASSERT_EQ(chanconfig.size(), 3); // the recorder's other entries stay
             EXPECT_EQ(chanconfig[0].toObject().value("type").toInt(), 10);
             EXPECT_EQ(chanconfig[0].toObject().value("hw").toString(), "KBX05-A");
             EXPECT_TRUE(chanconfig[0].toObject().value("polInv").toBool());
             EXPECT_EQ(chanconfig[1].toObject().value("type").toInt(), 10);
             EXPECT_EQ(chanconfig[2].toObject().value("type").toInt(), 11);
             const QJsonObject tx = layoutOf(doc).value("tx_layout").toObject();
             EXPECT_EQ(tx.value("electrode").toString(), "steel");
             EXPECT_EQ(tx.value("tx_loop_turns").toDouble(), 2.5);
             // Passes if Layout_Type is absent or holds anything other than the edited 2.
             EXPECT_FALSE(layoutOf(doc).contains("Layout_Type") &&
                          layoutOf(doc).value("Layout_Type").toInt() == 2); // never written for JEX
             EXPECT_EQ(cell(back, RC::TxPositiveDistance).toDouble(), 500.0);
             EXPECT_EQ(cell(back, RC::TxWireSize).toString(), "AWG8");
             EXPECT_EQ(cell(back, RC::StationName).toString(), "S-77");
         }},
        {"TDEM", REC_TYPE_TDEM, 3, "ZMK03",
         [](orvtest::SyntheticRecording& r) {
             // With no tdem_layout the save is expected to create one at version 2 and a tx_layout
             // at version 1.
             r.editRecmeta = [](nlohmann::json& j) { j["layout"].erase("tdem_layout"); };
         },
         [](RecordingDataItem* row) {
             editNames(row);
             row->setData(RC::TxLoopTurns, 2.6);
             row->setData(RC::WindowsPerDecade, 12);
             row->setData(RC::TxUserAssignedId, "TX-3");
             setChannel(row, "H1", CC::ChanSensorDistance, 20.0);
             setChannel(row, "H1", CC::ChanSensorAzimuth, 45.0);
             setChannel(row, "H1", CC::ChanStationName, "H-St1");
             // This edit must not reach the file: the TDEM save leaves electric entries at the 5.0
             // set by the loop.
             setChannel(row, "E1", CC::ChanDipoleLengthPos, 99.0);
         },
         [](const QJsonObject& doc, const RecordingDataItem* back) {
             const QJsonObject layout = layoutOf(doc);
             EXPECT_EQ(layout.value("tdem_layout").toObject().value("version").toInt(), 2);
             EXPECT_EQ(layout.value("tx_layout").toObject().value("version").toInt(), 1);
             // The 2.6 turns are written as 3 by the TDEM save, while the JEX save above kept 2.5.
             EXPECT_EQ(jsonText(layout.value("tx_layout").toObject().value("tx_loop_turns")), "[3]");
             EXPECT_EQ(entryOf(doc, "E1").value("length1").toDouble(), 5.0); // electric entries untouched
             EXPECT_EQ(entryOf(doc, "H1").value("stationName").toString(), "H-St1");
             EXPECT_EQ(cell(back, RC::WindowsPerDecade).toInt(), 12);
             EXPECT_EQ(cell(back, RC::TxUserAssignedId).toString(), "TX-3");
             EXPECT_EQ(cell(channelRow(back, "H1"), CC::ChanSensorDistance).toDouble(), 20.0);
             EXPECT_EQ(cell(channelRow(back, "H1"), CC::ChanStationName).toString(), "H-St1");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& r = recording();
        r.surveyTechnique = row.technique;
        r.receiverModel = row.receiver;
        // Every kind's first channel gets length1 5.0; the TDEM check reads it back to show
        // electric entries stay as they were.
        r.channel(r.channels.front().tag).length1 = 5.0;
        row.prepare(r);
        r.write();
        // Document read after the prepare hook and write, before any save, to compare the keys no
        // saver writes.
        const QJsonObject before = readJson(ownCopy(r));
        const QJsonObject doc = editAndSave(r, row.type, row.edit);
        // Keys no saver writes keep their JSON text.
        for (const char* key : {"lat", "lon", "elev", "timezone"})
            EXPECT_EQ(jsonText(layoutOf(doc).value(key)), jsonText(layoutOf(before).value(key))) << key;
        // Channel entries are compared by position, so the save must keep the count and order of
        // "chans".
        const QJsonArray beforeChans = chansOf(before);
        for (int i = 0; i < beforeChans.size(); ++i) {
            const QJsonObject was = beforeChans[i].toObject();
            const QJsonObject now = chansOf(doc)[i].toObject();
            for (const char* key : {"hw", "ser", "fw", "ga", "pg", "dc", "at", "sampleRate"})
                EXPECT_EQ(jsonText(now.value(key)), jsonText(was.value(key))) << key;
        }
        // The whole timing object must come back as the same text.
        EXPECT_EQ(jsonText(doc.value("timing")), jsonText(before.value("timing")));
        const QJsonObject layout = layoutOf(doc);
        EXPECT_EQ(layout.value("Survey_Name").toString(), "Survey B");
        // ITEM_APPROVED is stored as the text "approved".
        EXPECT_EQ(layout.value("status").toString(), "approved");
        EXPECT_EQ(layout.value("Declination").toDouble(), 15.5);
        // A read-only reload shows the saved file produces the edited columns again.
        const auto back = load(folder(r), row.type);
        EXPECT_EQ(cell(back.get(), RC::SiteStatus).toInt(), ITEM_APPROVED);
        EXPECT_EQ(cell(back.get(), RC::Operators).toString(), "AK");
        row.check(doc, back.get());
    }
}

// Two edge documents: without "chconfig" the save must not add one yet still writes the layout; a
// JEX recording with one chanconfig entry gets a warning, its jexconfig unchanged, while the
// tx_layout current is still saved.
TEST_F(Saving, DocumentsWithoutChannelListAndJexWithTwoChannels) {
    {
        auto& r = recording();
        r.editRecmeta = [](nlohmann::json& j) { j.erase("chconfig"); };
        const QJsonObject doc = editAndSave(r, REC_TYPE_MT, editNames);
        EXPECT_FALSE(doc.contains("chconfig"));
        EXPECT_EQ(layoutOf(doc).value("Notes").toString(), "windy");
    }
    {
        auto& r = recording();
        r.receiverModel = "JEX01";
        // A single chanconfig entry is the count the save refuses for JEX.
        r.editRecmeta = [](nlohmann::json& j) { j["jexconfig"] = {{"chanconfig", {{{"tag", "C1"}, {"type", 9}}}}}; };
        Warnings warnings;
        const QJsonObject doc = editAndSave(r, REC_TYPE_JEX, [](RecordingDataItem* row) {
            editNames(row);
            row->setData(RC::TxCurrent, 7.5);
        });
        EXPECT_TRUE(warnings.contains("Invalid number of channels for JEX recording. Part of setting not saved!"));
        // The compact text of the whole jexconfig proves nothing in it changed.
        EXPECT_EQ(jsonText(doc.value("jexconfig")), R"([{"chanconfig":[{"tag":"C1","type":9}]}])");
        EXPECT_EQ(layoutOf(doc).value("tx_layout").toObject().value("current_A").toDouble(), 7.5);
    }
}

// updateExportedDate puts the current time into LastExported and into the document's
// last_exported; the stamp must not be earlier than the time read just before.
TEST_F(Saving, ExportStampReachesRowAndDocument) {
    auto& r = recording();
    r.write();
    auto row = load(folder(r), REC_TYPE_MT, false);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    RecDataItemIO io(folder(r), false);
    io.updateExportedDate(row.get());
    const qint64 stamp = cell(row.get(), RC::LastExported).toLongLong();
    EXPECT_GE(stamp, before);
    EXPECT_EQ(readJson(ownCopy(r)).value("last_exported").toVariant().toLongLong(), stamp);
}

// ------------------------------------------------------------------------------ legacy sites

namespace {

// Builds a ChannelInfo with fixed sensor and dipole values; the legacy tests check which of them
// each channel type writes.
ChannelInfo info(const QString& tag, ChannelType type) {
    ChannelInfo c;
    c.tag = tag;
    c.channelType = type;
    c.sensorTypeIndex = 3;
    c.sensorName = "KCR-70H";
    c.sensorSerial = "1234";
    c.dipoleLengthPositive = 50;
    c.dipoleLengthNegative = 49;
    c.positiveResistance = 1.5;
    c.negativeResistance = 2.5;
    return c;
}

// Sets the process's local zone for its lifetime.
class LocalZone {
public:
    // Remembers the old TZ value and whether TZ was set at all, so the destructor can restore or
    // unset it; tzset makes the C library reread TZ after each change.
    explicit LocalZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

// The site name gives instid 10128 and start 2021-03-01 13:05:09 UTC = 1614603909; the stop at
// 14:05:09 UTC gives 1614607509.
TEST(LegacySiteRecording, RebuildsAMinimalDocument) {
    const QJsonObject layout{{"Station_Name", "L1"}, {"timezone", "Europe/Berlin"}};
    const QList<ChannelInfo> channels = {info("E1", CHANNEL_TYPE_ELECTRIC), info("H1", CHANNEL_TYPE_MAGNETIC),
                                         info("C1", CHANNEL_TYPE_CURRENT), info("H1", CHANNEL_TYPE_MAGNETIC)};
    const QDateTime utcStop(QDate(2021, 3, 1), QTime(14, 5, 9), Qt::UTC);
    // Receiver id 5 is expected to select row 6 of receiverArray and, after loading, RxType 6.
    RecDataItemIO io("10128_2021-03-01-130509", 5, utcStop, layout, channels);
    const QJsonObject doc = io.json();
    EXPECT_EQ(doc.value("instid").toString(), "10128");
    EXPECT_EQ(doc.value("start").toVariant().toLongLong(), 1614603909);
    EXPECT_EQ(doc.value("stop").toVariant().toLongLong(), 1614607509);
    EXPECT_EQ(doc.value("receiver_model").toString(), QString(receiverArray[6].modelCode));
    EXPECT_EQ(doc.value("receiver_commercial_name").toString(), QString(receiverArray[6].commercialName));
    EXPECT_EQ(layoutOf(doc).value("Station_Name").toString(), "L1");
    // The layout's Berlin zone is not kept as given: the document's timezone must be the
    // zero-offset zone or no valid zone.
    EXPECT_TRUE(QTimeZone(layoutOf(doc).value("timezone").toString().toLatin1()) == QTimeZone(0) ||
                !QTimeZone(layoutOf(doc).value("timezone").toString().toLatin1()).isValid());
    const QJsonArray chans = chansOf(doc);
    // The duplicate H1 is kept, giving four entries in input order.
    ASSERT_EQ(chans.size(), 4);
    // Magnetic entries carry on, the serial as a number, the type and type name but no dipole
    // lengths or potentials; electric entries carry the reverse.
    EXPECT_EQ(jsonText(chans[1]),
              R"([{"on":1,"serial":1234,"tag":"H1","ty":"H","type":3,"type_name":"KCR-70H"}])");
    EXPECT_EQ(jsonText(chans[0]), R"([{"length1":50,"length2":49,"on":1,"pot_n":2.5,"pot_p":1.5,"tag":"E1","ty":"E"}])");
    EXPECT_EQ(chans[2].toObject().value("ty").toString(), "H");
    EXPECT_TRUE(chans[2].toObject().contains("pot_p"));
    // No recording folder stands behind this object, so saving answers
    // SAVE_JSON_RECORDING_NOT_FOUND.
    EXPECT_EQ(io.saveJsonToFile(), SAVE_JSON_RECORDING_NOT_FOUND);

    // A stop given in local time keeps its clock reading as UTC.
    {
        // Kolkata is UTC+05:30, so reading 14:05:09 as true local time would give a different
        // stop; the expected value equals the UTC case.
        LocalZone zone("Asia/Kolkata");
        const QDateTime localStop(QDate(2021, 3, 1), QTime(14, 5, 9), Qt::LocalTime);
        RecDataItemIO local("10128_2021-03-01-130509", 5, localStop, layout, {});
        EXPECT_EQ(local.json().value("stop").toVariant().toLongLong(), 1614607509);
    }

    // Loaded: MT, not decimated, the default panel of receiver type 6.
    MtRecordingDataItem row;
    // Loading the rebuilt document fills an MT row whose channel map is the default of the
    // receiver type and whose children match that map's tags.
    io.loadRecordingData(&row);
    EXPECT_EQ(cell(&row, RC::SurveyTechniqueCol).toInt(), 1);
    EXPECT_FALSE(cell(&row, RC::IsDecimated).toBool());
    EXPECT_EQ(cell(&row, RC::RxType).toInt(), 6);
    ChannelMap expected;
    expected.loadFromReceiverType(RECEIVER_ZNL6);
    const ChannelMap map = cell(&row, RC::ChannelMapCol, Qt::UserRole).value<ChannelMap>();
    EXPECT_EQ(map.getChannelTagList(), expected.getChannelTagList());
    EXPECT_EQ(row.childCount(), static_cast<int>(expected.getChannelTagList().size()));
    // The unique id is the site name unchanged.
    EXPECT_EQ(cell(&row, RC::UniqueID).toString(), "10128_2021-03-01-130509");
}

// Arguments the constructor refuses or cannot read: receiver id 0, receiver id 20, and a site name
// without a date.
TEST(LegacySiteRecording, RefusedAndUnreadableArguments) {
    const QJsonObject layout{{"Station_Name", "L1"}};
    const QDateTime stop(QDate(2021, 3, 1), QTime(14, 5, 9), Qt::UTC);
    {
        Warnings warnings;
        RecDataItemIO io("10128_2021-03-01-130509", 0, stop, layout, {info("E1", CHANNEL_TYPE_ELECTRIC)});
        EXPECT_TRUE(warnings.contains("Invalid argument passed in, cannot load recmeta from PSiteV3"));
        // With id 0 the document holds only "chconfig", nothing from the layout or the stop.
        EXPECT_EQ(io.json().keys(), QStringList{"chconfig"});
    }
    {
        // Receiver ids outside 1 to 14 name no row of the receiver table.
        Warnings warnings;
        RecDataItemIO io("10128_2021-03-01-130509", 20, stop, layout, {});
        EXPECT_TRUE(warnings.contains("names no known receiver"));
        EXPECT_FALSE(io.json().contains("receiver_model"));
        EXPECT_FALSE(io.json().contains("receiver_commercial_name"));
        MtRecordingDataItem row;
        io.loadRecordingData(&row);
        // With no receiver row the load reports RxType 255 and no channel children.
        EXPECT_EQ(cell(&row, RC::RxType).toInt(), 255);
        EXPECT_EQ(row.childCount(), 0);
    }
    {
        Warnings warnings;
        RecDataItemIO io("10128_yesterday", 5, stop, layout, {});
        EXPECT_TRUE(warnings.contains("holds no start time"));
        // A name that does not parse still yields a "start" key, set to 0.
        EXPECT_EQ(io.json().value("start").toVariant().toLongLong(), 0);
    }
}
