// Paths of an editor left open while what it shows goes: the TDEM recording deleted or its site
// rebuilt under the stack editor, and a project page closed with its cross-power editor or a
// stack editor open while another project stays.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/DialogProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMStackRejectionDialog.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"
#include "xpeditor/CrossPowerEditorWindow.h"

#include "support/SyntheticXpSite.h"

#include <QInputDialog>
#include <QTimer>

#include <filesystem>

namespace userpaths {
namespace {

using OpenEditorPath = UserPath;

class TdemEditorPath : public UserPath {
protected:
    // The site's stack editor opened from the TDEM page, with a new workbench in which stack 1 is
    // rejected; null after a failure.
    TDEMStackRejectionDialog* openEditedEditor(ProjectWindow& window, const QString& siteId) {
        window.show();
        window.setCurrentTab(ProjectWindow::ProcessedTDEMTab);
        return openEditedStackEditor<TDEMStackRejectionDialog>(window.getTDEMSiteTab(), window.processDataModel(),
                                                               siteId);
    }
    QString tdemId() const { return QDir(qs(demo().tdem)).dirName(); }
    QString jexId() const { return QDir(qs(demo().tdemTx)).dirName(); }
    QString siteId() const { return tdemId() + "_H1"; }
};

// Deleting the TDEM recording or its transmitter recording while the site is in the stack editor
// is refused, as for a CSAMT site: the recordings, their folders and the site stay, and the editor
// goes on working. Once it is closed (saving its mask into the recording's folder) both go, and
// nothing writes into the deleted folders afterwards.
TEST_F(TdemEditorPath, RecordingsOfASiteInTheStackEditorAreKeptUntilItCloses) {
    const auto window =
        importIntoNewProject("Survey TDEM open", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    QPointer<TDEMStackRejectionDialog> editor = openEditedEditor(*window, siteId());
    ASSERT_TRUE(editor);
    const QString tdemFolder = window->getPath() + "/" + tdemId();
    const QString jexFolder = window->getPath() + "/" + jexId();
    const QString maskFile = editor->model()->maskFilePath();
    ASSERT_TRUE(maskFile.startsWith(tdemFolder)) << maskFile.toStdString();
    RecordingModel* recordings = window->recordingModel();
    const auto indexes = [&] {
        return QList<QPersistentModelIndex>{QPersistentModelIndex(recordings->recIndex(jexId())),
                                            QPersistentModelIndex(recordings->recIndex(tdemId()))};
    };

    {
        ModalDriver driver;
        driver.answerBox(); // "Confirm Delete": Yes
        window->prepareDeletion(indexes());
        ASSERT_TRUE(driver.done());
    }
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const BoxLog::Box& box : boxes.boxes) {
        EXPECT_EQ(box.title, "Currently Editing");
        EXPECT_EQ(box.text, "Cannot delete a recording whose TDEM site is open in the stack editor.");
    }
    boxes.boxes.clear();
    EXPECT_EQ(recordings->rowCount(), 2);
    EXPECT_TRUE(QDir(tdemFolder).exists());
    EXPECT_TRUE(QDir(jexFolder).exists());
    ASSERT_TRUE(editor);
    EXPECT_EQ(window->getTDEMSiteTab()->openEditor(siteId()), editor.data());
    // The editor still reads a whole site: another stack is rejected and recomputed.
    rejectStack(editor.data(), 2);
    const unsigned wb = editor->model()->getCurrentWBID();
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(editor);
    const std::vector<bool> saved =
        window->getTDEMSiteTab()->getSite(siteId())->getStackMaskModel(TdemChan)->getMask(wb);
    ASSERT_GT(saved.size(), 2u);
    EXPECT_FALSE(saved[1]);
    EXPECT_FALSE(saved[2]);
    EXPECT_TRUE(QFileInfo::exists(maskFile));

    {
        ModalDriver driver;
        driver.answerBox();
        window->prepareDeletion(indexes());
        ASSERT_TRUE(driver.done());
    }
    EXPECT_EQ(recordings->rowCount(), 0);
    EXPECT_FALSE(window->processDataModel()->indexOfSite(siteId()).isValid());
    // The folders go on a worker; once gone, nothing may bring them back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(tdemFolder); }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(QFileInfo::exists(tdemFolder)) << "something wrote into the deleted recording's folder";
    EXPECT_FALSE(QFileInfo::exists(jexFolder));
    EXPECT_TRUE(boxes.noneShown());
}

// The transmitter recording arrives after the TDEM recording: the re-link builds the site anew.
// The open stack editor closes first and saves, so the new site has the editor's workbench with
// its rejected stack, and no editor is left working on the old site.
TEST_F(TdemEditorPath, ARelinkClosesTheStackEditorAndTheNewSiteKeepsItsWork) {
    const auto window = importIntoNewProject("Survey TDEM relink", {demo().tdem, demo().calibration}, 1);
    ASSERT_NE(window, nullptr);
    QPointer<TDEMStackRejectionDialog> editor = openEditedEditor(*window, siteId());
    ASSERT_TRUE(editor);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QSharedPointer<TDEMProcessSite> before = tab->getSite(siteId());
    const unsigned wb = editor->model()->getCurrentWBID();
    ASSERT_NE(wb, 0u);
    const std::vector<bool> edited = editor->model()->getMask(wb);

    dialogAnswers << QStringList{qs(demo().tdemTx)};
    window->addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return window->recordingModel()->rowCount() == 2; }));
    QSharedPointer<TDEMProcessSite> after;
    ASSERT_TRUE(waitUntil(
        [&] {
            after = tab->getSite(siteId());
            return after && after != before;
        },
        10000))
        << "the site was not built anew";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor) << "the stack editor still works on the old site";
    EXPECT_EQ(tab->openEditor(siteId()), nullptr);
    EXPECT_TRUE(after->procmetaHandler().getData().hasRecData(JexChan)) << "the new site has its transmitter";
    StackRejectionModel* mask = after->getStackMaskModel(TdemChan);
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->indexByID(wb, 0).isValid()) << "the new site lacks the editor's workbench";
    EXPECT_EQ(mask->getMask(wb), edited);
    EXPECT_TRUE(boxes.noneShown());
}

