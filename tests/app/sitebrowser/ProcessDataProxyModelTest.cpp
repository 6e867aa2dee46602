// The processed-data proxies: search text, groups, saved filter records, techniques, columns
// and the natural sort.
#include "sitebrowser/ProcessDataProxyModel.h"

#include "FakeStackedSites.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "support/SyntheticProcessedSites.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Metadata for one synthetic MT site. SetUpTestSuite writes the entries in array order, so the
// first becomes site 1, the second site 2 and the third site 3.
struct SiteSpec {
    QString name;
    ReferenceType reference;
    bool remote;
    HzType hz;
};

// MT sites with chosen metadata, written once; each test gets fresh objects over them.
class ProcessDataProxyModelTest : public ::testing::Test {
protected:
    // Writes the three sites once for the whole suite. SetUp reloads them by the same numbers 1 to
    // 3, so the order of specs must match those numbers.
    static void SetUpTestSuite() {
        project = new orvtest::ProcessedProject;
        const SiteSpec specs[] = {{"Site 10", REFERENCE_ELECTRIC, false, HZ_NONE},
                                  {"Site 2", REFERENCE_MAGNETIC, true, HZ_PRIMARY_STATION},
                                  {"Other", ReferenceType(0xffff), true, HZ_NONE}};
        // siteUuid(++n) gives 1, 2 and 3 in spec order. SetUp relies on that numbering.
        int n = 0;
        for (const SiteSpec& s : specs)
            ASSERT_TRUE(project->writeMTSite(
                s.name, orvtest::siteUuid(++n), 2, 4,
                [&s](ProcParams& p) {
                    // The lambda edits the written parameters before they are stored. It captures
                    // s by reference, which is valid only during this loop iteration.
                    p.referenceType = s.reference;
                    p.hasRemote = s.remote;
                    p.hzType = s.hz;
                },
                // A site with a vertical channel records a vertical field.
                s.hz != HZ_NONE ? std::complex<double>(0.2, -0.1) : 0.0));
    }
    // Runs once after every test of the suite and frees the written project. The pointer is set to
    // null so a later suite start cannot see a freed object.
    static void TearDownTestSuite() {
        delete project;
        project = nullptr;
    }
    // Each test builds fresh site objects from the stored procmeta.json of sites 1 to 3 and
    // inserts all three into the model together. A test's edits to a site or the model therefore
    // never reach the next test.
    void SetUp() override {
        for (int n = 1; n <= 3; ++n) {
            ProcmetaHandler h;
            h.loadFromProcMetaFile(project->sitePath(orvtest::siteUuid(n)) + "/procmeta.json", "nohash");
            auto site = QSharedPointer<MTProcessSite>::create(project->sitePath(orvtest::siteUuid(n)), h);
            // Stored files hold only the two reference kinds; a site without reference reads 0xffff.
            site->procmetaHandler().getData().referenceType = n == 3 ? ReferenceType(0xffff)
                                                                     : site->procmetaHandler().getData().referenceType;
            // Processed 12:34:56 UTC on 2024-05-01.
            site->procmetaHandler().getData().processDateTime =
                QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC);
            // sites keeps the shared pointers, so a test can still reach site objects the model
            // also holds, as FilterRecordsTable does through sites[0].
            sites << site;
        }
        // Inserted only after the loop, with the overridden reference kind and the fixed
        // processing time already in place.
        model.insertSites(sites);
    }
    // Names of the top-level rows the proxy shows, in its order.
    static QStringList shown(const QAbstractItemModel& proxy) {
        // Each row's text is cut at its first " - (". For example "Site 10 - (x)" becomes "Site
        // 10", and text without that separator is kept whole.
        QStringList names;
        for (int r = 0; r < proxy.rowCount(); ++r)
            names << proxy.index(r, 0).data().toString().section(" - (", 0, 0);
        return names;
    }
    // The list is taken by value, so the caller's order is untouched. The sort is lexical, which
    // puts "Site 10" before "Site 2" because '1' sorts below '2'.
    static QStringList sorted(QStringList l) {
        l.sort();
        return l;
    }

    // Static, so it outlives single tests. It is set and cleared only in SetUpTestSuite and
    // TearDownTestSuite.
    static orvtest::ProcessedProject* project;
    QList<QSharedPointer<MTProcessSite>> sites;
    ProcessDataModel model;
};
orvtest::ProcessedProject* ProcessDataProxyModelTest::project = nullptr;
} // namespace

