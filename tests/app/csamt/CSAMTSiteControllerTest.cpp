// The CSAMT site controller over a real recording library: which sites it builds from which
// channels, and how it keeps them in step with removed recordings, edits and calibrations.
#include "CsamtProjectFixture.h"

#include "calibration/CalDataItem.h"
#include "sitebrowser/SiteControllerProxyModel.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace csamtproject;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

constexpr uint32_t kT0 = 1600000000u;

// Returns a sorted copy. The parameter is taken by value, so the caller's list is left as it was;
// tests use it where the order of sites is not what they check.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Joins the first argument of every captured emission (a list of site ids) into one sorted list. A
// change reported over several signals then compares equal to one reported at once: emissions
// {"x_E2"} and {"x_E1"} give {"x_E1", "x_E2"}.
QStringList spyIds(const QSignalSpy& spy) {
    QStringList ids;
    for (const auto& args : spy)
        ids += args.at(0).toStringList();
    return sorted(ids);
}

} // namespace

// Three recordings give no site in the expected list: A's E4 (also passed as the sixth argument),
// the JEX recording j0 with C10 and C20, and the MT recording. JEX sites come before the CSAMT
// ones.
TEST(CSAMTSiteController, BuildsOneSitePerEnabledDipoleWithTheSourceMagneticChannel) {
    Project p;
    // A records E1 to E4 plus H1 and H2; naming E4 again in the sixth argument is what leaves A_E4
    // out of the expected ids.
    auto& a = p.csamt("10231", kT0, {"E1", "E2", "E3", "E4"}, {"H1", "H2"}, nullptr, {"E4"});
    const MagSource fromA{a.folderName(), "H2"};
    // B records no magnetic channel of its own, so each of its sites must take H2 from A through
    // fromA.
    auto& b = p.csamt("10232", kT0 + 10, {"E1", "E2"}, {}, &fromA);
    // Only j1 is given a fourth argument, "KX3", which comes back below as the JEX site's name.
    auto& j1 = p.jex("501", kT0 + 20, {"C1"}, "KX3");
    auto& j2 = p.jex("502", kT0 + 30, {"C2", "C3"});
    // As with magnetic channels in the next test, j2 gives a site for C2 only, and j0, whose tags
    // both end in 0, gives none.
    auto& j0 = p.jex("503", kT0 + 40, {"C10", "C20"});
    auto& mt = p.mt("10233", kT0 + 50);
    p.load({&a, &b, &j1, &j2, &j0, &mt});

    const QString A = Project::id(a), B = Project::id(b);
    // JEX sites first, then the CSAMT sites of each recording in channel order.
    EXPECT_EQ(p.siteIds(), QStringList({Project::id(j1) + "_C1", Project::id(j2) + "_C2", A + "_E1", A + "_E2",
                                        A + "_E3", B + "_E1", B + "_E2"}));

    // Covers A's three sites and one of B's; B_E2 is built the same way as B_E1.
    for (const QString& id : {A + "_E1", A + "_E2", A + "_E3", B + "_E1"}) {
        const auto site = p.csamtSite(id);
        ASSERT_TRUE(site) << id.toStdString();
        const ProcmetaData& d = site->procmetaHandler().getData();
        EXPECT_EQ(d.processType, 4);
        EXPECT_FALSE(d.loadFailed);
        // section('_', 0, -2) drops only the last underscore field, so "X_E1" gives the recording
        // id "X" even if X itself holds underscores. section('_', -1) gives the tag "E1".
        EXPECT_EQ(d.recordingIds.value(CsamtE), id.section('_', 0, -2));
        EXPECT_EQ(site->getChanData(CsamtE, CC::ChanTag, Qt::DisplayRole).toString(), id.section('_', -1));
        // A's own default H1; B's named source, A's H2.
        const bool ofB = id.startsWith(B);
        // The magnetic recording is A for both sets: A uses its own channel and B borrows from A,
        // so A appears in recordingItems for B's sites too.
        EXPECT_EQ(d.recordingIds.value(CsamtH), A);
        EXPECT_EQ(site->getChanData(CsamtH, CC::ChanTag, Qt::DisplayRole).toString(), ofB ? "H2" : "H1");
        // The site must hold the magnetic channel's model item, not only the id of its recording.
        ASSERT_NE(d.channels.value(CsamtH).channelItem, nullptr);
        EXPECT_EQ(d.recordingItems.value(A)->data(RC::UniqueID, Qt::DisplayRole).toString(), A);
    }

    // objectCast gives null if the site is not a JEXProcessSite, and the assertion stops the test
    // there.
    const auto jexSite = p.site(Project::id(j1) + "_C1").objectCast<JEXProcessSite>();
    ASSERT_TRUE(jexSite);
    EXPECT_EQ(jexSite->getSiteName(), "KX3");
    EXPECT_EQ(jexSite->procmetaHandler().getData().processType, 4);
    // The site's location must equal the coordinate kept under Qt::UserRole in the Location column
    // of j1's library row.
    EXPECT_EQ(jexSite->procmetaHandler().getData().location,
              p.rec(j1).sibling(p.rec(j1).row(), RC::Location).data(Qt::UserRole).value<QGeoCoordinate>());
}

