#pragma once

#include <QString>

// What a set-up dialog needs of the window that owns the open project: the project's folder,
// where the map cache and the robust templates live. The project window implements it; a set-up
// dialog finds it on its parent.
class ProjectFolderSource {
public:
    virtual ~ProjectFolderSource() = default;
    virtual QString projectFolder() const = 0;
};
