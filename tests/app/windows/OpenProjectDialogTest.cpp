/*
 * Tests DialogOpenProject over an isolated project registry: listing known projects, opening the
 * chosen row, the relocate prompt for a missing folder, browsing for an existing folder, creating
 * a new project, removing entries and the button layout. Answers come from the fixture's prompts
 * queues (folders, newFolders, relocate, yesNo), and boxes are recorded rather than shown, so each
 * test calls the dialog's slots directly. It then checks result(), the Project passed to the
 * constructor and ProjectManager::getProjectList(). A refused or cancelled action must leave that
 * Project empty and the registry unchanged.
 */
#include "WindowsTestSupport.h"

#include "windows/DialogOpenProject.h"

#include "vtlib/base/VtException.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

namespace {

class OpenProjectDialog : public IsolatedRegistry {
protected:
    // Finds the dialog's widgets by object name; each returns null when no child has that name.
    static QListWidget* list(DialogOpenProject& d) { return d.findChild<QListWidget*>("projectList"); }
    static QPushButton* button(DialogOpenProject& d, const char* name) {
        return d.findChild<QPushButton*>(name);
    }
    static QStringList shownNames(DialogOpenProject& d) {
        QStringList out;
        for (int i = 0; i < list(d)->count(); ++i)
            out << list(d)->item(i)->text();
        return out;
    }
};

} // namespace

// An empty registry disables Open and Delete, keeps Import and New enabled and hides the open-last
// check box.
TEST_F(OpenProjectDialog, OpensTheChosenItemEvenWhenNamesRepeat) {
    {
        Project none;
        DialogOpenProject empty(&none);
        EXPECT_EQ(list(empty)->count(), 0);
        EXPECT_FALSE(button(empty, "openButton")->isEnabled());
        EXPECT_FALSE(button(empty, "deleteButton")->isEnabled());
        EXPECT_TRUE(button(empty, "importButton")->isEnabled());
        EXPECT_TRUE(button(empty, "newButton")->isEnabled());
        EXPECT_TRUE(empty.findChild<QCheckBox*>("chkOpenLast")->isHidden());
    }
    // Two projects with the same name in different folders, so the row, not the name, must decide
    // which one opens.
    const Project a = makeProject("one/Survey", "Survey", "{1}");
    const Project b = makeProject("two/Survey", "Survey", "{2}");
    ProjectManager::setProjectList({a, b});
    QSettings().setValue("Global/openLastProject", true);

    Project chosen;
    DialogOpenProject d(&chosen);
    EXPECT_EQ(shownNames(d), (QStringList{"Survey", "Survey"}));
    // The tooltip carries the path, which is what tells the two "Survey" rows apart.
    EXPECT_EQ(list(d)->item(1)->toolTip(), b.path);
    EXPECT_EQ(list(d)->currentRow(), 0);
    list(d)->setCurrentRow(1);
    button(d, "openButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(chosen.path, b.path);
    EXPECT_EQ(chosen.identifier, "{2}");
    EXPECT_TRUE(chosen.opened);
    EXPECT_TRUE(QSettings().value("Global/openLastProject").toBool()); // written back unchanged
}

TEST_F(OpenProjectDialog, MissingFolderAsksAndRemovesOrKeeps) {
    const Project kept = makeProject("kept", "Kept", "{k}");
    const Project gone{"Gone", folder("gone") + "/deleted", "{g}", false};
    // Later keeps the entry and Remove drops it; in neither case is the dialog accepted.
    for (ProjectPrompts::RelocateChoice choice : {ProjectPrompts::Later, ProjectPrompts::Remove}) {
        SCOPED_TRACE(int(choice));
        ProjectManager::setProjectList({gone, kept});
        Project chosen;
        DialogOpenProject d(&chosen);
        prompts.relocate = {choice};
        // Row 0 is Gone, whose folder was never made, which leads to the "Project not found" box.
        d.openTargetProject(list(d)->item(0));
        ASSERT_EQ(prompts.boxes.size(), 1u);
        EXPECT_EQ(prompts.boxes.back().title, "Project not found");
        // Cleared so the next pass again sees exactly one box.
        prompts.boxes.clear();
        const bool removed = choice == ProjectPrompts::Remove;
        EXPECT_EQ(shownNames(d), removed ? QStringList{"Kept"} : (QStringList{"Gone", "Kept"}));
        EXPECT_EQ(ProjectManager::projectPathExists(gone.path), !removed);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(chosen.path.isEmpty());
    }
}

TEST_F(OpenProjectDialog, FindsExistingProjectsAndFollowsRenamedFolders) {
    // The folder is now "B" while its marker still says "A".
    const Project renamed = makeProject("B", "A", "{ab}");
    const Project listed = makeProject("listed", "listed", "{l}");
    ProjectManager::setProjectList({listed});

    Project chosen;
    {
        DialogOpenProject d(&chosen);
        prompts.folders = {renamed.path};
        d.browseClicked();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // The chosen project takes the folder's name "B", not the marker's "A", and the marker is
    // rewritten to match.
    EXPECT_EQ(chosen.name, "B");
    EXPECT_EQ(chosen.path, renamed.path);
    EXPECT_EQ(chosen.identifier, "{ab}");
    EXPECT_TRUE(chosen.opened);
    EXPECT_EQ(readFile(renamed.path + "/.project"), ("B\n" + renamed.path + "\n{ab}\n").toUtf8());
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{listed.path, renamed.path}));
    EXPECT_EQ(prompts.askedKeys, QStringList{"DialogOpenProject"});

    // Finding it again adds no second entry.
    {
        DialogOpenProject d(&chosen);
        // A trailing slash still names the same folder, so the registry gets no second entry.
        prompts.folders = {renamed.path + "/"};
        d.browseClicked();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{listed.path, renamed.path}));

    // Refusals leave the dialog open and the list as it was.
    const QString plain = folder("plain");
    // Given a valid marker, so only the non-ASCII path can be the reason for refusal.
    const QString accented = folder(QString::fromUtf8("Caf\xc3\xa9"));
    ProjectManager::writeMarker(accented, {QString::fromUtf8("Caf\xc3\xa9"), accented, "{c}", false});
    Project untouched;
    DialogOpenProject d(&untouched);
    prompts.folders = {plain};
    try {
        d.browseClicked();
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_OPEN_PROJECT_FAILED);
        EXPECT_EQ(e.message, "This folder is not a valid Orvanta project");
    }
    prompts.folders = {accented};
    // The non-ASCII folder gets an error box, not an exception.
    d.browseClicked();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Error");
    EXPECT_EQ(prompts.boxes[0].text, "Orvanta does not support non-ASCII characters in project path");
    // An empty answer leaves the dialog open and nothing chosen.
    prompts.folders = {""};
    d.browseClicked();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(untouched.path.isEmpty());
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{listed.path, renamed.path}));
}

