/*
 * Lets the user open a project from the manager's list, import an existing project folder, create
 * a new project, or drop an entry from the list; the chosen project is copied into the caller's
 * Project before the dialog accepts. Each list item's text is the project name and its tooltip the
 * path, and opening looks an entry up by both. Browsing and creating report failures by throwing
 * VtException out of the slot, so the dialog stays open. Every accepting path goes through
 * accept(), which first saves the open-last checkbox to the settings.
 */
#include "windows/DialogOpenProject.h"

#include "common/WaitCursor.h"
#include "ui_DialogOpenProject.h"

#include "windows/ProjectManager.h"
#include "windows/ProjectPrompts.h"

#include "common/VeltropUtil.h"

#include "vtlib/base/VtException.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>

namespace {

const char* const LOCATION = "windows/DialogOpenProject";
const char* const OPEN_LAST_KEY = "Global/openLastProject";

// Marked noreturn so the callers need no return or else branch after a failed check.
[[noreturn]] void fail(const QString& message, VtExceptionType type) {
    throw VtException(message.toStdString(), VT_LOCATION(LOCATION), type);
}

} // namespace

DialogOpenProject::DialogOpenProject(Project* project, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogOpenProject), m_project(project) {
    ui->setupUi(this);
    // The box is hidden, but its stored value, false when absent, is still read here and written
    // back on every accept.
    ui->chkOpenLast->setChecked(QSettings().value(OPEN_LAST_KEY, false).toBool());
    ui->chkOpenLast->hide();
    // A style's button hint fits the text with hardly any margin; give each text some air.
    const int air = 2 * fontMetrics().averageCharWidth();
    for (QPushButton* b : {ui->openButton, ui->importButton, ui->newButton, ui->deleteButton, ui->cancelButton})
        b->setMinimumWidth(b->sizeHint().width() + air);

    connect(ui->openButton, &QPushButton::clicked, this, &DialogOpenProject::openClicked);
    // An empty path means the imported folder is added without replacing any listed entry.
    connect(ui->importButton, &QPushButton::clicked, this, [this] { browseClicked(QString()); });
    connect(ui->newButton, &QPushButton::clicked, this, &DialogOpenProject::newClicked);
    connect(ui->deleteButton, &QPushButton::clicked, this, &DialogOpenProject::deleteClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &DialogOpenProject::cancelClicked);
    connect(ui->projectList, &QListWidget::itemDoubleClicked, this, &DialogOpenProject::openTargetProject);
    connect(ui->projectList, &QListWidget::currentItemChanged, this, &DialogOpenProject::currentItemChanged);

    populate();
    ui->projectList->setFocus();
}

DialogOpenProject::~DialogOpenProject() {
    delete ui;
}

void DialogOpenProject::populate() {
    ui->projectList->clear();
    QListWidgetItem* current = nullptr;
    for (const Project& project : ProjectManager::getProjectList()) {
        auto* item = new QListWidgetItem(project.name, ui->projectList);
        item->setToolTip(project.path);
        // The first item is chosen unless an item's name matches the caller's project; with
        // duplicate names the last match wins.
        if (!current || project.name == m_project->name)
            current = item;
    }
    if (current)
        ui->projectList->setCurrentItem(current);
    // From here on, both buttons follow currentItemChanged.
    ui->openButton->setEnabled(ui->projectList->count() > 0);
    ui->deleteButton->setEnabled(ui->projectList->currentItem() != nullptr);
}

void DialogOpenProject::currentItemChanged(QListWidgetItem* current, QListWidgetItem*) {
    ui->openButton->setEnabled(current != nullptr);
    ui->deleteButton->setEnabled(current != nullptr);
}

void DialogOpenProject::openClicked() {
    if (QListWidgetItem* item = ui->projectList->currentItem())
        openTargetProject(item);
}

void DialogOpenProject::openTargetProject(QListWidgetItem* item) {
    if (!item)
        return;
    const QString name = item->text();
    const QString path = item->toolTip();
    // The list is matched by name and path together; if the matching entry fails the file-trace
    // check, or no entry matches, the loop falls through to the relocation prompt.
    for (const Project& entry : ProjectManager::getProjectList()) {
        if (entry.path != path || entry.name != name)
            continue;
        if (!ProjectManager::projectMatchesFileTrace(entry, false))
            break;
        *m_project = entry;
        m_project->opened = true;
        accept();
        return;
    }
    // Browse replaces the stale entry with a folder the user picks; Remove drops it from the
    // manager and from the list; any other answer leaves both as they are.
    switch (ProjectManager::setRelocateProjectMessage(path)) {
    case ProjectPrompts::Browse:
        browseClicked(path);
        break;
    case ProjectPrompts::Remove:
        ProjectManager::removeProject(path);
        delete ui->projectList->takeItem(ui->projectList->row(item));
        break;
    default:
        break;
    }
}

