/*
 * Checks how TDEMSiteController turns TDEM recordings in the fixture's recording model into
 * process sites in the site model, and how it reacts when rows of that model are removed. The
 * fixture wires one controller to both models. Its helpers read sites back through the site
 * column's Qt::UserRole data, cast to TDEMProcessSite. Tests cover site ids, names and processing
 * metadata, the azimuth and time-zone fields, the pairing with a linked JEX recording, and the
 * rebuilding or dropping of sites when recordings go away.
 */
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"

#include "sitebrowser/ProcessDataRoles.h"
#include "vtlib/base/ProcessingComponents.h"

#include "TdemFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>

#include <cmath>

using namespace tdemtest;

namespace {

class TdemControllerTest : public TdemProject {
protected:
    QStringList siteIds() const { return sites.siteIds(); }
    // Gives a null pointer when the row's site is not a TDEMProcessSite, since objectCast yields
    // an empty pointer on a type mismatch.
    QSharedPointer<TDEMProcessSite> siteAt(int row) const {
        return sites.index(row, SiteColumn).data(Qt::UserRole).value<QSharedPointer<ProcessSite>>().objectCast<TDEMProcessSite>();
    }
    // An unknown id gives an invalid index and so a null pointer, rather than reading a row that
    // does not exist.
    QSharedPointer<TDEMProcessSite> siteById(const QString& id) const {
        const QModelIndex i = sites.indexOfSite(id);
        return i.isValid() ? siteAt(i.row()) : nullptr;
    }
    // Reads the transmitter-link cell of a recording row; the inherited link() overloads that
    // create links stay usable through the using-declaration below.
    QVariant link(const QModelIndex& rec) const { return rec.sibling(rec.row(), RecordingDataCol::TxLink).data(); }
    using TdemProject::link;

    // Base-class members are built first, so both models exist before the controller receives
    // their pointers.
    TDEMSiteController controller{&model, &sites};
};

const uint32_t kT0 = 1600000000u;

} // namespace

TEST_F(TdemControllerTest, OneSitePerSwitchedOnMagneticChannelInsertedOnce) {
    auto& r = tdem("Station7", kT0);
    const QModelIndex rec = load(r);
    // A second call for the same recording must not duplicate the site: the id list holds one
    // entry, the recording id plus the channel tag.
    controller.generateSites(QList<QModelIndex>{rec});
    controller.generateSites(QList<QModelIndex>{rec});
    ASSERT_EQ(siteIds(), QStringList{id(rec) + "_H1"});
    auto site = siteAt(0);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->getName(), "Station7 - H1");
    EXPECT_EQ(site->getSiteType(), PSITE_TDEM);
    const ProcmetaData& meta = site->procmetaHandler().getData();
    EXPECT_EQ(meta.processType, 5);
    EXPECT_EQ(meta.channels.keys(), QList<ProcessingComponents>{TdemChan});
    EXPECT_EQ(meta.channels.value(TdemChan).channelInfo.tag, "H1");
    EXPECT_EQ(meta.localTime, 0);
    EXPECT_EQ(meta.localTimeText, "GPS");
    EXPECT_EQ(meta.timeZoneOffset, 0);
    EXPECT_EQ(meta.duration, 600);
    // The site folder is the channel folder.
    EXPECT_EQ(QDir(site->getFolderPath()).absolutePath(), QDir(qs(r.channelFolder(r.channel("H1")))).absolutePath());
    // The tree lists its workbench "Unedited".
    EXPECT_EQ(sites.rowCount(sites.index(0, 0)), 1);
}

TEST_F(TdemControllerTest, AzimuthInRadiansAndZonesAtTheStopTime) {
    const struct {
        const char* zone;
        int localTime;
        const char* label;
        uint32_t start;
        int offset; // at the stop time
    } cases[] = {
        {"", 0, "GPS", kT0, 0},
        {"Asia/Tokyo", 1, "Local Time", kT0, 9 * 3600},
        // 2020-11-01 08:55 UTC, ten minutes before the clocks go back: the stop holds -8 h
        {"America/Vancouver", 1, "Local Time", 1604220900u, -8 * 3600},
    };
    // GPS keeps offset 0, while a named zone switches to local time. At the Vancouver start the
    // zone is still on daylight time (-7 h), so the -8 h expectation holds only if the offset is
    // taken at the stop.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        TdemLayout layout;
        layout.timezone = c.zone;
        // The counter gives each case its own station name so the recordings in the shared model
        // stay apart; the trailing 2 is the stack count.
        auto& r = tdem("Z" + std::to_string(n++), c.start, layout, 2);
        const QModelIndex rec = load(r);
        // The azimuth is entered in degrees, and the ASSERT confirms the model stored it before
        // the controller reads it.
        model.setData(model.index(0, ChannelDataCols::ChanAzimuth, rec), 90.0);
        ASSERT_DOUBLE_EQ(model.index(0, ChannelDataCols::ChanAzimuth, rec).data().toDouble(), 90.0);
        const auto list = controller.generateSites(rec);
        ASSERT_EQ(list.size(), 1);
        const ProcmetaData& meta = list[0]->procmetaHandler().getData();
        EXPECT_EQ(meta.localTime, c.localTime);
        EXPECT_EQ(meta.localTimeText, c.label);
        EXPECT_EQ(meta.timeZoneOffset, c.offset);
        // 90 degrees must reach the channel metadata as pi/2 radians.
        EXPECT_NEAR(meta.channels.value(TdemChan).azimuth, M_PI / 2, 1e-12);
    }
}

