#pragma once
// A noise test recording set up from the layout pane with the set-up dialog's defaults and
// processed, as the user starts it.
#include "UserPathFixture.h"

#include "pnt/DialogPNTSetup.h"
#include "pnt/PNTSiteTab.h"
#include "setup/ProcessQueue.h"

namespace userpaths {

// The new site's id once the page lists it, or an empty string when it did not come.
inline QString processNoiseTest(ProjectWindow* page, const QString& recording) {
    const QModelIndex pnt = page->recordingModel()->recIndex(recording);
    EXPECT_TRUE(pnt.isValid());
    if (!pnt.isValid())
        return {};
    page->layoutPanel()->setRecording(QPersistentModelIndex(pnt));
    QString id;
    const QMetaObject::Connection c =
        QObject::connect(page->getProcessQueue(), &ProcessQueue::newProcessSite, page,
                         [&id](QString, ProcParams params) { id = params.uuid; });
    ModalDriver driver(60000);
    driver.then([](QWidget* w) { return qobject_cast<DialogPNTSetup*>(w) != nullptr; },
                [](QWidget* w) { w->findChild<QPushButton*>("buttonProcess")->click(); });
    page->layoutPanel()->findChild<QPushButton*>("buttonProcess")->click();
    EXPECT_TRUE(driver.done());
    const bool listed = waitUntil(
        [&] { return !id.isEmpty() && !page->isPNTProcessing() && page->getPNTSiteTab()->site(id); }, 300000);
    QObject::disconnect(c);
    EXPECT_TRUE(listed) << "the noise test was not processed";
    return listed ? id : QString();
}

} // namespace userpaths