TEST_F(ProcessDataProxyModelTest, FilterRecordsTable) {
    ProcessDataProxyModel proxy(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With no technique chosen yet, the proxy shows no rows at all.
    EXPECT_EQ(proxy.rowCount(), 0);
    proxy.setTechniqueFilter(ProcessDataProxyModel::MT);

    // The stored processing time, 12:34:56, truncated to the minute. The "exactly 12:34" case
    // expects both sites to match and "earlier than 12:34" expects neither.
    const QDateTime minute(QDate(2024, 5, 1), QTime(12, 34), Qt::UTC);
    // Each case starts from a default FilterData and changes only what set writes. The default
    // shows Site 10 and Site 2 but not Other, which has neither reference kind and appears only
    // once both kinds are turned off.
    const struct {
        const char* what;
        std::function<void(FilterData&)> set;
        QStringList expected;
    } cases[] = {
        {"default record", [](FilterData&) {}, {"Site 10", "Site 2"}},
        {"electric only", [](FilterData& f) { f[FilterColumns::MagRef] = false; }, {"Site 10"}},
        {"magnetic only", [](FilterData& f) { f[FilterColumns::ElecRef] = false; }, {"Site 2"}},
        {"no reference kind",
         [](FilterData& f) { f[FilterColumns::ElecRef] = false; f[FilterColumns::MagRef] = false; }, {"Other"}},
        {"remote only", [](FilterData& f) { f[FilterColumns::LocalRef] = false; }, {"Site 2"}},
        {"local only", [](FilterData& f) { f[FilterColumns::RemoteRef] = false; }, {"Site 10"}},
        {"neither remote nor local",
         [](FilterData& f) { f[FilterColumns::RemoteRef] = false; f[FilterColumns::LocalRef] = false; }, {}},
        {"tipper only", [](FilterData& f) { f[FilterColumns::TipperNotAvailable] = false; }, {"Site 2"}},
        {"neither tipper kind",
         [](FilterData& f) { f[FilterColumns::TipperAvailable] = false; f[FilterColumns::TipperNotAvailable] = false; },
         {}},
        {"processed exactly 12:34",
         [&](FilterData& f) { f[FilterColumns::StartRange] = true; f[FilterColumns::StartRangeType] = 2;
                              f[FilterColumns::StartDate] = minute; },
         {"Site 10", "Site 2"}},
        {"processed earlier than 12:34",
         [&](FilterData& f) { f[FilterColumns::StartRange] = true; f[FilterColumns::StartRangeType] = 0;
                              f[FilterColumns::StartDate] = minute; },
         {}},
        {"3 hours longer than 3",
         [](FilterData& f) { f[FilterColumns::ProcessDurationChecked] = true; f[FilterColumns::Duration] = 3u;
                             f[FilterColumns::DurationType] = 0; },
         {}},
        {"3 hours shorter than 3",
         [](FilterData& f) { f[FilterColumns::ProcessDurationChecked] = true; f[FilterColumns::Duration] = 3u;
                             f[FilterColumns::DurationType] = 1; },
         {}},
        {"3 hours exactly 3",
         [](FilterData& f) { f[FilterColumns::ProcessDurationChecked] = true; f[FilterColumns::Duration] = 3u;
                             f[FilterColumns::DurationType] = 2; },
         {"Site 10", "Site 2"}},
        {"only rejected workbenches",
         [](FilterData& f) { f[FilterColumns::StatusFilterChecked] = true; f[FilterColumns::Approved] = false;
                             f[FilterColumns::Unapproved] = false; },
         {}},
    };
    // A new FilterData for each case, so no case inherits an earlier case's changes.
    for (const auto& c : cases) {
        FilterData f;
        c.set(f);
        // A FilterData wrapped in a QVariant replaces the saved filter record. A QString sets the
        // search text and a QStringList sets the group.
        proxy.setFilter(QVariant::fromValue(f));
        EXPECT_EQ(sorted(shown(proxy)), c.expected) << c.what;
    }
    // A rejected workbench shows its site and only itself.
    sites[0]->getMask()->model()->setData(sites[0]->getMask()->model()->index(0, 0), int(ITEM_REJECTED), StatusRole);
    // Tells the proxy that row 0, columns 0 to 18, changed. Without this the proxy would not see
    // the new status.
    emit model.dataChanged(model.index(0, 0), model.index(0, 18));
    // Reapplies the record left by the last case, with approved and unapproved off, so now only
    // the rejected workbench passes.
    proxy.setFilter(QVariant::fromValue(proxy.filterRecord()));
    ASSERT_EQ(shown(proxy), QStringList{"Site 10"});
    // The site stays visible for its one rejected workbench, and that is its only child row.
    EXPECT_EQ(proxy.rowCount(proxy.index(0, 0)), 1);

    // An invalid value resets the record and keeps text and group.
    proxy.setFilter(QString("site"));
    // An invalid QVariant resets only the record. The search text "site" stays, and the default
    // record again hides Other.
    proxy.setFilter(QVariant());
    EXPECT_EQ(proxy.searchText(), "site");
    EXPECT_EQ(sorted(shown(proxy)), (QStringList{"Site 10", "Site 2"}));
}

TEST_F(ProcessDataProxyModelTest, SearchGroupsSortAndColumns) {
    ProcessDataProxyModel proxy(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setTechniqueFilter(ProcessDataProxyModel::MT);
    // The group holds all three sites and the record is the default, so only the reference-kind
    // rule from the first test limits the rows.
    proxy.setFilter(QVariant::fromValue(QStringList{orvtest::siteUuid(1), orvtest::siteUuid(2), orvtest::siteUuid(3)}));
    proxy.setFilter(QVariant::fromValue(FilterData()));

    // The proxy sorts naturally, "Site 2" before "Site 10", unlike the lexical sorted() helper.
    proxy.sort(0);
    EXPECT_EQ(shown(proxy), (QStringList{"Site 2", "Site 10"}));
    // Text matching ignores case: "SITE 1" matches "Site 10" but not "Site 2".
    proxy.setFilter(QString("SITE 1"));
    EXPECT_EQ(shown(proxy), QStringList{"Site 10"});
    // The current workbench's name is part of the row's text.
    proxy.setFilter(QString("unedited"));
    // Both sites that pass the default record match, so the workbench name is part of each of
    // their texts.
    EXPECT_EQ(shown(proxy).size(), 2);
    proxy.setFilter(QString());
    proxy.setFilter(QVariant::fromValue(QStringList{orvtest::siteUuid(2)}));
    EXPECT_EQ(shown(proxy), QStringList{"Site 2"});
    // A shown site keeps every workbench child row its source row has.
    EXPECT_EQ(proxy.rowCount(proxy.index(0, 0)), model.rowCount(model.indexOfSite(orvtest::siteUuid(2))));
    // Text and group apply together: "Site 10" is outside the group, so nothing is left.
    proxy.setFilter(QString("Site 10"));
    EXPECT_EQ(proxy.rowCount(), 0);

    // Columns of each technique.
    sbtest::StackedSiteData d;
    // Adds a CSAMT site to the same source model, named "Line", for a proxy that shows only CSAMT
    // rows.
    model.insertSites(QList<QSharedPointer<StackedProcessSite>>{sbtest::csamtSite(d, "{c}", "Line", "RE", "RH", "S")});
    ProcessDataProxyModel csamt(&model);
    QAbstractItemModelTester csamtTester(&csamt, QAbstractItemModelTester::FailureReportingMode::Fatal);
    csamt.setTechniqueFilter(ProcessDataProxyModel::CSAMT);
    ASSERT_EQ(csamt.rowCount(), 1);
    QList<int> columns;
    for (int c = 0; c < csamt.columnCount(); ++c)
        columns << csamt.mapToSource(csamt.index(0, c)).column();
    EXPECT_EQ(columns, (QList<int>{0, 6, 7, 8, 9, 13, 14, 15}));
    const QModelIndex site = csamt.index(0, 0);
    QList<int> under;
    for (int c = 0; c < csamt.columnCount(site); ++c)
        under << csamt.mapToSource(csamt.index(0, c, site)).column();
    // Rows under a site keep a different set of source columns than the site rows do.
    EXPECT_EQ(under, (QList<int>{0, 1, 3, 4, 5, 6, 7}));

    // A technique mask of 0 lets no site through.
    csamt.setTechniqueFilter(0);
    EXPECT_EQ(csamt.rowCount(), 0);

    // The base proxy alone knows no techniques: every MT and CSAMT site that passes its filters.
    BaseProcessDataProxyModel base(&model);
    QAbstractItemModelTester baseTester(&base, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A single setFilter call must emit filterChangeFinished exactly once.
    QSignalSpy finished(&base, &BaseProcessDataProxyModel::filterChangeFinished);
    base.setFilter(QString("line"));
    EXPECT_EQ(finished.count(), 1);
    // "line" matches only the CSAMT site's name, because no MT site name contains it.
    EXPECT_EQ(shown(base), QStringList{"Line"});
}
