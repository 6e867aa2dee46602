/*
 * Tests RecordingProxyModel on a RecordingModel filled in memory with three MT recordings, A_1,
 * B_2 and C_3, and no files. Filter layers are created in a RecordingFilterModel, each as a single
 * OneOf criterion over IDs, and installed on the proxy with setFilter. The tests check that only
 * rows accepted by every installed layer are shown, and that acceptance is written back to the
 * model's visibility column unless updateVisibility is off or the row is always shown. They also
 * check that channel lookups go by tag through each recording's channel map, including a map with
 * a gap in its indexes.
 */
#include "recordings/RecordingProxyModel.h"

#include "RowFixtures.h"
#include "filters/RecordingFilterLayer.h"
#include "filters/RecordingFilterModel.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// A recording row with channels E1, E2, H1, H2, H3 (H3 off) under the given map indexes.
RecordingDataItem* makeRecording(const QString& id, const std::vector<int>& mapIndexes = {0, 1, 2, 3, 4}) {
    // Tag i is paired with mapIndexes[i], so mapIndexes needs at least five entries. For example,
    // {0, 1, 3, 4, 5} puts H1 at map index 3. The instrument ID is the first character of the ID,
    // and every channel is enabled except H3.
    auto* rec = new MtRecordingDataItem();
    rec->setData(RC::UniqueID, id);
    rec->setData(RC::InstrumentID, id.left(1));
    const std::vector<std::string> tags = {"E1", "E2", "H1", "H2", "H3"};
    std::vector<std::pair<int, std::string>> entries;
    for (size_t i = 0; i < tags.size(); ++i)
        entries.emplace_back(mapIndexes[i], tags[i]);
    rec->setData(RC::ChannelMapCol, QVariant::fromValue(rowtest::makeMap(entries)));
    for (const std::string& tag : tags)
        rowtest::addChannel(*rec, QString::fromStdString(tag), tag != "H3");
    return rec;
}

class RecordingProxyModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // C_3's map skips index 2, which the lookup test relies on. The proxy is attached after
        // the rows exist.
        ASSERT_TRUE(model.insertRecs({makeRecording("A_1"), makeRecording("B_2"), makeRecording("C_3", {0, 1, 3, 4, 5})}));
        proxy.setSourceModel(&model);
    }
    // Adds a layer that accepts recordings whose ID is in `ids`, and reads it back from the last
    // row of the filter model's layer column.
    RecordingFilterLayer* group(const QString& name, const QStringList& ids, FilterUseType use = GroupFilter) {
        filters.createFilterLayer(name, {FilterCriterion(1, RecordingData, 0, OneOf, ids)}, use, false);
        return filters.index(filters.rowCount() - 1, FilterModel::LayerColumn).data().value<RecordingFilterLayer*>();
    }
    QStringList shown(const QSortFilterProxyModel& p) const {
        QStringList out;
        for (int r = 0; r < p.rowCount(); ++r)
            out << p.index(r, RC::UniqueID).data().toString();
        return out;
    }
    // Visibility is read through Qt::UserRole and written through Qt::UserRole + 1 on the same
    // cell.
    QVariant visible(const QString& id) const { return model.recIndex(id, RC::Visible).data(Qt::UserRole); }
    void setVisible(const QString& id, bool v) { model.setData(model.recIndex(id, RC::Visible), v, Qt::UserRole + 1); }

    orvtest::TempDir dir{"orv_recproxy"};
    RecordingModel model;
    // Declared before the proxy, so the proxy is destroyed first and never outlives the layers it
    // holds.
    RecordingFilterModel filters{QString::fromStdString(dir.path()), nullptr};
    RecordingProxyModel proxy;
};

} // namespace

