#include "common/QRCHelper.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QRCHelper::QRCHelper(QObject* parent) : QObject(parent) {}

QRCHelper::~QRCHelper() = default;

QString QRCHelper::copyFolder() const {
    return m_folder && m_folder->isValid() ? m_folder->path() : QString();
}

bool QRCHelper::showResource(QUrl url) {
    const QString resource = QStringLiteral(":") + url.path(QUrl::FullyDecoded);
    // Only the last name component decides where the copy goes, so a link can never
    // reach outside the program's own folder.
    const QString name = url.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains('/') ||
        name.contains('\\')) {
        qWarning() << "Cannot open the link" << url.toString() << ": it names no file.";
        return false;
    }
    if (!QFileInfo(resource).isFile()) {
        qWarning() << "Cannot open the link" << url.toString() << ": the program holds no such document.";
        return false;
    }
    if (!m_folder) {
        // mkdtemp: a fresh folder only this user can enter, removed when the program ends.
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvanta_docs_XXXXXX"));
    }
    if (!m_folder->isValid()) {
        qWarning() << "Cannot open the link" << url.toString()
                   << ": no temporary folder:" << m_folder->errorString();
        return false;
    }
    const QString target = m_folder->filePath(name);
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        qWarning() << "Cannot replace the earlier copy" << target;
        return false;
    }
    if (!QFile::copy(resource, target)) {
        qWarning() << "Cannot copy" << resource << "to" << target;
        return false;
    }
    // Resources are read-only; the copy may be replaced later and the viewer may want it writable.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target))) {
        qWarning() << "No application opened" << target;
        return false;
    }
    return true;
}
