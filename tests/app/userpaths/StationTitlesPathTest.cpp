// Windows opened on one station name it in their title: the TDEM stack editor as the CSAMT one
// does, and the Field QC window with a recording open as the viewers opened from it do.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "fieldqc/EvaluateSelectType.h"
#include "support/WidgetFit.h"
#include "tdem/TDEMDataTab.h"
#include "windows/EntryWindow.h"

namespace userpaths {
namespace {

using StationTitlesPath = UserPath;

TEST_F(StationTitlesPath, TheTdemStackEditorNamesItsStation) {
    const auto window =
        importIntoNewProject("TDEM titles", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000));
    clickEdit(tab, window->processDataModel(), siteId);
    ASSERT_FALSE(HasFatalFailure());
    QWidget* editor = tab->openEditor(siteId);
    ASSERT_NE(editor, nullptr) << "Edit did not open the stack editor";
    EXPECT_EQ(editor->windowTitle().toStdString(), "Stack Rejection - TD01 - H1");
    editor->close();
    EXPECT_TRUE(boxes.noneShown());
}

// Field QC > View data on a recording folder: the window names the station it shows.
TEST_F(StationTitlesPath, TheFieldQcWindowNamesTheStationItShows) {
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow entry;
    entry.show();
    QString title;
    ModalDriver driver(60000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr && w->isVisible(); },
              [&](QWidget* w) {
                  title = w->windowTitle();
                  orvtest::pictureWhenAsked(w, "fieldqc-MT01");
                  w->close();
              });
    entry.findChild<QPushButton*>("pushButtonEvaluate")->click();
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(title.toStdString(), "Field QC - MT01");
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
