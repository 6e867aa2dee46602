// The editor's central widget: stepping and copying from the frequency buttons.
#include "plots/VtDblPlot.h"
#include "xpeditor/CentralWidget.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
// Three frequencies with constant amplitude and phase, selection on the middle one (10) so both
// buttons have a neighbour; `widget` is declared after `plot`, so the plot exists before the
// widget is built on it.
struct Fixture {
    Fixture() : plot(new VtDblPlot(nullptr, false, true, FrequencyDescending, AmplitudeOhmM, Phase)), widget(plot) {
        // Showing the widget gives it a window handle, which `holdModifiers` needs for its key
        // events.
        widget.show();
        plot->addDblGraph({{&keys, &values, nullptr, nullptr}, {&keys, &phases, nullptr, nullptr}},
                          GraphProperties("XY", GraphXY, true));
        plot->selectPointOnX(10.0, true);
    }
    QPushButton* button(const char* name) { return widget.findChild<QPushButton*>(name); }
    QVector<double> keys{1.0, 10.0, 100.0}, values{100, 100, 100}, phases{45, 45, 45};
    VtDblPlot* plot;
    CentralWidget widget;
};

// The modifiers the click sees come from the application's key state, which key events of a
// window (not of a widget) update.
void holdModifiers(QWidget& widget, Qt::KeyboardModifiers mods) {
    // A Shift press or release on the window sets the application's modifier state to `mods`; with
    // no modifiers the release clears it.
    if (mods)
        QTest::keyPress(widget.windowHandle(), Qt::Key_Shift, mods);
    else
        QTest::keyRelease(widget.windowHandle(), Qt::Key_Shift, mods);
}
} // namespace

// Ctrl+Shift copies all masks, Ctrl the magnitude/phase mask, Shift the time mask; no modifier or
// Alt steps instead, and each copy carries the clicked button's direction.
TEST(CentralWidgetTest, ModifiersChooseTheCopyAndPlainOrAltClicksStep) {
    struct Case {
        Qt::KeyboardModifiers mods;
        int all, mp, time; // signals expected
        bool steps;
    } cases[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, 1, 0, 0, false},
        {Qt::ControlModifier, 0, 1, 0, false},
        {Qt::ShiftModifier, 0, 0, 1, false},
        {Qt::NoModifier, 0, 0, 0, true},
        {Qt::AltModifier, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        for (const char* name : {"nextBtn", "prevBtn"}) {
            // A fresh fixture per case and button, so every click starts from frequency 10 and
            // from spies with no signals.
            Fixture f;
            QSignalSpy all(&f.widget, &CentralWidget::copyAllFreqMaskToAdjacent);
            QSignalSpy mp(&f.widget, &CentralWidget::copyMpFreqMaskToAdjacent);
            QSignalSpy time(&f.widget, &CentralWidget::copyTimeFreqMaskToAdjacent);
            QSignalSpy stepped(f.plot, &VtPlot::newPointSelected);
            holdModifiers(f.widget, c.mods);
            // Confirms the key state took hold before the click, so a wrong count cannot come from
            // an unset modifier.
            ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), c.mods);
            f.button(name)->click();
            // Clears the modifiers so they do not leak into the next case.
            holdModifiers(f.widget, Qt::NoModifier);
            EXPECT_EQ(all.count(), c.all) << name << c.mods;
            EXPECT_EQ(mp.count(), c.mp) << name << c.mods;
            EXPECT_EQ(time.count(), c.time) << name << c.mods;
            const int direction = QByteArray(name) == "nextBtn" ? CopyNext : CopyPrevious;
            for (QSignalSpy* spy : {&all, &mp, &time})
                if (spy->count()) {
                    EXPECT_EQ(spy->first().first().value<CopyDirection>(), direction);
                }
            EXPECT_EQ(stepped.count(), c.steps ? 1 : 0) << name << c.mods;
        }
    }
}

TEST(CentralWidgetTest, NextStepsToTheLowerFrequencyAndDisabledButtonsDoNothing) {
    Fixture f;
    // With the axis in descending frequency, next goes from 10 to the lower 1 and previous back to
    // 10.
    f.button("nextBtn")->click();
    EXPECT_EQ(f.plot->getSelectedX(), 1.0);
    f.button("prevBtn")->click();
    EXPECT_EQ(f.plot->getSelectedX(), 10.0);

    f.widget.disableButtons(true);
    QSignalSpy stepped(f.plot, &VtPlot::newPointSelected);
    QSignalSpy mp(&f.widget, &CentralWidget::copyMpFreqMaskToAdjacent);
    holdModifiers(f.widget, Qt::ControlModifier);
    // Ctrl held as in the first test, so a disabled button must neither copy nor step.
    QTest::mouseClick(f.button("nextBtn"), Qt::LeftButton, Qt::ControlModifier);
    holdModifiers(f.widget, Qt::NoModifier);
    QTest::mouseClick(f.button("prevBtn"), Qt::LeftButton);
    EXPECT_EQ(stepped.count() + mp.count(), 0);
    f.widget.disableButtons(false);
    EXPECT_TRUE(f.button("nextBtn")->isEnabled());
    EXPECT_FALSE(f.button("nextBtn")->toolTip().isEmpty());
}
