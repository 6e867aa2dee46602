#pragma once

// Tools > "EDI Merger" as the user drives it.

#include "UserPathFixture.h"

#include "support/ActionByText.h"
#include "support/ModalDriver.h"
#include "writers/MTMergingTool.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

namespace userpaths {

// A and B picked with Browse, the split typed, Merge with `merged` as the file chosen, Close; the
// dialog's count of merged frequencies as it read before Merge goes to `count`.
inline void mergeWithTool(ManageMainWindow* main, QList<QStringList>& answers, const QString& a,
                          const QString& b, double split, const QString& merged, QString* count = nullptr) {
    QAction* action = orvtest::actionByText(main, "EDI Mer&ger");
    ASSERT_NE(action, nullptr);
    ModalDriver driver(60000);
    driver.then([](QWidget* w) { return qobject_cast<MTMergingTool*>(w) != nullptr; },
                [&](QWidget* w) {
                    answers << QStringList{a} << QStringList{b};
                    w->findChild<QPushButton*>("browseABtn")->click();
                    w->findChild<QPushButton*>("browseBBtn")->click();
                    w->findChild<QDoubleSpinBox*>("splitSpinBox")->setValue(split);
                    if (count)
                        *count = w->findChild<QLabel*>("mergedCountLabel")->text();
                    answers << QStringList{merged};
                    w->findChild<QPushButton*>("mergeBtn")->click();
                    w->findChild<QPushButton*>("closeBtn")->click();
                });
    action->trigger();
    EXPECT_TRUE(driver.done());
}

} // namespace userpaths
