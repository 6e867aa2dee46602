// A look at the program as a user first meets it, for a person to judge: the entry window, Manage,
// the main window with the demo imported, its five pages, the MT wizard page by page, the
// cross-power editor and an export dialog, each saved as a PNG. Runs only when asked:
//   ORV_SCREENSHOT_DIR=<folder> xvfb-run -a -s "-screen 0 1366x768x24" test_app_userpaths
// (with QT_QPA_PLATFORM=xcb), so the sizes are those of a real 1366x768 screen.
#include "UserPathFixture.h"

#include <QMenu> // before the main window, whose menu pointers need the full type

#include "csamt/CSAMTDataTab.h"
#include "exports/ExportRecordingDlg.h"
#include "fieldqc/DialogLayout.h"
#include "recordings/RecordingModel.h"
#include "setup/DialogProcessQueue.h"
#include "setup/DialogProcessSetupWizard.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/MTProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "windows/DialogOpenProject.h"
#include "windows/EntryWindow.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/CrossPowerProgressBar.h"

#include <QApplication>
#include <QListWidget>
#include <QScreen>

#include <iostream>

namespace userpaths {
namespace {

class ScreenshotTour : public UserPath {
protected:
    void SetUp() override {
        m_folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (m_folder.isEmpty())
            GTEST_SKIP() << "ORV_SCREENSHOT_DIR not set";
        QDir().mkpath(m_folder);
        UserPath::SetUp();
    }

    // Saves what the widget shows now; its size and whether it fits the screen go to the log.
    void shoot(QWidget* w, const QString& name) {
        ASSERT_NE(w, nullptr) << name.toStdString();
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(20);
        }
        const QPixmap picture = w->grab();
        EXPECT_TRUE(picture.save(QStringLiteral("%1/%2.png").arg(m_folder, name))) << name.toStdString();
        const QSize size = w->window()->frameGeometry().size();
        sizes << QStringLiteral("%1: %2x%3 (window %4x%5, minimum %6x%7)")
                     .arg(name)
                     .arg(w->width())
                     .arg(w->height())
                     .arg(size.width())
                     .arg(size.height())
                     .arg(w->window()->minimumSizeHint().width())
                     .arg(w->window()->minimumSizeHint().height());
    }

    QString m_folder;
    QStringList sizes;
};

TEST_F(ScreenshotTour, EveryWindowAUserMeetsOnTheDemo) {
    const Project project = newProject("Demo");

    // Entry window, then Manage with its project list, opened as the user opens it.
    EntryWindow entry;
    entry.show();
    shoot(&entry, "01-entry-window");
    {
        ModalDriver driver(30000);
        driver.then([](QWidget* w) { return qobject_cast<DialogOpenProject*>(w) != nullptr; },
                    [&](QWidget* w) {
                        auto* list = w->findChild<QListWidget*>("projectList");
                        for (int i = 0; list && i < list->count(); ++i)
                            if (list->item(i)->text().contains("Demo"))
                                list->setCurrentRow(i);
                        shoot(w, "02-manage-open-project");
                        w->findChild<QPushButton*>("openButton")->click();
                    });
        entry.findChild<QPushButton*>("pushButtonManage")->click();
        ASSERT_TRUE(driver.done());
    }
    ManageMainWindow* main = entry.mainWindow();
    ASSERT_NE(main, nullptr);
    std::unique_ptr<ManageMainWindow> owner(main);
    main->show();
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);
    shoot(main, "03-main-window-empty-project");

