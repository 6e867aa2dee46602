// Path of Field QC viewing a recording folder: the folder is only read, so not a single entry is
// created in it while the entry window loads it into the layout dialog, and the dialog knows the
// recording is not writable.
#include "UserPathFixture.h"

#include "common/RecordingDataCol.h"
#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "support/ModalDriver.h"
#include "windows/EntryWindow.h"

#include <QPushButton>

#include <sys/inotify.h>
#include <unistd.h>

namespace userpaths {
namespace {

using FieldQcReadOnlyPath = UserPath;

// Names of the entries created, moved in or removed in one folder while the watch is open.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                        IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE);
    }
    ~FolderWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_watch >= 0; }
    QStringList events() {
        QStringList seen;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return seen;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen << QString::fromLocal8Bit(event->len ? event->name : "");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    int m_watch = -1;
};

TEST_F(FieldQcReadOnlyPath, ViewingARecordingCreatesNothingInItsFolder) {
    const QString folder = qs(demo().mtLocal);
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.watching());
    dialogAnswers << QStringList{folder};
    EntryWindow window;
    window.show();
    QStringList duringLoad;
    QVariant writable;
    ModalDriver driver(30000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [&](QWidget* w) {
                  // The folder is loaded once the dialog is up.
                  duringLoad = watch.events();
                  auto* layout = static_cast<DialogLayout*>(w);
                  writable = layout->getCurrentIndex().sibling(layout->getCurrentIndex().row(),
                                                               RecordingDataCol::Writable).data();
                  layout->close();
              });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(duringLoad.isEmpty()) << duringLoad.join(", ").toStdString();
    EXPECT_TRUE(watch.events().isEmpty());
    EXPECT_EQ(writable, QVariant(false));
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
