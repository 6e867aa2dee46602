/*
 * Checks the model that lists robust rules and the form that edits one robust setting. RobustModel
 * starts with three coherence rules, each row carrying a display name, the enum value under
 * Qt::UserRole and an explanatory tooltip, and more rules can be appended. The form, wrapped by a
 * Form fixture that finds its children by object name, shows a RobustMetadata through setMetadata
 * and reads it back through getMetadata, clamping and cutting what it shows. The tests also pin
 * when the name follows the chosen rule and when dataChanged is emitted.
 */
#include "projectsettings/RobustModel.h"
#include "projectsettings/RobustSetupWidget.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Child pointers are filled after widget is built, since members initialize in declaration order.
struct Form {
    RobustSetupWidget widget;
    QLineEdit* name = widget.findChild<QLineEdit*>("robustMaskField");
    QComboBox* rule = widget.findChild<QComboBox*>("robustComboBox");
    QDoubleSpinBox* attack = widget.findChild<QDoubleSpinBox*>("robustSpinBox");
    QSpinBox* percent = widget.findChild<QSpinBox*>("maxRejectRatioSpin");
};

// Builds a setting from its four edited fields; isDefault keeps whatever RobustMetadata starts it
// as.
RobustMetadata setting(RobustAlgorithm algorithm, double threshold, double ratio, const std::string& name) {
    RobustMetadata s;
    s.algorithm = algorithm;
    s.threshold = threshold;
    s.maxRejectionRatio = ratio;
    s.name = name;
    return s;
}

} // namespace

TEST(RobustModel, OffersTheCoherenceRulesWithTheirNamesAndExplanations) {
    RobustModel model;
    // Fatal mode stops the test at the first breach of the item model rules.
    QAbstractItemModelTester tester(model.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.model()->rowCount(), 3);
    EXPECT_EQ(model.model()->columnCount(), 3);
    const QStringList names = {"Multiple Coherence", "Partial Coherence", "Ordinary Coherence"};
    const QVector<RobustAlgorithm> values = {ROBUST_MULTIPLE_COHERENCE, ROBUST_PARTIAL_COHERENCE,
                                             ROBUST_ORDINARY_COHERENCE};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model.getRobustAlgorithmName(row), names[row]);
        EXPECT_EQ(model.getRobustAlgorithmType(row), values[row]);
        // Column 0 stores the enum value of each rule under Qt::UserRole.
        EXPECT_EQ(model.model()->index(row, 0).data(Qt::UserRole).toInt(), int(values[row]));
        EXPECT_TRUE(model.getRobustAlgorithTooltip(row).startsWith("Program uses coherence"));
    }
    EXPECT_TRUE(model.getRobustAlgorithTooltip(1).contains("removes the effect of the other"));
    // Appends a fourth row; the base three hold no variance rule.
    model.addRobustAlgorithm(ROBUST_RESISTIVITY_VARIANCE);
    EXPECT_EQ(model.getRobustAlgorithmName(3), "Resistivity Variance");
    EXPECT_TRUE(model.getRobustAlgorithTooltip(3).contains("variance of resistivity"));
    // An enum value with no known rule yields an empty tooltip.
    EXPECT_TRUE(RobustModel::algorithmTooltip(static_cast<RobustAlgorithm>(7)).isEmpty());
}

TEST(RobustSetupWidget, ANewFormHoldsTheFirstRuleAtItsStartingValues) {
    Form form;
    EXPECT_EQ(form.rule->currentText(), "Multiple Coherence");
    EXPECT_EQ(form.name->text(), "Multiple Coherence");
    // The percent spin box shows a % suffix; 10% matches the 0.1 ratio read below.
    EXPECT_EQ(form.percent->text(), "10%");
    const RobustMetadata s = form.widget.getMetadata();
    EXPECT_EQ(s.algorithm, ROBUST_MULTIPLE_COHERENCE);
    EXPECT_DOUBLE_EQ(s.threshold, 0.1);
    EXPECT_DOUBLE_EQ(s.maxRejectionRatio, 0.1);
    EXPECT_EQ(s.name, "Multiple Coherence");
    EXPECT_FALSE(s.isDefault);
    // Longer names are cut to this length, as a case below checks.
    EXPECT_EQ(form.name->maxLength(), 58);
}

TEST(RobustSetupWidget, ARuleChangeRenamesOnlyWhileTheNameIsTheRulesName) {
    Form form;
    form.rule->setCurrentIndex(2);
    EXPECT_EQ(form.name->text(), "Ordinary Coherence");

    // Appending text makes the name differ from the rule's, so later rule changes keep it.
    QTest::keyClicks(form.name, " mine");
    form.rule->setCurrentIndex(1);
    EXPECT_EQ(form.name->text(), "Ordinary Coherence mine");
    EXPECT_TRUE(form.widget.hasCustomName());

    // setMetadata with a name equal to its rule's name makes the name follow the rule again.
    form.widget.setMetadata(setting(ROBUST_PARTIAL_COHERENCE, 0.5, 0.2, "Partial Coherence"));
    EXPECT_FALSE(form.widget.hasCustomName());
    form.rule->setCurrentIndex(0);
    EXPECT_EQ(form.name->text(), "Multiple Coherence");

    // A name unlike any rule's stays through rule changes.
    form.widget.setMetadata(setting(ROBUST_PARTIAL_COHERENCE, 0.5, 0.2, "Night data"));
    form.rule->setCurrentIndex(2);
    EXPECT_EQ(form.name->text(), "Night data");
}

