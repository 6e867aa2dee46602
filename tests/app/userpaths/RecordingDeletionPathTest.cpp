// Path of deleting a recording whose folder cannot be removed: the user is told which folder
// stayed and why, and the recording stays in the library; once the folder can go, it goes.
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "windows/ProjectWindow.h"

#include <QDirIterator>
#include <QTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace userpaths {
namespace {

using RecordingDeletionPath = UserPath;

// Sets or clears the immutable flag of a file, which stops its removal for root as well; false
// where the file system or the process's capabilities do not allow it.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Keeps a file immutable while alive; `held` is false where that cannot be done.
struct Pin {
    explicit Pin(QString file) : path(std::move(file)), held(setImmutable(path, true)) {}
    ~Pin() { setImmutable(path, false); }
    QString path;
    bool held;
};

// Selects the library's only recording on the timeline and presses Delete, confirming the question.
void deleteFromTimeline(ProjectWindow& window) {
    Timeline* timeline = window.timeline();
    QTest::keyClick(timeline, Qt::Key_Right);
    ASSERT_EQ(timeline->getSelectedIndices().size(), 1);
    ModalDriver driver;
    driver.answerBox(); // "Confirm Delete": Yes
    QTest::keyClick(timeline, Qt::Key_Delete);
    ASSERT_TRUE(driver.done());
}

// Clicks the recording's bar on the timeline and presses Delete, confirming the question.
void deleteBarOf(ProjectWindow& window, const QString& id) {
    Timeline* timeline = window.timeline();
    TimelineItem* bar = timeline->bar(id);
    ASSERT_NE(bar, nullptr);
    timeline->ensureVisible(bar);
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                      timeline->mapFromScene(bar->sceneBoundingRect().center()));
    ASSERT_EQ(timeline->getSelectedIndices().size(), 1);
    ModalDriver driver;
    driver.answerBox(); // "Confirm Delete": Yes
    QTest::keyClick(timeline, Qt::Key_Delete);
    ASSERT_TRUE(driver.done());
}

int filesBelow(const QString& folder) {
    int files = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++files;
    return files;
}

TEST_F(RecordingDeletionPath, AFolderThatStaysKeepsItsRecordingAndIsReported) {
    const auto window = importIntoNewProject("Survey D", {demo().pnt}, 1);
    ASSERT_NE(window, nullptr);
    RecordingModel* model = window->recordingModel();
    const QString id = QDir(qs(demo().pnt)).dirName();
    const QString folder = window->projectPath() + "/" + id;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    const QString pinned = files.next();
    const Pin pin(pinned);
    if (!pin.held)
        GTEST_SKIP() << "this file system or process cannot make a file immutable";

    deleteFromTimeline(*window);
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }, 10000));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Recording Not Deleted");
    EXPECT_TRUE(boxes.boxes[0].text.contains(id)) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains(pinned + " could not be removed")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(pinned));
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex row = model->recIndex(id);
    ASSERT_TRUE(row.isValid());
    EXPECT_GT(model->rowCount(row), 0) << "the row comes back with its channels";

    // With the file free again the same route removes folder and row for good.
    boxes.boxes.clear();
    ASSERT_TRUE(setImmutable(pinned, false));
    deleteFromTimeline(*window);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(folder); }, 10000));
    QTest::qWait(100); // a late row or box would show here
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(boxes.noneShown());
}

// A TDEM recording with its transmitter recording, and the TDEM site on both. The folder of
// either, deleted from the timeline, loses all but its pinned metadata file: the box says how
// much of it went and what stayed, the recording is back in the library and the TDEM site is
// built again on the library's rows, with its transmitter.
TEST_F(RecordingDeletionPath, APartlyRemovedFolderIsToldAndItsTdemSiteComesBack) {
    const QString tdemId = QDir(qs(demo().tdem)).dirName();
    const QString txId = QDir(qs(demo().tdemTx)).dirName();
    const QString siteId = tdemId + "_H1";
    int n = 0;
    for (const QString& id : {tdemId, txId}) {
        SCOPED_TRACE(id.toStdString());
        const auto window = importIntoNewProject(QString("Survey T%1").arg(++n),
                                                 {demo().tdem, demo().tdemTx, demo().calibration}, 2);
        ASSERT_NE(window, nullptr);
        window->resize(1366, 768);
        window->show();
        TDEMDataTab* tab = window->getTDEMSiteTab();
        ASSERT_TRUE(waitUntil([&] { return tab->getSite(siteId) != nullptr; }, 30000));
        ASSERT_TRUE(waitUntil([&] { return window->timeline()->bar(id) != nullptr; }));
        const QString folder = window->projectPath() + "/" + id;
        const int files = filesBelow(folder);
        const QString pinned = folder + "/recmeta.json";
        const Pin pin(pinned);
        if (!pin.held)
            GTEST_SKIP() << "this file system or process cannot make a file immutable";

        boxes.boxes.clear();
        deleteBarOf(*window, id);
        ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }, 10000));
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
        const QString text = boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].title, "Recording Not Deleted");
        EXPECT_TRUE(text.contains(QString("%1 of its %2 files were removed").arg(files - 1).arg(files)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("What stayed: " + pinned + " could not be removed")) << text.toStdString();
        EXPECT_EQ(filesBelow(folder), 1);

        RecordingModel* library = window->recordingModel();
        ASSERT_TRUE(library->recIndex(id).isValid());
        const QSharedPointer<TDEMProcessSite> site = tab->getSite(siteId);
        ASSERT_NE(site, nullptr) << "the TDEM site did not come back";
        const ProcmetaData& data = site->procmetaHandler().getData();
        EXPECT_EQ(data.recordingIds.value(JexChan), txId) << "the site lost its transmitter";
        for (ProcessingComponents component : {TdemChan, JexChan}) {
            const QModelIndex rec = library->recIndex(data.recordingIds.value(component));
            ASSERT_TRUE(rec.isValid()) << component;
            const RecordingTreeItem* channel = data.channels.value(component).channelItem;
            EXPECT_EQ(channel, library->getParentItem(library->index(0, 0, rec))) << component;
        }
    }
}

