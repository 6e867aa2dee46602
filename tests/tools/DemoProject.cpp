/*
 * Checks the target folder, writes the synthetic receiver data, then makes an empty "project"
 * folder and registers it as a new project. Each failure puts a reason in *error and returns
 * false. The path checks run before anything is written, so a rejected folder stays untouched.
 */
#include "DemoProject.h"

#include "DemoReceiverData.h"

#include "windows/ProjectManager.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <exception>

namespace orvdemo {

bool writeDemoFolder(const QString& folder, Project* project, QString* error) {
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (ProjectManager::hasNonAscii(root)) {
        *error = "Orvanta does not support non-ASCII characters in project path: " + root;
        return false;
    }
    const QString projectPath = root + "/project";
    // Both an existing folder on disk and a path already listed among known projects stop the
    // demo.
    if (QFileInfo::exists(projectPath) || ProjectManager::projectPathExists(projectPath)) {
        *error = projectPath + " exists already or is a known project; choose a new folder";
        return false;
    }
    try {
        // Throws when "receiver-data" exists already; the exception text becomes the reason.
        writeReceiverData(root.toStdString());
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    if (!QDir().mkpath(projectPath)) {
        *error = "cannot make " + projectPath;
        return false;
    }
    // Named after its folder, as the program names a new project.
    project->name = QFileInfo(projectPath).fileName();
    project->path = projectPath;
    project->identifier = QUuid::createUuid().toString();
    project->opened = false;
    // Any result other than Created counts as failure.
    if (ProjectManager::newProject(*project) != ProjectManager::Created) {
        *error = "cannot mark " + projectPath + " as a project";
        return false;
    }
    return true;
}

} // namespace orvdemo
