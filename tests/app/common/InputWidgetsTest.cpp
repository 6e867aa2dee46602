/*
 * Drives the program's input widgets with real key, mouse and enter/leave events and checks what
 * they emit and show. The line edit is checked for its delayed change signal and its refusal hint.
 * The combo box is checked for how it shortens its shown text, and the group box and info button
 * for their hover signals and the tooltip a click shows. The tests share the one global tooltip,
 * so a test that shows it hides it again.
 */
#include "QtPrinters.h"
#include "common/VtComboBox.h"
#include "common/VtGroupBox.h"
#include "common/VtInfoButton.h"
#include "common/VtLineEdit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

TEST(InputWidgets, LineEditReportsOnceAfterThePause) {
    VtLineEdit edit;
    // Keys come 60 ms apart, under the 300 ms pause, so each key restarts the wait and nothing is
    // reported while typing. sinceLast restarts at every key, so the check below measures from the
    // last one, with 20 ms of slack.
    edit.setTextTimeout(300);
    edit.show();
    QSignalSpy spy(&edit, &VtLineEdit::timeoutTextChanged);
    QElapsedTimer sinceLast;
    for (const char c : QByteArray("hello")) {
        QTest::keyClick(&edit, c);
        sinceLast.start();
        QTest::qWait(60);
    }
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_GE(sinceLast.elapsed(), 280);
    EXPECT_EQ(spy.at(0).at(0).toString(), "hello");

    // Text set by the program is no edit.
    edit.setText("other");
    // 450 ms is well past the 300 ms pause, so a report for the text set by the program would have
    // arrived by now.
    QTest::qWait(450);
    EXPECT_EQ(spy.count(), 1);

    VtLineEdit silent;
    silent.show();
    QSignalSpy none(&silent, &VtLineEdit::timeoutTextChanged);
    QTest::keyClicks(&silent, "abc");
    QTest::qWait(200);
    EXPECT_EQ(none.count(), 0);
}

TEST(InputWidgets, LineEditHintFollowsThePattern) {
    VtLineEdit edit;
    EXPECT_TRUE(edit.currentTextValid()); // no pattern: always valid
    edit.setValidatorToolTip("A site name may not contain a colon");
    edit.setRegExpValidator(QRegExp("[^:]*"));
    edit.show();
    QTest::keyClicks(&edit, "a:");
    EXPECT_EQ(edit.text(), "a"); // the colon is refused
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "A site name may not contain a colon");
    QTest::keyClicks(&edit, "b");
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));

    // setText is not filtered by the validator, so the colon gets in and currentTextValid reports
    // the mismatch with the pattern.
    edit.setText("a:b");
    EXPECT_FALSE(edit.currentTextValid());
    edit.setText("ab");
    EXPECT_TRUE(edit.currentTextValid());
}

TEST(InputWidgets, ComboBoxElidesToItsField) {
    VtComboBox combo;
    const QString entry = "Recordings of the northern grid, second survey week";
    combo.addItem(entry);
    combo.resize(120, combo.sizeHint().height());
    // At 120 pixels the long entry cannot fit, yet it is shown whole until an elide mode is set.
    EXPECT_EQ(combo.displayedText(), entry);
    combo.setElideMode(Qt::ElideRight);
    const QString shown = combo.displayedText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(entry.startsWith(shown.chopped(1)));
    combo.show();
    EXPECT_FALSE(combo.grab().isNull());
}

TEST(InputWidgets, GroupBoxAndInfoButton) {
    VtGroupBox box;
    QSignalSpy entered(&box, &VtGroupBox::mouseEntered);
    QSignalSpy exited(&box, &VtGroupBox::mouseExited);
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(&box, &enter);
    QCoreApplication::sendEvent(&box, &leave);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(exited.count(), 1);

    VtInfoButton button;
    button.setToolTip("Dipole length in metres");
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Dipole length in metres");
    // Hidden again so a visible tooltip does not carry into another test's QToolTip checks.
    QToolTip::hideText();
}
