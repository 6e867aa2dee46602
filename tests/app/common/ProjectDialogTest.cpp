/*
 * Drives the project folder dialog with real clicks and keys while VtFileDialog's static getters
 * run it modally, with a ModalDriver answering the dialog and the message boxes it raises. Each
 * test builds a throwaway survey folder, so names in use and project folders are real directories
 * on disk. The checks cover which names are refused and with what text, that a new project folder
 * is created and its parent remembered, and that project folders are opened rather than entered.
 * They also cover how the proxy, icon provider and header model mark and label folders.
 */
#include "support/ModalDriver.h"

#include "QtPrinters.h"
#include "common/DialogFileSystemModel.h"
#include "common/OrvantaIconProvider.h"
#include "common/VtFileDialog.h"
#include "common/VtNewProjectDialog.h"
#include "common/VtNewProjectProxy.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {
// A folder with a plain subfolder "Existing" and a project "ProjA".
struct Survey {
    // The temporary folder and everything in it are removed when the Survey goes out of scope.
    QTemporaryDir tmp;
    Survey() {
        QDir().mkpath(tmp.filePath("Existing"));
        QDir().mkpath(tmp.filePath("ProjA"));
        QFile marker(tmp.filePath("ProjA/.project"));
        // Opening for writing creates the empty .project marker, closed when marker leaves scope.
        // The tests below expect this marker to make ProjA count as a project.
        marker.open(QIODevice::WriteOnly);
    }
    QString path(const QString& name = QString()) const {
        // With no name the survey root itself is returned.
        return name.isEmpty() ? tmp.path() : tmp.filePath(name);
    }
};

VtNewProjectDialog* projectDialog(QWidget* modal) {
    return qobject_cast<VtNewProjectDialog*>(modal);
}

// The project folder's row, once the view has laid it out.
QModelIndex viewIndexOf(VtNewProjectDialog* d, const QString& path) {
    auto* tree = d->findChild<QTreeView*>("treeView");
    // The tree shows a proxy over a QFileSystemModel, so a path is looked up in the source model
    // and then mapped into the view.
    auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
    auto* model = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    return proxy->mapFromSource(model->index(path));
}

ModalDriver::Match projectRowShown(const QString& path) {
    return [path](QWidget* modal) {
        auto* d = projectDialog(modal);
        if (!d || !d->isVisible())
            return false;
        auto* tree = d->findChild<QTreeView*>("treeView");
        // QFileSystemModel fills in folders asynchronously, so the row has a valid rectangle only
        // once it is loaded and laid out. Matching on that keeps the action from clicking at an
        // empty spot.
        return tree->visualRect(viewIndexOf(d, path)).isValid();
    };
}

// A widget double click is a press, a release and the double-click event.
void doubleClick(QTreeView* tree, const QModelIndex& row) {
    const QPoint at = tree->visualRect(row).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

const QFileDialog::Options NEW_OPTIONS = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
} // namespace

