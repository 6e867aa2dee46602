/*
 * Tests ShortcutInfoForm, a non-modal "Shortcuts" dialog whose shortcuts are grouped in tabs, each
 * tab holding a grid of rows. A temporary Qt message handler collects the warnings logged for bad
 * calls: adding a shortcut before any tab exists, or into a tab index that does not exist. Valid
 * calls add one row of three widgets, a read-only frameless line edit with the native key text,
 * and an info button that is enabled only when an explanation is given. The test also checks that
 * the tab bar appears only once there is a second tab and that each show appends a spacer row.
 */
#include "common/ShortcutInfoForm.h"
#include "QtPrinters.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {
// Filled by capture() while it is installed as the Qt message handler; cleared before use so only
// this test's messages are compared.
QStringList g_messages;
void capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_messages.append(text);
}

// Returns the grid layout of a tab's page, or null if the page's layout is not a QGridLayout.
QGridLayout* grid(ShortcutInfoForm& form, int tab) {
    return qobject_cast<QGridLayout*>(form.tabWidget()->widget(tab)->layout());
}
} // namespace

TEST(ShortcutInfoForm, FormAndRows) {
    ShortcutInfoForm form;
    EXPECT_EQ(form.objectName(), "DialogShortcutInfo");
    EXPECT_EQ(form.windowTitle(), "Shortcuts");
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.layout()->objectName(), "gridLayout");

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // Logged and ignored, because no tab exists yet.
    form.addShortcut("Save", QKeySequence(Qt::CTRL + Qt::Key_S), 0); // no tab yet
    const int tab = form.addTab("Editing");
    EXPECT_EQ(tab, 0);
    form.addShortcut("Save", QKeySequence(Qt::CTRL + Qt::Key_S), 1, "Saves the mask");
    // The previous handler is put back before any assertion, so a failing expectation cannot leave
    // capture() installed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_messages,
              (QStringList{"must create a new tab before adding new shortcuts", "invalid index 1"}));
    // Neither refused call added anything to the grid.
    EXPECT_EQ(grid(form, 0)->count(), 0);

    form.addShortcut("Save", QKeySequence(Qt::CTRL + Qt::Key_S), 0, "Saves the mask");
    form.addShortcut("Copy", QKeySequence::Copy, 0);
    QGridLayout* rows = grid(form, 0);
    // Two shortcuts, three items per row: column 1 holds the key text and column 2 the info
    // button.
    ASSERT_EQ(rows->count(), 6);
    auto* keys = qobject_cast<QLineEdit*>(rows->itemAtPosition(0, 1)->widget());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->text(), QKeySequence(Qt::CTRL + Qt::Key_S).toString(QKeySequence::NativeText));
    EXPECT_TRUE(keys->isReadOnly());
    EXPECT_FALSE(keys->hasFrame());
    auto* info = qobject_cast<QPushButton*>(rows->itemAtPosition(0, 2)->widget());
    auto* noInfo = qobject_cast<QPushButton*>(rows->itemAtPosition(1, 2)->widget());
    EXPECT_TRUE(info->isEnabled());
    EXPECT_FALSE(info->autoDefault());
    EXPECT_FALSE(noInfo->isEnabled()); // no explanation to show
    EXPECT_EQ(qobject_cast<QLineEdit*>(rows->itemAtPosition(1, 1)->widget())->text(),
              QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));

    // One tab: no tab bar. Every show adds a spacer row under the shortcuts.
    form.show();
    EXPECT_FALSE(form.tabWidget()->tabBar()->isVisible());
    form.hide();
    form.show();
    // Two shows added two spacers: 6 items plus 2 gives 8, sitting in rows 2 and 3 under the
    // shortcut rows.
    EXPECT_EQ(rows->count(), 8);
    EXPECT_EQ(rows->itemAtPosition(2, 0)->spacerItem() != nullptr, true);
    EXPECT_EQ(rows->itemAtPosition(3, 0)->spacerItem() != nullptr, true);
    form.addTab("Viewing");
    // A second tab makes the tab bar visible.
    EXPECT_TRUE(form.tabWidget()->tabBar()->isVisible());
}