// Each case is its own recording with E1 and the listed magnetic tags. The chosen tag ignores
// order ({H2, H1} gives H1), and tags ending in 0 never qualify ({H10, H20} gives empty text, the
// same as no tags at all).
TEST(CSAMTSiteController, ChannelOfATypeTakesTheSmallestNonZeroFinalDigit) {
    struct Case {
        std::vector<std::string> tags;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"H1", "H2"}, "H1"}, {{"H2", "H1"}, "H1"}, {{"H10", "H20"}, ""}, {{"H3"}, "H3"}, {{}, ""}};
    Project p;
    std::vector<orvtest::SyntheticRecording*> list;
    uint32_t t = kT0;
    // t += 100 gives every case its own start time although all of them share serial 10231.
    for (const Case& c : cases)
        list.push_back(&p.csamt("10231", t += 100, {"E1"}, c.tags));
    p.load(list);
    for (size_t i = 0; i < cases.size(); ++i) {
        // list[i] and cases[i] match by position, so each lookup is checked against its own case;
        // << i names the failing case.
        const QModelIndex chan = p.controller->getChan(p.rec(*list[i]), CHANNEL_TYPE_MAGNETIC);
        EXPECT_EQ(chan.sibling(chan.row(), CC::ChanTag).data().toString(), cases[i].expected) << i;
    }
}

TEST(CSAMTSiteController, MagneticSourceWithoutTagComesFromTheNamedRecording) {
    Project p;
    auto& source = p.csamt("10240", kT0, {}, {"H1", "H2"});
    // An empty tag leaves the choice to the source: of H1 and H2 it is expected to pick H1.
    const MagSource noTag{source.folderName(), ""};
    // A folder name that no loaded recording has.
    const MagSource missing{"99999_2001-01-01-000000", ""};
    // The source recording exists but has no H5.
    const MagSource missingTag{source.folderName(), "H5"};
    auto& e = p.csamt("10241", kT0 + 10, {"E1"}, {"H3"}, &noTag);
    auto& lost = p.csamt("10242", kT0 + 20, {"E1"}, {"H1"}, &missing);
    // wrongTag records its own H1, yet it is expected to get no site: a named source that cannot
    // be found is not replaced by the local channel.
    auto& wrongTag = p.csamt("10243", kT0 + 30, {"E1"}, {"H1"}, &missingTag);
    p.load({&source, &e, &lost, &wrongTag});

    const auto site = p.csamtSite(Project::id(e) + "_E1");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->procmetaHandler().getData().recordingIds.value(CsamtH), Project::id(source))
        << "not the electric recording's own H3";
    EXPECT_EQ(site->getChanData(CsamtH, CC::ChanTag, Qt::DisplayRole).toString(), "H1");
    // indexOfSite gives an invalid index when no site has that id.
    EXPECT_FALSE(p.sites.indexOfSite(Project::id(lost) + "_E1").isValid());
    EXPECT_FALSE(p.sites.indexOfSite(Project::id(wrongTag) + "_E1").isValid());
}

