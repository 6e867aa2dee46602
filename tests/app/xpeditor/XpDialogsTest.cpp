// The new-workbench, robust-filter and magnitude/phase mask dialogs, driven as a user would.
#include "support/ModalDriver.h"
#include "xpeditor/DialogNewMask.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/DialogRobustFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Looks up a child of type T by object name; when none matches it records a non-fatal failure that
// names the object and still returns the null pointer, so the test goes on to its next check.
template <class T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Returns the first push button under w whose text equals the given text exactly, so a mnemonic
// ampersand must be part of the argument; with no match it records a failure and returns null.
QPushButton* buttonWithText(QWidget& w, const QString& text) {
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}
} // namespace

// Cases run in the order angle, then parameter, then rotation type: a tipper dialog offers three
// parameters and a plain one two; parameter 1 disables the rotation type box and the angle and
// shows rotationInfo, rotation type 1 disables the angle, and a disabled angle makes getRotation
// report 0 whatever was typed (20 gives 0).
TEST(XpDialogsTest, NewWorkbenchFieldsFollowParameterAndRotationType) {
    // typed is written into the angle box; rotation is what getRotation must then return, so 100
    // and -100 show the degree box clamping to 45 and -45.
    struct Case {
        bool tipper;
        int parameter, rotationType;
        double typed;
        int entries;
        double rotation;
        bool angleEnabled;
    } cases[] = {
        {false, 0, 0, 12.5, 2, 12.5, true}, {true, 2, 0, -30, 3, -30, true}, {true, 1, 0, 20, 3, 0, false},
        {false, 0, 1, 20, 2, 0, false},     {false, 0, 0, 100, 2, 45, true}, {false, 0, 0, -100, 2, -45, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter << " rotation type " << c.rotationType);
        DialogNewWorkbench dialog("Workbench 1", {"Unedited"}, c.tipper, Degrees);
        auto* parameter = child<QComboBox>(dialog, "parameterToEditComboBox");
        auto* angle = child<QDoubleSpinBox>(dialog, "rotationAngleSpinbox");
        EXPECT_EQ(parameter->count(), c.entries);
        // The angle is set before the parameter and type change, so the cases show whether the
        // typed value survives those changes or is reported as 0.
        angle->setValue(c.typed);
        parameter->setCurrentIndex(c.parameter);
        child<QComboBox>(dialog, "rotationTypeComboBox")->setCurrentIndex(c.rotationType);
        // getOutputMode is compared with the combo box index cast to OutputMode, so the order of
        // the box entries has to match the enumeration.
        EXPECT_EQ(dialog.getOutputMode(), OutputMode(c.parameter));
        EXPECT_EQ(dialog.getRotationType(), c.rotationType);
        EXPECT_DOUBLE_EQ(dialog.getRotation(), c.rotation);
        EXPECT_EQ(angle->isEnabled(), c.angleEnabled);
        EXPECT_EQ(child<QComboBox>(dialog, "rotationTypeComboBox")->isEnabled(), c.parameter != 1);
        EXPECT_EQ(child<QWidget>(dialog, "rotationInfo")->isVisibleTo(&dialog), c.parameter == 1);
        EXPECT_EQ(angle->suffix(), QString::fromUtf8(" °"));
    }
    // Radians changes the box's suffix, limits and step; the empty list means no name counts as
    // taken.
    DialogNewWorkbench radians("W", {}, false, Radians);
    auto* angle = child<QDoubleSpinBox>(radians, "rotationAngleSpinbox");
    EXPECT_EQ(angle->suffix(), " rad");
    // Three decimals shown: the limits are pi/4 as far as the box can show it, never beyond.
    for (double typed : {1.0, -1.0}) {
        angle->setValue(typed);
        EXPECT_LE(std::abs(angle->value()), 0.7853981633974483);
        EXPECT_NEAR(std::abs(angle->value()), 0.7853981633974483, 1e-3);
    }
    EXPECT_DOUBLE_EQ(angle->singleStep(), 0.08726646259971647);
}

