#pragma once

#include <QMetaType>
#include <QString>

// One known project: a folder marked by ".project", named and identified.
struct Project {
    QString name;       // display name; for a new project its folder's name
    QString path;       // absolute folder path, no trailing separator
    QString identifier; // QUuid::createUuid().toString(), given once at creation
    bool opened = false;
};

Q_DECLARE_METATYPE(Project)
