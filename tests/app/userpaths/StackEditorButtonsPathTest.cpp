// The stack editors of the demo's CSAMT and TDEM stations, opened with Edit on their pages, show
// every button and choice whole at the size they open with (their least width) and at the size of
// a 1366x768 screen: "Reject Stack", "Accept Stack" once the stack is rejected, and the name of a
// new workbench.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/StackRejectionDialog.h"
#include "support/WidgetFit.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMStackRejectionDialog.h"

namespace userpaths {
namespace {

using StackEditorButtonsPath = UserPath;

// One line per shown push button narrower than its size hint, and per text shown cut.
QStringList cutOrNarrow(QWidget* editor) {
    QStringList cut = orvtest::cutTexts(editor);
    for (QPushButton* button : editor->findChildren<QPushButton*>())
        if (button->isVisible() && button->width() < button->sizeHint().width())
            cut << QStringLiteral("%1 \"%2\" is %3 of %4 px")
                       .arg(button->objectName(), button->text())
                       .arg(button->width())
                       .arg(button->sizeHint().width());
    return cut;
}

template <class Editor> void expectWhole(Editor* editor, const char* name) {
    ASSERT_NE(editor, nullptr) << name;
    addWorkbench(editor);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto check = [&](const char* step) {
        // A grown box re-lays the editor through posted events; on a loaded machine that takes a
        // while, so the check waits for it rather than a fixed time.
        queuetest::waitUntil([&] { return cutOrNarrow(editor).isEmpty(); }, 3000);
        orvtest::pictureWhenAsked(editor, name);
        EXPECT_TRUE(cutOrNarrow(editor).isEmpty())
            << name << " " << step << " at " << editor->width() << "x" << editor->height() << "\n"
            << orvtest::lines(cutOrNarrow(editor));
    };
    check("as opened");
    rejectStack(editor, 1);
    check("with a stack rejected");
    editor->resize(1340, 720);
    check("on a laptop screen");
    editor->close();
}

TEST_F(StackEditorButtonsPath, CsamtAndTdemStackEditorsShowTheirButtonsWhole) {
    const auto window = importIntoNewProject(
        "Stack editor buttons",
        {demo().csamt, demo().csamtTx, demo().tdem, demo().tdemTx, demo().calibration}, 4);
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
    expectWhole(qobject_cast<StackRejectionDialog*>(csamt->openEditor(csamtSite)), "csamt-stack-editor");

    const QString tdemSite = QDir(qs(demo().tdem)).dirName() + "_H1";
    TDEMDataTab* tdem = window->getTDEMSiteTab();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    ASSERT_TRUE(waitUntil([&] { return bool(tdem->getSite(tdemSite)); }, 30000));
    clickEdit(tdem, window->processDataModel(), tdemSite);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return tdem->openEditor(tdemSite) != nullptr; }, 30000));
    expectWhole(qobject_cast<TDEMStackRejectionDialog*>(tdem->openEditor(tdemSite)), "tdem-stack-editor");
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
