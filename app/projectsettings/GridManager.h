#pragma once

#include "projectsettings/GridData.h"

#include <QString>
#include <QVector>

// The survey grids of one project, kept in the project's "projectSettings.json".
// There is one store per project path (compared as given) for the life of the
// program, so a pointer a caller holds stays valid whatever other project is
// asked for later. The store reads its file once, when it is first asked for, and
// writes the whole list on every change; a write that fails throws VtException and
// leaves both the file and the held list as they were.
//
// A store is not locked: its users call it from the GUI thread. getInstance itself
// may be called from any thread; off the GUI thread the reading warnings are logged
// instead of shown.
class GridManager {
public:
    static constexpr int CurrentVersion = 2;
    static constexpr const char* FileName = "projectSettings.json";

    // The store of that project folder, created (and its file read) on first use.
    // Never delete the result. Throws when a version-1 file cannot be upgraded; no
    // store is kept then and the next call tries again.
    static GridManager* getInstance(const QString& projectPath);

    GridManager(const GridManager&) = delete;
    GridManager& operator=(const GridManager&) = delete;

    const QVector<GridData>& grids() const { return m_grids; }
    const QString& projectPath() const { return m_projectPath; }
    int version() const { return m_version; }

    // Writes the list and then holds it. Throws VtException: type 24 for a file of a
    // newer version, type 15 when the file cannot be written or was not readable.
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
    explicit GridManager(const QString& projectPath);

    void read();
    void warn(const QString& title, const QString& text) const;
    void write(const QVector<GridData>& grids);

    QString m_projectPath;
    int m_version = CurrentVersion;
    QVector<GridData> m_grids;
    // The file exists but could not be read: never replace it with what little we hold.
    bool m_unreadable = false;
    // The file could not be parsed: keep a copy beside it before the first write.
    bool m_backupPending = false;
};
