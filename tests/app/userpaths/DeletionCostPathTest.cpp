// Deleting a recording from the library, as the user does it on the timeline: before the user
// confirms, the question says what goes with each kind of recording besides its data, and the
// deletion takes that and no more.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "recordings/RecordingModel.h"
#include "sites/MTProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"

#include <QMessageBox>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace userpaths {
namespace {

using DeletionCostPath = UserPath;

// The confirmation of a Delete pressed on the recording's bar, answered No or `answer`.
QString confirmationOf(ProjectWindow& window, const QString& id,
                       QMessageBox::StandardButton answer = QMessageBox::No) {
    // Selects the recording's bar; the Delete key below acts on whatever the timeline has
    // selected.
    clickBar(&window, id);
    // clickBar's assertions only return from clickBar itself, so a fatal failure there is checked
    // here to stop before Delete is pressed on nothing; the caller then asserts on HasFatalFailure
    // and ignores the returned text.
    if (::testing::Test::HasFatalFailure())
        return "not selected";
    QString text;
    // The driver waits for a modal widget that passes the first function and runs the second on
    // it; done() reports whether that ever happened.
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* box = static_cast<QMessageBox*>(w);
                    // Title and text are joined with '|' so a caller can check the title by
                    // prefix, as "Confirm Delete|" below, and the phrases anywhere after it.
                    text = box->windowTitle() + "|" + box->text();
                    orvtest::pictureWhenAsked(box, "delete-confirmation-" + id);
                    // The default answer No keeps the recording, so one project can ask for the
                    // confirmation of each kind in turn.
                    box->button(answer)->click();
                });
    // The question opens modally inside this call; the driver answers it before keyClick returns.
    QTest::keyClick(window.timeline(), Qt::Key_Delete);
    EXPECT_TRUE(driver.done()) << "no confirmation was asked";
    return text;
}

