#pragma once

// The user's steps on a site's stack editor: opened with Edit from the site panel of its page,
// a new workbench, a stack rejected.

#include "SiteTreeClick.h"

#include "sitebrowser/ProcessDataModel.h"
#include "sites/DialogProcessSite.h"
#include "support/ModalDriver.h"

#include "app/setup/QueueFixtures.h"

#include <QComboBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace userpaths {

// The user clicks the site's row and then Edit on the site panel of the page.
inline void clickEdit(QWidget* tab, ProcessDataModel* sites, const QString& siteId) {
    clickSiteRow(tab, sites, siteId);
    if (::testing::Test::HasFatalFailure())
        return;
    QPushButton* edit = nullptr;
    for (auto* panel : tab->findChildren<DialogProcessSite*>())
        if (auto* button = panel->findChild<QPushButton*>("buttonEdit"))
            edit = button;
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(queuetest::waitUntil([&] { return edit->isVisible() && edit->isEnabled(); }, 10000));
    edit->click();
}

// A new workbench made with the name the stack editor proposes.
template <class Editor> void addWorkbench(Editor* editor) {
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) && w->isVisible(); },
                [](QWidget* w) { qobject_cast<QInputDialog*>(w)->accept(); });
    QTest::mousePress(editor->template findChild<QPushButton*>("addWBBtn"), Qt::LeftButton);
    ASSERT_TRUE(driver.done());
}

// Rejects stack `stack` of the stack editor's current workbench.
template <class Editor> void rejectStack(Editor* editor, int stack) {
    editor->template findChild<QComboBox*>("stackSelectionCombo")->setCurrentIndex(stack);
    auto* reject = editor->template findChild<QPushButton*>("rejectStackBtn");
    ASSERT_TRUE(reject->isEnabled());
    QTest::mousePress(reject, Qt::LeftButton);
    EXPECT_EQ(reject->text(), "Accept Stack");
}

// The site's stack editor opened with Edit on its page, with a new workbench in which stack 1 is
// rejected; null after a failure.
template <class Editor, class Tab>
Editor* openEditedStackEditor(Tab* tab, ProcessDataModel* sites, const QString& siteId) {
    EXPECT_TRUE(queuetest::waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    clickEdit(tab, sites, siteId);
    auto* editor = qobject_cast<Editor*>(tab->openEditor(siteId));
    EXPECT_NE(editor, nullptr) << "Edit did not open the stack editor";
    if (!editor || ::testing::Test::HasFatalFailure())
        return nullptr;
    addWorkbench(editor);
    rejectStack(editor, 1);
    return ::testing::Test::HasFatalFailure() ? nullptr : editor;
}

} // namespace userpaths
