// Processed-data tree nodes: columns, cells and roles of site and workbench rows, keys and
// guarded removal of MT site folders.
#include "sitebrowser/CSAMTProcessSiteNode.h"
#include "sitebrowser/JEXProcessSiteNode.h"
#include "sitebrowser/MTProcessSiteNode.h"
#include "sitebrowser/MTWorkbenchNode.h"
#include "sitebrowser/StackedWorkbenchNode.h"
#include "sitebrowser/TDEMProcessSiteNode.h"

#include "FakeStackedSites.h"
#include "common/VeltropUtil.h"
#include "sites/CPProxyModel.h"
#include "support/SyntheticProcessedSites.h"
#include "vtlib/base/SensorType.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Bounded by the field size with strnlen, so a name that fills the field without a terminator
// still ends inside it.
QString sensorName(int row) {
    const char* name = sensorArray[row].commercialName;
    return QString::fromLatin1(name, int(strnlen(name, sizeof sensorArray[row].commercialName)));
}
} // namespace

// Each node kind is checked against its column count and its type, read both from type() and from
// the NodeTypeRole of column 0.
TEST(ProcessDataNodeTest, ColumnCountsOfEveryNodeKind) {
    sbtest::StackedSiteData d;
    auto csamt = sbtest::csamtSite(d, "{c}", "S", "E", "H", "1");
    ProcessDataNode root;
    const struct {
        ProcessDataNode* node;
        int columns;
        int type;
    } cases[] = {
        {&root, 19, 0},
        {new MTProcessSiteNode(&root, {}), 10, 1},
        {new MTWorkbenchNode(&root, nullptr, 0), 3, 2},
        {new CSAMTProcessSiteNode(&root, csamt), 8, 3},
        {new StackedWorkbenchNode(&root, CSAMTWorkbenchNodeType, 0), 2, 4},
    };
    // The nodes built here are never passed to addChild, so the loop deletes each one itself after
    // its checks.
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->columnCount(), c.columns) << c.type;
        EXPECT_EQ(c.node->type(), c.type);
        EXPECT_EQ(c.node->data(0, NodeTypeRole).toInt(), c.type);
        if (c.node != &root)
            delete c.node;
    }
}