TEST_F(OpenProjectDialog, RelocatingReplacesTheOldEntryUnlessTheFolderIsTaken) {
    const Project other = makeProject("other", "Other", "{o}");
    const Project moved = makeProject("moved", "moved", "{m}");
    // A stale entry with the same identifier as moved, at a folder that does not exist.
    const Project stale{"moved", folder("old") + "/moved", "{m}", false};
    ProjectManager::setProjectList({stale, other});

    Project chosen;
    DialogOpenProject d(&chosen);
    prompts.relocate = {ProjectPrompts::Browse};
    // Relocating onto a folder another entry already uses throws and leaves both entries as they
    // were.
    prompts.folders = {other.path};
    try {
        d.openTargetProject(list(d)->item(0));
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Project \"Other\" is already in the list of recently used projects.\n"
                             "Select another project or location.");
    }
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{stale.path, other.path}));

    prompts.relocate = {ProjectPrompts::Browse};
    prompts.folders = {moved.path};
    d.openTargetProject(list(d)->item(0));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(chosen.path, moved.path);
    // The stale entry is removed and the moved one is added at the end, after Other.
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{other.path, moved.path}));
}

TEST_F(OpenProjectDialog, NewProjectIsListedFirstAndRefusalsLeaveNothingBehind) {
    const Project listed = makeProject("listed", "listed", "{l}");
    ProjectManager::setProjectList({listed});
    const QString created = folder("parent") + "/Survey 2021";

    Project chosen;
    {
        DialogOpenProject d(&chosen);
        prompts.newFolders = {created};
        d.newClicked();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(chosen.name, "Survey 2021");
    EXPECT_EQ(chosen.path, created);
    // The identifier has the form of a braced lower-case GUID, 8-4-4-4-12 hex digits.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$")
                    .match(chosen.identifier)
                    .hasMatch())
        << chosen.identifier.toStdString();
    EXPECT_EQ(readFile(created + "/.project"),
              (chosen.name + "\n" + created + "\n" + chosen.identifier + "\n").toUtf8());
    // The new project goes at the top of the list.
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{created, listed.path}));
    EXPECT_EQ(prompts.askedKeys, QStringList{"ManageMainWindowNewProj"});

    // A non-ASCII name, and a folder the registry already lists (its project folder was
    // deleted and made again), are refused; the empty folders made for them are removed.
    const QString accented = folder("parent") + QString::fromUtf8("/Caf\xc3\xa9");
    // Removes listed's folder while its entry stays registered, so a new project can be asked for
    // at that very path.
    QFile::remove(listed.path + "/.project");
    QDir().rmdir(listed.path);
    Project untouched;
    DialogOpenProject d(&untouched);
    prompts.newFolders = {accented};
    d.newClicked();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, "Orvanta does not support non-ASCII characters in project path");
    EXPECT_FALSE(QFileInfo::exists(accented));

    prompts.newFolders = {listed.path};
    try {
        d.newClicked();
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_OPEN_PROJECT_FAILED);
        EXPECT_EQ(e.message, "Failed to create project");
    }
    // The folder made for the refused project is removed again.
    EXPECT_FALSE(QFileInfo::exists(listed.path));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(untouched.path.isEmpty());
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{created, listed.path}));
}

