/*
 * Builds stacked processed sites in memory for the site-browser tests, without reading any folder.
 * StackedSiteData owns fake recording rows and channels, each answering a fixed map of (column,
 * role) cells, and records their ids and raw pointers in its ProcmetaData. csamtSite, tdemSite and
 * jexSite fill that metadata, pass a copy of it to a ProcmetaHandler through handlerOf, and create
 * a FakeStackedSite whose mask model for its one component is a FakeWorkbenchModel seeded with
 * fixed workbench rows. The site reaches rows and channels only through those pointers, so the
 * StackedSiteData must outlive the site. Each builder writes into the metadata of the
 * StackedSiteData it is given, so the tests give each site its own.
 */
#pragma once

// Stacked-data sites (CSAMT, TDEM, JEX) as their controllers build them, in memory: metadata
// over library rows that answer fixed cells, and a plain workbench model.
#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "procmeta/TechniqueComponents.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/WarningInfo.h"
#include "sitebrowser/StackedProcessSite.h"
#include "sitebrowser/StackedWorkbenchModel.h"
#include "sites/ProcmetaHandler.h"

#include <QDateTime>
#include <QMap>
#include <QPair>

#include <memory>
#include <vector>

namespace sbtest {

// A recording row that answers only what set() stored; data() on a (column, role) pair never set
// returns an invalid QVariant, because QMap::value falls back to a default-constructed value.
class FakeRow : public RecordingDataItem {
public:
    QVariant data(int column, int role) const override { return cells.value({column, role}); }
    // Setting the same column and role again replaces the earlier value; the role defaults to the
    // display role.
    void set(int column, const QVariant& value, int role = Qt::DisplayRole) { cells[{column, role}] = value; }
    QMap<QPair<int, int>, QVariant> cells;
};

// The channel counterpart of FakeRow, with the same cell map and the same answer for unset cells.
class FakeChannel : public ChannelDataItem {
public:
    QVariant data(int column, int role) const override { return cells.value({column, role}); }
    void set(int column, const QVariant& value, int role = Qt::DisplayRole) { cells[{column, role}] = value; }
    QMap<QPair<int, int>, QVariant> cells;
};

// Workbenches {id, name, status}; row 0 is the site's first workbench.
class FakeWorkbenchModel : public StackedWorkbenchModel {
public:
    // One workbench row; id is the key that indexByID, remove and the column-0 UserRole all use.
    struct Wb {
        unsigned id;
        QString name;
        ItemStatus status;
    };

    // A flat two-column table: any index with a valid parent, or a row or column out of range, is
    // invalid, so no workbench row has children.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
        return !parent.isValid() && row >= 0 && row < wbs.size() && column >= 0 && column < 2 ? createIndex(row, column)
                                                                                             : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : wbs.size(); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
    // Expects a valid index of this model, since the row is read with at(); column 0 gives the
    // name or the id under UserRole, and column 1 gives the status as an int under UserRole and
    // otherwise whatever VeltropUtil::statusData returns for that role.
    QVariant data(const QModelIndex& index, int role) const override {
        const Wb& w = wbs.at(index.row());
        if (index.column() == 0)
            return role == Qt::DisplayRole ? QVariant(w.name) : role == Qt::UserRole ? QVariant(w.id) : QVariant();
        if (role == Qt::UserRole)
            return int(w.status);
        return VeltropUtil::statusData(role, w.status);
    }
    // Linear search that returns the first row with a matching id, or an invalid index when no row
    // has it.
    QModelIndex indexByID(unsigned id, int column) const override {
        for (int r = 0; r < wbs.size(); ++r)
            if (wbs[r].id == id)
                return index(r, column);
        return {};
    }
    unsigned getCurrentWBID() const override { return current; }
    // Falls back to row 0 when the current id matches no row: with the CSAMT rows {0, 3, 5},
    // current 3 gives row 1 and current 7 gives row 0.
    QModelIndex getCurrentWBIndex(int column) const override {
        const QModelIndex i = indexByID(current, column);
        return i.isValid() ? i : index(0, column);
    }
    bool isEditable() const override { return editable; }
    // Row 0 is always listed whatever the filter; every other row is listed when its name contains
    // the filter (case-sensitive by default), e.g. the CSAMT rows with filter "H1" give ids {0,
    // 3}.
    QList<quint32> filteredWorkbenchIds(const QString& filter) const override {
        QList<quint32> ids;
        for (int r = 0; r < wbs.size(); ++r)
            if (r == 0 || wbs[r].name.contains(filter))
                ids << wbs[r].id;
        return ids;
    }
    // addingWB is emitted before the insert begins; the new row is always appended at the end.
    void add(unsigned id, const QString& name, ItemStatus status = ITEM_UNAPPROVED) {
        emit addingWB(int(id));
        beginInsertRows({}, wbs.size(), wbs.size());
        wbs.append({id, name, status});
        endInsertRows();
    }
    // An unknown id changes nothing and emits no signal; otherwise removingWB precedes the row
    // removal.
    void remove(unsigned id) {
        const QModelIndex i = indexByID(id, 0);
        if (!i.isValid())
            return;
        emit removingWB(int(id));
        beginRemoveRows({}, i.row(), i.row());
        wbs.removeAt(i.row());
        endRemoveRows();
    }

