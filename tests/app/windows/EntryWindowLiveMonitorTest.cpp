// The Field QC chooser's "Monitor receiver" runs the live monitor modally over the entry window.
#include "windows/EntryWindow.h"

#include "fieldqc/EvaluateSelectType.h"
#include "live/DialogLiveInstMonitoring.h"

#include "support/ModalDriver.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(EntryWindowLiveMonitor, MonitorReceiverInTheChooserRunsTheMonitorOverTheEntryWindow) {
    EntryWindow window;
    bool monitorEnabled = false;
    QWidget* monitorParent = nullptr;
    bool monitorShown = false;
    {
        // The driver answers each modal window in turn: first it presses the chooser's monitor
        // button, then it records the live monitor and rejects it, which lets the nested exec
        // calls return.
        ModalDriver driver;
        driver
            .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
                  [&](QWidget* w) {
                      auto* button = w->findChild<QPushButton*>("pushButtonMonitorReciever");
                      // The button's enabled state is read before the click, so a disabled button
                      // fails the test even though the click then does nothing.
                      monitorEnabled = button->isEnabled();
                      button->click();
                  })
            .then([](QWidget* w) { return qobject_cast<DialogLiveInstMonitoring*>(w) != nullptr; },
                  [&](QWidget* w) {
                      monitorShown = true;
                      monitorParent = w->parentWidget();
                      static_cast<QDialog*>(w)->reject();
                  });
        // Blocks until the chooser closes; done() is true only if both steps found their window.
        window.openEvaluateSelectType();
        EXPECT_TRUE(driver.done());
        EXPECT_FALSE(driver.timedOut());
    }
    EXPECT_TRUE(monitorEnabled);
    EXPECT_TRUE(monitorShown);
    // The monitor is parented to the entry window, not to the chooser that opened it.
    EXPECT_EQ(monitorParent, &window);
}