// The lambda changes the processing parameters written for the site: remote, primary-station Hz,
// magnetic reference and comb filter 60.
TEST(ProcessDataNodeTest, MTSiteRowReadsItsSite) {
    orvtest::ProcessedProject project;
    auto site = project.writeMTSite("Alpha", orvtest::siteUuid(1), 4, 8, [](ProcParams& p) {
        p.hasRemote = true;
        p.hzType = HZ_PRIMARY_STATION;
        p.referenceType = REFERENCE_MAGNETIC;
        p.combFilter = 60;
    });
    ASSERT_TRUE(site);
    ProcessDataNode root;
    auto* node = new MTProcessSiteNode(&root, site);
    // populate creates the workbench children before the node joins the root.
    node->populate();
    root.addChild(node);

    const auto text = [node](int c) { return node->data(c, Qt::DisplayRole).toString(); };
    // Column 0 joins the site name with the name of its active workbench, here workbench 0.
    EXPECT_EQ(text(0), "Alpha - (Unedited)");
    EXPECT_EQ(text(1), "Magnetic");
    EXPECT_EQ(text(2), site->procmetaHandler().getData().combFilterText);
    EXPECT_EQ(text(3), sensorName(site->getChannelInfo(Hx).channelInfo.sensorTypeIndex));
    EXPECT_EQ(text(4), "Yes");
    // Its vertical channel is declared, but its spectra hold no vertical field: no tipper.
    EXPECT_EQ(text(5), "No");
    // 1600000000 seconds since the epoch is 2020-09-13 12:26:40 UTC; the display drops the
    // seconds, and UserRole below gives the raw seconds.
    EXPECT_EQ(text(13), "2020-09-13 12:26");
    EXPECT_EQ(text(14), site->getStopTime(Qt::UTC).toString("yyyy-MM-dd hh:mm"));
    EXPECT_EQ(text(15), VeltropUtil::getDurationStr(site->getStartTime(Qt::UTC).secsTo(site->getStopTime(Qt::UTC)), false));
    // Column 17 shows the site object's address as 16 zero-padded hex digits.
    EXPECT_EQ(text(17), QString("0x%1").arg(quintptr(site.data()), 16, 16, QChar('0')));
    EXPECT_EQ(node->data(0, Qt::UserRole).toString(), orvtest::siteUuid(1));
    EXPECT_EQ(node->data(1, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(node->data(13, Qt::UserRole).toUInt(), 1600000000u);
    EXPECT_EQ(node->data(15, Qt::UserRole).toUInt(),
              uint(site->getStartTime(Qt::UTC).secsTo(site->getStopTime(Qt::UTC))));
    // Columns 17 and 18 both return the same site under UserRole, as the MT type and as the base
    // type.
    EXPECT_EQ(node->data(17, Qt::UserRole).value<QSharedPointer<MTProcessSite>>(), site);
    EXPECT_EQ(node->data(18, Qt::UserRole).value<QSharedPointer<ProcessSite>>(), site);
    EXPECT_FALSE(node->data(2, Qt::UserRole).isValid());
    EXPECT_EQ(node->data(0, ActiveWorkbenchRole).toUInt(), 0u);
    EXPECT_TRUE(node->data(0, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(node->childCount(), site->getWorkbenchView()->rowCount());
    EXPECT_EQ(node->getFingerprintList().first(), (SiteFingerprint{orvtest::siteUuid(1), 0}));

    // Values the saved metadata cannot hold but an older or damaged file can.
    ProcmetaData& meta = site->procmetaHandler().getData();
    meta.referenceType = ReferenceType(2);
    meta.processDateTime = QDateTime();
    // A sensor index of 99 falls back to the first sensor entry, as the check below expects.
    meta.channels[Hx].channelInfo.sensorTypeIndex = 99;
    EXPECT_EQ(text(1), "--");
    EXPECT_EQ(text(16), "Not available");
    EXPECT_EQ(text(3), sensorName(0));

    // Workbench 0 of a site: name, status, parameter text, its own roles and its site's flag.
    ProcessDataNode* wb = node->child(0);
    EXPECT_EQ(wb->data(0, Qt::DisplayRole).toString(), "Unedited");
    EXPECT_EQ(wb->data(1, Qt::DisplayRole), VeltropUtil::statusData(Qt::DisplayRole, site->getStatus()));
    EXPECT_EQ(wb->data(2, Qt::DisplayRole).toString(), "Resistivity/Impedance");
    // The open flag set on the site is what its workbench child reports under SiteOpenRole.
    node->setOpen(true);
    EXPECT_TRUE(wb->data(0, SiteOpenRole).toBool());
}

// The text depends on the id and the mode: workbench 0 in mode 1 reads "Resistivity/Impedance", id
// 3 gives one text per mode 0 to 2, and mode 7 gives "---".
TEST(ProcessDataNodeTest, WorkbenchParameterTexts) {
    orvtest::ProcessedProject project;
    auto site = project.writeMTSite("Beta", orvtest::siteUuid(2));
    ASSERT_TRUE(site);
    // A site node on the stack with no parent, only to serve as parent of the workbench nodes
    // below.
    MTProcessSiteNode node(nullptr, site);
    const struct {
        int id;
        int mode;
        const char* text;
    } cases[] = {{0, 1, "Resistivity/Impedance"}, {3, 0, "Resistivity"}, {3, 1, "Impedance"},
                 {3, 2, "Tipper"},                {3, 7, "---"}};
    for (const auto& c : cases) {
        MTWorkbenchNode wb(&node, site->getWorkbenchView(), c.id);
        EXPECT_EQ(wb.getParamText(c.mode), c.text) << c.id << " " << c.mode;
    }
}

// Warning lines alone show nothing; the icon and tooltip appear on both the site row and its
// workbench row only when the first field of the warnings is non-zero.
TEST(ProcessDataNodeTest, WarningsShowOnlyWithAFlagWord) {
    sbtest::StackedSiteData d;
    auto site = sbtest::tdemSite(d, "{t}", "Station T", "R1");
    ProcessDataNode root;
    auto* node = new TDEMProcessSiteNode(&root, site);
    node->populate();
    root.addChild(node);
    ProcessDataNode* wb = node->child(0);

    site->warnings = {0, {"only a note"}};
    for (ProcessDataNode* n : {static_cast<ProcessDataNode*>(node), wb}) {
        EXPECT_FALSE(n->data(0, Qt::DecorationRole).isValid());
        EXPECT_FALSE(n->data(0, Qt::ToolTipRole).isValid());
    }
    site->warnings = {1, {"1. first", "2. second"}};
    for (ProcessDataNode* n : {static_cast<ProcessDataNode*>(node), wb}) {
        EXPECT_TRUE(n->data(0, Qt::DecorationRole).isValid());
        // The tooltip puts a fixed header line before the warning lines, each on its own line.
        EXPECT_EQ(n->data(3, Qt::ToolTipRole).toString(),
                  "The following warnings were detected for this site:\n1. first\n2. second");
    }
}

TEST(ProcessDataNodeTest, StackedSiteRowsAndTheirWorkbenches) {
    sbtest::StackedSiteData dc, dt, dj;
    auto csamt = sbtest::csamtSite(dc, "{c}", "Line 3", "RE", "RH", "S77");
    csamt->model.current = 3;
    auto tdem = sbtest::tdemSite(dt, "{t}", "Station T", "RT", "RJ");
    auto jex = sbtest::jexSite(dj, "{j}", "Current", "RJ", 3);
    ProcessDataNode root;
    auto* c = new CSAMTProcessSiteNode(&root, csamt);
    auto* t = new TDEMProcessSiteNode(&root, tdem);
    auto* j = new JEXProcessSiteNode(&root, jex);
    for (StackedSiteNode* n : {static_cast<StackedSiteNode*>(c), static_cast<StackedSiteNode*>(t),
                               static_cast<StackedSiteNode*>(j)}) {
        n->populate();
        root.addChild(n);
    }
    // Only the workbenches of the site's own channel, by id.
    EXPECT_EQ(c->getFingerprintList(), (QList<SiteFingerprint>{{"{c}", 0}, {"{c}", 3}}));
    EXPECT_EQ(c->data(0, Qt::DisplayRole).toString(), "Line 3 - (RHH1 edit)");
    EXPECT_EQ(c->data(6, Qt::DisplayRole).toString(), "2001 - E1");
    EXPECT_EQ(c->data(7, Qt::DisplayRole).toString(), "2002 - H1");
    // The dipole centre 125.456 and length 50.0 are shown with two decimals: "125.46" and "50.00".
    EXPECT_EQ(c->data(8, Qt::DisplayRole).toString(), "125.46");
    EXPECT_EQ(c->data(9, Qt::DisplayRole).toString(), "50.00");
    // UserRole of the H column gives the recording id "RH" rather than the display text.
    EXPECT_EQ(c->data(7, Qt::UserRole).toString(), "RH");
    EXPECT_FALSE(c->data(2, Qt::UserRole).isValid());
    EXPECT_EQ(c->data(0, ActiveWorkbenchRole).toUInt(), 3u);
    EXPECT_TRUE(c->data(0, EditableRole).toBool());
    // Stacked workbench children are looked up by their id written as a string.
    ProcessDataNode* edited = c->childByID("3");
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->data(1, Qt::DisplayRole), VeltropUtil::statusData(Qt::DisplayRole, ITEM_REJECTED));
    EXPECT_EQ(edited->data(1, Qt::UserRole).toInt(), int(ITEM_REJECTED));

    EXPECT_EQ(t->data(0, Qt::DisplayRole).toString(), "Station T - (Unedited)");
    EXPECT_EQ(t->data(10, Qt::DisplayRole).toString(), "3001 - T1");
    EXPECT_EQ(t->data(11, Qt::DisplayRole).toString(), "4001 - J1");
    EXPECT_EQ(t->data(11, Qt::UserRole).toString(), "RJ");
    EXPECT_FALSE(t->data(12, Qt::DisplayRole).isValid()); // no transmitter schedule

    // A JEX site names one fingerprint whatever its rows; its workbenches are keyed by name.
    EXPECT_EQ(j->childCount(), 3);
    // The three JEX rows give one fingerprint, with workbench 0.
    EXPECT_EQ(j->getFingerprintList(), (QList<SiteFingerprint>{{"{j}", 0}}));
    EXPECT_EQ(j->data(0, Qt::DisplayRole).toString(), "Current");
    EXPECT_FALSE(j->data(13, Qt::DisplayRole).isValid());
    EXPECT_FALSE(j->data(0, WarningsRole).isValid());
    EXPECT_FALSE(j->data(0, EditableRole).toBool());
    // JEX children are found by name: "Jex 2" is row 2.
    EXPECT_EQ(j->childByID("Jex 2"), j->child(2));
}

TEST(ProcessDataNodeTest, RemovingRowsKeepsKeysAndTouchesOnlyTheSitesOwnFolder) {
    orvtest::ProcessedProject project;
    auto good = project.writeMTSite("Good", orvtest::siteUuid(1));
    ASSERT_TRUE(good);
    // Sites whose path is empty or outside the project: their rows go, nothing on disk does.
    ProcmetaHandler h;
    h.getData().uuid = orvtest::siteUuid(2);
    h.getData().loadFailed = false;
    auto empty = QSharedPointer<MTProcessSite>::create(QString(), h);
    h.getData().uuid = orvtest::siteUuid(3);
    const QString outside = QString::fromStdString(project.dir.path()) + "/elsewhere";
    QDir().mkpath(outside);
    auto elsewhere = QSharedPointer<MTProcessSite>::create(outside, h);

    ProcessDataNode root;
    for (const auto& s : {good, empty, elsewhere})
        root.addChild(new MTProcessSiteNode(&root, s));
    // The current directory is recorded so that removing the site with an empty path can be
    // checked to leave it alone.
    const QString cwdMarker = QDir::currentPath();
    // Removes two rows from row 1 on, the empty-path and outside sites; their rows go while every
    // folder stays.
    root.removeChildren(1, 2);
    EXPECT_EQ(root.childCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(cwdMarker));
    EXPECT_TRUE(QFileInfo::exists(good->getFolderPath()));
    // The remaining row is still found by its uuid, and the removed outside site's uuid no longer
    // resolves.
    EXPECT_EQ(root.childByID(orvtest::siteUuid(1)), root.child(0));
    EXPECT_EQ(root.childByID(orvtest::siteUuid(3)), nullptr);

    // Removing the site inside the project deletes only that site's folder; the project's sites
    // folder remains.
    root.removeChildren(0, 1);
    EXPECT_FALSE(QFileInfo::exists(good->getFolderPath()));
    EXPECT_TRUE(QFileInfo::exists(project.sitesPath()));
}
