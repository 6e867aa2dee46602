// Field QC > View data > MT01 > Process > Process: the window of the quick processing's live
// result is titled with the recording's station and serial, not only with the program's name.
#include "EntryWindowSteps.h"
#include "UserPathFixture.h"

#include "fieldqc/DialogFieldResistivity.h"
#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "plots/ResistivityPlotterWidget.h"
#include "support/ModalDriver.h"
#include "windows/EntryWindow.h"

#include <QPushButton>

namespace userpaths {
namespace {

using FieldQcTitlePath = UserPath;

TEST_F(FieldQcTitlePath, TheQuickProcessingWindowNamesItsStation) {
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow window;
    window.show();
    QString title;
    ModalDriver driver(60000);
    viewAndProcess(driver)
        .then([](QWidget* w) { return qobject_cast<DialogFieldResistivity*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("buttonProcess")->click(); })
        .then([](QWidget* w) { return qobject_cast<ResistivityPlotterWidget*>(w) != nullptr; },
              [&](QWidget* w) {
                  title = w->windowTitle();
                  w->close();
              })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [](QWidget* w) { w->close(); });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(title.startsWith("MT01 Serial 10128")) << title.toStdString();
    EXPECT_TRUE(title.endsWith(" - Field Processing")) << title.toStdString();
}

} // namespace
} // namespace userpaths