TEST(CSAMTSiteController, TimeZoneLabelAndTheOffsetInForceAtTheStop) {
    Project p;
    auto& utc = p.csamt("10231", kT0, {"E1"}, {"H1"});
    // 2020-11-01 07:00 UTC to 11:00 UTC: Vancouver leaves daylight-saving time at 09:00 UTC.
    auto& zoned = p.csamt("10232", 1604214000u, {"E1"}, {"H1"}, nullptr, {}, "America/Vancouver");
    // Four hours from 07:00 UTC ends at 11:00 UTC, after the 09:00 switch.
    zoned.durationSeconds = 4 * 3600;
    p.load({&utc, &zoned});

    const ProcmetaData u = p.csamtSite(Project::id(utc) + "_E1")->procmetaHandler().getData();
    // A recording without a zone is labelled "GPS" with localTime 0 and keeps its default length
    // of 120 seconds.
    EXPECT_EQ(u.localTimeText, "GPS");
    EXPECT_EQ(u.localTime, 0);
    EXPECT_EQ(u.duration, 120);
    const ProcmetaData z = p.csamtSite(Project::id(zoned) + "_E1")->procmetaHandler().getData();
    EXPECT_EQ(z.localTimeText, "Local Time");
    EXPECT_EQ(z.localTime, 1);
    EXPECT_EQ(z.duration, 4 * 3600);
    // The offset is taken at the stop, so standard time applies: -8 h rather than the -7 h in
    // force at the start.
    EXPECT_EQ(z.timeZoneOffset, -8 * 3600) << "standard time at the stop, not daylight time at the start";
}

// Removing, editing and re-sensing recordings, one project through the whole story.
TEST(CSAMTSiteController, KeepsSitesInStepWithTheLibrary) {
    Project p;
    auto& a = p.csamt("10231", kT0, {"E1", "E2"}, {"H1"});
    const MagSource fromA{a.folderName(), "H1"};
    auto& b = p.csamt("10232", kT0 + 10, {"E1"}, {}, &fromA);
    auto& c = p.csamt("10233", kT0 + 20, {"E1", "E2"}, {"H1"});
    auto& j = p.jex("501", kT0 + 30, {"C1"});
    auto& mt = p.mt("10234", kT0 + 40);
    // Six sites: A_E1, A_E2, B_E1, C_E1, C_E2 and J_C1. The MT recording adds none.
    p.load({&a, &b, &c, &j, &mt});
    const QString A = Project::id(a), B = Project::id(b), C = Project::id(c), J = Project::id(j);
    ASSERT_EQ(p.siteIds().size(), 6);
    CSAMTSiteController& ctl = *p.controller;
    // The spies are attached after loading, so signals sent while the sites were first built are
    // not counted.
    QSignalSpy located(&ctl, &CSAMTSiteController::sitesLocationUpdated);
    QSignalSpy output(&ctl, &CSAMTSiteController::sitesOutputUpdated);

    // B_E1 counts among A's sites because its magnetic channel comes from A.
    EXPECT_EQ(ctl.getCSAMTSiteIDFromRec(A), QSet<QString>({A + "_E1", A + "_E2", B + "_E1"}));

    // With a recording and tags, only those sites are reported through sitesOutputUpdated, in one
    // emission, and no location signal is sent.
    ctl.metaDataUpdated(C, {"E1"}, false);
    EXPECT_EQ(located.count(), 0);
    ASSERT_EQ(output.count(), 1);
    EXPECT_EQ(output.takeFirst().at(0).toStringList(), QStringList({C + "_E1"}));

    // Without arguments the call emits one location signal and no output signal.
    ctl.metaDataUpdated();
    EXPECT_EQ(located.count(), 1);
    EXPECT_EQ(output.count(), 0);

    ctl.sensorUpdated(A);
    EXPECT_EQ(output.count(), 0) << "no tags: nothing to rebuild";
    // Naming A's H1 reaches every site that uses it, B_E1 included.
    ctl.sensorUpdated(A, {"H1"});
    ASSERT_EQ(output.count(), 1);
    EXPECT_EQ(spyIds(output), QStringList({A + "_E1", A + "_E2", B + "_E1"}));
    output.clear();

    // Every CSAMT site is reported, and none is reported twice; J_C1 is not among them.
    ctl.calibrationUpdated();
    EXPECT_EQ(spyIds(output), QStringList({A + "_E1", A + "_E2", B + "_E1", C + "_E1", C + "_E2"}));
    output.clear();

    // Removing an MT recording removes nothing; a JEX recording only its own site.
    p.recordings.removeRows(p.rec(mt).row(), 1);
    // The MT recording had no site, so the count stays at six.
    EXPECT_EQ(p.siteIds().size(), 6);
    p.recordings.removeRows(p.rec(j).row(), 1);
    EXPECT_EQ(sorted(p.siteIds()), QStringList({A + "_E1", A + "_E2", B + "_E1", C + "_E1", C + "_E2"}));

    // A is B's magnetic source: both sets go, C stays.
    p.recordings.removeRows(p.rec(a).row(), 1);
    EXPECT_EQ(sorted(p.siteIds()), QStringList({C + "_E1", C + "_E2"}));

    // A rebuild keeps the ids; an id no longer in the library only deletes.
    p.controller->rebuildSiteFromRec(C);
    EXPECT_EQ(sorted(p.siteIds()), QStringList({C + "_E1", C + "_E2"}));
    // B is still in the library, but its named source A is gone, so rebuilding B adds no site, as
    // with the missing source in the earlier test.
    p.controller->rebuildSiteFromRec(B);
    EXPECT_EQ(sorted(p.siteIds()), QStringList({C + "_E1", C + "_E2"}));

    // Cleared so that only the grid-origin signal below is counted.
    located.clear();
    p.recordings.removeRows(p.rec(c).row(), 1);
    EXPECT_TRUE(p.siteIds().isEmpty());
    ctl.gridOriginUpdated();
    EXPECT_EQ(located.count(), 1) << "emitted even without sites";
    // With no sites left, calibrationUpdated emits nothing, unlike gridOriginUpdated above.
    ctl.calibrationUpdated();
    EXPECT_EQ(output.count(), 0);
}

