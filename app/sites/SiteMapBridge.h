#pragma once

#include "maps/MapModelBridge.h"

class ProcessSite;

// Lets the maps read the recording groups, the site groups and the processed sites of a project:
// install() once before the first recording-library or processed-site map is filled.
class SiteMapBridge : public MapModelBridge {
public:
    static void install();

    QStringList criterionMembers(const QVariant& criterion) const override;
    QVariant criterionWithMembers(const QVariant& criterion, const QStringList& members) const override;
    bool createRecordingGroup(QAbstractItemModel* groups, const QString& name, const QStringList& ids) const override;

    QStringList groupSites(const QVariant& group) const override;
    QVariant groupWithSites(const QVariant& group, const QStringList& sites) const override;
    void createSiteGroup(QAbstractItemModel* groups, const QString& name, const QStringList& ids) const override;

    bool askGroupName(QWidget* parent, QString& name) const override;

    bool readSite(const QVariant& site, MapSiteInfo& info) const override;

    // The name a site's marker bears: a TDEM site is its coil's station and bears the station's
    // name, as the coil's marker on the library map does (the site's own name adds the channel);
    // a transmitter site bears its recording's station name, as its recording's marker does.
    static QString markerName(const ProcessSite& site);
};
