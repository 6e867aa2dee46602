#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// A saved group of processed sites: its name and the ids of its member sites, in the order
// they were added (ids of sites that no longer exist simply match nothing).
class GroupData {
public:
    GroupData() = default;
    GroupData(const QString& name, const QStringList& sites) : name(name), sites(sites) {}

    bool operator==(const GroupData& other) const { return name == other.name && sites == other.sites; }

    QString name;
    QStringList sites;
};
Q_DECLARE_METATYPE(GroupData)