TEST(CSAMTSiteController, RemovingSeveralRecordingsAtOnceRemovesEverySiteOfThem) {
    Project p;
    auto& a = p.csamt("10231", kT0, {"E1", "E2"}, {"H1"});
    auto& b = p.csamt("10232", kT0 + 10, {"E1"}, {"H1"});
    auto& j = p.jex("501", kT0 + 20, {"C1"});
    auto& c = p.csamt("10233", kT0 + 30, {"E1"}, {"H1"});
    p.load({&a, &b, &j, &c});
    const QString C = Project::id(c);
    // Five sites: A_E1, A_E2, B_E1, J_C1 and C_E1.
    ASSERT_EQ(p.siteIds().size(), 5);
    // The library removes one recording per call; a larger range comes from other models.
    const int first = p.rec(a).row(), last = p.rec(j).row();
    ASSERT_EQ(last - first, 2);
    // An invalid parent means top-level recording rows. Every site of A, B and J goes, including
    // the JEX one, and C's stays.
    p.controller->recordingRemoved(QModelIndex(), first, last);
    EXPECT_EQ(p.siteIds(), QStringList({C + "_E1"}));

    // Channel rows remove nothing.
    p.controller->recordingRemoved(p.rec(c), 0, 1);
    EXPECT_EQ(p.siteIds(), QStringList({C + "_E1"}));

    // Calibration reports only C_E1, so none of the removed sites is still held by the controller.
    QSignalSpy output(p.controller.get(), &CSAMTSiteController::sitesOutputUpdated);
    p.controller->calibrationUpdated();
    EXPECT_EQ(spyIds(output), QStringList({C + "_E1"}));
}