    // Public so builders can seed rows by plain assignment, which emits no model signals; the
    // builders do it before the site reaches any model.
    QList<Wb> wbs;
    // The id getCurrentWBID reports and getCurrentWBIndex looks up.
    unsigned current = 0;
    bool editable = true;
};

// Everything a stacked site reads, owned here; the site only points at it.
struct StackedSiteData {
    // Held by unique_ptr so each row keeps its address as the vectors grow; the metadata stores
    // raw pointers to them.
    std::vector<std::unique_ptr<FakeRow>> rows;
    std::vector<std::unique_ptr<FakeChannel>> channels;
    ProcmetaData meta;

    // Maps the component to the recording id and the id to this row; a second recording for the
    // same component replaces the id mapping, while the earlier row stays reachable by its own id.
    FakeRow& recording(ProcessingComponents c, const QString& id, const QString& instrument) {
        rows.push_back(std::make_unique<FakeRow>());
        FakeRow& r = *rows.back();
        r.set(RecordingDataCol::UniqueID, id);
        r.set(RecordingDataCol::InstrumentID, instrument);
        meta.recordingIds[c] = id;
        meta.recordingItems[id] = &r;
        return r;
    }
    // The channel info is stored by value under its component, so a later channel for the same
    // component replaces it; only channelItem points back at the owned channel.
    FakeChannel& channel(ProcessingComponents c, const QString& recordingId, const QString& tag) {
        channels.push_back(std::make_unique<FakeChannel>());
        FakeChannel& ch = *channels.back();
        ch.set(ChannelDataCols::ChanTag, tag);
        ChannelProcessInfo info;
        info.recordingId = recordingId;
        info.channelInfo.tag = tag;
        info.channelItem = &ch;
        meta.channels[c] = info;
        return ch;
    }
};

// A stacked site with an empty path whose loading is only counted; siteType is set after the base
// constructor has run.
class FakeStackedSite : public StackedProcessSite {
public:
    FakeStackedSite(PSiteType kind, const ProcmetaHandler& handler) : StackedProcessSite(QString(), handler) {
        siteType = kind;
    }
    // Only the site's own component has a mask model; any other component gets nullptr.
    StackedWorkbenchModel* getMaskModel(ProcessingComponents c) override {
        return c == component ? &model : nullptr;
    }
    // Counts calls instead of loading, so tests can check whether a load was asked for.
    void loadSite() override { ++loads; }
    // Returns the same warnings whatever the argument, so tests change warnings to drive what the
    // nodes show.
    WarningInfo getSiteWarningInfo(int) override { return warnings; }

