/*
 * Keeps one grid store per project folder in a process-wide registry, and loads and writes that
 * project's grid JSON file. getInstance normalizes the path and reuses an existing store,
 * re-reading the file first when its stamp (existence, size, modification and metadata-change
 * times) differs. Otherwise it builds a new store, whose constructor reads the file. read parses
 * the file without holding the store mutex, then swaps in version, grids, failure flags and stamp
 * together, warns, and upgrades version-1 files at once. Every change goes through save, which
 * calls write under the mutex. write refuses to replace a newer, unreadable or externally changed
 * file, backs up a damaged file first, and writes through QSaveFile.
 */
#include "projectsettings/GridManager.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Stores are owned here and nothing in this file erases one, so the raw pointers handed out stay
// valid.
struct Registry {
    QMutex mutex;
    std::map<QString, std::unique_ptr<GridManager>> stores;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Without an application object this is false, so warnings go to the log.
bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

GridData gridFromJson(const QJsonObject& object) {
    GridData grid;
    // An object without an id gets a new UUID on each read; the version-1 upgrade in read saves
    // these so they stay fixed.
    if (object.contains("id"))
        grid.id = object.value("id").toString();
    else
        grid.id = QUuid::createUuid().toString();
    grid.name = object.value("name").toString();
    // A missing or non-numeric field reads as 0.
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
    // One store per folder, however the caller spells it. An empty path stays empty: it
    // must not turn into the working directory.
    const QString key = projectPath.isEmpty() ? projectPath : QDir::cleanPath(QDir(projectPath).absolutePath());
    Registry& r = registry();
    GridManager* store = nullptr;
    {
        QMutexLocker lock(&r.mutex);
        auto found = r.stores.find(key);
        if (found != r.stores.end())
            store = found->second.get();
    }
    // An existing store is re-read here only if its file changed.
    if (store) {
        store->refreshIfChanged();
        return store;
    }
    // Read outside the lock: the GUI thread may wait in a message box meanwhile.
    std::unique_ptr<GridManager> made(new GridManager(key));
    QMutexLocker lock(&r.mutex);
    // If two threads built a store for the same key, emplace keeps the one already present and
    // destroys the new one, and both callers get the first.
    auto inserted = r.stores.emplace(key, std::move(made));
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

// A missing file gives a stamp with default size and times, so creating the file later changes the
// stamp.
GridManager::Stamp GridManager::stampNow() const {
    const QFileInfo info(filePath());
    Stamp stamp;
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
        stamp.changed = info.metadataChangeTime();
    }
    return stamp;
}

void GridManager::refreshIfChanged() {
    {
        QMutexLocker lock(&m_mutex);
        // m_stampKnown is false after a failed upgrade, which forces a fresh read.
        if (m_stampKnown && m_stamp == stampNow())
            return;
    }
    read();
}

void GridManager::read() {
    const QString path = filePath();
    // Taken before reading: a change made while reading shows at the next look.
    const Stamp stamp = stampNow();
    int version = CurrentVersion;
    QVector<GridData> loaded;
    bool unreadable = false;
    bool backupPending = false;
    QString title;
    QString text;

    // With no file, the version stays current and the grid list empty, and no warning is given.
    if (stamp.exists) {
        QFile file(path);
        // Version 0 with the unreadable flag makes write refuse, so a file that could not be read
        // is never overwritten with an empty list.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            version = 0;
            unreadable = true;
            title = QCoreApplication::translate("GridManager", "An error occurred");
            text = QCoreApplication::translate("GridManager",
                                               "Either you don't have permission to read from %1 or the location is "
                                               "not readable.\n\nAny previous project settings will not be loaded")
                       .arg(path);
        } else {
            const QByteArray bytes = file.readAll();
            file.close();
            const QJsonObject root = QJsonDocument::fromJson(bytes).object();
            // Invalid JSON, a non-object document and an empty object all give an empty root; the
            // file is then copied to the backup before the next write.
            if (root.isEmpty()) {
                version = 0;
                backupPending = true;
                title = QCoreApplication::translate("GridManager", "Invalid Data File");
                text = QCoreApplication::translate("GridManager",
                                                   "Failed to parse data in the file %1\n\nAny previous project "
                                                   "settings will not be loaded")
                           .arg(path);
            } else {
                // A missing version reads as 0.
                version = root.value("version").toInt(0);
                // The grids of a newer file are not loaded, and the version is kept so that write
                // refuses.
                if (version > CurrentVersion) {
                    title = QCoreApplication::translate("GridManager", "File Read Error");
                    text = QCoreApplication::translate(
                        "GridManager", "Settings of this project have been created by a newer Orvanta version.\n\n"
                                       "Use a more modern Orvanta to properly load the grids of this project");
                } else {
                    // A missing or non-array "grids" gives an empty list.
                    const QJsonArray grids = root.value("grids").toArray();
                    loaded.reserve(grids.size());
                    for (const QJsonValue& value : grids)
                        loaded.append(gridFromJson(value.toObject()));
                }
            }
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        // Any grids held before are replaced in full, not merged.
        m_version = version;
        m_grids = loaded;
        m_unreadable = unreadable;
        m_backupPending = backupPending;
        m_stamp = stamp;
        m_stampKnown = true;
    }
    // The warning is shown after the mutex is released, so a message box does not block other
    // threads' look-ups.
    if (!title.isEmpty())
        warn(title, text);
    // Version 1 gave no ids; writing at once makes the ids made now stable.
    if (version == 1) {
        try {
            // Version 1 passes write's version check, and the file is rewritten at the current
            // version, so the next read does not upgrade it again.
            save(loaded);
        } catch (...) {
            // Not upgraded: the next getInstance reads the file and tries again.
            QMutexLocker lock(&m_mutex);
            m_stampKnown = false;
            // Rethrown: during construction, no store is registered; during refreshIfChanged, the
            // exception reaches the caller of getInstance.
            throw;
        }
    }
}

// Reads and sets members without locking; it is called only from save, which holds m_mutex.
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
                                                      "not replaced.\n\nCheck the file's permissions, then open "
                                                      "the project settings again.")
                              .arg(path)
                              .toStdString(),
                          VT_LOCATION(kSource), VT_WRITING_FAILED);
    // Grids read from an older state of the file would drop what is in it now.
    if (m_stampKnown && stampNow() != m_stamp)
        throw VtException(QCoreApplication::translate("GridManager",
                                                      "The project settings file %1 changed on disk after it was "
                                                      "read, so it is not replaced.\n\nOpen the project settings "
                                                      "again to see its grids.")
                              .arg(path)
                              .toStdString(),
                          VT_LOCATION(kSource), VT_WRITING_FAILED);
    const auto writeFailed = [&path]() {
        return VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, path), VT_LOCATION(kSource),
                           VT_WRITING_FAILED);
    };

    // The backup is made once: a successful write clears the pending flag. The old backup is
    // removed first because QFile::copy does not overwrite an existing file.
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
    // The current version is always written, whatever version was read.
    root.insert("version", CurrentVersion);
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning().noquote() << "Could not open project settings file: \"" + path + "\" for writting";
        throw writeFailed();
    }
    if (file.write(text) != text.size() || !file.commit()) {
        qWarning().noquote() << "Could not write project settings file: \"" + path + "\":" << file.errorString();
        throw writeFailed();
    }
    // The stamp is retaken so this store's own write is not taken for an outside change.
    m_backupPending = false;
    m_stamp = stampNow();
    m_stampKnown = true;
}

