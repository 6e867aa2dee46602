/*
 * Tests ListEditor and GroupCreationInputDialog. Both refuse names that are empty or only
 * whitespace, and both return accepted names untrimmed. ListEditor's two lists are also tested:
 * moves append in selection order, the move buttons follow what each list holds, and the first row
 * is reselected. items pairs each text with the data "text-id", so the tests can follow moved
 * entries by their data.
 */
#include "WarningPresenter.h"
#include "filters/GroupCreationInputDialog.h"
#include "filters/ListEditor.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QList<ListEditor::ListItem> items(const QStringList& texts) {
    QList<ListEditor::ListItem> out;
    for (const QString& t : texts)
        out.append({t, t + "-id"});
    return out;
}

// The rows' texts from top to bottom.
QStringList texts(QListWidget* list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

} // namespace

TEST(ListEditor, BlankNamesAreRefusedAndNamesComeBackUntrimmed) {
    WarningPresenter presenter;
    ListEditor editor(nullptr);
    auto* name = editor.findChild<QLineEdit*>("nameEdit");
    // A name of spaces alone is refused on OK, with a warning, and the dialog is not accepted.
    editor.setCurrentEditName("   ");
    editor.findChild<QPushButton*>("okBtn")->click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(presenter.warnings, QStringList{"Invalid name|A non-empty name must be provided."});
    name->setText("  Line A ");
    // Calling accept() directly runs the same check that OK does.
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The accepted name keeps its leading and trailing spaces.
    EXPECT_EQ(editor.getName(), "  Line A ");

    GroupCreationInputDialog prompt(nullptr);
    EXPECT_EQ(prompt.windowTitle(), "Create group");
    EXPECT_EQ(prompt.labelText(), "Group name:");
    // Whitespace including a tab counts as no name here too.
    prompt.setTextValue(" \t");
    prompt.accept();
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
    EXPECT_EQ(presenter.warnings.last(), "No group added|To create a new group, a group name must be provided.");
    prompt.setTextValue(" g ");
    prompt.accept();
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    // The accepted group name is also returned untrimmed.
    EXPECT_EQ(prompt.textValue(), " g ");
}

TEST(ListEditor, MovesAppendInSelectionOrderAndTheButtonsFollowTheLists) {
    ListEditor editor(nullptr);
    auto* left = editor.findChild<QListWidget*>("itemListLeft");
    auto* right = editor.findChild<QListWidget*>("itemListRight");
    auto* toRight = editor.findChild<QPushButton*>("moveToRightBtn");
    auto* toLeft = editor.findChild<QPushButton*>("moveToLeftBtn");

    // With both lists empty, both move buttons are disabled and nothing is selected.
    editor.setListItems({}, {});
    EXPECT_FALSE(toRight->isEnabled());
    EXPECT_FALSE(toLeft->isEnabled());
    EXPECT_TRUE(left->selectedItems().isEmpty());

    // The left list may hold duplicate texts. After filling, its first row is selected and both
    // buttons are enabled.
    editor.setListItems(items({"a", "b", "c", "b"}), items({"x"}));
    EXPECT_TRUE(left->item(0)->isSelected());
    EXPECT_TRUE(toRight->isEnabled());
    EXPECT_TRUE(toLeft->isEnabled());

    // Select "c" and then the second "b": they arrive in that order; equal entries move apart.
    left->clearSelection();
    left->item(2)->setSelected(true);
    left->item(3)->setSelected(true);
    editor.moveSelectedItemsToRight();
    EXPECT_EQ(texts(left), (QStringList{"a", "b"}));
    EXPECT_EQ(texts(right), (QStringList{"x", "c", "b"}));
    // After a move the source list's first row is selected again, and the target gets no
    // selection.
    EXPECT_TRUE(left->item(0)->isSelected());
    EXPECT_TRUE(right->selectedItems().isEmpty());

    // Nothing selected on the right: nothing moves, the rule and the selection still run.
    right->clearSelection();
    // A move with nothing selected leaves the right list unchanged.
    editor.moveSelectedItemsToLeft();
    EXPECT_EQ(texts(right), (QStringList{"x", "c", "b"}));

    // Emptying the left list moves the first-row selection to the right list.
    left->selectAll();
    editor.moveSelectedItemsToRight();
    EXPECT_EQ(left->count(), 0);
    EXPECT_FALSE(toRight->isEnabled());
    EXPECT_TRUE(right->item(0)->isSelected());
    // The right list's data follows its rows, and the duplicate "b-id" entries stay distinct.
    EXPECT_EQ(editor.getDataItemsRight(),
              (QList<QVariant>{"x-id", "c-id", "b-id", "a-id", "b-id"}));
    EXPECT_TRUE(editor.getDataItemsLeft().isEmpty());
}