    // Every recording of the demo and its calibrations, through File > Import Recordings.
    QStringList picked;
    for (const std::string& folder : demo().recordings())
        picked << qs(folder);
    picked << qs(demo().calibration);
    dialogAnswers << picked;
    main->addDataProject();
    ASSERT_TRUE(waitForCopies());
    const int expected = int(demo().recordings().size());
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == expected; }));
    shoot(main, "04-main-window-library");

    // A recording selected in the library shows its layout pane.
    const QModelIndex local = page->recordingModel()->recIndex(QDir(qs(demo().mtLocal)).dirName());
    ASSERT_TRUE(local.isValid());
    page->layoutPanel()->setRecording(QPersistentModelIndex(local));
    shoot(main, "05-main-window-library-mt01");

    // The MT wizard, page by page, with the remote's magnetic channels as reference.
    {
        ModalDriver driver(60000);
        driver.then([](QWidget* w) { return qobject_cast<DialogProcessSetupWizard*>(w) != nullptr; },
                    [&](QWidget* w) {
                        auto* wizard = static_cast<DialogProcessSetupWizard*>(w);
                        auto* next = w->findChild<QPushButton*>("buttonNext");
                        for (int step = 0; step <= 4; ++step) {
                            if (wizard->currentPage() == DialogProcessSetupWizard::ReferencePage) {
                                w->findChild<QRadioButton*>("useNewRefChansRadio")->click();
                                auto* remote = w->findChild<QComboBox*>("remoteStationRefCombo");
                                for (int i = 0; i < remote->count(); ++i)
                                    if (remote->itemText(i).contains("RR01"))
                                        remote->setCurrentIndex(i);
                            }
                            if (step == 4)
                                w->findChild<QLineEdit*>("resultsNameEdit")->setText("MT01 remote");
                            shoot(w, QStringLiteral("06-wizard-page-%1").arg(wizard->currentPage() + 1));
                            if (!next->isEnabled()) {
                                ADD_FAILURE() << wizard->warningTexts(wizard->currentPage()).join("; ").toStdString();
                                wizard->reject();
                                return;
                            }
                            next->click();
                        }
                    });
        page->layoutPanel()->findChild<QPushButton*>("buttonProcess")->click();
        ASSERT_TRUE(driver.done());
    }
    // The processing queue while the run goes, and when it is done.
    QWidget* queue = page->getProcessWindow();
    ASSERT_NE(queue, nullptr);
    queue->show();
    QTest::qWait(1500);
    shoot(queue, "07-process-queue-running");
    ASSERT_TRUE(waitUntil([&] { return page->getAvailableMTSites().size() == 1; }, 300000));
    shoot(queue, "08-process-queue-done");
    queue->hide();

    // The five pages of the project.
    page->setCurrentTab(ProjectWindow::ProcessedMTTab);
    shoot(main, "09-page-processed-mt");
    page->getMTSiteTab()->setSitesSelected(true);
    QTest::qWait(1000);
    shoot(main, "10-page-processed-mt-selected");

    // The CSAMT and TDEM pages once the demo's site is on them, then with it selected.
    const auto sitePage = [&](auto* tab, ProjectWindow::ProjectTabTypes which, const std::string& recording,
                              const QString& channel, const QString& name) {
        page->setCurrentTab(which);
        const QString siteId = QDir(qs(recording)).dirName() + "_" + channel;
        EXPECT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) << name.toStdString();
        shoot(main, name);
        tab->setSitesSelected(true);
        QTest::qWait(1500);
        shoot(main, name + "-selected");
    };
    sitePage(page->getCSAMTSiteTab(), ProjectWindow::ProcessedCSAMTTab, demo().csamt, "E1", "11-page-processed-csamt");
    sitePage(page->getTDEMSiteTab(), ProjectWindow::ProcessedTDEMTab, demo().tdem, "H1", "13-page-processed-tdem");

    page->setCurrentTab(ProjectWindow::ProcessedPNTTab);
    shoot(main, "15-page-processed-pnt");
    page->setCurrentTab(ProjectWindow::RecordingLibraryTab);

    // The cross-power editor of the processed site, once its first results are in.
    const QSharedPointer<MTProcessSite> site = page->getAvailableMTSites().first();
    page->setCurrentTab(ProjectWindow::ProcessedMTTab);
    page->getMTSiteTab()->startEditing({site->getUuid(), 0});
    CrossPowerEditorWindow* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<CrossPowerEditorWindow*>(w); e && e->isVisible())
                editor = e;
        return editor != nullptr;
    }, 30000));
    QTest::qWait(300);
    shoot(editor, "16-cross-power-editor-opening");
    QTest::qWait(5000);
    shoot(editor, "17-cross-power-editor");
    editor->close();
    QTest::qWait(500);

    // An export dialog: the recording report of the whole library.
    page->setCurrentTab(ProjectWindow::RecordingLibraryTab);
    {
        ModalDriver driver(30000);
        driver.then([](QWidget* w) { return qobject_cast<ExportRecordingDlg*>(w) != nullptr; },
                    [&](QWidget* w) {
                        shoot(w, "18-export-recordings");
                        static_cast<QDialog*>(w)->reject();
                    });
        page->openRecExporter(false, ExpRecMetaCsv);
        EXPECT_TRUE(driver.done());
    }

    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    std::cout << "screen " << screen.width() << "x" << screen.height() << "\n"
              << sizes.join("\n").toStdString() << std::endl;
    for (const auto& box : boxes.boxes)
        std::cout << "box: " << box.title.toStdString() << ": " << box.text.toStdString() << std::endl;
}

} // namespace
} // namespace userpaths
