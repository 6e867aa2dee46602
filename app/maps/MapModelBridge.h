#pragma once

#include "maps/MapSiteInfo.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QAbstractItemModel;
class QWidget;

// The record types of the group models and the processed sites live in folders above the maps.
// The maps reach those models as item models and read their rows through this bridge, which the
// folder owning the types installs; without one the maps offer no group entries and show no
// processed sites.
class MapModelBridge {
public:
    virtual ~MapModelBridge();

    // The members (recording ids) of a recording group's first criterion.
    virtual QStringList criterionMembers(const QVariant& criterion) const = 0;
    // The criterion with its members replaced.
    virtual QVariant criterionWithMembers(const QVariant& criterion, const QStringList& members) const = 0;
    // A new recording group holding the ids; the model makes the name unique and saves.
    virtual bool createRecordingGroup(QAbstractItemModel* groups, const QString& name,
                                      const QStringList& ids) const = 0;

    // The site ids of a site group, and the group with its sites replaced.
    virtual QStringList groupSites(const QVariant& group) const = 0;
    virtual QVariant groupWithSites(const QVariant& group, const QStringList& sites) const = 0;
    // A new site group holding the ids; the model makes the name unique and saves.
    virtual void createSiteGroup(QAbstractItemModel* groups, const QString& name, const QStringList& ids) const = 0;

    // Asks for the name of a new group over parent; false when cancelled.
    virtual bool askGroupName(QWidget* parent, QString& name) const = 0;

    // Reads a processed site held in a variant (as the processed-data model gives it); false for
    // a null or unknown site.
    virtual bool readSite(const QVariant& site, MapSiteInfo& info) const = 0;

    static void install(std::shared_ptr<const MapModelBridge> bridge);
    static const MapModelBridge* instance();
};
