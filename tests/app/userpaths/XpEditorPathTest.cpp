// Paths of the cross-power editor as the user opens it from the Processed MT Data page: a
// frequency whose segments are all masked and the window's title; the demo's MT site, processed
// as the README leads to it, gives the editor many cross-powers at each frequency.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "plots/VtDblPlot.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/CPFinalResults.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/SyntheticXpSite.h"
#include "windows/ProjectWindow.h"
#include "xpeditor/CentralWidget.h"
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/DialogNewMask.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/TimeBasedEditingView.h"
#include "xpeditor/WorkBenchManager.h"

#include <QDialogButtonBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolButton>

#include <filesystem>

namespace userpaths {
namespace {

class XpEditorPath : public UserPath {
protected:
    // A new project whose folder holds the synthetic MT site.
    Project projectWith(const orvtest::SyntheticXpSite& synthetic, const QString& name) {
        const Project project = newProject(name);
        const QString sitesDir = project.path + "/_process_sites";
        QDir().mkpath(sitesDir);
        std::filesystem::copy(synthetic.sitePath().toStdString(),
                              (sitesDir + "/" + synthetic.uuid).toStdString(),
                              std::filesystem::copy_options::recursive);
        return project;
    }
};

// The editor of the site, opened with Edit on the site panel of the Processed MT Data page.
CrossPowerEditorWindow* openEditor(ProjectWindow& window, const QString& siteId) {
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    clickEdit(window.getMTSiteTab(), window.processDataModel(), siteId);
    return qobject_cast<CrossPowerEditorWindow*>(window.getMTSiteTab()->editorWindow(siteId));
}

// A new workbench, as its dialog proposes it.
void addWorkbench(CrossPowerEditorWindow* editor) {
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogNewWorkbench*>(w) != nullptr; },
                [](QWidget* w) {
                    w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    editor->workBenchManager()->findChild<QToolButton*>("addWorkbench")->click();
    ASSERT_TRUE(driver.done());
    ASSERT_NE(editor->workbenchProxy()->getSelectedIndex().data(WorkbenchIdRole).toUInt(), 0u);
}

// Presses Next or Previous Frequency under the results plot and waits until the frequency is shown.
bool step(CrossPowerEditorWindow* editor, const char* button) {
    QSignalSpy updated(editor, &CrossPowerEditorWindow::frequencyUpdated);
    editor->centralPanel()->findChild<QPushButton*>(button)->click();
    return updated.count() > 0 || updated.wait(10000);
}

QString readout(CrossPowerEditorWindow* editor) {
    return editor->resultsPlot()->pointLabel->text();
}

// Every segment of the shown frequency masked with a time zone drawn in a new time mask: the
// results plot's read-out says that the frequency is masked, there and after stepping back to it,
// never a value that is not a number. The window is titled with the site's name.
TEST_F(XpEditorPath, AFullyMaskedFrequencyReadsMaskedAndTheWindowNamesItsSite) {
    const orvtest::SyntheticXpSite synthetic;
    ASSERT_TRUE(synthetic.written);
    const Project project = projectWith(synthetic, "Survey readout");
    ProjectWindow window(project);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 10000));
    QPointer<CrossPowerEditorWindow> editor = openEditor(window, synthetic.uuid);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Site X - Cross-Power Editor");

    addWorkbench(editor);
    ASSERT_TRUE(step(editor, "nextBtn"));
    ASSERT_TRUE(step(editor, "nextBtn"));
    const double masked = editor->resultsPlot()->getSelectedX();
    EXPECT_TRUE(readout(editor).contains("Amplitude: ")) << readout(editor).toStdString();
    EXPECT_FALSE(readout(editor).contains("masked"));

    QVector<double> times = editor->resultCalculator()->segmentTimes;
    ASSERT_FALSE(times.isEmpty());
    std::sort(times.begin(), times.end());
    QToolButton* newTimeMask = nullptr;
    for (auto* button : editor->workBenchManager()->findChildren<QToolButton*>("newMaskButton"))
        if (button->toolTip() == "Create a new Time Mask")
            newTimeMask = button;
    ASSERT_TRUE(newTimeMask && newTimeMask->isEnabled());
    newTimeMask->click();
    editor->timeEditor()->findChild<QPushButton*>("newTimeSelection")->click();
    // The drawn zone reaches the mask as the end of a drag does.
    editor->timeEditor()->updateModel({{CurveRangeSelection, quint64(std::floor(times.first()) - 1),
                                        quint64(std::ceil(times.last()) + 1)}});
    ASSERT_TRUE(waitUntil([&] { return readout(editor).contains("masked"); }, 5000))
        << readout(editor).toStdString();

