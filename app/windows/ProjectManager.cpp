/*
 * Keeps the known projects in QSettings as the array "projects", plus the path last opened, and
 * keeps each project's marker file in its folder. The marker holds three lines: name, path and
 * identifier. Reading the list drops entries whose name or path has characters outside printable
 * ASCII, and puts the last opened project first. New projects get their marker before they enter
 * the list. A project whose marker no longer matches is either removed from the list or relocated
 * to a folder the user picks, once that folder's marker matches by name.
 */
#include "windows/ProjectManager.h"

#include "windows/ProjectPrompts.h"

#include "vtlib/base/VtException.h"

#include "common/VeltropUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

const QString ProjectManager::MARKER = VeltropUtil::PROJECT_MARKER_NAME;

namespace {

const char* const LOCATION = "windows/ProjectManager";
const char* const LAST_OPEN_KEY = "Global/lastOpenProject";

// Strips one "\n" and then one "\r", so "Site A\r\n" gives "Site A". A line missing at the end of
// the file reads as empty.
QString lineWithoutEnd(QByteArray line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

bool ProjectManager::hasNonAscii(const QString& text) {
    // The class spans space to tilde, the printable ASCII range. Any other character, including
    // tabs and line breaks, makes the text count as non-ASCII.
    static const QRegularExpression outside("[^ -~]");
    return text.contains(outside);
}

QString ProjectManager::markerPath(const QString& folder) {
    return folder + "/" + MARKER;
}

// Only a failure to open gives false. A marker with fewer than three lines fills the missing
// fields with empty strings, and nothing checks the content.
bool ProjectManager::readMarker(const QString& folder, Project* project) {
    QFile file(markerPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    project->name = lineWithoutEnd(file.readLine());
    project->path = lineWithoutEnd(file.readLine());
    project->identifier = lineWithoutEnd(file.readLine());
    return true;
}

bool ProjectManager::writeMarker(const QString& folder, const Project& project) {
    // Written whole under a temporary name, so a failed write never leaves a torn marker.
    QSaveFile file(markerPath(folder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes =
        project.name.toUtf8() + '\n' + project.path.toUtf8() + '\n' + project.identifier.toUtf8() + '\n';
    // A short write returns false without commit, and the temporary file is then discarded rather
    // than replacing the marker.
    return file.write(bytes) == bytes.size() && file.commit();
}

QString ProjectManager::getLastProjPath() {
    return QSettings().value(LAST_OPEN_KEY).toString();
}

QList<Project> ProjectManager::getProjectList() {
    const QString last = getLastProjPath();
    QList<Project> list;
    // lastIndex stays 0 both when the last project is already first and when it is not listed. In
    // either case the stored list is left unwritten.
    int lastIndex = 0;
    {
        QSettings settings;
        const int count = settings.beginReadArray("projects");
        for (int i = 0; i < count; ++i) {
            settings.setArrayIndex(i);
            Project project;
            project.name = settings.value("name").toString();
            if (hasNonAscii(project.name))
                continue;
            project.path = settings.value("path").toString();
            if (hasNonAscii(project.path))
                continue;
            project.identifier = settings.value("identifier").toString();
            project.opened = settings.value("opened", false).toBool();
            list.append(project);
            if (project.path == last)
                lastIndex = list.size() - 1;
        }
        settings.endArray();
    }
    // Example: stored [A, B, C] with C last opened gives [C, A, B], which is written back. That
    // rewrite also drops the entries skipped above for non-ASCII text.
    if (lastIndex != 0) {
        list.move(lastIndex, 0);
        setProjectList(list);
    }
    return list;
}

void ProjectManager::setProjectList(const QList<Project>& list) {
    QSettings settings;
    // The old array is cleared first, so a shorter list leaves no stale entries at higher indices.
    settings.remove("projects");
    settings.beginWriteArray("projects", list.size());
    for (int i = 0; i < list.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue("name", list[i].name);
        settings.setValue("path", list[i].path);
        settings.setValue("identifier", list[i].identifier);
        settings.setValue("opened", list[i].opened);
    }
    settings.endArray();
}

void ProjectManager::removeProject(const QString& path) {
    QList<Project> kept;
    // The list comes through getProjectList, so the last opened project moves to the front here
    // too.
    for (const Project& project : getProjectList()) {
        if (project.path != path)
            kept.append(project);
    }
    setProjectList(kept);
}

void ProjectManager::refuseListedFolder(const QString& folder) {
    for (const Project& known : getProjectList()) {
        // Throws instead of returning, which ends a caller's loop such as the relocation browse
        // below.
        if (known.path == folder)
            throw VtException(("Project \"" + known.name +
                               "\" is already in the list of recently used projects.\nSelect another project "
                               "or location.")
                                  .toStdString(),
                              VT_LOCATION(LOCATION), VT_OPEN_PROJECT_FAILED);
    }
}

bool ProjectManager::projectPathExists(const QString& path) {
    for (const Project& project : getProjectList()) {
        if (project.path == path)
            return true;
    }
    return false;
}

void ProjectManager::addExistingProject(const Project& project) {
    QList<Project> list = getProjectList();
    list.append(project);
    setProjectList(list);
}

void ProjectManager::saveProjectPath(const Project& project) {
    // Two projects may share a name, so the entry is found by its identifier; only entries
    // from before identifiers existed fall back to the name.
    auto isThisProject = [&project](const Project& entry) {
        if (!project.identifier.isEmpty())
            return entry.identifier == project.identifier;
        return entry.identifier.isEmpty() && entry.name == project.name;
    };
    QList<Project> updated;
    for (Project entry : getProjectList()) {
        if (isThisProject(entry)) {
            entry.path = project.path;
            Project marker;
            if (!readMarker(entry.path, &marker))
                return; // the list stays as it was
            // The marker keeps its own name and identifier; only its path is changed to the new
            // folder.
            marker.path = entry.path;
            if (!writeMarker(entry.path, marker))
                return;
        }
        updated.append(entry);
    }
    setProjectList(updated);
}

int ProjectManager::newProject(Project project) {
    // The checks run in this order: already listed, marker already in the folder, marker not
    // writable. A refused project leaves both the list and the settings untouched.
    if (projectPathExists(project.path))
        return AlreadyListed;
    if (QFileInfo::exists(markerPath(project.path)))
        return MarkerExists;
    if (!writeMarker(project.path, project))
        return MarkerNotWritable;
    QList<Project> list = getProjectList();
    list.prepend(project);
    setProjectList(list);
    // Setting the last path keeps the new project first on the next read of the list.
    QSettings().setValue(LAST_OPEN_KEY, project.path);
    return Created;
}

bool ProjectManager::projectMatchesFileTrace(Project project, bool ignoreIdentifier) {
    Project marker;
    if (!readMarker(project.path, &marker))
        return false;
    // The name is always compared. ignoreIdentifier lets a relocated folder match by name alone.
    return marker.name == project.name && (ignoreIdentifier || marker.identifier == project.identifier);
}

bool ProjectManager::checkProjectExistance(Project& project, QWidget* parent) {
    // A marker that matches name and identifier at the stored path needs no question.
    if (projectMatchesFileTrace(project, false))
        return true;
    if (setRelocateProjectMessage(project.path) != ProjectPrompts::Browse)
        return false;
    ProjectPrompts* prompts = ProjectPrompts::instance();
    for (;;) {
        const QString chosen = prompts->existingDirectory(
            "ProjectManager", parent, QObject::tr("Select \"%1\" new location").arg(project.name), QString(),
            QFileDialog::ShowDirsOnly);
        // Cancelling the folder dialog gives an empty path and ends the relocation with false.
        if (chosen.isEmpty())
            return false;
        refuseListedFolder(chosen);
        project.path = chosen;
        // Only a folder whose marker name matches gets its path saved to the list and the marker.
        if (projectMatchesFileTrace(project, true)) {
            saveProjectPath(project);
            return true;
        }
        if (!prompts->askRetryInvalidProjectDir(parent))
            return true;
    }
}

int ProjectManager::setRelocateProjectMessage(QString path) {
    const ProjectPrompts::RelocateChoice choice = ProjectPrompts::instance()->askRelocate();
    // Remove drops the entry from the stored list. The choice is then returned either way, so the
    // caller acts only on Browse.
    if (choice == ProjectPrompts::Remove)
        removeProject(path);
    return choice;
}