// Two projects open; the first one's processed MT site is in the cross-power editor and that
// project's page is closed. "Save and close" closes the editor: it saves and reports to the page
// while the page is whole, and it is gone before the "Confirm Closing" question; the page then
// goes, the other one stays, and the site's files are whole when the project opens again.
TEST_F(OpenEditorPath, ClosingAPageWithItsCrossPowerEditorOpenSavesFirstAndKeepsTheOtherProject) {
    const orvtest::SyntheticXpSite synthetic;
    ASSERT_TRUE(synthetic.written);
    const Project first = newProject("Survey XP");
    const QString sitesDir = first.path + "/_process_sites";
    QDir().mkpath(sitesDir);
    std::filesystem::copy(synthetic.sitePath().toStdString(), (sitesDir + "/" + synthetic.uuid).toStdString(),
                          std::filesystem::copy_options::recursive);
    const Project second = newProject("Survey other");
    auto* main = new ManageMainWindow(first);
    main->show();
    main->openProject(second);
    main->openProject(first);
    ASSERT_EQ(main->getAllProjectWindows().size(), 2);
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_EQ(page->getPath(), first.path);
    page->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = page->getMTSiteTab();
    ASSERT_TRUE(waitUntil([&] { return page->getAvailableMTSites().size() == 1; }, 10000));
    const QString siteId = synthetic.uuid;
    clickEdit(tab, page->processDataModel(), siteId);
    if (HasFatalFailure()) {
        delete main;
        return;
    }
    QPointer<QWidget> editor = tab->editorWindow(siteId);
    ASSERT_TRUE(qobject_cast<CrossPowerEditorWindow*>(editor.data()));
    const QModelIndex row = page->processDataModel()->indexOfSite(siteId);
    ASSERT_TRUE(row.data(SiteOpenRole).toBool());
    const QString plotCache = sitesDir + "/" + siteId + "/plot_cache_0.bin";
    ASSERT_TRUE(QFile::remove(plotCache)); // the editor writes it again when it saves

    QStringList titles;
    bool editorGoneAtQuestion = false;
    bool rowClosedAtQuestion = false;
    bool savedAtQuestion = false;
    {
        ButtonAnswer answer(boxes, {"Save and close", "Close"}, [&](const QString& title) {
            titles << title;
            if (title != "Confirm Closing")
                return;
            editorGoneAtQuestion = editor.isNull();
            rowClosedAtQuestion = !page->processDataModel()->indexOfSite(siteId).data(SiteOpenRole).toBool();
            savedAtQuestion = QFileInfo::exists(plotCache);
        });
        ASSERT_TRUE(closePage(main, first));
    }
    EXPECT_EQ(titles, QStringList({"Confirm Closing: Survey XP", "Confirm Closing"}));
    EXPECT_TRUE(editorGoneAtQuestion) << "the editor was still there when the page was about to go";
    EXPECT_TRUE(rowClosedAtQuestion) << "the editor's closing had not reached the page";
    EXPECT_TRUE(savedAtQuestion) << "the editor had not saved before the page went";
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->getAllProjectWindows().size(), 1);
    EXPECT_EQ(main->activePrjWindow()->getPath(), second.path);
    boxes.boxes.clear();

    page = reopen(main, first);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->getAvailableMTSites().size() == 1; }, 10000));
    EXPECT_EQ(page->getAvailableMTSites().first()->getOutputByID(0).frequencies.size(),
              int(synthetic.frequencies.size()));
    EXPECT_TRUE(boxes.noneShown());
    delete main;
}

