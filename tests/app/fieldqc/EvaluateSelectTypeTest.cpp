/*
 * Drives the field QC selection dialog through each of its four buttons and checks two things for
 * each: that the button accepts the dialog, and the index getSelection() then reports. Closing the
 * window without choosing rejects the dialog and leaves the index at 5.
 */
#include "fieldqc/EvaluateSelectType.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(EvaluateSelectType, EachButtonAcceptsWithItsToolAndClosingLeavesNoChoice) {
    const struct {
        const char* button;
        int selection;
    } rows[] = {{"pushButtonView", 0},
                {"pushButtonViewCalibration", 1},
                {"pushButtonMonitorReciever", 2},
                {"pushButtonSelfTest", 3}};
    for (const auto& row : rows) {
        EvaluateSelectType chooser;
        EXPECT_EQ(chooser.windowTitle(), "Field QC - Selection");
        // The zero-delay timer fires only after exec() has entered its modal loop, so the click
        // reaches a dialog that is already running.
        QTimer::singleShot(0, [&] { chooser.findChild<QPushButton*>(row.button)->click(); });
        EXPECT_EQ(chooser.exec(), QDialog::Accepted) << row.button;
        EXPECT_EQ(chooser.getSelection(), row.selection) << row.button;
    }
    EvaluateSelectType chooser;
    QTimer::singleShot(0, [&] { chooser.close(); });
    EXPECT_EQ(chooser.exec(), QDialog::Rejected);
    EXPECT_EQ(chooser.getSelection(), 5);
}