// A CSAMT recording takes its magnetic channel from a second receiver's recording (the H
// recording). The H recording's folder, deleted from the timeline, loses all but its pinned
// metadata file: the H recording is back in the library, and so is the CSAMT site of the other
// recording, on the library's rows.
TEST_F(RecordingDeletionPath, APartlyRemovedMagneticSourceBringsBackTheCsamtSitesThatUseIt) {
    const QString csamtId = QDir(qs(demo().csamt)).dirName();
    const QString hId = "10128" + csamtId.mid(csamtId.indexOf('_'));
    const auto card = [&](const QString& name, const std::function<void(nlohmann::json&)>& edit) {
        const QString folder = home("card/" + name);
        QDir().mkpath(home("card"));
        std::filesystem::copy(demo().csamt, folder.toStdString(), std::filesystem::copy_options::recursive);
        const std::string recmeta = (folder + "/recmeta.json").toStdString();
        nlohmann::json j = nlohmann::json::parse(std::ifstream(recmeta));
        edit(j);
        std::ofstream(recmeta) << j.dump(2);
        return folder.toStdString();
    };
    const std::string magnetic = card(hId, [](nlohmann::json& j) {
        j["instid"] = "10128";
        for (auto& channel : j["chconfig"]["chans"])
            if (channel["tag"] == "E1")
                channel["on"] = 0;
    });
    const std::string electric = card(csamtId, [&](nlohmann::json& j) {
        j["layout"]["csamt_layout"]["MagSource"] = {{"recId", hId.toStdString()}, {"chanId", "H1"}};
    });
    const auto window =
        importIntoNewProject("Survey H", {magnetic, electric, demo().csamtTx, demo().calibration}, 3);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    CSAMTDataTab* tab = window->getCSAMTSiteTab();
    const QString siteId = csamtId + "_E1";
    ASSERT_TRUE(waitUntil([&] { return tab->getSite(siteId) != nullptr; }, 30000));
    ASSERT_EQ(tab->getSite(siteId)->procmetaHandler().getData().recordingIds.value(CsamtH), hId);
    ASSERT_TRUE(waitUntil([&] { return window->timeline()->bar(hId) != nullptr; }));
    const QString pinned = window->projectPath() + "/" + hId + "/recmeta.json";
    const Pin pin(pinned);
    if (!pin.held)
        GTEST_SKIP() << "this file system or process cannot make a file immutable";

    boxes.boxes.clear();
    deleteBarOf(*window, hId);
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }, 10000));
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    EXPECT_EQ(boxes.boxes[0].title, "Recording Not Deleted");
    RecordingModel* library = window->recordingModel();
    ASSERT_TRUE(library->recIndex(hId).isValid());

    const QSharedPointer<CSAMTProcessSite> site = tab->getSite(siteId);
    ASSERT_NE(site, nullptr) << "the CSAMT site of the other recording did not come back";
    const ProcmetaData& data = site->procmetaHandler().getData();
    ASSERT_EQ(data.recordingIds.value(CsamtH), hId);
    const QModelIndex h = library->recIndex(hId);
    bool onTheRows = false;
    for (int i = 0; i < library->rowCount(h); ++i)
        onTheRows |=
            data.channels.value(CsamtH).channelItem == library->getParentItem(library->index(i, 0, h));
    EXPECT_TRUE(onTheRows) << "the site holds a magnetic channel the library no longer has";
}

} // namespace
} // namespace userpaths
