// The mouse wheel over the forms that scroll, one rule for all of them: the processing wizard's
// pages, the receiver configuration editor's settings, the library's layout pane and the selector of
// a CSAMT recording's magnetic source. The wheel over a box the user has not clicked or tabbed into
// scrolls the form and leaves the box; once clicked into, the box takes the step. The layout pane's advanced
// TDEM settings take it too.
#include "UserPathFixture.h"
#include "WheelSteps.h"
#include "WizardSteps.h"

#include "configeditor/ConfigCreatorWindow.h"
#include "configeditor/DialogConfigPreSettings.h"
#include "receditors/DialogAdvTDEMProcSettings.h"
#include "receditors/DialogCSAMTMagneticSelector.h"
#include "support/WidgetFit.h"
#include "windows/EntryWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

namespace userpaths {
namespace {

class WheelInForms : public UserPath {
protected:
    // The main window over every demo recording, at the size of a laptop's screen, active.
    std::unique_ptr<ManageMainWindow> demoLibrary(const Project& project) {
        std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
        if (main) {
            main->showNormal();
            main->resize(1200, 700);
            main->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        return main;
    }
};

// Where `box` in `area` breaks the rule: with the focus elsewhere a wheel step over it must scroll
// the form and leave the box as it was, without the focus; clicked into, the box takes the step.
QStringList wheelFaults(QScrollArea* area, QWidget* box) {
    QStringList faults;
    const QString name = box->objectName();
    if (!box->isVisible() || !box->isEnabled())
        return {name + " is not there to be wheeled"};
    const int step = changingStep(box);
    QScrollBar* bar = area->verticalScrollBar();
    area->ensureWidgetVisible(box, 10, 40);
    // Scrolled as far as keeps the box in view, the form has room to move the way of the step.
    const int top = box->mapTo(area->widget(), QPoint(0, 0)).y();
    if (step > 0 && bar->value() <= 0)
        bar->setValue(top - 5);
    if (step < 0 && bar->value() >= bar->maximum())
        bar->setValue(top + box->height() + 5 - area->viewport()->height());
    if (step < 0 ? bar->value() >= bar->maximum() : bar->value() <= 0)
        return {name + ": no room to scroll the form that way"};
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    const QString value = shownValue(box);
    const int scrolled = bar->value();
    turnWheelOver(box, step);
    if (shownValue(box) != value)
        faults << QStringLiteral("%1 changed from \"%2\" to \"%3\" under the passing wheel")
                      .arg(name, value, shownValue(box));
    if (bar->value() == scrolled)
        faults << name + ": the form did not scroll";
    if (box->hasFocus())
        faults << name + " took the focus from the wheel";
    clickInto(box);
    if (!box->hasFocus())
        return faults << name + " has no focus after a click";
    auto* combo = qobject_cast<QComboBox*>(box);
    if (combo && combo->count() < 2)
        return faults; // a single entry has nowhere to step
    const QString clicked = shownValue(box);
    turnWheelOver(box, step);
    if (shownValue(box) == clicked)
        faults << QStringLiteral("%1 clicked into kept \"%2\" under the wheel").arg(name, clicked);
    return faults;
}

TEST_F(WheelInForms, TheWheelScrollsTheWizardAndThePaneUntilABoxIsClickedInto) {
    const Project project = newProject("Wheel");
    std::unique_ptr<ManageMainWindow> main = demoLibrary(project);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    const QString local = QDir(qs(demo().mtLocal)).dirName();

    // The remote station chosen as the README's processing step chooses it, then wheeled over.
    inWizard(*page, local, QSize(1200, 560), [&](DialogProcessSetupWizard& wizard) {
        auto* area = wizard.findChild<QScrollArea*>("scrollArea");
        const QStringList electric =
            wheelFaults(area, wizard.findChild<QWidget*>("primaryStationElecRefCombo"));
        EXPECT_TRUE(electric.isEmpty()) << orvtest::lines(electric);
        // Back to the demo's local station, whatever the wheel chose.
        auto* primary = wizard.findChild<QComboBox*>("primaryStationElecRefCombo");
        for (int i = 0; i < primary->count(); ++i)
            if (primary->itemText(i).contains("MT01"))
                primary->setCurrentIndex(i);
        auto* next = wizard.findChild<QPushButton*>("buttonNext");
        while (wizard.currentPage() < DialogProcessSetupWizard::ReferencePage && next->isEnabled())
            next->click();
        ASSERT_EQ(wizard.currentPage(), DialogProcessSetupWizard::ReferencePage)
            << wizard.warningTexts(wizard.currentPage()).join("; ").toStdString();
        wizard.findChild<QRadioButton*>("useNewRefChansRadio")->click();
        auto* remote = wizard.findChild<QComboBox*>("remoteStationRefCombo");
        for (int i = 0; i < remote->count(); ++i)
            if (remote->itemText(i).contains("RR01"))
                remote->setCurrentIndex(i);
        ASSERT_TRUE(remote->currentText().contains("RR01")) << remote->currentText().toStdString();
        const QStringList faults = wheelFaults(area, remote);
        EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
    });

    // The layout pane of the same recording, its window active again.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    page->layoutPanel()->setRecording(QPersistentModelIndex(page->recordingModel()->recIndex(local)));
    auto* pane = page->layoutPanel();
    auto* paneArea = pane->findChild<QScrollArea*>("scrollArea");
    for (const char* name : {"declinationSpinBox", "comboLayoutType"}) {
        const QStringList faults = wheelFaults(paneArea, pane->findChild<QWidget*>(name));
        EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
    }
}

// The receiver configuration editor as Prepare opens it for an MT recording, at a laptop's size.
TEST_F(WheelInForms, TheWheelScrollsTheConfigurationEditorUntilABoxIsClickedInto) {
    EntryWindow entry;
    entry.show();
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogConfigPreSettings*>(w) != nullptr; },
                [](QWidget* w) {
                    w->findChild<QPushButton*>("rec_MT")->click();
                    if (w->isVisible())
                        static_cast<QDialog*>(w)->reject();
                });
    entry.findChild<QPushButton*>("pushButtonPrepare")->click();
    ASSERT_TRUE(driver.done());
    ConfigCreatorWindow* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<ConfigCreatorWindow*>(w))
            editor = e;
    ASSERT_NE(editor, nullptr) << "Prepare opened no editor";
    std::unique_ptr<ConfigCreatorWindow> owner(editor);
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->resize(1200, 500);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    auto* area = editor->findChild<QScrollArea*>("channelSettings");
    const struct {
        const char* channel;
        const char* box;
    } cases[] = {{"E1", "elecGainComboBox"},
                 {"E1", "elecPosLength"},
                 {"H1", "magGainComboBox"},
                 {"H1", "magLPFComboBox"},
                 {"E1", "decSchemeCmb"}};
    for (const auto& c : cases) {
        editor->findChild<QComboBox*>("channelComboBox")->setCurrentText(c.channel);
        QTest::qWait(50);
        const QStringList faults = wheelFaults(area, editor->findChild<QWidget*>(c.box));
        EXPECT_TRUE(faults.isEmpty()) << c.channel << ": " << orvtest::lines(faults);
    }
}

