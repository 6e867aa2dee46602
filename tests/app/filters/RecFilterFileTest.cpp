/*
 * Tests the handler that saves recording filter layers as a JSON array in a file named RecFilters
 * and reads them back. It checks how each kind of evaluand survives the round trip, that column
 * keys map one to one onto model columns, and the exact text written for a group layer. It also
 * covers the fallback to a legacy groups file, and how damaged files, bad entries and a failed
 * write are handled. Layers read back are held by a Loaded object that deletes them.
 */
#include "FileLimit.h"
#include "FileText.h"
#include "WarningLog.h"

#include "filters/RecFilterFileHandler.h"
#include "filters/RecordingFilterLayer.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Path of the temporary folder where the handler keeps its file.
QString dirOf(const orvtest::TempDir& dir) { return QString::fromStdString(dir.path()); }

// Allocates a layer that the caller owns; the tests hand it to a unique_ptr.
RecordingFilterLayer* makeLayer(const QString& name, FilterUseType type, const QList<FilterCriterion>& criteria) {
    auto* layer = new RecordingFilterLayer(name);
    layer->useType = type;
    layer->criteria = criteria;
    return layer;
}

// Deletes the layers read from the file when it goes out of scope, also when an ASSERT ends a test
// early.
struct Loaded {
    QList<RecordingFilterLayer*> layers;
    ~Loaded() { qDeleteAll(layers); }
};

} // namespace

TEST(RecFilterFile, EvaluandsRoundTripAsTheFileGivesThemBack) {
    orvtest::TempDir dir;
    RecFilterFileHandler handler(dirOf(dir), nullptr);
    const QDateTime when(QDate(2021, 3, 5), QTime(14, 30), Qt::UTC);
    // One criterion per kind of evaluand: bool, int, string, string list, a date range, and a null
    // value on a channel column.
    const QList<FilterCriterion> criteria = {
        FilterCriterion(1, RecordingData, 39, EqualTo, true),
        FilterCriterion(1, RecordingData, 19, EqualTo, 2),
        FilterCriterion(1, RecordingData, 3, Contains, "North"),
        FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"a", "b"}),
        FilterCriterion(1, RecordingData, 12, InRangeInclusive, when, when.addDays(1)),
        FilterCriterion(1, ChannelData, 18, GreaterThan, QVariant()),
    };
    std::unique_ptr<RecordingFilterLayer> saved(makeLayer("mine", UserFilter, criteria));
    handler.writeFiltersToFile({saved.get()});

    const QJsonObject first = readArray(handler.getFilterFilePath()).at(0).toObject();
    const QJsonArray written = first.value("criteria").toArray();
    // The date is written as ISO text beginning with the UTC date and time, and the null evaluand
    // is written as JSON null.
    EXPECT_TRUE(written.at(4).toObject().value("primaryEvaluand").toString().startsWith("2021-03-05T14:30:00"));
    EXPECT_TRUE(written.at(5).toObject().value("primaryEvaluand").isNull());
    // The channel column is written by its key, Gain, not by its number.
    EXPECT_EQ(written.at(5).toObject().value("column").toString(), "Gain");

    Loaded loaded{handler.readFiltersFromFile()};
    ASSERT_EQ(loaded.layers.size(), 1);
    const RecordingFilterLayer* layer = loaded.layers.first();
    EXPECT_EQ(layer->name, "mine");
    EXPECT_EQ(layer->useType, UserFilter);
    ASSERT_EQ(layer->criteria.size(), 6);
    const QList<FilterCriterion>& back = layer->criteria;
    // Read back, the int 2 becomes a double that still equals 2 and is accepted, and the list
    // becomes a variant list. The dates stay text, yet the range still accepts an hour after its
    // start and rejects a minute before it.
    EXPECT_EQ(back[0].primaryEvaluand.userType(), QMetaType::Bool);
    EXPECT_EQ(back[1].primaryEvaluand.userType(), QMetaType::Double);
    EXPECT_EQ(back[1].primaryEvaluand, QVariant(2));
    EXPECT_TRUE(back[1].accepts(2));
    EXPECT_EQ(back[2].primaryEvaluand, QVariant("North"));
    EXPECT_EQ(back[3].primaryEvaluand.userType(), QMetaType::QVariantList);
    EXPECT_TRUE(back[3].accepts("b"));
    EXPECT_FALSE(back[3].accepts("c"));
    EXPECT_TRUE(back[4].primaryEvaluand.toString().startsWith("2021-03-05T14:30:00"));
    EXPECT_TRUE(back[4].accepts(when.addSecs(3600)));
    EXPECT_FALSE(back[4].accepts(when.addSecs(-60)));
    EXPECT_TRUE(back[5].primaryEvaluand.isNull());
    // The other fields come back unchanged, each with version 1.
    for (int i = 0; i < criteria.size(); ++i) {
        EXPECT_EQ(back[i].version, 1);
        EXPECT_EQ(back[i].filterType, criteria[i].filterType);
        EXPECT_EQ(back[i].column, criteria[i].column);
        EXPECT_EQ(back[i].evaluatorType, criteria[i].evaluatorType);
    }
}

