/*
 * Helpers for process-site folders under the project's PROCESS_SITES_DIR: each site is a subfolder
 * named by a new UUID. They create that folder, copy every channel's sensor and receiver
 * calibration files into it, and show the error boxes that ProcessQueue raises when a start is
 * refused.
 */
#include "setup/ProcessSiteFolder.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"

#include <QDir>
#include <QMessageBox>
#include <QUuid>

QString ProcessSiteFolder::newProcessId() {
    // QUuid's default text form includes the surrounding braces, so the folder names do too.
    return QUuid::createUuid().toString();
}

QString ProcessSiteFolder::sitePath(const QString& projectPath, const QString& id) {
    return projectPath + QDir::separator() + PROCESS_SITES_DIR + QDir::separator() + id;
}

QString ProcessSiteFolder::create(const QString& projectPath, const QString& id) {
    QDir project(projectPath);
    // The parent folder is created on demand; if that fails, the mkdir below fails and the caller
    // gets an empty path.
    if (!project.exists(PROCESS_SITES_DIR))
        project.mkdir(PROCESS_SITES_DIR);
    const QString path = sitePath(projectPath, id);
    // An existing folder yields an empty string rather than being reused, and callers treat that
    // as failure.
    if (QFileInfo::exists(path))
        return QString();
    if (!QDir(projectPath + QDir::separator() + PROCESS_SITES_DIR).mkdir(id))
        return QString();
    return path;
}

void ProcessSiteFolder::copyCalibrationFiles(const ProcParams& params, const QString& folder) {
    // Files shared by several channels are copied once per channel.
    for (const ChanParams& channel : params.channels) {
        VeltropUtil::copyFileToDirectory(QString::fromStdString(channel.sensorCalFile), folder, false);
        VeltropUtil::copyFileToDirectory(QString::fromStdString(channel.rxCalFile), folder, false);
    }
}

void ProcessSiteFolder::showDipoleError(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QObject::tr("Dipole length invalid"),
                    QObject::tr("Dipole lengths are not specified. Please review layout."), QMessageBox::Ok,
                    parent);
    // Shown modally through the shared presenter rather than by calling box.exec directly.
    VtExceptionHandler::presenter()->execBox(box);
}

void ProcessSiteFolder::showFolderError(QWidget* parent, const QString& path) {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Error"),
                    QObject::tr("Could not create Process Site directory") + "'" + path + "'", QMessageBox::Ok,
                    parent);
    VtExceptionHandler::presenter()->execBox(box);
}
