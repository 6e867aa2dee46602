/*
 * Tests whether RecordingFilterLayer and ModelFilterLayer accept a row through filterAcceptsIndex.
 * Each table case builds a tree with one recording holding just the tested cell. The layer gets
 * the single criterion, and the test checks whether the row is kept. Other tests cover channel
 * criteria, criteria that must all hold, unknown filter types and evaluators, and missing columns
 * or a missing model.
 */
#include "RecordingTree.h"
#include "WarningLog.h"

#include "filters/FilterCriterion.h"
#include "filters/ModelFilterLayer.h"
#include "filters/RecordingFilterLayer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <gtest/gtest.h>

namespace {

constexpr int UNIQUE_ID = 0;
constexpr int STATION = 3;
constexpr int START = 12;
constexpr int STATUS = 19;
constexpr int DECLINATION = 41;
constexpr int CH_GAIN = 18;
constexpr int CH_SERIAL = 10;

// One table row. secondary is used only by the range evaluators; kept is the expected verdict.
struct Case {
    const char* what;
    int column;
    EvaluatorTypes evaluator;
    QVariant primary;
    QVariant secondary;
    QVariant cell;
    bool kept;
};

// A fresh tree and layer per call, so no case affects another.
bool keeps(const FilterCriterion& criterion, const QVariant& cell) {
    RecordingTree tree;
    const QModelIndex row = tree.addRecording({{criterion.column, cell}});
    RecordingFilterLayer layer("t");
    layer.criteria = {criterion};
    return layer.filterAcceptsIndex(row);
}

} // namespace

TEST(FilterLayer, EvaluatesEachComparisonOnTheCellsRawValue) {
    const QStringList empty;
    const QDateTime noon(QDate(2021, 3, 5), QTime(12, 0), Qt::UTC);
    const std::vector<Case> cases = {
        {"search north", STATION, Contains, "north", {}, "North-3", true},
        {"search H-3", STATION, Contains, "H-3", {}, "North-3", true},
        {"empty search", STATION, Contains, "", {}, "North-3", true},
        {"search north4", STATION, Contains, "north4", {}, "North-3", false},
        {"contains on a number", DECLINATION, Contains, "x", {}, 3.5, true},
        {"contained in", STATION, ContainedIn, "the NORTH-3 line", {}, "North-3", true},
        {"not contained in", STATION, ContainedIn, "south", {}, "North-3", false},
        {"empty group", UNIQUE_ID, OneOf, QVariant(empty), {}, "ABC", true},
        {"group is case-sensitive", UNIQUE_ID, OneOf, QStringList{"abc"}, {}, "ABC", false},
        {"group member", UNIQUE_ID, OneOf, QStringList{"x", "ABC"}, {}, "ABC", true},
        {"one-of without a list", UNIQUE_ID, OneOf, "ABC", {}, "zzz", true},
        {"file doubles match integers", STATUS, OneOf, QJsonArray{1, 2}.toVariantList(), {}, 2, true},
        {"file doubles miss integers", STATUS, OneOf, QJsonArray{1, 2}.toVariantList(), {}, 0, false},
        {"null with null even for greater", DECLINATION, GreaterThan, QVariant(), {}, QVariant(), true},
        {"inclusive 10", DECLINATION, InRangeInclusive, 10, 20, 10, true},
        {"inclusive 15", DECLINATION, InRangeInclusive, 10, 20, 15.0, true},
        {"inclusive 20", DECLINATION, InRangeInclusive, 10, 20, 20, true},
        {"inclusive 9", DECLINATION, InRangeInclusive, 10, 20, 9, false},
        {"inclusive 21", DECLINATION, InRangeInclusive, 10, 20, 21, false},
        {"exclusive 10", DECLINATION, InRangeExclusive, 10, 20, 10, false},
        {"exclusive 15", DECLINATION, InRangeExclusive, 10, 20, 15, true},
        {"exclusive 20", DECLINATION, InRangeExclusive, 10, 20, 20.0, false},
        {"integer equals file double", STATUS, EqualTo, 2.0, {}, 2, true},
        {"less than", DECLINATION, LessThan, 2.5, {}, 2, true},
        {"less or equal", DECLINATION, LessThanOrEqual, 2, {}, 2.0, true},
        {"greater or equal", DECLINATION, GreaterThanOrEqual, 3, {}, 2, false},
        {"date after", START, GreaterThan, noon, {}, noon.addSecs(60), true},
        {"date before", START, GreaterThan, noon, {}, noon.addSecs(-60), false},
        {"date against ISO text from the file", START, LessThan, noon.toString(Qt::ISODate), {},
         noon.addDays(-400), true},
        {"texts ordered without case", STATION, LessThan, "b", {}, "A", true},
    };
    for (const Case& c : cases) {
        const FilterCriterion criterion(1, RecordingData, c.column, c.evaluator, c.primary, c.secondary);
        EXPECT_EQ(keeps(criterion, c.cell), c.kept) << c.what;
    }
}