TEST_F(OpenProjectDialog, RemovingTakesAProjectOffTheListOnly) {
    const Project a = makeProject("a", "Alpha", "{a}");
    const Project b = makeProject("b", "Beta", "{b}");
    ProjectManager::setProjectList({a, b});
    Project chosen;
    DialogOpenProject d(&chosen);

    // Answering no leaves both rows.
    prompts.yesNo = {false};
    d.deleteClicked();
    EXPECT_EQ(shownNames(d), (QStringList{"Alpha", "Beta"}));

    prompts.yesNo = {true};
    d.deleteClicked();
    // Both questions were recorded; the second is the one answered yes.
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].title, "Remove Alpha");
    EXPECT_EQ(prompts.boxes[1].text,
              "Are you sure you want to remove Alpha from the list?\n(Removing a project "
              "from the list does not delete associated files.) ");
    EXPECT_EQ(shownNames(d), QStringList{"Beta"});
    EXPECT_EQ(paths(ProjectManager::getProjectList()), QStringList{b.path});
    // Removal only touches the registry; the marker in the folder is left alone.
    EXPECT_EQ(readFile(a.path + "/.project"), ("Alpha\n" + a.path + "\n{a}\n").toUtf8());

    list(d)->setCurrentRow(0);
    prompts.yesNo = {true};
    d.deleteClicked();
    EXPECT_EQ(list(d)->count(), 0);
    EXPECT_FALSE(button(d, "openButton")->isEnabled());
    EXPECT_FALSE(button(d, "deleteButton")->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(b.path + "/.project"));
}

// At its default size every button shows its whole text with room to spare (the longest does not
// run from edge to edge), and the dialog cannot be made narrower than its buttons.
TEST_F(OpenProjectDialog, ButtonsShowTheirWholeTextAtTheDefaultSize) {
    Project none;
    DialogOpenProject d(&none);
    // The spare room is two average character widths of the dialog's font.
    const int spare = 2 * d.fontMetrics().averageCharWidth();
    int buttonsWidth = 0;
    for (const char* name : {"openButton", "importButton", "newButton", "deleteButton", "cancelButton"}) {
        QPushButton* b = button(d, name);
        // No button is capped in width, so the layout may widen each one.
        EXPECT_EQ(b->maximumWidth(), QWIDGETSIZE_MAX) << name;
        buttonsWidth += b->sizeHint().width() + spare;
    }
    EXPECT_GE(d.minimumSizeHint().width(), buttonsWidth);
    // The first size is the form's; the second asks for less than the minimum, and the dialog must
    // still keep its buttons wide enough.
    for (const QSize& size : {QSize(560, 406), QSize(100, 100)}) {
        d.resize(size); // the form's size, and one asking for less than the dialog's minimum
        d.show();
        QCoreApplication::processEvents();
        EXPECT_GE(d.width(), buttonsWidth);
        for (const char* name : {"openButton", "importButton", "newButton", "deleteButton", "cancelButton"})
            EXPECT_GE(button(d, name)->width(), button(d, name)->sizeHint().width() + spare) << name;
        d.hide();
    }
}