TEST(CSAMTSiteController, DeletingTheSitesOfARecordingRemovesExactlyThoseSites) {
    Project p;
    auto& a = p.csamt("10231", kT0, {"E1", "E2", "E3"}, {"H1"});
    auto& b = p.csamt("10232", kT0 + 10, {"E1", "E2"}, {"H1"});
    p.load({&a, &b});
    const QString A = Project::id(a), B = Project::id(b);
    // The selector sorts: descending names put A's last site first.
    p.controller->siteSelector()->sort(NameColumn, Qt::DescendingOrder);
    p.controller->deleteSitesByRecId(A);
    EXPECT_EQ(p.siteIds(), QStringList({B + "_E1", B + "_E2"}));
    p.controller->rebuildSiteFromRec(A);
    // The rebuilt sites of A are added after B's.
    EXPECT_EQ(p.siteIds(), QStringList({B + "_E1", B + "_E2", A + "_E1", A + "_E2", A + "_E3"}));
    // Going through magSourceUpdated with B's row takes B's sites out and adds them again after
    // A's, as the new order shows.
    p.controller->magSourceUpdated(p.rec(b));
    EXPECT_EQ(p.siteIds(), QStringList({A + "_E1", A + "_E2", A + "_E3", B + "_E1", B + "_E2"}));
}

namespace {

// A receiver calibration file of `serial` in the project's calibration folder.
QString writeRxCal(const Project& p, const QString& name, const std::string& serial, uint8_t rating) {
    // Writes a calibration file for E1, E2 and H1 under the given serial and rating, with the same
    // three-point response for each. The file goes into the project's calibration folder, and the
    // full path is returned so tests can compare it with the model's paths.
    calfix::UniversalFile u;
    u.fileType = 6;
    u.instSerial = serial;
    u.rating = rating;
    for (const char* t : {"E1", "E2", "H1"}) {
        calfix::Tag tag;
        tag.tag = t;
        tag.responses.push_back({"LBL", {{1000.0f, 1.0f, 0.1f}, {10.0f, 0.9f, 0.2f}, {0.1f, 0.5f, 0.3f}}});
        u.tags.push_back(tag);
    }
    // The full path matches what calFileRow rebuilds through calDir().absoluteFilePath.
    const QString path = p.calPath() + "/" + name;
    orvtest::writeFileBytes(path.toStdString(), calfix::universalBytes(u));
    return path;
}

// The calibration model's row of a file, as the calibration tab hands it on.
QModelIndex calFileRow(const CalibrationModel& m, const QString& path) {
    // Searches three levels, top rows then serial rows then file rows, comparing column 1 of each
    // file row against the path. It returns that row's column-0 index, or an invalid index when
    // the file is gone, as after a deletion.
    for (int t = 0; t < m.rowCount(); ++t)
        for (int s = 0; s < m.rowCount(m.index(t, 0)); ++s) {
            const QModelIndex serial = m.index(s, 0, m.index(t, 0));
            for (int f = 0; f < m.rowCount(serial); ++f)
                if (m.calDir().absoluteFilePath(m.index(f, 1, serial).data().toString()) == path)
                    return m.index(f, 0, serial);
        }
    return QModelIndex();
}

// A records E1, E2 and H1 under serial 10231; B uses another serial, so B's site is never
// affected. Both calibration files carry A's serial.
struct CalProject {
    Project p;
    QString defaultCal, otherCal;
    QString A, B;

    CalProject(int sitesOfReceiver) {
        // With 1, E2 is passed as the sixth argument and A keeps only A_E1; with 2, the empty
        // string leaves A with two sites.
        auto& a = p.csamt("10231", kT0, {"E1", "E2"}, {"H1"}, nullptr, {sitesOfReceiver == 1 ? "E2" : ""});
        auto& b = p.csamt("10232", kT0 + 10, {"E1"}, {"H1"});
        p.load({&a, &b});
        A = Project::id(a);
        B = Project::id(b);
        // The two files differ only in rating. The tests then expect the first to be the default
        // for the serial and the second not.
        defaultCal = writeRxCal(p, "rx_default.rxcal", "10231", 129);
        otherCal = writeRxCal(p, "rx_other.rxcal", "10231", 1);
        p.calibrations->insertCals({defaultCal, otherCal});
    }
    QModelIndex fileRow(const QString& path) const { return calFileRow(*p.calibrations, path); }
    bool isDefault(const QString& path) const {
        const QModelIndex i = fileRow(path);
        return i.sibling(i.row(), 18).data(Qt::UserRole).toBool();
    }
};

// Answers the next message box with `button`, keeping its text and details.
void answer(ModalDriver& driver, QMessageBox::StandardButton button, QStringList* texts, QStringList* details) {
    // Each call queues one step, so two calls answer two boxes in order, as the deletion of a
    // default file needs.
    driver.then(
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Only a box that is already visible is answered.
            return box && box->isVisible();
        },
        [=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            texts->append(box->windowTitle() + "|" + box->text());
            details->append(box->detailedText());
            box->button(button)->click();
        });
}

} // namespace

