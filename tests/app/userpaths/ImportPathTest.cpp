// Path of a new project: the demo's recordings imported through the import action, copied by the
// copy queue, listed in the library with their metadata and shown on the map and the timeline.
#include "UserPathFixture.h"

#include "calibration/CalibrationModel.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "maps/RecLibraryMap.h"
#include "recordings/RecordingModel.h"
#include "recordings/Timeline.h"
#include "windows/ProjectWindow.h"

namespace userpaths {
namespace {

namespace RC = RecordingDataCol;

using ImportPath = UserPath;

// Imports every demo recording folder plus the calibration folder through the project window's
// import action, then checks each recording's copy, bytes, map item and metadata, the timeline and
// the calibrations.
TEST_F(ImportPath, NewProjectImportsTheDemoIntoLibraryMapAndTimelineWithTheirBytes) {
    const Project project = newProject("Survey A");
    ProjectWindow window(project);
    window.resize(1280, 720);
    window.show();

    QStringList picked;
    for (const std::string& folder : demo().recordings())
        picked << qs(folder);
    picked << qs(demo().calibration);
    // The answer is queued before the action runs, so the one directory chooser it opens returns
    // these folders.
    dialogAnswers << picked;
    window.addDataProject();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].startsWith("getExistingDirectories|"));

    // Only recording folders add rows: the calibration folder is picked too but is not counted.
    const int expected = int(demo().recordings().size());
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return window.recordingModel()->rowCount() == expected; }))
        << window.recordingModel()->rowCount();
    EXPECT_TRUE(boxes.noneShown());

    RecordingModel* model = window.recordingModel();
    for (const std::string& folder : demo().recordings()) {
        const QString id = QDir(qs(folder)).dirName();
        SCOPED_TRACE(id.toStdString());
        const QModelIndex row = model->recIndex(id);
        ASSERT_TRUE(row.isValid());
        const QString copied = row.sibling(row.row(), RC::FilePath).data().toString();
        // Each copy lands in a folder named by the recording's id, directly under the project
        // folder.
        EXPECT_EQ(QDir(copied).absolutePath(), QDir(project.path).absoluteFilePath(id));
        // Every byte the receiver left arrives unchanged.
        const auto source = checksums(qs(folder));
        const auto target = checksums(copied);
        // Only the source's files are walked, so extra files in the copy pass; a missing one
        // yields an empty value from value() and fails.
        for (auto it = source.begin(); it != source.end(); ++it)
            EXPECT_EQ(target.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_TRUE(window.libraryMap()->getMapItems().contains(id));
    }
    const QModelIndex local = model->recIndex(QDir(qs(demo().mtLocal)).dirName());
    EXPECT_EQ(local.sibling(local.row(), RC::StationName).data().toString(), "MT01");
    EXPECT_EQ(local.sibling(local.row(), RC::RecordingTypeCol).data().toInt(), int(REC_TYPE_MT));
    EXPECT_GT(window.timeline()->rowCountShown(), 0);

    // The calibration folder's files join the project's calibrations.
    ASSERT_TRUE(waitUntil([&] {
        // Waits up to 10 s for 16 .rxcal or .scal files; on failure the message lists every file
        // in the folder.
        return QDir(window.getCalModel()->calDir()).entryList({"*.rxcal", "*.scal"}, QDir::Files).size() == 16;
    }, 10000)) << QDir(window.getCalModel()->calDir()).entryList(QDir::Files).join(", ").toStdString();
}

} // namespace
} // namespace userpaths
