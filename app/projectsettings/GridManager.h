#pragma once

#include "projectsettings/GridData.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QVector>

// The survey grids of one project, kept in the project's "projectSettings.json".
// There is one store per project folder for the life of the program (the path is
// made absolute and cleaned, so every spelling of one folder reaches the same store),
// and a pointer a caller holds stays valid whatever other project is asked for later.
// The store reads its file when it is first asked for and again whenever getInstance
// finds the file changed on disk since the store last read or wrote it (replaced,
// re-created, its permissions mended). It writes the whole list on every change; a
// write that fails throws VtException and leaves both the file and the held list as
// they were.
//
// Its users change it from the GUI thread. getInstance and the look-ups may be called
// from any thread; off the GUI thread the reading warnings are logged instead of shown.
class GridManager {
public:
    static constexpr int CurrentVersion = 2;
    static constexpr const char* FileName = "projectSettings.json";

    // The store of that project folder, created (and its file read) on first use and
    // read again when the file changed on disk. Never delete the result. Throws when a
    // version-1 file cannot be upgraded; the next call tries again.
    static GridManager* getInstance(const QString& projectPath);

    GridManager(const GridManager&) = delete;
    GridManager& operator=(const GridManager&) = delete;

    QVector<GridData> grids() const;
    // Absolute and cleaned.
    const QString& projectPath() const { return m_projectPath; }
    int version() const;

    // Writes the list and then holds it. Throws VtException: type 24 for a file of a
    // newer version, type 15 when the file cannot be written, was not readable, or
    // changed on disk since this store read it (the next getInstance reads it again).
    void save(QVector<GridData> grids);
    // Removes every grid equal to `grid` (place, angles, default flag) and writes the rest.
    void remove(const GridData& grid);
    // The first grid with grid.id takes all of grid's members; the list is written either way.
    void updateGrid(const GridData& grid);

    bool containsGrid(const QString& id) const;
    // The first grid with that id, else the empty grid.
    GridData getGrid(const QString& id) const;
    // The first grid flagged default, else the empty grid.
    GridData getDefaultGrid() const;

    QString filePath() const;
    QString backupFilePath() const;

private:
    // What tells one state of the file from another: a replaced, re-created, rewritten
    // or re-permissioned file differs in at least one member.
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const Stamp& o) const {
            return exists == o.exists && size == o.size && modified == o.modified && changed == o.changed;
        }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };

    explicit GridManager(const QString& projectPath);

    Stamp stampNow() const;
    // Reads the file again when it is not the one last read or written.
    void refreshIfChanged();
    void read();
    void warn(const QString& title, const QString& text) const;
    // With m_mutex held.
    void write(const QVector<GridData>& grids);

    const QString m_projectPath;
    // Guards the members below; never held while a message box is open.
    mutable QMutex m_mutex;
    int m_version = CurrentVersion;
    QVector<GridData> m_grids;
    // The file as this store last read or wrote it; unset until then, so never equal.
    Stamp m_stamp;
    bool m_stampKnown = false;
    // The file exists but could not be read: never replace it with what little we hold.
    bool m_unreadable = false;
    // The file could not be parsed: keep a copy beside it before the first write.
    bool m_backupPending = false;
};