TEST(XpDialogsTest, NewWorkbenchNameIsValidatedAndDuplicatesAreRefused) {
    // The names in the list count as taken, and the suggested name comes preselected so that
    // typing replaces it.
    DialogNewWorkbench dialog("Workbench 2", {"Unedited", "Workbench 1"}, false, Degrees);
    auto* name = child<QLineEdit>(dialog, "workbenchNameInput");
    QPushButton* create = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    EXPECT_EQ(create->text(), "&Create");
    EXPECT_EQ(name->selectedText(), "Workbench 2");
    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {{"", false}, {"a/b", false}, {"x?", false}, {"Fine tuned", true}};
    for (const auto& c : cases) {
        name->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(create->isEnabled(), c.enabled) << c.text;
    }

    name->setText("Workbench 1");
    // The driver answers the next message box and records its title and text, so the duplicate
    // warning raised inside accept() does not wait for a user.
    ModalDriver driver;
    driver.answerBox();
    // Calling accept() directly still runs the duplicate check; a refused name leaves the result
    // short of Accepted.
    dialog.accept();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Duplicate Workbench Name");
    EXPECT_EQ(driver.boxes()[0].text, "A workbench of this name already exists. Enter a different workbench name.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Names are compared with letter case, so this differs from the taken "Workbench 1" and is
    // accepted.
    name->setText("workbench 1"); // letter case makes a different name
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.getWorkbenchName(), "workbench 1");
}

TEST(XpDialogsTest, RobustFilterDialogHandsOutTheFormsSettings) {
    DialogRobustFilter dialog;
    auto* box = child<QDialogButtonBox>(dialog, "robustButtonBox");
    // Exactly two buttons: Create in the accept role and Cancel in the reject role, located by
    // their mnemonic texts.
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->buttonRole(buttonWithText(dialog, "Cre&ate")), QDialogButtonBox::AcceptRole);
    EXPECT_EQ(box->buttonRole(buttonWithText(dialog, "&Cancel")), QDialogButtonBox::RejectRole);
    auto* form = child<QWidget>(dialog, "widget");
    // The threshold is the first QDoubleSpinBox under the form named "widget"; it is found by type
    // because it is not looked up by a name.
    auto* threshold = form->findChild<QDoubleSpinBox*>();
    ASSERT_NE(threshold, nullptr);
    threshold->setValue(0.85);
    // getMetadata reads the form's current value, so no accept is needed before the check.
    EXPECT_DOUBLE_EQ(dialog.getMetadata().threshold, 0.85);
    buttonWithText(dialog, "Cre&ate")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(XpDialogsTest, NewMaskRangesAreInRadiansAndCarryTheNoLimitFlag) {
    DialogNewMask dialog("Mag/Phase Mask", "/projects/ranges");
    EXPECT_EQ(dialog.getAcceptedName(), "Mag/Phase Mask");
    EXPECT_FALSE(dialog.isXYThresholdEnabled());
    EXPECT_FALSE(dialog.isYXThresholdEnabled());
    // With every limit box unchecked both ranges are flagged empty, yet they still hold values
    // (magMin 1e-9, phaseEnd pi); curve tells the components apart, 0 for XY and 1 for YX.
    EXPECT_TRUE(dialog.getXYRange().empty);
    EXPECT_TRUE(dialog.getYXRange().empty);
    EXPECT_EQ(dialog.getYXRange().curve, 1);
    EXPECT_DOUBLE_EQ(dialog.getXYRange().magMin, 1e-9);
    EXPECT_DOUBLE_EQ(dialog.getXYRange().phaseEnd, M_PI);
    EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "phaseXYMin")->isEnabled());

    // Checking one limit enables its spin box and clears only that component's empty flag; the
    // phase start arrives in radians (-pi/4) while the unchecked end stays pi.
    child<QCheckBox>(dialog, "enableMinXYPhase")->setChecked(true);
    EXPECT_TRUE(child<QDoubleSpinBox>(dialog, "phaseXYMin")->isEnabled());
    const MPMaskRange xy = dialog.getXYRange();
    EXPECT_FALSE(xy.empty);
    EXPECT_EQ(xy.curve, 0);
    EXPECT_DOUBLE_EQ(xy.phaseStart, -0.7853981633974483);
    EXPECT_DOUBLE_EQ(xy.phaseEnd, M_PI);
    EXPECT_TRUE(dialog.getYXRange().empty);

    // With only the YX maximum amplitude and maximum phase checked, magMax takes the box's 20000
    // and magMin keeps 1e-9, the value it has with every box unchecked.
    child<QCheckBox>(dialog, "enableMaxYXAmp")->setChecked(true);
    child<QCheckBox>(dialog, "enableMaxYXPhase")->setChecked(true);
    const MPMaskRange yx = dialog.getYXRange();
    EXPECT_TRUE(dialog.isYXThresholdEnabled());
    EXPECT_DOUBLE_EQ(yx.magMax, 20000);
    EXPECT_DOUBLE_EQ(yx.magMin, 1e-9);
    EXPECT_DOUBLE_EQ(yx.phaseEnd, -0.7853981633974483);
}