// Advanced Settings of the demo's TDEM recording, opened from its layout pane: the windows per
// decade clicked into take the wheel.
TEST_F(WheelInForms, TheClickedWindowsPerDecadeTakeTheWheel) {
    const Project project = newProject("Wheel TDEM");
    std::unique_ptr<ManageMainWindow> main = demoLibrary(project);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    const QModelIndex tdem = page->recordingModel()->recIndex(QDir(qs(demo().tdem)).dirName());
    ASSERT_TRUE(tdem.isValid());
    page->layoutPanel()->setRecording(QPersistentModelIndex(tdem));
    int before = -1, after = -1;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogAdvTDEMProcSettings*>(w) != nullptr; },
                [&](QWidget* w) {
                    w->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                    auto* spin = w->findChild<QSpinBox*>("winPerDecadeSpinbox");
                    clickInto(spin);
                    before = spin->value();
                    turnWheelOver(spin, changingStep(spin));
                    after = spin->value();
                    static_cast<QDialog*>(w)->reject();
                });
    auto* advanced = page->layoutPanel()->findChild<QPushButton*>("advancedBtn");
    ASSERT_TRUE(advanced && advanced->isVisible());
    advanced->click();
    ASSERT_TRUE(driver.done());
    EXPECT_NE(after, before) << "Windows per Decade kept " << before << " under the wheel";
}

// The selector the layout pane opens with "Change Magnetic Source" for the demo's CSAMT recording, at
// a height that makes its side panel scroll. (The transmitter selector of its TDEM recording fits
// whole at any height and offers the demo's one transmitter: nothing there for the wheel to change.)
TEST_F(WheelInForms, TheWheelScrollsTheMagneticSourceSelectorUntilItsRecordingBoxIsClickedInto) {
    const Project project = newProject("Wheel selectors");
    std::unique_ptr<ManageMainWindow> main = demoLibrary(project);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    const QModelIndex rec = page->recordingModel()->recIndex(QDir(qs(demo().csamt)).dirName());
    ASSERT_TRUE(rec.isValid());
    page->layoutPanel()->setRecording(QPersistentModelIndex(rec));
    QTest::qWait(100); // the pane shows the recording's own lines
    auto* button = page->layoutPanel()->findChild<QPushButton*>("magSourceBtn");
    ASSERT_TRUE(button && button->isVisible());
    QStringList faults;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogCSAMTMagneticSelector*>(w) != nullptr; },
                [&](QWidget* w) {
                    w->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                    auto* area = w->findChild<QScrollArea*>("scrollArea");
                    // Low enough that the side panel has a good step to scroll.
                    for (int height = w->height(); height > 120 && area->verticalScrollBar()->maximum() < 80;
                         height -= 20) {
                        w->resize(w->width(), height);
                        QTest::qWait(20);
                    }
                    orvtest::pictureWhenAsked(w, "magnetic-source-selector");
                    faults = wheelFaults(area, w->findChild<QComboBox*>("recsComboBox"));
                    static_cast<QDialog*>(w)->reject();
                });
    button->click();
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
}

} // namespace
} // namespace userpaths