    ProcessingComponents component = CsamtE;
    FakeWorkbenchModel model;
    WarningInfo warnings;
    int loads = 0;
};

// meta arrives by value, so forcing loadFailed to false here never changes the caller's
// StackedSiteData; the copy is then moved into the handler.
inline ProcmetaHandler handlerOf(ProcmetaData meta) {
    ProcmetaHandler h;
    meta.loadFailed = false;
    h.loadFromMemory(std::move(meta));
    return h;
}

// A CSAMT site: E channel of recording eId, H source of recording hId (sensor serial given).
inline QSharedPointer<FakeStackedSite> csamtSite(StackedSiteData& d, const QString& uuid, const QString& station,
                                                 const QString& eId, const QString& hId, const QString& serial) {
    // Start is fixed at 1600000000 seconds UTC and stop is 7200 s (two hours) later; instruments
    // "2001" and "2002" appear in the node tests as "2001 - E1" and "2002 - H1".
    d.meta.uuid = uuid;
    d.meta.processedSiteName = station;
    d.meta.processType = 4;
    d.meta.processStart = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    d.meta.processStop = d.meta.processStart.addSecs(7200);
    d.recording(CsamtE, eId, "2001");
    FakeChannel& e = d.channel(CsamtE, eId, "E1");
    e.set(ChannelDataCols::ChanDipoleName, station);
    e.set(ChannelDataCols::ChanDipoleLength, 50.0);
    e.set(ChannelDataCols::ChanDipoleCentre, 125.456);
    d.recording(CsamtH, hId, "2002");
    d.channel(CsamtH, hId, "H1").set(ChannelDataCols::ChanSensorSerial, serial);
    // The handler takes a copy of the metadata as it is now, so later changes to d.meta do not
    // reach this site.
    auto site = QSharedPointer<FakeStackedSite>::create(PSITE_CSAMT, handlerOf(d.meta));
    site->component = CsamtE;
    // Row 0 belongs to every channel; "H1" rows to this site's H source.
    site->model.wbs = {{0, "Unedited", ITEM_UNAPPROVED}, {3, hId + "H1 edit", ITEM_REJECTED}, {5, "other", ITEM_APPROVED}};
    return site;
}

// A TDEM site of recording recId, with a JEX recording when jexId is not empty.
inline QSharedPointer<FakeStackedSite> tdemSite(StackedSiteData& d, const QString& uuid, const QString& station,
                                                const QString& recId, const QString& jexId = QString()) {
    // As the CSAMT builder, but with a one-hour span (3600 s) and the station name set on the
    // recording row; the JEX recording and channel are added only when jexId is given.
    d.meta.uuid = uuid;
    d.meta.processedSiteName = station;
    d.meta.processType = 5;
    d.meta.processStart = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    d.meta.processStop = d.meta.processStart.addSecs(3600);
    d.recording(TdemChan, recId, "3001").set(RecordingDataCol::StationName, station);
    d.channel(TdemChan, recId, "T1");
    if (!jexId.isEmpty()) {
        d.recording(JexChan, jexId, "4001");
        d.channel(JexChan, jexId, "J1");
    }
    auto site = QSharedPointer<FakeStackedSite>::create(PSITE_TDEM, handlerOf(d.meta));
    site->component = TdemChan;
    // With recId "RT" the second row is named "RTT1 stack" and has id 2.
    site->model.wbs = {{0, "Unedited", ITEM_UNAPPROVED}, {2, recId + "T1 stack", ITEM_APPROVED}};
    return site;
}

// A JEX site of recording jexId with `workbenches` rows.
inline QSharedPointer<FakeStackedSite> jexSite(StackedSiteData& d, const QString& uuid, const QString& name,
                                               const QString& jexId, int workbenches) {
    // Sets no process start or stop, unlike the other two builders.
    d.meta.uuid = uuid;
    d.meta.processedSiteName = name;
    d.meta.processType = 5;
    d.recording(JexChan, jexId, "4001");
    d.channel(JexChan, jexId, "J1");
    auto site = QSharedPointer<FakeStackedSite>::create(PSITE_JEX, handlerOf(d.meta));
    site->component = JexChan;
    // Ids run 0 to workbenches - 1 with names "Jex 0", "Jex 1", ...; zero workbenches leave the
    // model empty.
    for (int i = 0; i < workbenches; ++i)
        site->model.wbs.append({unsigned(i), QStringLiteral("Jex %1").arg(i), ITEM_UNAPPROVED});
    return site;
}

} // namespace sbtest