TEST(RecFilterFile, EveryColumnKeyMapsBackToItsColumn) {
    RecFilterFileHandler handler(QDir::tempPath(), nullptr);
    // 38 recording keys and 17 channel keys: each maps to its column and back, and no key appears
    // in both tables.
    EXPECT_EQ(handler.recordingKeys().size(), 38);
    EXPECT_EQ(handler.channelKeys().size(), 17);
    for (FilterDataType type : {RecordingData, ChannelData}) {
        const auto& table = type == RecordingData ? handler.recordingKeys() : handler.channelKeys();
        for (auto it = table.begin(); it != table.end(); ++it) {
            EXPECT_EQ(handler.getModelColumnFromKey(type, it.value()), it.key()) << it.value().toStdString();
            EXPECT_EQ(handler.getKeyFromModelColumn(type, it.key()), it.value());
            const FilterDataType other = type == RecordingData ? ChannelData : RecordingData;
            EXPECT_EQ(handler.getModelColumnFromKey(other, it.value()), -1) << "key in both tables";
        }
    }
    // Lookups are case sensitive, so a lower-case key has no column.
    EXPECT_EQ(handler.getModelColumnFromKey(RecordingData, "stationname"), -1);
    WarningLog log;
    // A column with no key gives "Unknown" and logs one warning.
    EXPECT_EQ(handler.getKeyFromModelColumn(RecordingData, 96), "Unknown");
    EXPECT_EQ(log.count("does not have an associated string key"), 1);
}

TEST(RecFilterFile, AGroupLayerIsWrittenAsTheDocumentedText) {
    orvtest::TempDir dir;
    RecFilterFileHandler handler(dirOf(dir), nullptr);
    std::unique_ptr<RecordingFilterLayer> group(makeLayer(
        "Line A", GroupFilter, {FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"r1", "r2"})}));
    std::unique_ptr<RecordingFilterLayer> none(makeLayer("None", GroupFilter, {}));
    none->placeholder = true;
    // Placeholder layers are left out, so of the three layers passed only Line A is written, with
    // filterID 1.
    handler.writeFiltersToFile({none.get(), group.get(), none.get()});

    // The exact expected text, so any extra or missing key fails the comparison.
    const QJsonArray expected = QJsonDocument::fromJson(R"([{
        "filterName": "Line A", "filterID": 1,
        "criteria": [{"version": 1, "filterType": 0, "column": "UniqueID", "evaluatorType": 7,
                      "primaryEvaluand": ["r1", "r2"], "secondaryEvaluand": null}]}])")
                                    .array();
    EXPECT_EQ(readArray(handler.getFilterFilePath()), expected);
}

TEST(RecFilterFile, LegacyGroupsLoadUntilTheFirstSaveWritesRecFilters) {
    orvtest::TempDir dir;
    // Only the legacy groups file exists; its extra key x is ignored.
    dir.writeText("groups", R"([{"group_name": "Old", "sites": ["10001_2021-01-01-000000"], "x": 1}])");
    RecFilterFileHandler handler(dirOf(dir), nullptr);
    // The legacy group loads as a group layer with one version 0 OneOf criterion on column 0 that
    // lists its sites.
    Loaded loaded{handler.readFiltersFromFile()};
    ASSERT_EQ(loaded.layers.size(), 1);
    const RecordingFilterLayer* layer = loaded.layers.first();
    EXPECT_EQ(layer->name, "Old");
    EXPECT_EQ(layer->useType, GroupFilter);
    ASSERT_EQ(layer->criteria.size(), 1);
    const FilterCriterion& c = layer->criteria.first();
    EXPECT_EQ(c.version, 0);
    EXPECT_EQ(c.column, 0);
    EXPECT_EQ(c.evaluatorType, OneOf);
    EXPECT_EQ(c.primaryEvaluand.userType(), QMetaType::QVariantList);
    EXPECT_TRUE(c.accepts("10001_2021-01-01-000000"));

    // Saving writes RecFilters with filterID 1 and keeps the criterion's version 0.
    handler.writeFiltersToFile({loaded.layers.first()});
    const QJsonObject saved = readArray(handler.getFilterFilePath()).at(0).toObject();
    EXPECT_EQ(saved.value("filterID").toInt(), 1);
    EXPECT_EQ(saved.value("criteria").toArray().at(0).toObject().value("version").toInt(), 0);

    // With both files only "RecFilters" is read.
    dir.writeText("RecFilters", "[]");
    // The empty RecFilters is now read instead, even though groups still holds a group.
    Loaded again{handler.readFiltersFromFile()};
    EXPECT_TRUE(again.layers.isEmpty());
}