// Each kind must be told the three common phrases plus its own, and none of the other kinds'
// phrases.
TEST_F(DeletionCostPath, TheConfirmationSaysWhatDeletingEachKindOfRecordingRemoves) {
    // Four recordings and the calibration, one of each kind the cases below ask about.
    const auto window = importIntoNewProject(
        "Delete costs", {demo().mtLocal, demo().csamt, demo().csamtTx, demo().tdem, demo().calibration}, 4);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();

    const QString layoutEdits = "the edits made to it in the layout pane";
    const QString attachments = "its copy in the project with the files in its attachments folder";
    const QString untouched = "The receiver's own folder is not touched";
    const QString mtResults = "MT and PNT results already processed from it stay in the project";
    const QString csamtSites = "all its processed CSAMT sites with their stack masks";
    const QString tdemMasks = "the stack masks of its TDEM sites";
    const QString txSite = "its transmitter site with its stack masks";
    const struct {
        std::string folder;
        QString told;
        QStringList notTold;
    } cases[] = {
        {demo().mtLocal, mtResults, {csamtSites, tdemMasks, txSite}},
        {demo().csamt, csamtSites, {mtResults, tdemMasks, txSite}},
        {demo().tdem, tdemMasks, {mtResults, csamtSites, txSite}},
        {demo().csamtTx, txSite, {mtResults, csamtSites, tdemMasks}},
    };
    // The cases run on the same window; each is answered No, so nothing is deleted between them.
    for (const auto& c : cases) {
        const QString id = QDir(qs(c.folder)).dirName();
        SCOPED_TRACE(id.toStdString());
        const QString text = confirmationOf(*window, id);
        // confirmationOf returns normally after a fatal failure inside it, so the assertion is
        // repeated at this level.
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(text.startsWith("Confirm Delete|")) << text.toStdString();
        for (const QString& phrase : {layoutEdits, attachments, c.told, untouched})
            EXPECT_TRUE(text.contains(phrase)) << "not told: " << phrase.toStdString() << "\n"
                                               << text.toStdString();
        for (const QString& phrase : c.notTold)
            EXPECT_FALSE(text.contains(phrase)) << "told: " << phrase.toStdString() << "\n"
                                                << text.toStdString();
        EXPECT_TRUE(window->recordingModel()->recIndex(id).isValid()) << "No deleted the recording";
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The confirmation of a Delete pressed on the recording's bar, answered Yes; the recording's
// folder in the project is gone once it returns.
QString deleteConfirmed(ProjectWindow& window, const QString& id) {
    // Yes here, where the first test always answered No.
    const QString text = confirmationOf(window, id, QMessageBox::Yes);
    const QString folder = window.projectPath() + "/" + id;
    // The folder may go only after the click returns, so its removal is awaited for up to 20
    // seconds.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(folder); }, 20000)) << folder.toStdString() << " stays";
    EXPECT_FALSE(window.recordingModel()->recIndex(id).isValid()) << "the recording stays in the library";
    return text;
}

// Every recording of the demo and a second CSAMT recording that takes its magnetic channel from
// the demo's, each with a file attached in the project and the MT station processed once, deleted
// one by one: each confirmation names what goes, and that goes; what it says stays, and every
// other recording, is kept.
TEST_F(DeletionCostPath, EachDeletionTakesWhatItsConfirmationNamesAndKeepsTheRest) {
    const QString csamtId = QDir(qs(demo().csamt)).dirName();
    // Everything from csamtId's first '_' is kept and the part before it replaced by "10129", the
    // instrument id written below; with no '_' in csamtId, mid(-1) yields the whole id, giving
    // "10129" plus csamtId.
    const QString borrowerId = "10129" + csamtId.mid(csamtId.indexOf('_'));
    const QString borrower = home("card/" + borrowerId);
    QDir().mkpath(home("card"));
    std::filesystem::copy(demo().csamt, borrower.toStdString(), std::filesystem::copy_options::recursive);
    {
        const std::string recmeta = (borrower + "/recmeta.json").toStdString();
        nlohmann::json j = nlohmann::json::parse(std::ifstream(recmeta));
        j["instid"] = "10129";
        j["layout"]["csamt_layout"]["MagSource"] = {{"recId", csamtId.toStdString()}, {"chanId", "H1"}};
        std::ofstream(recmeta) << j.dump(2);
    }
    // Eight recordings, every demo recording and the borrower, plus the calibration.
    const auto window = importIntoNewProject("Delete takes",
                                             {demo().mtLocal, demo().mtRemote, demo().pnt, demo().csamt,
                                              borrower.toStdString(), demo().csamtTx, demo().tdem, demo().tdemTx,
                                              demo().calibration},
                                             8);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    const QString project = window->projectPath();
    const QString mtId = QDir(qs(demo().mtLocal)).dirName();
    const QString remoteId = QDir(qs(demo().mtRemote)).dirName();
    const QString pntId = QDir(qs(demo().pnt)).dirName();
    const QString csamtTxId = QDir(qs(demo().csamtTx)).dirName();
    const QString tdemId = QDir(qs(demo().tdem)).dirName();
    const QString tdemTxId = QDir(qs(demo().tdemTx)).dirName();
    const QStringList all = {mtId, remoteId, pntId, csamtId, borrowerId, csamtTxId, tdemId, tdemTxId};
    // Each project copy gets an attachment, so a deletion must take its own attachments and the
    // checksums of the others include theirs.
    for (const QString& id : all) {
        QDir().mkpath(project + "/" + id + "/attachments");
        QFile note(project + "/" + id + "/attachments/site photo notes.txt");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("taken at noon, facing north\n");
    }
    CSAMTDataTab* csamtTab = window->getCSAMTSiteTab();
    TDEMDataTab* tdemTab = window->getTDEMSiteTab();
    // Sites are named by recording id plus the channel suffix: two electric sites per CSAMT
    // recording, one H1 site for TDEM.
    const QStringList csamtSites = {csamtId + "_E1", csamtId + "_E2"};
    const QStringList borrowedSites = {borrowerId + "_E1", borrowerId + "_E2"};
    const QString tdemSite = tdemId + "_H1";
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& site : csamtSites + borrowedSites)
                if (!csamtTab->getSite(site))
                    return false;
            return tdemTab->getSite(tdemSite) != nullptr;
        },
        30000));
    // Proves the borrowed site's magnetic channel comes from the demo CSAMT recording before that
    // recording is deleted.
    ASSERT_EQ(csamtTab->getSite(borrowedSites[0])->procmetaHandler().getData().recordingIds.value(CsamtH), csamtId);
    // One MT run makes results whose files must survive every deletion, those of mtId and pntId
    // included.
    startMtRun(*window, "Kept");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return window->getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QString mtResults = window->getAvailableMTSites().first()->getPath();
    ASSERT_TRUE(QFileInfo::exists(mtResults)) << mtResults.toStdString();
    const auto mtResultFiles = checksums(mtResults);

    // Shrinks by one before each deletion, so folders() sums only the recordings that must stay.
    QStringList left = all;
    // The folders of the recordings not deleted yet, as they were before a deletion.
    const auto folders = [&] {
        QMap<QString, QMap<QString, QByteArray>> sums;
        for (const QString& id : qAsConst(left))
            sums.insert(id, checksums(project + "/" + id));
        return sums;
    };
    const struct {
        QString id;
        QString told;
    } steps[] = {
        {csamtId, "and the processed CSAMT sites of the other CSAMT recordings that take their magnetic channel "
                  "from it; those recordings stay in the project, with their stack masks"},
        {mtId, "MT and PNT results already processed from it stay in the project"},
        {pntId, "MT and PNT results already processed from it stay in the project"},
        {tdemTxId, "the TDEM sites that took their transmitter from it are built again without it"},
        {tdemId, "the stack masks of its TDEM sites"},
        {borrowerId, "all its processed CSAMT sites with their stack masks"},
        {csamtTxId, "its transmitter site with its stack masks"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id.toStdString());
        // Removed before the snapshot, so the recording about to be deleted is not compared
        // afterwards.
        left.removeOne(step.id);
        const auto before = folders();
        const QString text = deleteConfirmed(*window, step.id);
        ASSERT_FALSE(HasFatalFailure());
        for (const QString& phrase : {QString("its copy in the project with the files in its attachments folder"),
                                      step.told})
            EXPECT_TRUE(text.contains(phrase)) << "not told: " << phrase.toStdString() << "\n" << text.toStdString();
        // Every other recording's folder, stack masks and attachments included, as it was.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(copytest::sumsDiffer(checksums(project + "/" + it.key()), it.value()), "") << it.key().toStdString();
        for (const QString& id : qAsConst(left))
            EXPECT_TRUE(window->recordingModel()->recIndex(id).isValid()) << id.toStdString() << " left the library";
        // Still one MT site after the MT and PNT recordings are deleted, as their confirmation
        // says.
        EXPECT_EQ(window->getAvailableMTSites().size(), 1) << "the processed MT site went";
        EXPECT_EQ(copytest::sumsDiffer(checksums(mtResults), mtResultFiles), "");

        // Deleting the source removes the borrower's sites as well, though the borrower recording
        // itself stays in the library, checked by the loop at 742.
        if (step.id == csamtId) {
            for (const QString& site : csamtSites + borrowedSites)
                EXPECT_EQ(csamtTab->getSite(site), nullptr) << site.toStdString() << " stays";
        } else if (step.id == tdemTxId) {
            // After the transmitter is deleted the TDEM site must be built again, now with no
            // recording for JexChan.
            const QSharedPointer<TDEMProcessSite> site = tdemTab->getSite(tdemSite);
            ASSERT_NE(site, nullptr) << "the TDEM site was not built again";
            EXPECT_TRUE(site->procmetaHandler().getData().recordingIds.value(JexChan).isEmpty());
        } else if (step.id == tdemId) {
            // Once the TDEM recording itself goes, its site is gone too.
            EXPECT_EQ(tdemTab->getSite(tdemSite), nullptr);
        }
    }
}

} // namespace
} // namespace userpaths