// A recording with no channels fails any channel criterion. Each channel criterion may be met by a
// different channel, and all criteria must hold together.
TEST(FilterLayer, ChannelCriteriaAreJudgedEachOnItsOwnChannel) {
    RecordingTree tree;
    const QModelIndex bare = tree.addRecording({{STATION, "A"}});
    const QModelIndex two = tree.addRecording({{STATION, "A"}});
    tree.addChannel(two, {{CH_GAIN, 8}, {CH_SERIAL, 100}});
    tree.addChannel(two, {{CH_GAIN, 1}, {CH_SERIAL, 200}});

    RecordingFilterLayer none("None");
    EXPECT_TRUE(none.filterAcceptsIndex(bare));

    RecordingFilterLayer gain("gain");
    gain.criteria = {FilterCriterion(1, ChannelData, CH_GAIN, EqualTo, 8)};
    EXPECT_FALSE(gain.filterAcceptsIndex(bare));
    EXPECT_TRUE(gain.filterAcceptsIndex(two));

    // Gain 8 and serial 200 are met by two different channels.
    RecordingFilterLayer both("both");
    both.criteria = {FilterCriterion(1, ChannelData, CH_GAIN, EqualTo, 8),
                     FilterCriterion(1, ChannelData, CH_SERIAL, EqualTo, 200)};
    EXPECT_TRUE(both.filterAcceptsIndex(two));

    RecordingFilterLayer mixed("mixed");
    mixed.criteria = {FilterCriterion(1, RecordingData, STATION, EqualTo, "A"),
                      FilterCriterion(1, ChannelData, CH_SERIAL, EqualTo, 300)};
    // The station criterion passes, but no channel has serial 300, so the row is rejected.
    EXPECT_FALSE(mixed.filterAcceptsIndex(two));

    // An unknown filter type is skipped by a recording layer.
    RecordingFilterLayer odd("odd");
    odd.criteria = {FilterCriterion(1, static_cast<FilterDataType>(5), STATION, EqualTo, "B")};
    EXPECT_TRUE(odd.filterAcceptsIndex(two));
    // ...and applied to the row itself by a plain layer.
    ModelFilterLayer plain("plain");
    plain.criteria = odd.criteria;
    EXPECT_FALSE(plain.filterAcceptsIndex(two));
}

TEST(FilterLayer, UnknownEvaluatorAcceptsAndWarnsOncePerEvaluation) {
    RecordingTree tree;
    const QModelIndex row = tree.addRecording({{STATION, "A"}});
    RecordingFilterLayer layer("odd");
    // Evaluator value 12 is not one the layer knows. The row is accepted, and one warning is
    // logged on every call.
    layer.criteria = {FilterCriterion(1, RecordingData, STATION, static_cast<EvaluatorTypes>(12), "B")};
    WarningLog log;
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(layer.filterAcceptsIndex(row));
        EXPECT_EQ(log.count("Unknown EvaluatorType!"), i);
    }
}

TEST(FilterLayer, AMissingColumnOrModelGivesAnInvalidValue) {
    RecordingTree tree;
    const QModelIndex row = tree.addRecording({{STATION, "A"}});
    ModelFilterLayer layer("x");
    // Column 500 is absent from the row, so the cell reads as an invalid value. That equals an
    // invalid primary and differs from "A".
    layer.criteria = {FilterCriterion(1, RecordingData, 500, EqualTo, QVariant())};
    EXPECT_TRUE(layer.filterAcceptsIndex(row));
    layer.criteria = {FilterCriterion(1, RecordingData, 500, EqualTo, "A")};
    EXPECT_FALSE(layer.filterAcceptsIndex(row));
    // An index with no model is rejected.
    EXPECT_TRUE(layer.filterAcceptsIndex(QModelIndex()) == false);
}
