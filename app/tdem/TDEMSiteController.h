#pragma once

#include "procmeta/ProcmetaData.h"
#include "tdem/ChanRecComponent.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QSharedPointer>

class ProcessDataModel;
class RecordingModel;
class SiteControllerProxyModel;
class TDEMProcessSite;

// Turns the TDEM recordings of a project's recording library into TDEM sites, one per switched-on
// magnetic channel with the JEX recording linked to the recording, and keeps the processed-data
// model in step when recordings go away. Nothing is written to disk.
class TDEMSiteController : public QObject {
    Q_OBJECT
public:
    TDEMSiteController(RecordingModel* recordings, ProcessDataModel* sites, QObject* parent = nullptr);
    ~TDEMSiteController() override;

    // Builds and inserts, in one go, the sites of every listed recording that has none yet.
    void generateSites(QList<QModelIndex> recordings);
    QList<QSharedPointer<TDEMProcessSite>> generateSites(const QModelIndex& recording);
    // The first component must be the TDEM channel.
    ProcmetaData generateProcmetaData(QList<ChanRecComponent> components);
    void extractRecData(ProcmetaData& metadata, ChanRecComponent component);

public slots:
    // Before recordings leave the library: their sites go first, and TDEM recordings that lose
    // their JEX recording get new sites without transmitter data.
    void removeSites(const QModelIndex& parent, int start, int last);
    // Recordings read again: the sites of a TDEM recording that has grown take its new stop and
    // stacks, and sitesGrown names their channels.
    void followRecordings(const QModelIndex& topLeft, const QModelIndex& bottomRight);

signals:
    void sitesGrown(QString recId, QList<QString> chanTags);

private:
    RecordingModel* m_recordings;
    ProcessDataModel* m_sites;
    SiteControllerProxyModel* m_siteProxy;
};
