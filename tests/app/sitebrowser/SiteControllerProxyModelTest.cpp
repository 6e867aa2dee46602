// The site controllers' proxy: which site rows stay for each kind of look-up.
#include "sitebrowser/SiteControllerProxyModel.h"

#include "FakeStackedSites.h"
#include "sitebrowser/ProcessDataModel.h"
#include "support/SyntheticProcessedSites.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {
// Reads the Qt::UserRole id of each top-level row only, since no parent index is passed. It sorts
// the ids so each expected list can be written without regard to the proxy's row order.
QStringList keptSites(const QAbstractItemModel& proxy) {
    QStringList ids;
    for (int r = 0; r < proxy.rowCount(); ++r)
        ids << proxy.index(r, 0).data(Qt::UserRole).toString();
    ids.sort();
    return ids;
}
} // namespace

TEST(SiteControllerProxyModelTest, FilterKindsTable) {
    orvtest::ProcessedProject project;
    auto mt = project.writeMTSite("Line 7 MT", orvtest::siteUuid(1), 2, 4);
    ASSERT_TRUE(mt);
    sbtest::StackedSiteData dc, dt, dj;
    auto csamt = sbtest::csamtSite(dc, "{c}", "LINE 7", "RE1", "RH1", "SER-1234");
    auto tdem = sbtest::tdemSite(dt, "{t}", "Station 9", "RT1", "RJ1");
    auto jex = sbtest::jexSite(dj, "{j}", "Line 7 current", "RJ1", 2);
    ProcessDataModel model;
    model.insertSites(QList<QSharedPointer<MTProcessSite>>{mt});
    model.insertSites(QList<QSharedPointer<StackedProcessSite>>{csamt, tdem, jex});

    SiteControllerProxyModel proxy(&model);
    // In Fatal mode the tester stops the test at the first model-consistency breach, so every
    // setFilter call in the loop below is also checked for correct row insert and remove
    // signalling.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(proxy.srcModel(), &model);
    using F = SiteControllerProxyModel;
    // Each case sets one filter kind and text, then lists the sorted ids of the top-level rows
    // that should remain. The expectations also fix the matching rules. "SER" keeps nothing where
    // "SER-1234" keeps {c}, so a part of a serial is not enough. "rj1" keeps nothing where "RJ1"
    // keeps {j} and {t}, so case matters for that kind. An empty name or instrument text keeps {c}
    // and {t} but still drops the MT and JEX rows.
    const struct {
        F::SiteControllerFilter kind;
        const char* text;
        QStringList kept;
    } cases[] = {
        {F::ByName, "", {"{c}", "{t}"}},
        {F::ByName, "line 7", {"{c}"}}, // the MT and JEX rows never pass by name
        {F::BySensorSerial, "SER-1234", {"{c}"}},
        {F::BySensorSerial, "SER", {}},
        {F::ByInstrumentId, "2001", {"{c}"}},
        {F::ByInstrumentId, "", {"{c}", "{t}"}},
        {F::ByERecording, "RE1", {"{c}"}},
        {F::ByERecording, "RH1", {}},
        {F::ByHRecording, "RH1", {"{c}"}},
        {F::ByHRecording, "RT1", {"{t}"}},
        {F::ByAnyRecording, "RH1", {"{c}"}},
        {F::ByAnyRecording, "RJ1", {"{t}"}},
        {F::ByJexRecording, "RJ1", {"{j}", "{t}"}},
        {F::ByJexRecording, "rj1", {}},
    };
    // The failure message carries the kind as a number and the text, so a failing row of the table
    // can be found.
    for (const auto& c : cases) {
        proxy.setFilter(c.text, c.kind);
        EXPECT_EQ(keptSites(proxy), c.kept) << int(c.kind) << " " << c.text;
    }
    // Workbench rows are judged by their site; the recording kinds read the row itself.
    proxy.setFilter("", F::ByName);
    // Under the empty name filter the first kept row is expected to have two children. After
    // filtering by E recording RE1 the first row has none, because that kind tests each child row
    // on its own.
    const QModelIndex c = proxy.index(0, 0);
    EXPECT_EQ(proxy.rowCount(c), 2);
    proxy.setFilter("RE1", F::ByERecording);
    EXPECT_EQ(proxy.rowCount(proxy.index(0, 0)), 0);

    // The data-node filter stays in force when setFilter is called afterwards. An empty name
    // filter that kept {c} and {t} above now keeps only {c}.
    proxy.setDataNodeFilter({3, 4, 7, 8});
    proxy.setFilter("", F::ByName);
    EXPECT_EQ(keptSites(proxy), QStringList{"{c}"});
}