// Records every error box, and whether the watched object still existed when it came.
class ErrorBoxWitness : public MessageBoxPresenter {
public:
    ErrorBoxWitness(BoxLog& log, QObject* watched) : m_log(log), m_watched(watched) {
        VtExceptionHandler::setPresenter(this);
    }
    ~ErrorBoxWitness() override { VtExceptionHandler::setPresenter(&m_log); }
    void showError(const QString& title, const QString& text, QMessageBox::Icon icon) override {
        m_log.showError(title, text, icon);
        watchedAtError << !m_watched.isNull();
    }
    // "Close" where the box has it (the closing question), else the default.
    int execBox(QMessageBox& box) override {
        const int standard = m_log.execBox(box);
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Close") {
                button->click();
                return box.standardButton(button);
            }
        return standard;
    }
    QList<bool> watchedAtError;

private:
    BoxLog& m_log;
    QPointer<QObject> m_watched;
};

// Two projects open; in the first a stack editor with a rejected stack stays open while that
// project's page is closed, and its mask file cannot be written (a folder stands at its path). The
// editor closes with the page and the failed save is told once the page is gone, not from inside
// its destruction; the lock goes all the same and the other project stays.
TEST_F(OpenEditorPath, AStackEditorsFailedSaveAtItsPagesCloseIsToldAfterThePageWent) {
    const struct {
        const char* name;
        QStringList folders;
        ProjectWindow::ProjectTabTypes tab;
        QString siteId;
    } cases[] = {
        {"CSAMT", {qs(demo().csamt), qs(demo().csamtTx), qs(demo().calibration)}, ProjectWindow::ProcessedCSAMTTab,
         QDir(qs(demo().csamt)).dirName() + "_E1"},
        {"TDEM", {qs(demo().tdem), qs(demo().tdemTx), qs(demo().calibration)}, ProjectWindow::ProcessedTDEMTab,
         QDir(qs(demo().tdem)).dirName() + "_H1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Project project = newProject(QString("Survey unsaved ") + c.name);
        ManageMainWindow* main = importIntoMainWindow(project, c.folders, 2);
        ASSERT_NE(main, nullptr);
        const Project other = newProject(QString("Survey kept ") + c.name);
        main->openProject(other);
        main->openProject(project);
        QPointer<ProjectWindow> page = main->activePrjWindow();
        ASSERT_EQ(page->getPath(), project.path);
        page->setCurrentTab(c.tab);
        QPointer<QWidget> editor;
        StackRejectionModel* model = nullptr;
        if (c.tab == ProjectWindow::ProcessedCSAMTTab) {
            auto* open = openEditedStackEditor<StackRejectionDialog>(page->getCSAMTSiteTab(), page->processDataModel(),
                                                                     c.siteId);
            ASSERT_NE(open, nullptr);
            editor = open;
            model = open->model();
        } else {
            auto* open = openEditedStackEditor<TDEMStackRejectionDialog>(page->getTDEMSiteTab(),
                                                                         page->processDataModel(), c.siteId);
            ASSERT_NE(open, nullptr);
            editor = open;
            model = open->model();
        }
        const QString mask = model->maskFilePath();
        QFile::remove(mask);
        ASSERT_TRUE(QDir().mkpath(mask));
        boxes.boxes.clear();

        ErrorBoxWitness witness(boxes, page);
        ASSERT_TRUE(closePage(main, project));
        EXPECT_FALSE(page);
        EXPECT_FALSE(editor);
        ASSERT_TRUE(waitUntil([&] { return !witness.watchedAtError.isEmpty(); }, 5000)) << "the failure was not told";
        EXPECT_EQ(witness.watchedAtError, QList<bool>{false}) << "told while the page was still there";
        ASSERT_EQ(boxes.boxes.size(), 2u); // the closing question, then the failure
        EXPECT_EQ(boxes.boxes[0].title, "Confirm Closing");
        EXPECT_TRUE(boxes.boxes[1].text.contains(QFileInfo(mask).fileName())) << boxes.boxes[1].text.toStdString();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->activePrjWindow()->getPath(), other.path);
        boxes.boxes.clear();
        delete main;
    }
}

} // namespace
} // namespace userpaths
