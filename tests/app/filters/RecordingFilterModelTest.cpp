/*
 * Tests RecordingFilterModel over a temporary directory, with two RecordingFilterProxyModels that
 * each show only the rows of one use type, groups or user filters. The checks cover the
 * placeholder rows, unique naming within a use type, the first-criterion column, row removal and
 * what reaches the filter file. A second model built over the same directory shows what was saved.
 */
#include "FileText.h"

#include "filters/RecFilterFileHandler.h"
#include "filters/RecordingFilterLayer.h"
#include "filters/RecordingFilterModel.h"
#include "filters/RecordingFilterProxyModel.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Both proxies share one source model, so a layer created through either one lands in the same
// model and file, tagged with that proxy's use type.
struct Models {
    explicit Models(const orvtest::TempDir& dir)
        : model(QString::fromStdString(dir.path()), nullptr), groups(GroupFilter, nullptr), filters(UserFilter, nullptr) {
        groups.setSourceModel(&model);
        filters.setSourceModel(&model);
    }
    QString file() const { return model.fileHandler()->getFilterFilePath(); }
    QStringList names(const QAbstractItemModel& m) const {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, 0).data().toString();
        return out;
    }
    RecordingFilterModel model;
    RecordingFilterProxyModel groups;
    RecordingFilterProxyModel filters;
};

// Shared by tests that need a non-empty criterion list.
const FilterCriterion IDS(1, RecordingData, 0, OneOf, QStringList{"a"});

} // namespace

TEST(RecordingFilterModel, StartsWithFourPlaceholdersAndEachProxyShowsOne) {
    orvtest::TempDir dir;
    Models m(dir);
    // There is one placeholder row per use type, and the value in the use type column equals its
    // row, 0 to 3.
    ASSERT_EQ(m.model.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m.model.index(r, 0).data().toString(), "None");
        EXPECT_EQ(m.model.index(r, FilterModel::UseTypeColumn).data().value<FilterUseType>(), r);
        EXPECT_TRUE(m.model.index(r, FilterModel::PlaceholderColumn).data().toBool());
        auto* layer = m.model.index(r, FilterModel::LayerColumn).data().value<RecordingFilterLayer*>();
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->criteria.isEmpty());
    }
    EXPECT_EQ(m.names(m.groups), QStringList{"None"});
    EXPECT_EQ(m.names(m.filters), QStringList{"None"});
    // Placeholders alone are never written, so the file does not exist until a real layer is
    // saved.
    EXPECT_FALSE(QFile::exists(m.file()));
    const FilterCriterion first = m.model.index(0, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>();
    // The first criterion of an empty layer reads as a default-constructed FilterCriterion.
    EXPECT_EQ(first, FilterCriterion());
}

TEST(RecordingFilterModel, NamesAreUniquePerUseType) {
    orvtest::TempDir dir;
    Models m(dir);
    m.groups.createFilterLayer("Line A", {IDS}, true);
    // The padded name is trimmed, collides with "Line A" and becomes "Line A (1)"; the next
    // duplicate becomes "Line A (2)".
    m.groups.createFilterLayer(" Line A ", {IDS}, true);
    m.groups.createFilterLayer("Line A", {IDS}, true);
    m.filters.createFilterLayer("Line A", {}, true);
    // The placeholder already holds "None" within user filters, so this becomes "None (1)".
    m.filters.createFilterLayer("None", {}, true);
    EXPECT_EQ(m.names(m.groups), (QStringList{"None", "Line A", "Line A (1)", "Line A (2)"}));
    EXPECT_EQ(m.names(m.filters), (QStringList{"None", "Line A", "None (1)"}));

    // Renaming a row to its own name keeps it; to a taken one adds the suffix.
    EXPECT_TRUE(m.groups.setData(m.groups.index(1, 0), "Line A"));
    EXPECT_EQ(m.groups.index(1, 0).data().toString(), "Line A");
    // Row 2 was "Line A (1)"; asking for "Line A", which row 1 holds, gives it the suffix again.
    EXPECT_TRUE(m.groups.setData(m.groups.index(2, 0), "Line A"));
    EXPECT_EQ(m.groups.index(2, 0).data().toString(), "Line A (1)");

    // Everything but the placeholders reached the file, and reads back in order.
    const QJsonArray saved = readArray(m.file());
    // Three groups and two filters were saved; the four placeholders are not.
    ASSERT_EQ(saved.size(), 5);
    RecordingFilterModel again(QString::fromStdString(dir.path()), nullptr);
    // The reread model holds the 4 placeholders plus the 5 saved rows, with the last saved row at
    // 8.
    ASSERT_EQ(again.rowCount(), 9);
    EXPECT_EQ(again.index(8, 0).data().toString(), "None (1)");
    EXPECT_EQ(again.index(8, FilterModel::UseTypeColumn).data().value<FilterUseType>(), UserFilter);
}

