#include "projectsettings/GridManager.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>
#include <QUuid>

#include <map>
#include <memory>

namespace {

const char* const kSource = "projectsettings/GridManager";

struct Registry {
    QMutex mutex;
    std::map<QString, std::unique_ptr<GridManager>> stores;
};

Registry& registry() {
    static Registry r;
    return r;
}

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

GridData gridFromJson(const QJsonObject& object) {
    GridData grid;
    if (object.contains("id"))
        grid.id = object.value("id").toString();
    else
        grid.id = QUuid::createUuid().toString();
    grid.name = object.value("name").toString();
    grid.lat = object.value("lat").toDouble(0.0);
    grid.lon = object.value("lon").toDouble(0.0);
    grid.azimuth = object.value("azimuth").toDouble(0.0);
    grid.declination = object.value("declination").toDouble(0.0);
    // Files written before the default flag existed held a single grid, which was the default.
    grid.isDefault = object.contains("isDefault") ? object.value("isDefault").toBool(false) : true;
    return grid;
}

QJsonObject gridToJson(const GridData& grid) {
    QJsonObject object;
    object.insert("id", grid.id);
    object.insert("name", grid.name);
    object.insert("lat", grid.lat);
    object.insert("lon", grid.lon);
    object.insert("azimuth", grid.azimuth);
    object.insert("declination", grid.declination);
    object.insert("isDefault", grid.isDefault);
    return object;
}

} // namespace

GridManager* GridManager::getInstance(const QString& projectPath) {
    GridData::registerMetaType();
    Registry& r = registry();
    {
        QMutexLocker lock(&r.mutex);
        auto found = r.stores.find(projectPath);
        if (found != r.stores.end())
            return found->second.get();
    }
    // Read outside the lock: the GUI thread may wait in a message box meanwhile.
    std::unique_ptr<GridManager> store(new GridManager(projectPath));
    QMutexLocker lock(&r.mutex);
    auto inserted = r.stores.emplace(projectPath, std::move(store));
    return inserted.first->second.get();
}

GridManager::GridManager(const QString& projectPath) : m_projectPath(projectPath) {
    read();
}

QString GridManager::filePath() const {
    return QDir::toNativeSeparators(m_projectPath) + QDir::separator() + QString::fromLatin1(FileName);
}

QString GridManager::backupFilePath() const {
    return filePath() + QStringLiteral(".bak");
}

void GridManager::warn(const QString& title, const QString& text) const {
    if (onGuiThread())
        VtExceptionHandler::presenter()->showError(title, text, QMessageBox::Warning);
    else
        qWarning().noquote() << title + QStringLiteral(": ") + text;
}

void GridManager::read() {
    const QString path = filePath();
    m_version = CurrentVersion;
    if (!QFile::exists(path))
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_version = 0;
        m_unreadable = true;
        warn(QCoreApplication::translate("GridManager", "An error occurred"),
             QCoreApplication::translate("GridManager",
                                         "Either you don't have permission to read from %1 or the location is not "
                                         "readable.\n\nAny previous project settings will not be loaded")
                 .arg(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QJsonArray grids = root.value("grids").toArray();
    const int version = root.value("version").toInt(0);

    if (root.isEmpty()) {
        m_version = 0;
        m_backupPending = true;
        warn(QCoreApplication::translate("GridManager", "Invalid Data File"),
             QCoreApplication::translate("GridManager",
                                         "Failed to parse data in the file %1\n\nAny previous project settings will "
                                         "not be loaded")
                 .arg(path));
        return;
    }
    m_version = version;
    if (version > CurrentVersion) {
        warn(QCoreApplication::translate("GridManager", "File Read Error"),
             QCoreApplication::translate("GridManager",
                                         "Settings of this project have been created by a newer Orvanta version.\n\n"
                                         "Use a more modern Orvanta to properly load the grids of this project"));
        return;
    }
    QVector<GridData> loaded;
    loaded.reserve(grids.size());
    for (const QJsonValue& value : grids)
        loaded.append(gridFromJson(value.toObject()));
    m_grids = loaded;
    // Version 1 gave no ids; writing at once makes the ids made now stable.
    if (version == 1)
        save(loaded);
}

void GridManager::write(const QVector<GridData>& grids) {
    const QString path = filePath();
    if (m_version > CurrentVersion)
        throw VtException(QCoreApplication::translate("GridManager",
                                                      "The following settings file: %1 is from a more modern "
                                                      "Orvanta and cannot be overwritten")
                              .arg(path)
                              .toStdString(),
                          VT_LOCATION(kSource), VT_FILE_WRITING_FAILED);
    if (m_unreadable)
        throw VtException(QCoreApplication::translate("GridManager",
                                                      "The project settings file %1 could not be read, so it is "
                                                      "not replaced.\n\nCheck the file's permissions and open the "
                                                      "project again.")
                              .arg(path)
                              .toStdString(),
                          VT_LOCATION(kSource), VT_WRITING_FAILED);
    const auto writeFailed = [&path]() {
        return VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, path), VT_LOCATION(kSource),
                           VT_WRITING_FAILED);
    };

    if (m_backupPending && QFile::exists(path)) {
        const QString backup = backupFilePath();
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) {
            qWarning().noquote() << "Could not keep the damaged project settings file as" << backup;
            throw writeFailed();
        }
    }

    QJsonArray array;
    for (const GridData& grid : grids)
        array.append(gridToJson(grid));
    QJsonObject root;
    root.insert("grids", array);
    root.insert("version", CurrentVersion);
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning().noquote() << "Could not open project settings file: \"" + path + "\" for writting";
        throw writeFailed();
    }
    if (file.write(text) != text.size() || !file.commit()) {
        qWarning().noquote() << "Could not write project settings file: \"" + path + "\":" << file.errorString();
        throw writeFailed();
    }
    m_backupPending = false;
}

void GridManager::save(QVector<GridData> grids) {
    write(grids);
    m_grids = std::move(grids);
}

void GridManager::remove(const GridData& grid) {
    QVector<GridData> kept;
    for (const GridData& held : m_grids)
        if (!(held == grid))
            kept.append(held);
    save(kept);
}

void GridManager::updateGrid(const GridData& grid) {
    QVector<GridData> updated = m_grids;
    for (GridData& held : updated) {
        if (held.id == grid.id) {
            held = grid;
            break;
        }
    }
    save(updated);
}

bool GridManager::containsGrid(const QString& id) const {
    for (const GridData& grid : m_grids)
        if (grid.id == id)
            return true;
    return false;
}

GridData GridManager::getGrid(const QString& id) const {
    for (const GridData& grid : m_grids)
        if (grid.id == id)
            return grid;
    return GridData();
}

GridData GridManager::getDefaultGrid() const {
    for (const GridData& grid : m_grids)
        if (grid.isDefault)
            return grid;
    return GridData();
}