TEST(RecFilterFile, DamagedFilesLoadNothingAndAreKeptBeforeTheyAreReplaced) {
    // A cut-off array and a lone object: neither is a JSON array, so each loads nothing and logs
    // one warning.
    for (const char* text : {"[{\"filterName\": ", "{\"filterName\": \"x\"}"}) {
        orvtest::TempDir dir;
        dir.writeText("RecFilters", text);
        RecFilterFileHandler handler(dirOf(dir), nullptr);
        WarningLog log;
        Loaded loaded{handler.readFiltersFromFile()};
        EXPECT_TRUE(loaded.layers.isEmpty()) << text;
        EXPECT_EQ(log.count("does not hold a JSON array"), 1) << text;

        std::unique_ptr<RecordingFilterLayer> layer(makeLayer("g", GroupFilter, {}));
        // The first write keeps the damaged text as RecFilters.bak and writes a new array of one
        // layer.
        handler.writeFiltersToFile({layer.get()});
        EXPECT_EQ(readBytes(handler.getFilterFilePath() + ".bak"), QByteArray(text));
        EXPECT_EQ(readArray(handler.getFilterFilePath()).size(), 1);
        // Only the damaged original is kept: a second write makes no further copy.
        handler.writeFiltersToFile({layer.get()});
        // A second write leaves no further numbered backup.
        EXPECT_FALSE(QFile::exists(handler.getFilterFilePath() + ".bak.1"));
    }
}

TEST(RecFilterFile, BadUseTypesAndUnknownKeysAreDropped) {
    orvtest::TempDir dir;
    // Layer seven has an invalid use type and is dropped with warnings, while zero and three load.
    // Of three's criteria, the lower-case column key is unknown and dropped, and StationName loads
    // as column 3, so the layer keeps one criterion.
    dir.writeText("RecFilters", R"([
        {"filterName": "seven", "filterID": 7, "criteria": []},
        {"filterName": "zero", "filterID": 0, "criteria": []},
        {"filterName": "three", "filterID": 3, "criteria": [
            {"version": 1, "filterType": 0, "column": "stationname", "evaluatorType": 5, "primaryEvaluand": "a"},
            {"version": 1, "filterType": 0, "column": "StationName", "evaluatorType": 5, "primaryEvaluand": "a"}]}
    ])");
    RecFilterFileHandler handler(dirOf(dir), nullptr);
    WarningLog log;
    Loaded loaded{handler.readFiltersFromFile()};
    ASSERT_EQ(loaded.layers.size(), 2);
    EXPECT_EQ(loaded.layers[0]->name, "zero");
    EXPECT_EQ(loaded.layers[1]->name, "three");
    ASSERT_EQ(loaded.layers[1]->criteria.size(), 1);
    EXPECT_EQ(loaded.layers[1]->criteria[0].column, 3);
    EXPECT_EQ(log.count("Invalid filter use type of:"), 1);
    EXPECT_EQ(log.count("Could not load the filter layer"), 1);
    EXPECT_EQ(log.count("unknown data column"), 1);
}

TEST(RecFilterFile, AFailedWriteThrowsAndKeepsTheOldFile) {
    orvtest::TempDir dir;
    const QByteArray old = "[\n]\n";
    dir.writeText("RecFilters", old.toStdString());
    RecFilterFileHandler handler(dirOf(dir), nullptr);
    // A 400-character name cannot fit within the 100-byte limit set below, so the save fails.
    std::unique_ptr<RecordingFilterLayer> layer(makeLayer(QString(400, 'x'), GroupFilter, {}));
    try {
        FileSizeLimit limit(100);
        handler.writeFiltersToFile({layer.get()});
        FAIL() << "no exception";
    } catch (const VtException& e) {
        // The exception carries its location, and its message holds the absolute path of the file.
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
        EXPECT_EQ(e.location, "RecordingModels/ModelFilterFileHandler:101");
        EXPECT_NE(std::string(e.what()).find(QDir(dirOf(dir)).absoluteFilePath("RecFilters").toStdString()),
                  std::string::npos);
    }
    // The old bytes stay, and the folder holds no other file, so no backup or temporary copy is
    // left behind.
    EXPECT_EQ(readBytes(handler.getFilterFilePath()), old);
    EXPECT_EQ(QDir(dirOf(dir)).entryList(QDir::Files), QStringList{"RecFilters"});
}