QVector<GridData> GridManager::grids() const {
    QMutexLocker lock(&m_mutex);
    return m_grids;
}

int GridManager::version() const {
    QMutexLocker lock(&m_mutex);
    return m_version;
}

// m_grids changes only after write succeeds; if write throws, the grids in memory stay as they
// were.
void GridManager::save(QVector<GridData> grids) {
    QMutexLocker lock(&m_mutex);
    write(grids);
    m_grids = std::move(grids);
}

// Matching uses operator==, which ignores id and name, so every grid with the same place,
// orientation and default flag is removed.
void GridManager::remove(const GridData& grid) {
    QVector<GridData> kept;
    for (const GridData& held : grids())
        if (!(held == grid))
            kept.append(held);
    save(kept);
}

// Matched by id; if no id matches, the unchanged list is saved again.
void GridManager::updateGrid(const GridData& grid) {
    QVector<GridData> updated = grids();
    for (GridData& held : updated) {
        if (held.id == grid.id) {
            held = grid;
            break;
        }
    }
    save(updated);
}

bool GridManager::containsGrid(const QString& id) const {
    QMutexLocker lock(&m_mutex);
    for (const GridData& grid : m_grids)
        if (grid.id == id)
            return true;
    return false;
}

GridData GridManager::getGrid(const QString& id) const {
    QMutexLocker lock(&m_mutex);
    for (const GridData& grid : m_grids)
        if (grid.id == id)
            return grid;
    // A default grid with an empty id means nothing matched.
    return GridData();
}

GridData GridManager::getDefaultGrid() const {
    QMutexLocker lock(&m_mutex);
    for (const GridData& grid : m_grids)
        if (grid.isDefault)
            return grid;
    // If several grids are flagged default, the first in file order wins.
    return GridData();
}
