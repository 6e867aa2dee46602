#pragma once

// The user's steps on the entry window: Manage, with a project picked in the open-project dialog;
// Field QC's View data with Process in the layout dialog.

#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "support/ModalDriver.h"
#include "windows/DialogOpenProject.h"
#include "windows/EntryWindow.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace userpaths {

// Manage, then the project of `path` picked in the list and opened: the main window is created
// with it, or shows it as a page. What opening throws comes out of the click, as out of the
// program's event handling.
inline void manage(EntryWindow& entry, const QString& path) {
    ModalDriver driver(30000);
    driver.then([](QWidget* w) { return qobject_cast<DialogOpenProject*>(w) != nullptr; },
                [path](QWidget* w) {
                    auto* list = w->findChild<QListWidget*>("projectList");
                    for (int i = 0; list && i < list->count(); ++i)
                        if (list->item(i)->toolTip() == path)
                            list->setCurrentRow(i);
                    w->findChild<QPushButton*>("openButton")->click();
                });
    entry.findChild<QPushButton*>("pushButtonManage")->click();
    EXPECT_TRUE(driver.done());
}

// Field QC's first steps, for the driver of the Evaluate click: View data, then Process in the
// layout dialog of the folder the file dialog answers.
inline ModalDriver& viewAndProcess(ModalDriver& driver) {
    return driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("buttonProcess")->click(); });
}

} // namespace userpaths
