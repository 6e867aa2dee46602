// The demo folder a new user starts with: listed by Manage, and every recording and calibration
// file in it passes the program's own import checks as the kind it stands for.
#include "UserPathFixture.h"

#include "DemoProject.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "windows/DialogOpenProject.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace userpaths {
namespace {

using DemoFolder = UserPath;

// Writes the demo into a fresh folder under the fixture's home, then drives the open-project
// dialog. The written project must be its only entry, and opening it must give back the same path
// and identifier.
TEST_F(DemoFolder, IsListedByManageAndOpensAsAnEmptyProject) {
    Project written;
    QString error;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(orvdemo::writeDemoFolder(home("Orvanta Demo"), &written, &error)) << error.toStdString();
    // The time is printed, not checked, so a slow write shows in the log without failing the test.
    std::printf("demo folder written in %.1f s\n", timer.elapsed() / 1000.0);
    EXPECT_EQ(written.path, home("Orvanta Demo/project"));

    Project chosen;
    DialogOpenProject dialog(&chosen);
    auto* list = dialog.findChild<QListWidget*>("projectList");
    ASSERT_NE(list, nullptr);
    // A count of exactly one means writing the demo registered its single project with Manage.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), written.name);
    list->setCurrentRow(0);
    // Clicking Open with row 0 current is what accepts the dialog and fills `chosen`.
    dialog.findChild<QPushButton*>("openButton")->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(chosen.path, written.path);
    EXPECT_EQ(chosen.identifier, written.identifier);
    // Only subdirectories are listed, without the dot entries; an empty list means the new project
    // holds no imported folders yet.
    EXPECT_TRUE(QDir(written.path).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // A second demo into the same folder is refused and changes nothing.
    const auto before = checksums(home("Orvanta Demo"));
    Project again;
    EXPECT_FALSE(orvdemo::writeDemoFolder(home("Orvanta Demo"), &again, &error));
    EXPECT_TRUE(error.contains("exists")) << error.toStdString();
    // Comparing checksums of the whole folder with those taken before catches any file the refused
    // write added, removed or rewrote.
    EXPECT_EQ(checksums(home("Orvanta Demo")), before);
    // The project list still has one entry, so the refusal registered no second project.
    EXPECT_EQ(ProjectManager::getProjectList().size(), 1);
}

// Each demo folder goes through the loader's import validation and is read back as a recording
// item whose type and station must match its case. Both transmitter folders are expected as JEX,
// and the PNT folder as MT.
TEST_F(DemoFolder, EveryRecordingPassesTheImportChecksAsItsKind) {
    const struct {
        std::string folder;
        RecordingType type;
        QString station;
    } cases[] = {
        {demo().mtLocal, REC_TYPE_MT, "MT01"},  {demo().mtRemote, REC_TYPE_MT, "RR01"},
        {demo().pnt, REC_TYPE_MT, "PNT1"},      {demo().csamt, REC_TYPE_CSAMT, "L1: S1-S2"},
        {demo().csamtTx, REC_TYPE_JEX, "TX01"}, {demo().tdem, REC_TYPE_TDEM, "TD01"},
        {demo().tdemTx, REC_TYPE_JEX, "TX02"},
    };
    // The loader is given a project folder to import into; mkpath creates it under the fixture's
    // home.
    QDir project(home("project"));
    QDir().mkpath(project.path());
    RecordingLoader loader(project);
    // All three options are switched on together, so every case is validated with each of them.
    RecordingLoader::ImportValidateOptions import;
    import.collectCalibrationFiles = import.checkExistingRecordings = import.reportAllFolders = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_TRUE(loader.validateRecording(qs(c.folder), import));
        // The unique_ptr deletes each populated item at the end of its pass.
        std::unique_ptr<RecordingDataItem> item(RecordingLoader::populateRecItem(qs(c.folder)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data(RecordingDataCol::RecordingTypeCol, Qt::DisplayRole).toInt(), int(c.type));
        EXPECT_EQ(item->data(RecordingDataCol::StationName, Qt::DisplayRole).toString().toStdString(),
                  c.station.toStdString());
    }
    // Warnings are checked once after the loop, so a warning from any of the seven folders fails
    // the test.
    EXPECT_TRUE(loader.warnings().isEmpty());

    // The calibration folder is not a recording: its files are handed on for the project.
    QSignalSpy found(&loader, &RecordingLoader::calibrationFilesFound);
    // Copying only the calibration folder must emit calibrationFilesFound exactly once, with the
    // file list as its first argument.
    loader.copyRecordings({qs(demo().calibration)});
    ASSERT_EQ(found.count(), 1);
    const QStringList files = found.at(0).at(0).toStringList();
    // QStringList::filter matches by substring, so these counts include any name containing the
    // suffix anywhere, not just at its end.
    EXPECT_EQ(files.filter(".rxcal").size(), 7);
    EXPECT_EQ(files.filter(".scal").size(), 9);
    // No message box may have appeared during validation or copying.
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