TEST_F(RecordingProxyModelTest, ShowsWhatEveryLayerAcceptsAndWritesVisibilityBack) {
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Descending sort by ID, so the expected lists run C_3, B_2, A_1.
    proxy.sort(RC::UniqueID, Qt::DescendingOrder);

    struct Case {
        const char* name;
        std::vector<std::pair<QStringList, FilterUseType>> layers; // installed in order
        QStringList alwaysShown;
        QStringList presetHidden; // column 99 false before the layers are installed
        QStringList expectedShown;
        std::map<QString, bool> expectedVisible;
    };
    const std::vector<Case> cases = {
        {"no layer", {}, {}, {"A_1", "B_2", "C_3"}, {"C_3", "B_2", "A_1"},
         {{"A_1", true}, {"B_2", true}, {"C_3", true}}},
        {"one group", {{{"A_1", "B_2"}, GroupFilter}}, {}, {}, {"B_2", "A_1"},
         {{"A_1", true}, {"B_2", true}, {"C_3", false}}},
        {"second group replaces the first", {{{"A_1", "B_2"}, GroupFilter}, {{"C_3"}, GroupFilter}}, {}, {},
         {"C_3"}, {{"A_1", false}, {"B_2", false}, {"C_3", true}}},
        {"every layer must accept", {{{"A_1", "B_2"}, GroupFilter}, {{"A_1", "C_3"}, SearchFilter}}, {}, {},
         {"A_1"}, {{"A_1", true}, {"B_2", false}, {"C_3", false}}},
        {"always shown keeps its visibility", {{{"A_1"}, GroupFilter}}, {"C_3"}, {"C_3"}, {"C_3", "A_1"},
         {{"A_1", true}, {"B_2", false}, {"C_3", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset: no layers, everything visible, nothing always shown.
        proxy.filterLayers.clear();
        for (const QString id : {"A_1", "B_2", "C_3"}) {
            model.setData(model.recIndex(id, RC::AlwaysShown), c.alwaysShown.contains(id));
            setVisible(id, !c.presetHidden.contains(id));
        }
        QSignalSpy ends(&proxy, &RecordingProxyModel::filterEnd);
        std::vector<RecordingFilterLayer*> installed;
        for (const auto& layer : c.layers) {
            installed.push_back(group(c.name, layer.first, layer.second));
            proxy.setFilter(installed.back());
        }
        // With no layer, setFilter is never called, so invalidate makes the proxy filter and write
        // visibility.
        if (c.layers.empty())
            proxy.invalidate();
        // filterEnd fires once per setFilter call, so its count equals the number of layers.
        EXPECT_EQ(ends.count(), static_cast<int>(c.layers.size()));
        EXPECT_EQ(shown(proxy), c.expectedShown);
        for (const auto& v : c.expectedVisible)
            EXPECT_EQ(visible(v.first), QVariant(v.second)) << qPrintable(v.first);
        // A replaced layer is no longer installed but still belongs to the filter model.
        if (c.layers.size() == 2 && c.layers[0].second == c.layers[1].second) {
            EXPECT_EQ(proxy.filterLayers.size(), 1);
            EXPECT_EQ(proxy.filterLayers.value(GroupFilter), installed[1]);
            EXPECT_TRUE(filters.layers().contains(installed[0]));
        }
        // Channels follow their recording and keep the source order whatever the sort.
        for (int r = 0; r < proxy.rowCount(); ++r) {
            const QModelIndex rec = proxy.index(r, 0);
            QStringList tags;
            for (int i = 0; i < proxy.rowCount(rec); ++i)
                tags << proxy.index(i, CC::ChanTag, rec).data().toString();
            EXPECT_EQ(tags, (QStringList{"E1", "E2", "H1", "H2", "H3"}));
        }
    }
}

TEST_F(RecordingProxyModelTest, ASecondaryProxyNeverWritesVisibility) {
    proxy.sort(RC::UniqueID);
    ASSERT_EQ(shown(proxy).size(), 3);
    RecordingProxyModel chooser;
    // With updateVisibility off, the chooser filters its own rows but leaves every visibility as
    // the main proxy set it, all true.
    chooser.updateVisibility = false;
    chooser.setSourceModel(&model);
    chooser.setFilter(group("mine", {"A_1"}));
    EXPECT_EQ(shown(chooser), QStringList{"A_1"});
    for (const QString id : {"A_1", "B_2", "C_3"})
        EXPECT_EQ(visible(id), QVariant(true)) << qPrintable(id);
}

TEST_F(RecordingProxyModelTest, ChannelLookupsFollowTheTagsOfTheMap) {
    proxy.sort(RC::UniqueID, Qt::DescendingOrder);
    const QModelIndex ordinary = proxy.recIndex("A_1");
    const QModelIndex gapped = proxy.recIndex("C_3"); // map indexes 0, 1, 3, 4, 5
    ASSERT_TRUE(ordinary.isValid());
    ASSERT_TRUE(gapped.isValid());
    // The descending sort puts C_3 at proxy row 0.
    EXPECT_EQ(gapped.row(), 0);

    // The third index is C_3 in the channel-map column, which shows that lookups work from any
    // column of a recording row.
    for (const QModelIndex& rec : {ordinary, gapped, proxy.recIndex("C_3", RC::ChannelMapCol)}) {
        SCOPED_TRACE(rec.row());
        for (const QString tag : {"E1", "E2", "H1", "H2", "H3"}) {
            const QModelIndex chan = proxy.chanIndex(rec, tag, CC::ChanTag);
            ASSERT_TRUE(chan.isValid()) << qPrintable(tag);
            EXPECT_EQ(chan.data().toString(), tag);
            // Channel rows hang under column 0 of their recording, whatever column `rec` was.
            EXPECT_EQ(chan.parent(), rec.sibling(rec.row(), 0));
            EXPECT_EQ(proxy.chanData(rec, tag, CC::ChanTag).toString(), tag);
        }
        EXPECT_FALSE(proxy.chanIndex(rec, "E3", CC::ChanTag).isValid());
        EXPECT_FALSE(proxy.chanData(rec, "E3", CC::ChanTag).isValid());
        // Casting -1 to ChannelType counts every enabled channel: four, since H3 is off. Of these,
        // two are magnetic (H1, H2) and two electric (E1, E2).
        EXPECT_EQ(proxy.getNumChannelsEnabled(rec, static_cast<ChannelType>(-1)), 4);
        EXPECT_EQ(proxy.getNumChannelsEnabled(rec, CHANNEL_TYPE_MAGNETIC), 2);
        EXPECT_EQ(proxy.getNumChannelsEnabled(rec, CHANNEL_TYPE_ELECTRIC), 2);
    }
    // An invalid recording index finds no channel and counts zero.
    EXPECT_FALSE(proxy.chanIndex(QModelIndex(), "E1", CC::ChanTag).isValid());
    EXPECT_EQ(proxy.getNumChannelsEnabled(QModelIndex(), static_cast<ChannelType>(-1)), 0);

    // Lookups through the source: the recording level of a channel row is its recording.
    const QModelIndex srcRec = model.recIndex("B_2");
    // Under B_2, row 2 is a channel, and its recording-level index is B_2's station name. With no
    // parent, row 1 is itself a recording row.
    EXPECT_EQ(proxy.getRecordingLevelIndex(2, RC::StationName, srcRec), model.recIndex("B_2", RC::StationName));
    EXPECT_EQ(proxy.getRecordingLevelIndex(1, RC::StationName, QModelIndex()), model.index(1, RC::StationName));
    // Gives the same column for H1 as the model test gets from RecordingModel.
    EXPECT_EQ(proxy.getAzimuthCol("H1"), 48);
}