TEST_F(TdemControllerTest, LinkedJexRecordingAndRemovals) {
    auto& j = jex("J", kT0);
    j.channel("C1").stacks = stacks(2, kT0 + 1, [](double) { return 1.0; });
    const QModelIndex jexRow = load(j);
    const QModelIndex a = load(tdem("A", kT0));
    const QModelIndex b = load(tdem("B", kT0));
    const QModelIndex c = load(tdem("C", kT0));
    // Only A and B are linked to the JEX recording; C stays unlinked as the control.
    link(a, jexRow);
    link(b, jexRow);
    const QString idA = id(a), idB = id(b), idC = id(c), idJ = id(jexRow);
    controller.generateSites({a, b, c});
    ASSERT_EQ(siteIds(), QStringList({idA + "_H1", idB + "_H1", idC + "_H1"}));
    auto siteA = siteById(idA + "_H1");
    const ProcmetaData& meta = siteA->procmetaHandler().getData();
    // A linked site has both the TDEM channel and JEX channel C1. It keeps the JEX recording's id
    // in its metadata and in the site model's JEX column.
    EXPECT_EQ(meta.channels.keys(), QList<ProcessingComponents>({TdemChan, JexChan}));
    EXPECT_EQ(meta.channels.value(JexChan).channelInfo.tag, "C1");
    EXPECT_EQ(meta.recordingIds.value(JexChan), idJ);
    EXPECT_EQ(sites.index(0, JexRecordingColumn).data(Qt::UserRole).toString(), idJ);

    // Channel rows going: nothing happens.
    controller.removeSites(a, 0, 0);
    // A removal under a recording parent, rows 0..0, stands for channel rows leaving, and all
    // three sites must survive it.
    EXPECT_EQ(siteIds().size(), 3);

    // The JEX recording goes: its TDEM sites are rebuilt once each without it, the links cleared.
    const auto siteC = siteById(idC + "_H1");
    // Counts inserts during the JEX removal, so rebuilt sites can be told apart from kept ones.
    QSignalSpy inserted(&sites, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(model.removeRows(jexRow.row(), 1));
    const QModelIndex a2 = model.recIndex(idA), b2 = model.recIndex(idB);
    EXPECT_FALSE(link(a2).isValid());
    EXPECT_FALSE(link(b2).isValid());
    QStringList ids = siteIds();
    ids.sort();
    EXPECT_EQ(ids, QStringList({idA + "_H1", idB + "_H1", idC + "_H1"}));
    int insertedSites = 0;
    // Only inserts with an invalid parent are sites; child rows such as workbenches are skipped.
    // Each signal covers rows first..last, so a one-row insert adds last - first + 1 = 1.
    for (const auto& args : inserted)
        if (!args.at(0).toModelIndex().isValid())
            insertedSites += args.at(2).toInt() - args.at(1).toInt() + 1;
    EXPECT_EQ(insertedSites, 2) << "one new site per unlinked recording";
    for (const QString& rebuilt : {idA, idB}) {
        auto s = siteById(rebuilt + "_H1");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->procmetaHandler().getData().channels.keys(), QList<ProcessingComponents>{TdemChan});
    }
    // Pointer equality shows that C's site object was kept rather than replaced.
    EXPECT_EQ(siteById(idC + "_H1"), siteC) << "C untouched";

    // A TDEM recording goes: only its own sites.
    ASSERT_TRUE(model.removeRows(model.recIndex(idB).row(), 1));
    // Removing B drops only B's site.
    ids = siteIds();
    ids.sort();
    EXPECT_EQ(ids, QStringList({idA + "_H1", idC + "_H1"}));
}