TEST(ProjectDialog, NewProjectRefusesNamesInUseAndCreatesTheFolder) {
    Survey survey;
    // Clearing the setting first means the remembered-folder check at the end sees only what this
    // run stored.
    QSettings().remove("ManageMainWindowNewProj");
    bool disabledForExisting = false, enabledWithBlank = false, enabledForNew = false;
    ModalDriver driver;
    driver.then([](QWidget* m) { return projectDialog(m) && m->isVisible(); },
                [&](QWidget* m) {
                    auto* d = projectDialog(m);
                    d->fileNameEdit()->setText("Existing");
                    disabledForExisting = !d->acceptButton()->isEnabled();
                    // The button enables for the name with a leading blank, yet accepting it still
                    // brings the in-use warning checked below.
                    d->fileNameEdit()->setText(" Existing");
                    enabledWithBlank = d->acceptButton()->isEnabled();
                    // click() returns only after the warning closes. The box runs its own event
                    // loop, during which the driver's next step, answerBox, presses its button.
                    d->acceptButton()->click(); // refused with a warning; the dialog stays
                    d->fileNameEdit()->setText("Survey 2021");
                    QTest::qWait(300); // the folder view settles; the button stays usable
                    enabledForNew = d->acceptButton()->isEnabled();
                    d->acceptButton()->click();
                });
    driver.answerBox();
    const QString dir = VtFileDialog::getSaveProjectDir("ManageMainWindowNewProj", nullptr,
                                                        "Create new project", survey.path(), NEW_OPTIONS);
    EXPECT_FALSE(driver.timedOut());
    EXPECT_TRUE(disabledForExisting);
    EXPECT_TRUE(enabledWithBlank);
    EXPECT_TRUE(enabledForNew);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(driver.boxes()[0].title, "Invalid Project Name");
    EXPECT_EQ(driver.boxes()[0].text, "This project name is already in use. Specify another name.");

    EXPECT_EQ(dir, survey.path("Survey 2021"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // The remembered folder is the one the project was created in, not the new project folder.
    EXPECT_EQ(VtFileDialog::rememberedFolder("ManageMainWindowNewProj"), survey.path());
}

TEST(ProjectDialog, ReservedNamesLeaveNoFolderBehind) {
    Survey survey;
    ModalDriver driver;
    driver
        .then([](QWidget* m) { return projectDialog(m) && m->isVisible(); },
              [](QWidget* m) {
                  projectDialog(m)->fileNameEdit()->setText("CON");
                  // The refusal box is answered by the next step, and the dialog stays open for
                  // the third step to cancel.
                  projectDialog(m)->acceptButton()->click();
              })
        .answerBox()
        .then([](QWidget* m) { return projectDialog(m) && m->isVisible(); },
              [](QWidget* m) {
                  projectDialog(m)
                      ->findChild<QDialogButtonBox*>("buttonBox")
                      ->button(QDialogButtonBox::Cancel)
                      ->click();
              });
    EXPECT_EQ(VtFileDialog::getSaveProjectDir("NewProjTest", nullptr, "", survey.path(), NEW_OPTIONS),
              QString());
    EXPECT_FALSE(driver.timedOut());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Unsupported Filename");
    EXPECT_FALSE(QFileInfo::exists(survey.path("CON")));
}

TEST(ProjectDialog, NameChecks) {
    Survey survey;
    struct Case {
        bool existing;
        QString name;
        QString refusal; // empty: accepted
    };
    const std::vector<Case> cases = {
        {false, "", "Enter a project name."},
        {false, "   ", "Enter a project name."},
        {false, "a:b",
         "Enter a project name that does not contain reserved characters: <, >, :, \", /, \\, |, ?, *"},
        {false, "site/7",
         "Enter a project name that does not contain reserved characters: <, >, :, \", /, \\, |, ?, *"},
        {false, QString(200, 'x'), ""},
        {false, QString(201, 'x'), "The project name cannot exceed 200 characters."},
        {false, "Existing", "This project name is already in use. Specify another name."},
        {false, "existing", ""},
        {true, "Nope", "This project does not exist. Specify another name."},
        {true, "ProjA", ""},
    };
    for (const Case& c : cases) {
        VtNewProjectDialog dialog(nullptr, "", survey.path(), c.existing);
        // The dialog is set up but never shown, so the only boxes reaching the driver are those
        // validate() raises.
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setup();
        ModalDriver driver;
        if (!c.refusal.isEmpty())
            driver.answerBox();
        // validate() takes a full path built from the survey root. 200 x's pass and 201 fail, so
        // at most 200 name characters are allowed. Lowercase 'existing' is expected to pass even
        // though 'Existing' exists.
        EXPECT_EQ(dialog.validate(survey.path() + "/" + c.name), c.refusal.isEmpty()) << c.name.toStdString();
        EXPECT_FALSE(driver.timedOut());
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(driver.boxes().size(), 1u) << c.name.toStdString();
            EXPECT_EQ(driver.boxes()[0].text, c.refusal);
        }
    }
}

TEST(ProjectDialog, ExistingProjectOpensOnDoubleClickOrReturn) {
    Survey survey;
    // Both ways of opening, a double click and Return on the current row, must return the project
    // folder itself.
    for (const bool byKey : {false, true}) {
        ModalDriver driver;
        driver.then(projectRowShown(survey.path("ProjA")), [&](QWidget* m) {
            auto* d = projectDialog(m);
            auto* tree = d->findChild<QTreeView*>("treeView");
            const QModelIndex row = viewIndexOf(d, survey.path("ProjA"));
            d->fileNameEdit()->setText("ProjA");
            if (byKey) {
                tree->setCurrentIndex(row);
                QTest::keyClick(tree, Qt::Key_Return);
            } else {
                doubleClick(tree, row);
            }
        });
        EXPECT_EQ(VtFileDialog::getExistingProjectDir("DialogOpenProject", nullptr, "Find Existing Project",
                                                      survey.path(), QFileDialog::ShowDirsOnly),
                  survey.path("ProjA"))
            << (byKey ? "Return" : "double click");
        EXPECT_FALSE(driver.timedOut());
    }
}

TEST(ProjectDialog, NewProjectNeverStepsIntoAProject) {
    Survey survey;
    QString shownAfterDoubleClick;
    // The two rows start at different values and shownAfterDoubleClick starts empty, so the checks
    // fail if the action never ran.
    int rowAfterDown = -1, rowBefore = -2;
    ModalDriver driver;
    driver.then(projectRowShown(survey.path("ProjA")), [&](QWidget* m) {
        auto* d = projectDialog(m);
        auto* tree = d->findChild<QTreeView*>("treeView");
        const QModelIndex row = viewIndexOf(d, survey.path("ProjA"));
        doubleClick(tree, row);
        // Lets the double click's effects be handled before the shown directory is read.
        QCoreApplication::processEvents();
        shownAfterDoubleClick = d->directory().absolutePath();
        tree->setCurrentIndex(row);
        rowBefore = tree->currentIndex().row();
        QTest::keyClick(tree, Qt::Key_Down);
        rowAfterDown = tree->currentIndex().row();
        // Rejecting closes the dialog, so getSaveProjectDir returns an empty string.
        d->reject();
    });
    EXPECT_EQ(VtFileDialog::getSaveProjectDir("NewProjTest", nullptr, "", survey.path(), NEW_OPTIONS),
              QString());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(shownAfterDoubleClick, survey.path());
    EXPECT_EQ(rowAfterDown, rowBefore);
}

TEST(ProjectDialog, ProjectFoldersAreMarked) {
    Survey survey;
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(survey.path());
    VtNewProjectProxy proxy;
    proxy.setSourceModel(&model);
    // The Type column is reached two ways here: by building a proxy index from the source row, and
    // below by mapping a source index.
    EXPECT_EQ(proxy
                  .index(model.index(survey.path("ProjA")).row(), VtNewProjectProxy::Type,
                         proxy.mapFromSource(root))
                  .data()
                  .toString(),
              "Orvanta Project");
    EXPECT_NE(
        proxy.mapFromSource(model.index(survey.path("Existing"), VtNewProjectProxy::Type)).data().toString(),
        "Orvanta Project");
    EXPECT_EQ(
        proxy.mapFromSource(model.index(survey.path("ProjA"), VtNewProjectProxy::Name)).data().toString(),
        "ProjA");

    const QIcon programIcon(":/icons/icon_128.png");
    OrvantaIconProvider icons;
    // The icon comparison runs only when the program icon resource loads, so without it these
    // checks are skipped instead of failing.
    if (!programIcon.availableSizes().isEmpty()) {
        EXPECT_EQ(icons.icon(QFileInfo(survey.path("ProjA"))).pixmap(32).toImage(),
                  programIcon.pixmap(32).toImage());
        EXPECT_NE(icons.icon(QFileInfo(survey.path("Existing"))).pixmap(32).toImage(),
                  programIcon.pixmap(32).toImage());
    }

    DialogFileSystemModel headers;
    // Column 1 is expected to show the generic Column 2 header while column 3 reads Date Logged;
    // vertical headers and the tooltip role give no value.
    EXPECT_EQ(headers.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(headers.headerData(1, Qt::Horizontal).toString(), "Column 2");
    EXPECT_EQ(headers.headerData(3, Qt::Horizontal).toString(), "Date Logged");
    EXPECT_FALSE(headers.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(headers.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}