void DialogOpenProject::showNonAsciiError() {
    ProjectPrompts::instance()->critical(this, tr("Error"),
                                         tr("Orvanta does not support non-ASCII characters in project path"));
}

void DialogOpenProject::browseClicked(const QString& oldPathToReplace) {
    const QString chosen = ProjectPrompts::instance()->existingProjectDir(
        "DialogOpenProject", this, tr("Find Existing Project"), QString(), QFileDialog::ShowDirsOnly);
    // The non-ASCII check runs before the empty check, and a cancelled chooser returns without a
    // message.
    if (ProjectManager::hasNonAscii(chosen)) {
        showNonAsciiError();
        return;
    }
    if (chosen.isEmpty())
        return;
    if (!VeltropUtil::isPathWritable(chosen))
        fail(QString::fromStdString(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, chosen)),
             VT_WRITING_FAILED);
    const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    Project found;
    // The folder must hold a marker file that can be read into found; otherwise this throws and
    // nothing is added.
    if (!QFileInfo(ProjectManager::markerPath(folder)).isFile() ||
        !ProjectManager::readMarker(folder, &found))
        fail(tr("This folder is not a valid Orvanta project"), VT_OPEN_PROJECT_FAILED);

    if (!oldPathToReplace.isEmpty()) {
        // A refused relocation keeps the old entry.
        ProjectManager::refuseListedFolder(folder);
        ProjectManager::removeProject(oldPathToReplace);
    }

    {
        // The wait cursor lasts only for the marker and list updates below.
        WaitCursor wait(true);
        found.opened = true;
        found.path = folder;
        const QString folderName = QFileInfo(folder).fileName();
        if (found.name != folderName) {
            // The folder was renamed: the project follows its folder's name.
            found.name = folderName;
            ProjectManager::writeMarker(folder, found);
        }
        // The project is added when its folder is not listed yet or the listed entry does not
        // match its file trace.
        if (!ProjectManager::projectPathExists(folder) ||
            !ProjectManager::projectMatchesFileTrace(found, false))
            ProjectManager::addExistingProject(found);
        *m_project = found;
    }
    accept();
}

void DialogOpenProject::newClicked() {
    const QString path = ProjectPrompts::instance()->saveProjectDir(
        "ManageMainWindowNewProj", this, tr("Create New Project"), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (ProjectManager::hasNonAscii(path)) {
        QDir().rmdir(path); // only when empty
        showNonAsciiError();
        return;
    }
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!VeltropUtil::isPathWritable(path))
        fail(QString::fromStdString(
                 VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, info.absoluteFilePath())),
             VT_WRITING_FAILED);

    Project created;
    created.name = info.fileName();
    created.path = QDir::cleanPath(info.absoluteFilePath());
    created.identifier = QUuid::createUuid().toString();
    created.opened = true;
    // m_project is assigned only after creation succeeds, so a failure leaves the caller's project
    // unchanged.
    if (ProjectManager::newProject(created) != ProjectManager::Created) {
        // The folder was made for this project only; an empty one is not left behind.
        QDir().rmdir(path);
        fail(tr("Failed to create project"), VT_OPEN_PROJECT_FAILED);
    }
    *m_project = created;
    accept();
}

void DialogOpenProject::deleteClicked() {
    QListWidgetItem* item = ui->projectList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const QString path = item->toolTip();
    // A "no" leaves both the list and the manager untouched.
    if (!ProjectPrompts::instance()->askYesNo(
            this, tr("Remove ") + name,
            tr("Are you sure you want to remove ") + name +
                tr(" from the list?\n(Removing a project from the list does not delete associated files.) ")))
        return;
    delete ui->projectList->takeItem(ui->projectList->row(item));
    ProjectManager::removeProject(path);
    // Updates the buttons from whatever item is current after the removal; with an empty list,
    // both are disabled.
    currentItemChanged(ui->projectList->currentItem(), nullptr);
}

void DialogOpenProject::cancelClicked() {
    reject();
}

// Connected by name in setupUi, so each toggle is saved at once.
void DialogOpenProject::on_chkOpenLast_stateChanged(int) {
    storeOpenLast();
}

void DialogOpenProject::storeOpenLast() {
    QSettings().setValue(OPEN_LAST_KEY, ui->chkOpenLast->isChecked());
}

// Saves the checkbox before closing, so the setting holds for each accepting path: open, import
// and new.
void DialogOpenProject::accept() {
    storeOpenLast();
    QDialog::accept();
}
