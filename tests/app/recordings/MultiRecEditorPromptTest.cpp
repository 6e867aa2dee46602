/*
 * Drives the batch-edit prompt and checks what getData returns: a map from field key to value that
 * holds only the fields whose tick box is set on the page chosen by setMode. A ticked field whose
 * widget was never touched still gives a default of its own type. The sensor combo gives the id
 * stored in its item data, not its row.
 */
#include "recordings/MultiRecEditorPrompt.h"

#include "FindChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Collects the tick boxes of one stacked page by object-name prefix, so a test can tick every
// field without naming each one. The search starts from that page's widget, so boxes on other
// pages are never included.
QList<QCheckBox*> pageBoxes(MultiRecEditorPrompt& prompt, int page) {
    return child<QStackedWidget>(prompt, "stackedWidget")->widget(page)->findChildren<QCheckBox*>(QRegularExpression("^(change|checkBox_)"));
}

TEST(MultiRecEditorPromptTest, ReturnsOnlyTheTickedFieldsOfThePageShown) {
    struct Case {
        int page;
        QList<int> keys;
    };
    // Each case lists the keys getData should return once every box on that page is ticked. They
    // are in ascending order because QMap sorts its keys.
    for (const Case& c : {Case{0, {6, 7, 8, 19, 41}}, Case{1, {28, 29, 37, 38}}, Case{2, {4, 10, 37, 38}}}) {
        MultiRecEditorPrompt prompt;
        prompt.setMode(c.page);
        EXPECT_EQ(child<QStackedWidget>(prompt, "stackedWidget")->currentIndex(), c.page);
        EXPECT_TRUE(prompt.getData().isEmpty()) << "page " << c.page;
        for (QCheckBox* box : pageBoxes(prompt, c.page))
            box->setChecked(true);
        EXPECT_EQ(prompt.getData().keys(), c.keys) << "page " << c.page;
    }
}

TEST(MultiRecEditorPromptTest, UntouchedFieldsGiveTheirDefaultsWithTheirTypes) {
    MultiRecEditorPrompt prompt;
    prompt.setMode(0);
    child<QCheckBox>(prompt, "changeSurveyName")->setChecked(true);
    child<QCheckBox>(prompt, "changeSurveyName_2")->setChecked(true);
    QMap<int, QVariant> values = prompt.getData();
    ASSERT_EQ(values.keys(), (QList<int>{6, 19}));
    EXPECT_EQ(values[6].userType(), QMetaType::QString);
    EXPECT_EQ(values[6].toString(), "");
    // The status field is an int. With no radio button touched it is 0, and choosing the rejected
    // button below turns it into 2.
    EXPECT_EQ(values[19].userType(), QMetaType::Int);
    EXPECT_EQ(values[19].toInt(), 0);

    child<QRadioButton>(prompt, "radioRejected")->setChecked(true);
    child<QCheckBox>(prompt, "changeDeclination")->setChecked(true);
    child<QDoubleSpinBox>(prompt, "declination")->setValue(-12.5);
    values = prompt.getData();
    EXPECT_EQ(values[19].toInt(), 2);
    EXPECT_EQ(values[41].userType(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(values[41].toDouble(), -12.5);
    // Unticking a box drops its key again, whatever its widget still holds.
    child<QCheckBox>(prompt, "changeSurveyName_2")->setChecked(false);
    EXPECT_FALSE(prompt.getData().contains(19));
}

TEST(MultiRecEditorPromptTest, TheSensorFieldGivesTheSensorTypeIdOfTheEntryShown) {
    MultiRecEditorPrompt prompt;
    prompt.setMode(2);
    child<QCheckBox>(prompt, "checkBox_9")->setChecked(true);
    QComboBox* box = child<QComboBox>(prompt, "sensorType");
    int row = -1;
    // Finds a row whose stored id differs from its position, so the check can tell an id from a
    // row index. For example, if row 3 held id 5, returning 3 would fail the comparison below.
    for (int r = 0; r < box->count(); ++r)
        if (box->itemData(r, Qt::UserRole).toInt() != r)
            row = r;
    ASSERT_GE(row, 0) << "the catalogue's order differs from its ids somewhere";
    box->setCurrentIndex(row);
    const QMap<int, QVariant> values = prompt.getData();
    EXPECT_EQ(values.value(4).toInt(), box->itemData(row, Qt::UserRole).toInt());
    EXPECT_EQ(values.value(4).userType(), QMetaType::Int);

    child<QCheckBox>(prompt, "checkBox_10")->setChecked(true);
    child<QSpinBox>(prompt, "sensorSerial")->setValue(4711);
    child<QCheckBox>(prompt, "checkBox_11")->setChecked(true);
    child<QCheckBox>(prompt, "isMagInverted")->setChecked(true);
    const QMap<int, QVariant> more = prompt.getData();
    EXPECT_EQ(more.value(10).toInt(), 4711);
    EXPECT_EQ(more.value(37).userType(), QMetaType::Bool);
    EXPECT_TRUE(more.value(37).toBool());
}

} // namespace