    const auto expectMaskedReadout = [&](const char* when) {
        const QString text = readout(editor);
        EXPECT_EQ(editor->resultsPlot()->getSelectedX(), masked) << when;
        EXPECT_FALSE(text.contains("nan", Qt::CaseInsensitive)) << when << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("Amplitude: masked")) << when << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("Phase: masked")) << when << ": " << text.toStdString();
    };
    expectMaskedReadout("after the mask");
    ASSERT_TRUE(step(editor, "nextBtn"));
    EXPECT_FALSE(readout(editor).contains("masked")) << "a frequency with segments left";
    ASSERT_TRUE(step(editor, "prevBtn"));
    expectMaskedReadout("stepped back");

    editor->close();
    EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000));
    EXPECT_TRUE(boxes.noneShown());
}

// The new-mask dialog the workbench's Magnitude/Phase Mask list opens says what it makes, not
// just the program's name.
TEST_F(XpEditorPath, TheNewMaskDialogIsTitledWithWhatItMakes) {
    const orvtest::SyntheticXpSite synthetic;
    ASSERT_TRUE(synthetic.written);
    const Project project = projectWith(synthetic, "Survey mask title");
    ProjectWindow window(project);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 10000));
    QPointer<CrossPowerEditorWindow> editor = openEditor(window, synthetic.uuid);
    ASSERT_TRUE(editor);
    addWorkbench(editor);
    QToolButton* newMask = nullptr;
    for (auto* button : editor->workBenchManager()->findChildren<QToolButton*>("newMaskButton"))
        if (button->toolTip() == "Create a new Magnitude/Phase Mask")
            newMask = button;
    ASSERT_TRUE(newMask && newMask->isEnabled());
    QString title;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogNewMask*>(w) != nullptr; },
                [&title](QWidget* w) {
                    title = w->windowTitle();
                    qobject_cast<QDialog*>(w)->reject();
                });
    newMask->click();
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(title.toStdString(), "New Magnitude/Phase Mask");
    editor->close();
    EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000));
    EXPECT_TRUE(boxes.noneShown());
}

// The README's route on the demo: MT01 and RR01 imported with the calibration folder, MT01 set up
// in the wizard against RR01 and processed. In the cross-power editor most frequencies hold a
// dozen cross-powers or more, so masks there leave something to average.
TEST_F(XpEditorPath, TheDemosMtSiteGivesTheEditorADozenCrossPowersAtMostFrequencies) {
    const auto owner =
        importIntoNewProject("Survey MT counts", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.show();
    startMtRun(window, "MT01 remote");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();
    QPointer<CrossPowerEditorWindow> editor = openEditor(window, site->getUuid());
    ASSERT_TRUE(editor);

    // Every frequency from the highest down, with the count the status bar gives it.
    const QRegularExpression count("Crosspower Count: (\\d+)");
    QMap<double, int> counts;
    const int frequencies = site->getOutputByID(0).frequencies.size();
    for (int i = 0; i < frequencies; ++i) {
        ASSERT_TRUE(step(editor, "nextBtn"));
        const QString status = editor->statusBar()->currentMessage();
        const QRegularExpressionMatch m = count.match(status);
        ASSERT_TRUE(m.hasMatch()) << status.toStdString();
        counts.insert(editor->resultsPlot()->getSelectedX(), m.captured(1).toInt());
    }
    ASSERT_EQ(counts.size(), frequencies);
    int dozen = 0;
    QStringList listed;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        dozen += it.value() >= 12;
        listed << QString("%1 Hz: %2").arg(it.key()).arg(it.value());
    }
    EXPECT_GE(dozen, frequencies * 3 / 4) << listed.join(", ").toStdString();
    editor->close();
    EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000));
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
