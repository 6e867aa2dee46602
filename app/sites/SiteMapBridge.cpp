/*
 * Adapts the project's filter criteria, site groups and processed sites to the maps' generic
 * bridge. install() registers one shared instance, and the maps call back through it. Criteria and
 * groups travel as QVariants: the readers unpack a FilterCriterion or GroupData, and the "with"
 * methods return a changed copy. Group creation checks the concrete model type and refuses any
 * other. readSite fills a MapSiteInfo from a shared ProcessSite, and the marker name depends on
 * the site type.
 */
#include "sites/SiteMapBridge.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "filters/FilterCriterion.h"
#include "filters/GroupCreationInputDialog.h"
#include "filters/GroupData.h"
#include "filters/ProcessGroupModel.h"
#include "filters/RecordingFilterProxyModel.h"
#include "procmeta/TechniqueComponents.h"
#include "sites/ProcessSite.h"

#include <QDebug>
#include <QSharedPointer>

namespace {
// The component under which a JEX site keeps the recording whose survey technique places it.
constexpr int JEX_RECORDING_COMPONENT = 12;
} // namespace

// Hands the maps one shared instance; every later map call goes through it.
void SiteMapBridge::install() { MapModelBridge::install(std::make_shared<SiteMapBridge>()); }

// Reads the criterion's primary evaluand as strings; a variant without a FilterCriterion yields a
// default-constructed one's list.
QStringList SiteMapBridge::criterionMembers(const QVariant& criterion) const {
    return criterion.value<FilterCriterion>().primaryEvaluand.toStringList();
}

// Returns a changed copy; the caller's variant stays as it was.
QVariant SiteMapBridge::criterionWithMembers(const QVariant& criterion, const QStringList& members) const {
    FilterCriterion c = criterion.value<FilterCriterion>();
    c.primaryEvaluand = VeltropUtil::getVariantListFromStringList(members);
    return QVariant::fromValue(c);
}

bool SiteMapBridge::createRecordingGroup(QAbstractItemModel* groups, const QString& name,
                                         const QStringList& ids) const {
    // Only a recording filter proxy can hold filter layers, so any other model is refused with a
    // warning and false.
    auto* proxy = qobject_cast<RecordingFilterProxyModel*>(groups);
    if (!proxy) {
        qWarning() << "The map's groups model is not a recording filter proxy; group" << name << "not created";
        return false;
    }
    // The group is a single criterion matching recordings whose unique id is one of ids.
    const FilterCriterion members(1, RecordingData, RecordingDataCol::UniqueID, OneOf,
                                  VeltropUtil::getVariantListFromStringList(ids), QVariant());
    return proxy->createFilterLayer(name, {members}, true);
}

QStringList SiteMapBridge::groupSites(const QVariant& group) const { return group.value<GroupData>().sites; }

QVariant SiteMapBridge::groupWithSites(const QVariant& group, const QStringList& sites) const {
    GroupData g = group.value<GroupData>();
    g.sites = sites;
    return QVariant::fromValue(g);
}

void SiteMapBridge::createSiteGroup(QAbstractItemModel* groups, const QString& name, const QStringList& ids) const {
    auto* model = qobject_cast<ProcessGroupModel*>(groups);
    if (!model) {
        qWarning() << "The map's groups model is not a site group model; group" << name << "not created";
        return;
    }
    model->insertNewData(GroupData(name, ids), true);
}

// name is written only when the dialog is accepted; a cancelled dialog leaves it unchanged and
// returns false.
bool SiteMapBridge::askGroupName(QWidget* parent, QString& name) const {
    GroupCreationInputDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.textValue();
    return true;
}

QString SiteMapBridge::markerName(const ProcessSite& site) {
    if (site.getSiteType() == PSITE_TDEM) {
        const QString station = site.getChanData(TdemChan, ChannelDataCols::ChanStationName, Qt::UserRole).toString();
        // An empty station name falls back to the site's own name.
        if (!station.isEmpty())
            return station;
    }
    if (site.getSiteType() == PSITE_JEX) {
        // A transmitter site is named after its current sensor; its marker bears the station's name.
        const QString station =
            site.getRecData(JexChan, RecordingDataCol::StationName, Qt::DisplayRole).toString();
        if (!station.isEmpty())
            return station;
    }
    return site.getName();
}

bool SiteMapBridge::readSite(const QVariant& site, MapSiteInfo& info) const {
    // A variant that does not hold a shared ProcessSite gives a null pointer; info is then left
    // untouched and false is returned.
    const QSharedPointer<ProcessSite> s = site.value<QSharedPointer<ProcessSite>>();
    if (!s)
        return false;
    info.id = s->getUuid();
    info.name = markerName(*s);
    info.notes = s->getNotes();
    info.source = s->getSourceProgram();
    info.toolTip = s->getTooltip();
    info.startTime = s->getStartTime(Qt::UTC);
    info.stopTime = s->getStopTime(Qt::UTC);
    info.location = s->getLocation();
    info.status = s->getStatus();
    info.kind = s->getSiteType();
    // Only JEX sites carry a technique, read from the placing recording's component; every other
    // kind gets 0.
    info.recordingTechnique =
        info.kind == MapSiteInfo::JEX
            ? s->getRecData(static_cast<ProcessingComponents>(JEX_RECORDING_COMPONENT),
                            RecordingDataCol::SurveyTechniqueCol, Qt::DisplayRole)
                  .toInt()
            : 0;
    return true;
}