TEST(XpDialogsTest, NewMaskRefusesAmplitudesOutOfOrderAndRemembersItsLimits) {
    const QString group = "/projects/remember";
    // Starting from an empty settings group makes the first dialog show its defaults.
    QSettings().remove(group);
    {
        DialogNewMask dialog("M", group);
        // All four amplitude limits are checked so that both minimum and maximum pairs are
        // compared.
        for (const char* box : {"enableMinXYAmp", "enableMaxXYAmp", "enableMinYXAmp", "enableMaxYXAmp"})
            child<QCheckBox>(dialog, box)->setChecked(true);
        // XY equal at 50 and 50 is refused as well as YX at 70 above 60: the maximum must be
        // strictly larger, and the message gives one line per failing component, each ending in a
        // newline.
        child<QDoubleSpinBox>(dialog, "ampXYMin")->setValue(50);
        child<QDoubleSpinBox>(dialog, "ampXYMax")->setValue(50);
        child<QDoubleSpinBox>(dialog, "ampYXMin")->setValue(70);
        child<QDoubleSpinBox>(dialog, "ampYXMax")->setValue(60);
        ModalDriver driver;
        driver.answerBox();
        buttonWithText(dialog, "Cre&ate")->click();
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Invalid Settings");
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(driver.boxes()[0].text, "Maximum XY amplitude must be larger than minimum\n"
                                          "Maximum YX amplitude must be larger than minimum\n");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Saved although refused.
        EXPECT_DOUBLE_EQ(QSettings().value(group + "/ampYXmin").toDouble(), 70);
        // One amplitude limit alone has no order to check.
        child<QCheckBox>(dialog, "enableMinXYAmp")->setChecked(false);
        // With only maxima checked, phaseXYMax is changed as well, so the next dialog can show
        // that a value saved on an accepted Create is read back.
        child<QCheckBox>(dialog, "enableMinYXAmp")->setChecked(false);
        child<QDoubleSpinBox>(dialog, "phaseXYMax")->setValue(90);
        buttonWithText(dialog, "Cre&ate")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // A new dialog on the same group reads the values saved by the first one, 70 and 90, while
        // check boxes start unchecked.
        DialogNewMask dialog("M", group);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "ampYXMin")->value(), 70);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "phaseXYMax")->value(), 90);
        EXPECT_FALSE(child<QCheckBox>(dialog, "enableMinYXAmp")->isChecked()) << "check boxes are not remembered";
        child<QDoubleSpinBox>(dialog, "phaseYXMin")->setValue(10);
        buttonWithText(dialog, "&Cancel")->click();
        // 135 is what the accepted first dialog stored for this key; the 10 typed before Cancel is
        // never written.
        EXPECT_DOUBLE_EQ(QSettings().value(group + "/phaseYXmin").toDouble(), 135) << "Cancel saves nothing";
        // Reset puts the defaults back in the boxes and writes them to the settings at once; the
        // stored phase is in degrees (-45), while the ranges handed out are in radians.
        buttonWithText(dialog, "&Reset")->click();
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "ampYXMin")->value(), 0.1);
        EXPECT_DOUBLE_EQ(QSettings().value(group + "/ampYXmin").toDouble(), 0.1);
        EXPECT_DOUBLE_EQ(QSettings().value(group + "/phaseYXmax").toDouble(), -45);
    }
    {
        // Without "phaseXYmax" the stored values are not read.
        QSettings settings;
        // Without this key the dialog ignores the whole group, so the 3.0 written just before is
        // not shown and the box keeps its default 0.1.
        settings.remove(group + "/phaseXYmax");
        settings.setValue(group + "/ampXYmin", 3.0);
        DialogNewMask dialog("M", group);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "ampXYMin")->value(), 0.1);
    }
    // Removing the group again keeps later runs from reading the values left here.
    QSettings().remove(group);
}
