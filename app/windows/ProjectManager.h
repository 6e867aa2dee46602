#pragma once

#include "windows/Project.h"

#include <QList>
#include <QString>

class QWidget;

// The registry of known projects: the list of recently used projects in the settings
// store (array "projects", most recently opened first) and the marker ".project" that
// makes a folder a given project. It holds no state: every call reads the store and
// the markers afresh. GUI thread only.
//
// The marker is three LF-ended UTF-8 lines: name, the folder's path when last written
// (informative only), identifier. Names and paths outside U+0020..U+007E are refused.
class ProjectManager {
public:
    // Outcome of newProject.
    enum NewProjectResult { Created = 0, AlreadyListed = 1, MarkerExists = 2, MarkerNotWritable = 3 };

    static const QString MARKER;

    ProjectManager() = default;

    // The known projects, the last opened first; moving it there rewrites the store,
    // which also drops entries with non-ASCII names or paths.
    static QList<Project> getProjectList();
    static QString getLastProjPath();
    static void setProjectList(const QList<Project>& list);
    static void removeProject(const QString& path);
    static bool projectPathExists(const QString& path);
    // Appends without a duplicate check: callers ask projectPathExists first.
    static void addExistingProject(const Project& project);
    // After a relocation: the known entry of this project (found by its identifier)
    // takes the project's path, and the marker there records it.
    static void saveProjectPath(const Project& project);
    // Throws VtException (type 26) naming the known project whose folder this is.
    static void refuseListedFolder(const QString& folder);
    // Writes the marker, then lists the project first; a project whose marker could not
    // be written is not listed.
    static int newProject(Project project);
    static bool projectMatchesFileTrace(Project project, bool ignoreIdentifier);
    // True when the project's folder is found, after relocating it if the user wants.
    // Throws VtException (type 26) for a folder another known project uses.
    static bool checkProjectExistance(Project& project, QWidget* parent);
    // 0 Browse, 1 Remove (already removed from the list), 2 Later.
    static int setRelocateProjectMessage(QString path);

    // --- The marker ---
    // Name, path and identifier of the folder's marker (LF or CR LF line ends, missing
    // lines empty); false when it cannot be opened.
    static bool readMarker(const QString& folder, Project* project);
    // Replaces the folder's marker by the project's three lines; false on failure.
    static bool writeMarker(const QString& folder, const Project& project);
    static QString markerPath(const QString& folder);

    // True when the text holds a character outside U+0020..U+007E.
    static bool hasNonAscii(const QString& text);
};