TEST(CSAMTSiteController, AsksBeforeADefaultReceiverCalibrationChangesSites) {
    CalProject f(2);
    ASSERT_TRUE(f.isDefault(f.defaultCal));
    ASSERT_FALSE(f.isDefault(f.otherCal));
    QSignalSpy output(f.p.controller.get(), &CSAMTSiteController::sitesOutputUpdated);
    QStringList texts, details;
    {
        ModalDriver driver;
        answer(driver, QMessageBox::No, &texts, &details);
        // Argument 0 asks to make otherCal the preferred file. Answering No leaves the default and
        // the sites as they were.
        f.p.controller->confirmCalibrationChange(f.fileRow(f.otherCal), 0);
        // done() confirms that the box appeared and was answered.
        EXPECT_TRUE(driver.done());
    }
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], "Confirm calibration change|Preferred receiver calirbation of 10231 is going to be changed. 2 "
                        "CSAMT sites will be affected. \n\nDo you wish to continue?");
    // Each affected site's display text is followed by a newline; B's site is not listed because
    // its receiver has another serial.
    EXPECT_EQ(details[0], "Following CSAMT sites will be recalculated using new calibration:\n" +
                              f.p.sites.indexOfSite(f.A + "_E1").data().toString() + "\n" +
                              f.p.sites.indexOfSite(f.A + "_E2").data().toString() + "\n");
    EXPECT_FALSE(f.isDefault(f.otherCal)) << "declined: nothing changes";
    EXPECT_EQ(output.count(), 0);

    {
        ModalDriver driver;
        answer(driver, QMessageBox::Yes, &texts, &details);
        f.p.controller->confirmCalibrationChange(f.fileRow(f.otherCal), 0);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(f.isDefault(f.otherCal));
    // Only A's two sites are recalculated.
    EXPECT_EQ(spyIds(output), QStringList({f.A + "_E1", f.A + "_E2"}));
    EXPECT_EQ(f.p.csamtSite(f.A + "_E1")->procmetaHandler().getData().channels.value(CsamtH).receiverCalFile,
              f.otherCal)
        << "the H recording is A itself, so its receiver calibration follows";
}

TEST(CSAMTSiteController, OneAffectedSiteAndDeletingANonDefaultFile) {
    CalProject f(1);
    QSignalSpy output(f.p.controller.get(), &CSAMTSiteController::sitesOutputUpdated);
    QStringList texts, details;
    {
        ModalDriver driver;
        answer(driver, QMessageBox::No, &texts, &details);
        f.p.controller->confirmCalibrationChange(f.fileRow(f.otherCal), 0);
    }
    ASSERT_EQ(texts.size(), 1);
    // With one affected site the message uses the singular "site".
    EXPECT_TRUE(texts[0].contains("changed. 1 CSAMT site will be affected. \n\n")) << texts[0].toStdString();

    texts.clear();
    {
        ModalDriver driver;
        answer(driver, QMessageBox::Yes, &texts, &details);
        // Argument 1 asks to delete the file. Because otherCal is not the default, only one box
        // appears.
        f.p.controller->confirmCalibrationChange(f.fileRow(f.otherCal), 1);
        EXPECT_TRUE(driver.done());
    }
    ASSERT_EQ(texts.size(), 1) << "only the deletion question for a file that is not the default";
    EXPECT_TRUE(texts[0].startsWith("Delete calibration file|Are you sure you want to delete this calibration "
                                    "file?\n\nFilename: rx_other.rxcal\nSerial: 10231\n"))
        << texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(f.otherCal));
    // The file is gone both from disk and from the model.
    EXPECT_FALSE(f.fileRow(f.otherCal).isValid());
    // A_E1 is still reported after deleting a file that was not the default.
    EXPECT_EQ(spyIds(output), QStringList({f.A + "_E1"}));
}

