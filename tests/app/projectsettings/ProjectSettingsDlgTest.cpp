/*
 * Opens the project settings dialog on a chosen page against a fresh project folder and checks
 * what Save and Cancel leave on disk and which notices go out. The templates page writes only
 * robust_templates.json and announces it in the tray. The grids page writes projectSettings.json
 * and emits currentGridsUpdated only when a change may move sites. Load failures split two ways: a
 * damaged templates file throws from the constructor, while a settings file of a newer version is
 * reported through the presenter and then makes saving throw.
 */
#include "ProjectFolder.h"
#include "app/core/RecordingPresenter.h"

#include "plots/TrayMessageHook.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "vtlib/base/VtException.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One default grid in the version 2 layout; tests compare the file against these exact bytes to
// show it was not rewritten.
const QByteArray oneGrid = R"({"version": 2, "grids": [
  {"id": "{a}", "name": "North", "lat": 45.5, "lon": -75.25, "azimuth": 10, "declination": -12, "isDefault": true}]})";

// The Save button of the dialog's standard button box, looked up by object name.
QPushButton* saveButton(ProjectSettingsDlg& dialog) {
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save);
}

// Reads the grids array back from the written settings; a missing or unparsable file gives an
// empty array.
QJsonArray writtenGrids(const ProjectFolder& project) {
    return QJsonDocument::fromJson(project.settings()).object().value("grids").toArray();
}

} // namespace

TEST(ProjectSettingsDlg, TheTemplatePageSavesOnlyTheTemplatesFile) {
    ProjectFolder project;
    project.writeSettings(oneGrid);
    QStringList tray;
    // Records tray titles only; the handler captures the local list by reference, so it is cleared
    // before that list goes out of scope.
    TrayMessageHook::setHandler([&tray](const QString& title, const QString&) { tray << title; });
    ProjectSettingsDlg dialog(ProjectSettingsDlg::RobustTemplatesPage, project.path());
    EXPECT_EQ(dialog.windowTitle(), "Project Settings");
    // Index 0 of the stacked widget is the templates page; the grids page is index 1.
    EXPECT_EQ(dialog.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
    dialog.show();
    saveButton(dialog)->click();
    TrayMessageHook::setHandler(nullptr);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(project.exists("robust_templates.json"));
    EXPECT_EQ(tray, QStringList({"Robust Templates Saved"}));
    // Byte equality shows the settings file was left untouched by a templates save.
    EXPECT_EQ(project.settings(), oneGrid);
}

TEST(ProjectSettingsDlg, ABrokenTemplatesFileStopsTheDialogBeforeItShows) {
    ProjectFolder project;
    // A lone brace is not valid JSON.
    project.write("robust_templates.json", "{");
    try {
        ProjectSettingsDlg dialog(ProjectSettingsDlg::RobustTemplatesPage, project.path());
        // Reached only if the constructor returned normally.
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA_FILE);
    }
}

TEST(ProjectSettingsDlg, TheFirstGridOfAProjectIsSavedAsDefaultAndAnnounced) {
    ProjectFolder project;
    ProjectSettingsDlg dialog(ProjectSettingsDlg::GridsPage, project.path());
    EXPECT_EQ(dialog.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    EXPECT_EQ(dialog.findChild<QWidget*>("gridSettingsGroupBox")->toolTip(),
              "Changes to grid settings may change the locations of your CSAMT sites");
    // The spy is attached after construction, so it counts only emissions caused by Save.
    QSignalSpy updated(&dialog, &ProjectSettingsDlg::currentGridsUpdated);
    dialog.findChild<QToolButton*>("addGridBtn")->click();
    saveButton(dialog)->click();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QJsonArray grids = writtenGrids(project);
    ASSERT_EQ(grids.size(), 1);
    EXPECT_EQ(grids[0].toObject().value("name").toString(), "Grid 1");
    EXPECT_TRUE(grids[0].toObject().value("isDefault").toBool());
    // The shared GridManager for this path reports the saved default without anything being
    // reloaded here.
    EXPECT_EQ(GridManager::getInstance(project.path())->getDefaultGrid().name, "Grid 1");
    // Saving the grids page does not create a templates file.
    EXPECT_FALSE(project.exists("robust_templates.json"));
}

TEST(ProjectSettingsDlg, ARenameIsSavedWithoutAnnouncingMovedSites) {
    ProjectFolder project;
    project.writeSettings(oneGrid);
    ProjectSettingsDlg dialog(ProjectSettingsDlg::GridsPage, project.path());
    QSignalSpy updated(&dialog, &ProjectSettingsDlg::currentGridsUpdated);
    auto* name = dialog.findChild<QLineEdit*>("nameLineEdit");
    name->selectAll();
    QTest::keyClicks(name, "Line 2");
    saveButton(dialog)->click();
    // A rename leaves the coordinates as they were, so no update is announced.
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(writtenGrids(project)[0].toObject().value("name").toString(), "Line 2");
    EXPECT_EQ(writtenGrids(project)[0].toObject().value("lat").toDouble(), 45.5);
}

TEST(ProjectSettingsDlg, CancelWritesNothing) {
    ProjectFolder project;
    project.writeSettings(oneGrid);
    ProjectSettingsDlg dialog(ProjectSettingsDlg::GridsPage, project.path());
    QSignalSpy updated(&dialog, &ProjectSettingsDlg::currentGridsUpdated);
    dialog.findChild<QToolButton*>("addGridBtn")->click();
    // Even with an added grid pending, Cancel rejects and leaves the file byte for byte.
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(project.settings(), oneGrid);
    EXPECT_EQ(updated.count(), 0);
}

TEST(ProjectSettingsDlg, ANewerSettingsFileIsReportedAndTheDialogStaysOpen) {
    ProjectFolder project;
    const QByteArray newer = R"({"version": 3, "grids": [{"id": "{1}", "name": "A", "isDefault": true}]})";
    project.writeSettings(newer);
    // Built before the dialog, since the read error is reported while the dialog is constructed.
    RecordingPresenter presenter;
    ProjectSettingsDlg dialog(ProjectSettingsDlg::GridsPage, project.path());
    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_EQ(presenter.errors[0].title, "File Read Error");
    QSignalSpy updated(&dialog, &ProjectSettingsDlg::currentGridsUpdated);
    dialog.show();
    dialog.findChild<QToolButton*>("addGridBtn")->click();
    try {
        // accept is called directly so the VtException propagates into the test.
        dialog.accept();
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_FILE_WRITING_FAILED);
    }
    // The dialog was shown first, so this check tells that the failed save left it open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(updated.count(), 0);
    // The newer file is not overwritten.
    EXPECT_EQ(project.settings(), newer);
}
