/*
 * Checks the message bar: its colours for each message type, the buttons it builds from added
 * actions and their roles, and that a null icon keeps the last one. Colours are checked on the
 * getters and on every palette colour group, since autofill paints the Window colour.
 */
#include "QtPrinters.h"
#include "common/VtMessageWidget.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(MessageWidget, ColoursPerType) {
    struct Case {
        int type;
        QColor background;
        QColor text;
    };
    // Types go in by number, so the table needs no enumerator names. Type 4 expects an invalid
    // QColor, meaning no background colour.
    const Case cases[] = {
        {0, QColor("#72D594"), Qt::white}, {1, QColor("#41A8E3"), Qt::black},
        {2, QColor("#72D594"), Qt::black}, {3, QColor("#E4B7B7"), Qt::black},
        {4, QColor(), Qt::black},
    };
    VtMessageWidget bar;
    for (const Case& c : cases) {
        bar.setMessageType(static_cast<VtMessageWidget::MessageType>(c.type));
        EXPECT_EQ(bar.getBackgroundColor(), c.background) << c.type;
        EXPECT_EQ(bar.getForegroundColor(), c.text) << c.type;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(bar.palette().color(group, QPalette::Window), c.background) << c.type;
            EXPECT_EQ(bar.palette().color(group, QPalette::WindowText), c.text) << c.type;
        }
        EXPECT_TRUE(bar.autoFillBackground());
    }
}

TEST(MessageWidget, ButtonsFollowTheActions) {
    VtMessageWidget bar;
    EXPECT_EQ(bar.layout()->count(), 0); // nothing laid out before the first action
    bar.setText("Recording details are being edited");

    QAction save("Save"), cancel("Cancel");
    bar.addAction(&save, VtMessageWidget::AcceptRole);
    bar.addAction(&cancel, VtMessageWidget::RejectRole);
    // The count goes from zero to four at once, so the icon and text items are added along with
    // the first action. The accept button follows the text at index 2.
    ASSERT_EQ(bar.layout()->count(), 4); // icon, text, two buttons
    EXPECT_NE(qobject_cast<QLabel*>(bar.layout()->itemAt(1)->widget()), nullptr);
    EXPECT_EQ(bar.buttonForRole(VtMessageWidget::AcceptRole)->defaultAction(), &save);
    EXPECT_EQ(bar.buttonForRole(VtMessageWidget::RejectRole)->defaultAction(), &cancel);
    EXPECT_EQ(bar.layout()->itemAt(2)->widget(), bar.buttonForRole(VtMessageWidget::AcceptRole));

    bar.setTextForAcceptBtn("Continue");
    EXPECT_EQ(bar.buttonForRole(VtMessageWidget::AcceptRole)->text(), "Continue");

    // The same action again with another role: one button, the last role.
    bar.addAction(&save, VtMessageWidget::RejectRole);
    // Both actions still have a button and both now hold RejectRole; buttonForRole returns the one
    // for save.
    EXPECT_EQ(bar.allButtons().size(), 2);
    EXPECT_EQ(bar.buttonForRole(VtMessageWidget::AcceptRole), nullptr);
    EXPECT_EQ(bar.buttonForRole(VtMessageWidget::RejectRole)->defaultAction(), &save);
    bar.setTextForAcceptBtn("ignored"); // no accept button: nothing happens

    bar.removeAction(&cancel);
    ASSERT_EQ(bar.allButtons().size(), 1);
    // The re-added action's button shows the action's own text again, not the Continue set
    // earlier.
    EXPECT_EQ(bar.allButtons()[0]->text(), "Save");
    EXPECT_EQ(bar.text(), "Recording details are being edited");
}

TEST(MessageWidget, NullIconsAreIgnored) {
    VtMessageWidget bar;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    bar.setIcon(QIcon(red));
    // The first QLabel child is taken as the icon label, which relies on it being created before
    // the text label.
    auto* iconLabel = qobject_cast<QLabel*>(bar.findChildren<QLabel*>().first());
    ASSERT_NE(iconLabel, nullptr);
    const QImage before = iconLabel->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_FALSE(before.isNull());
    bar.setIcon(QIcon());
    EXPECT_EQ(iconLabel->pixmap(Qt::ReturnByValue).toImage(), before);
}
