#pragma once

// The MT processing wizard as the user opens it from the library.
#include "UserPathFixture.h"

#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "setup/DialogProcessSetupWizard.h"
#include "support/ModalDriver.h"

#include <QPushButton>
#include <QTest>

#include <functional>

namespace userpaths {

// `recording` selected in the page's layout pane, Process clicked: `steps` run on the wizard,
// shown at `size` (its own when invalid) and active, which is then cancelled.
inline void inWizard(ProjectWindow& page, const QString& recording, const QSize& size,
                     const std::function<void(DialogProcessSetupWizard&)>& steps) {
    const QModelIndex index = page.recordingModel()->recIndex(recording);
    ASSERT_TRUE(index.isValid()) << recording.toStdString();
    page.layoutPanel()->setRecording(QPersistentModelIndex(index));
    ModalDriver driver(120000);
    driver.then([](QWidget* w) { return qobject_cast<DialogProcessSetupWizard*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* wizard = static_cast<DialogProcessSetupWizard*>(w);
                    if (size.isValid())
                        wizard->resize(size);
                    wizard->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(wizard));
                    QTest::qWait(200);
                    steps(*wizard);
                    wizard->reject();
                });
    page.layoutPanel()->findChild<QPushButton*>("buttonProcess")->click();
    ASSERT_TRUE(driver.done());
}

// The recording picked with a click on its bar of the wizard's timeline.
inline void clickWizardBar(DialogProcessSetupWizard& wizard, const QString& id) {
    auto* timeline = wizard.findChild<Timeline*>("timeline");
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(waitUntil([&] { return timeline->bar(id) != nullptr; })) << id.toStdString();
    timeline->ensureVisible(timeline->bar(id));
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                      timeline->mapFromScene(timeline->bar(id)->sceneBoundingRect().center()));
    QTest::qWait(200);
}

} // namespace userpaths