TEST(RobustSetupWidget, ShownValuesAreClampedAndCutAndReadBackAsShown) {
    struct Case {
        RobustMetadata in;
        double threshold;
        int percent;
        std::string name;
    };
    const std::string longName(70, 'x');
    // Worked cases: threshold 0.05 rises to the 0.1 minimum and 1.7 falls to 1.0; 0.456 is shown
    // with two decimals as 0.46 and read back so; ratio 1.5 becomes 100% and -0.2 becomes 0%; 0.29
    // shows 29%; a 70-character name is cut to 58.
    const QVector<Case> cases = {
        {setting(ROBUST_MULTIPLE_COHERENCE, 0.05, 0.1, "a"), 0.1, 10, "a"},
        {setting(ROBUST_MULTIPLE_COHERENCE, 1.7, 0.1, "a"), 1.0, 10, "a"},
        {setting(ROBUST_MULTIPLE_COHERENCE, 0.456, 0.1, "a"), 0.46, 10, "a"},
        {setting(ROBUST_MULTIPLE_COHERENCE, 0.5, 1.5, "a"), 0.5, 100, "a"},
        {setting(ROBUST_MULTIPLE_COHERENCE, 0.5, -0.2, "a"), 0.5, 0, "a"},
        {setting(ROBUST_MULTIPLE_COHERENCE, 0.5, 0.29, longName), 0.5, 29, std::string(58, 'x')},
    };
    for (const Case& c : cases) {
        // Threshold alone labels a failure; the last three cases share 0.5, so those are told
        // apart only by their order.
        SCOPED_TRACE(c.in.threshold);
        Form form;
        form.widget.setMetadata(c.in);
        const RobustMetadata out = form.widget.getMetadata();
        EXPECT_DOUBLE_EQ(out.threshold, c.threshold);
        EXPECT_EQ(form.percent->value(), c.percent);
        EXPECT_EQ(out.name, c.name);
    }
}

TEST(RobustSetupWidget, EveryPercentageSurvivesARoundTrip) {
    Form form;
    for (int percent = 0; percent <= 100; ++percent) {
        // Each whole percent must map to a ratio and back to the same percent and ratio, so no
        // rounding step drifts.
        form.percent->setValue(percent);
        const RobustMetadata first = form.widget.getMetadata();
        form.widget.setMetadata(first);
        EXPECT_EQ(form.percent->value(), percent);
        EXPECT_EQ(form.widget.getMetadata().maxRejectionRatio, first.maxRejectionRatio) << percent;
    }
}

TEST(RobustSetupWidget, ARuleThatIsNotOfferedShowsNoRuleAndReadsBackAsTheFirst) {
    Form form;
    form.widget.setMetadata(setting(ROBUST_RESISTIVITY_VARIANCE, 0.5, 0.2, "Variance"));
    // ROBUST_RESISTIVITY_VARIANCE is not among a fresh form's rules, so the combo box shows no
    // selection.
    EXPECT_EQ(form.rule->currentIndex(), -1);
    // With no rule selected, getMetadata falls back to the first rule.
    EXPECT_EQ(form.widget.getMetadata().algorithm, ROBUST_MULTIPLE_COHERENCE);
    // The name still shows even though the rule could not.
    EXPECT_EQ(form.name->text(), "Variance");
    form.widget.setMetadata(setting(ROBUST_ORDINARY_COHERENCE, 0.5, 0.2, "x"));
    EXPECT_EQ(form.rule->currentText(), "Ordinary Coherence");
    EXPECT_EQ(form.widget.getMetadata().algorithm, ROBUST_ORDINARY_COHERENCE);
}

TEST(RobustSetupWidget, DataChangedFiresOnEditsButNeverWhileShowingASetting) {
    Form form;
    QSignalSpy spy(&form.widget, &RobustSetupWidget::dataChanged);
    form.widget.setMetadata(setting(ROBUST_ORDINARY_COHERENCE, 0.7, 0.33, "Shown"));
    form.widget.setMetadata(setting(ROBUST_RESISTIVITY_VARIANCE, 0.2, 0.5, "Other"));
    // Neither setMetadata call emits, including the one for a rule that is not offered.
    EXPECT_EQ(spy.count(), 0);
    form.attack->setValue(0.9);
    EXPECT_EQ(spy.count(), 1);
    form.percent->setValue(40);
    EXPECT_EQ(spy.count(), 2);
    form.rule->setCurrentIndex(1);
    // At least three: a rule change may also rename the field, which can emit again.
    EXPECT_GE(spy.count(), 3);
    const int before = spy.count();
    // One typed character means exactly one emission.
    QTest::keyClicks(form.name, "z");
    EXPECT_EQ(spy.count(), before + 1);
}