// E1 of recording A (receiver 10241) takes its magnetic channel from recording B (receiver 10242):
// each channel follows the calibration of the receiver that recorded it, whichever changes.
TEST(CSAMTSiteController, EachChannelFollowsTheCalibrationOfItsOwnReceiver) {
    Project p;
    auto& b = p.csamt("10242", kT0, {}, {"H1"});
    const MagSource fromB{b.folderName(), "H1"};
    auto& a = p.csamt("10241", kT0 + 10, {"E1"}, {}, &fromB);
    p.load({&b, &a});
    const auto site = p.csamtSite(Project::id(a) + "_E1");
    ASSERT_TRUE(site);
    ASSERT_EQ(site->procmetaHandler().getData().recordingIds.value(CsamtH), Project::id(b));
    const auto rxCal = [&](ProcessingComponents c) {
        return site->procmetaHandler().getData().channels.value(c).receiverCalFile;
    };
    // Both files for 10242 are written; b_new.rxcal has a different rating from b.rxcal.
    const QString ofA = writeRxCal(p, "a.rxcal", "10241", 129), ofB = writeRxCal(p, "b.rxcal", "10242", 129),
                  ofBNew = writeRxCal(p, "b_new.rxcal", "10242", 1);
    p.calibrations->insertCals({ofA, ofB, ofBNew});
    QSignalSpy output(p.controller.get(), &CSAMTSiteController::sitesOutputUpdated);

    // The project's defaults arrive.
    p.controller->calibrationUpdated();
    EXPECT_EQ(rxCal(CsamtE), ofA);
    EXPECT_EQ(rxCal(CsamtH), ofB);

    const auto fileRow = [&](const QString& path) { return calFileRow(*p.calibrations, path); };
    // H's receiver gets a preferred file, as the calibration tab asks: only H follows it.
    output.clear();
    QStringList texts, details;
    {
        ModalDriver driver;
        answer(driver, QMessageBox::Yes, &texts, &details);
        // Emitting the model's signal takes the same path as calling confirmCalibrationChange
        // directly.
        emit p.calibrations->confirmCalChange(fileRow(ofBNew), 0);
        EXPECT_TRUE(driver.done());
    }
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("receiver calirbation of 10242 is going to be changed. 1 CSAMT site "))
        << texts[0].toStdString();
    // The reported id is the site's uuid.
    EXPECT_EQ(spyIds(output), QStringList({site->getUuid()}));
    EXPECT_EQ(rxCal(CsamtH), ofBNew);
    EXPECT_EQ(rxCal(CsamtE), ofA);

    // Deleting that preferred file takes H back to what is left for its receiver.
    output.clear();
    {
        ModalDriver driver;
        answer(driver, QMessageBox::Yes, &texts, &details);
        // Two answers are queued: deleting the preferred file brings two boxes, where a
        // non-preferred one brought only one in the previous test.
        answer(driver, QMessageBox::Yes, &texts, &details);
        emit p.calibrations->confirmCalChange(fileRow(ofBNew), 1);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(spyIds(output), QStringList({site->getUuid()}));
    const auto hReceiver = ReceiverTypes(site->getRecData(CsamtH, RC::RxType, Qt::DisplayRole).toUInt());
    // H falls back to the model's default path for its receiver type and serial 10242.
    EXPECT_EQ(rxCal(CsamtH), p.calibrations->getDefaultRxCalPath(hReceiver, 10242));
    EXPECT_NE(rxCal(CsamtH), ofBNew);
    EXPECT_EQ(rxCal(CsamtE), ofA);

    // A's only file goes: E is left without one, H keeps its own.
    const QString hBefore = rxCal(CsamtH);
    {
        ModalDriver driver;
        answer(driver, QMessageBox::Yes, &texts, &details);
        answer(driver, QMessageBox::Yes, &texts, &details);
        // ofA is the only file for serial 10241.
        emit p.calibrations->confirmCalChange(fileRow(ofA), 1);
        EXPECT_TRUE(driver.done());
    }
    // E has no file left for its receiver, while H, on another receiver, keeps the one it had.
    EXPECT_EQ(rxCal(CsamtE), "");
    EXPECT_EQ(rxCal(CsamtH), hBefore);
}
