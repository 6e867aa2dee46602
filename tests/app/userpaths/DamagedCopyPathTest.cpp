// Path of a CSAMT recording whose program-written metadata copy is damaged: neither its import
// into a project with a default grid nor a later change of the project's grids writes over the
// copy, and the user is told which recording kept its old metadata and why.
#include "UserPathFixture.h"

#include "app/windows/ManageMainWindowTestSupport.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "recmeta/RecDataIO.h"
#include "recordings/RecordingModel.h"
#include "support/ModalDriver.h"
#include "windows/ProjectWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QToolButton>

namespace userpaths {
namespace {

// Cut short while being written: no JSON object, but it may hold the user's earlier edits.
const QByteArray kDamaged = "{\"version\": 12, \"layout\": {\"csamt_layout\": {\"line_idx\": 7, \"grid_";

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DamagedCopyPath : public UserPath {
protected:
    // A CSAMT recording folder on the card, its own copy damaged.
    QString damagedCsamtFolder() {
        const QString card = home("card");
        QDir().mkpath(card);
        const QString folder = card + "/" + writeCsamtStackRecording(card.toStdString(), "10250", 1718200000u);
        QFile own(folder + "/" + RecDataIO::OwnFileName);
        EXPECT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(kDamaged);
        return folder;
    }

    // The project's copy of `source` after its import through the window's import action.
    QString import(ProjectWindow& window, const QString& source) {
        dialogAnswers << QStringList{source};
        window.addDataProject();
        EXPECT_TRUE(waitForCopies());
        EXPECT_TRUE(waitUntil([&] { return window.recordingModel()->rowCount() == 1; }));
        return window.projectPath() + "/" + QDir(source).dirName();
    }
};

TEST_F(DamagedCopyPath, ImportOntoTheDefaultGridKeepsTheCopyAndSaysWhy) {
    const QString source = damagedCsamtFolder();
    const Project project = newProject("Survey G");
    GridData line;
    line.id = "{g-line}";
    line.name = "Line A";
    line.lat = 45.0;
    line.lon = -75.0;
    line.isDefault = true;
    GridManager::getInstance(project.path)->save({line});
    ProjectWindow window(project);

    const QString copy = import(window, source);
    EXPECT_EQ(bytesOf(copy + "/" + RecDataIO::OwnFileName), kDamaged);
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    const QString details = boxes.boxes[0].details;
    EXPECT_TRUE(details.contains("could not be placed on the project's default grid")) << details.toStdString();
    EXPECT_TRUE(details.contains(copy + ": its metadata copy orvanta_recmeta.json is damaged")) << details.toStdString();
}

TEST_F(DamagedCopyPath, ANewDefaultGridKeepsTheCopyAndSaysWhy) {
    ProjectWindow window(newProject("Survey H"));
    const QString copy = import(window, damagedCsamtFolder());
    ASSERT_TRUE(boxes.noneShown()) << "no grid yet: nothing to save";
    ASSERT_EQ(bytesOf(copy + "/" + RecDataIO::OwnFileName), kDamaged);

    // Grid Settings: the first grid added becomes the default; Save.
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<ProjectSettingsDlg*>(w) != nullptr; },
                [](QWidget* w) {
                    w->findChild<QToolButton*>("addGridBtn")->click();
                    w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
                });
    window.openProjectSettingsDlg(ProjectSettingsDlg::GridsPage);
    ASSERT_TRUE(driver.done());

    EXPECT_EQ(bytesOf(copy + "/" + RecDataIO::OwnFileName), kDamaged);
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    EXPECT_EQ(boxes.boxes[0].title, "Grid Not Saved");
    EXPECT_TRUE(boxes.boxes[0].text.contains(QDir(copy).dirName())) << boxes.boxes[0].text.toStdString();
}

} // namespace
} // namespace userpaths