TEST(RecordingFilterModel, FirstCriterionColumnAppendsOrReplacesOnlyTheFirst) {
    orvtest::TempDir dir;
    Models m(dir);
    const FilterCriterion a(1, RecordingData, 3, Contains, "a");
    const FilterCriterion b(1, RecordingData, 3, Contains, "b");
    const FilterCriterion c(1, RecordingData, 3, Contains, "c");
    const FilterCriterion z(1, RecordingData, 6, EqualTo, "z");
    m.model.createFilterLayer("empty", {}, UserFilter, true);
    m.model.createFilterLayer("three", {a, b, c}, UserFilter, true);
    // Rows 4 and 5 are the first two after the placeholders; on the empty layer, setting the first
    // criterion appends z.
    EXPECT_TRUE(m.model.setData(m.model.index(4, FilterModel::FirstCriterionColumn), QVariant::fromValue(z)));
    // On the three-criterion layer only the first entry is replaced, giving z, b, c.
    EXPECT_TRUE(m.model.setData(m.model.index(5, FilterModel::FirstCriterionColumn), QVariant::fromValue(z)));
    EXPECT_EQ(m.model.index(4, FilterModel::CriteriaColumn).data().value<QList<FilterCriterion>>(),
              QList<FilterCriterion>{z});
    EXPECT_EQ(m.model.index(5, FilterModel::CriteriaColumn).data().value<QList<FilterCriterion>>(),
              (QList<FilterCriterion>{z, b, c}));
    // The use type column cannot be changed through setData.
    EXPECT_FALSE(m.model.setData(m.model.index(5, FilterModel::UseTypeColumn), 1));
    EXPECT_EQ(readArray(m.file()).at(1).toObject().value("criteria").toArray().size(), 3);
}

TEST(RecordingFilterModel, RemovingTheLastRowLeavesThePlaceholdersAndAnEmptyFile) {
    orvtest::TempDir dir;
    Models m(dir);
    m.groups.createFilterLayer("g", {IDS}, true);
    ASSERT_EQ(m.model.rowCount(), 5);
    // Row 4 is the only non-placeholder row; removing it still rewrites the file, now as an empty
    // JSON array.
    EXPECT_TRUE(m.model.removeRows(4, 1));
    EXPECT_EQ(m.model.rowCount(), 4);
    EXPECT_EQ(readArray(m.file()), QJsonArray());
    EXPECT_EQ(readBytes(m.file()).trimmed(), "[\n]");
    // A range past the end removes what exists.
    m.groups.createFilterLayer("h", {IDS}, true);
    // Only one row exists past the placeholders, yet the three-row request removes it and reports
    // success.
    EXPECT_TRUE(m.model.removeRows(4, 3));
    EXPECT_EQ(m.model.rowCount(), 4);
}

TEST(RecordingFilterModel, ModelAndProxiesPassTheModelTester) {
    orvtest::TempDir dir;
    Models m(dir);
    // Fatal mode aborts the test at the first model rule broken by the inserts, renames or
    // removals below, in the model or in either proxy.
    QAbstractItemModelTester testModel(&m.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester testGroups(&m.groups, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester testFilters(&m.filters, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.groups.createFilterLayer("g", {IDS}, true);
    m.filters.createFilterLayer("f", {}, true);
    m.groups.setData(m.groups.index(1, 0), "renamed");
    m.model.removeRows(4, 1);
    // Row 4 was the renamed group, so after its removal the group proxy shows only its
    // placeholder.
    EXPECT_EQ(m.names(m.groups), QStringList{"None"});
    EXPECT_EQ(m.names(m.filters), (QStringList{"None", "f"}));
}
