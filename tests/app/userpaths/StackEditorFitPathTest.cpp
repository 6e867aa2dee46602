// The stack editors of the demo's CSAMT and TDEM stations, opened with Edit on their pages, fit a
// 1366x768 screen with its task bar (1340x720 for the window): their first size and their least
// size, and at that size they show their plots whole.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/StackRejectionDialog.h"
#include "support/PlotFit.h"
#include "support/WidgetFit.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMStackRejectionDialog.h"

namespace userpaths {
namespace {

using StackEditorFitPath = UserPath;

const QSize LAPTOP(1340, 720);

void expectFits(QWidget* editor, const char* name) {
    ASSERT_NE(editor, nullptr) << name;
    QTest::qWait(300);
    SCOPED_TRACE(std::string(name) + " at " + std::to_string(editor->width()) + "x" +
                 std::to_string(editor->height()));
    orvtest::pictureWhenAsked(editor, name);
    EXPECT_LE(editor->width(), LAPTOP.width());
    EXPECT_LE(editor->height(), LAPTOP.height());
    EXPECT_LE(editor->minimumSizeHint().height(), LAPTOP.height());
    EXPECT_LE(editor->minimumSizeHint().width(), LAPTOP.width());
    const QStringList plots = orvtest::axisRectsCut(editor);
    EXPECT_TRUE(plots.isEmpty()) << orvtest::lines(plots);
}

TEST_F(StackEditorFitPath, CsamtAndTdemStackEditorsFitALaptopScreen) {
    const auto window = importIntoNewProject(
        "Stack editors", {demo().csamt, demo().csamtTx, demo().tdem, demo().tdemTx, demo().calibration}, 4);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();

    const QString csamtSite = QDir(qs(demo().csamt)).dirName() + "_E1";
    CSAMTDataTab* csamt = window->getCSAMTSiteTab();
    window->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    ASSERT_TRUE(waitUntil([&] { return bool(csamt->getSite(csamtSite)); }, 30000));
    clickEdit(csamt, window->processDataModel(), csamtSite);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return csamt->openEditor(csamtSite) != nullptr; }, 30000));
    expectFits(csamt->openEditor(csamtSite), "csamt-stack-editor");
    csamt->openEditor(csamtSite)->close();

    const QString tdemSite = QDir(qs(demo().tdem)).dirName() + "_H1";
    TDEMDataTab* tdem = window->getTDEMSiteTab();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    ASSERT_TRUE(waitUntil([&] { return bool(tdem->getSite(tdemSite)); }, 30000));
    clickEdit(tdem, window->processDataModel(), tdemSite);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return tdem->openEditor(tdemSite) != nullptr; }, 30000));
    expectFits(tdem->openEditor(tdemSite), "tdem-stack-editor");
    tdem->openEditor(tdemSite)->close();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
