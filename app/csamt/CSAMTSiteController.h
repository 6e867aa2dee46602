#pragma once

#include "procmeta/ProcmetaData.h"
#include "vtlib/base/ChannelType.h"
#include "vtlib/base/ProcessingComponents.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class CalibrationModel;
class CSAMTProcessSite;
class JEXProcessSite;
class ProcessDataModel;
class RecordingModel;
class SiteControllerProxyModel;

// Builds the CSAMT sites (one per enabled electric channel, paired with the recording's H source)
// and the JEX sites (one per transmitter-current recording) of a project in memory, from the
// recording library, and keeps them in step with the library and the calibrations. Every query
// sets the site selector's filter itself and then walks its rows. GUI thread only.
class CSAMTSiteController : public QObject {
    Q_OBJECT
public:
    // One channel of a site to build.
    struct ChanRecComponent {
        QModelIndex chanIdx;
        QModelIndex recIdx; // the recording the channel belongs to
        ProcessingComponents component = ProcessingComponents(9);
    };

    CSAMTSiteController(RecordingModel* recModel, CalibrationModel* calModel, ProcessDataModel* procModel,
                        QObject* parent = nullptr);
    ~CSAMTSiteController() override;

    QList<QSharedPointer<CSAMTProcessSite>> generateCSAMTSites(const QModelIndex& recIdx);
    QList<QSharedPointer<JEXProcessSite>> generateJEXSite(const QModelIndex& recIdx);
    QModelIndex getMagSource(const QModelIndex& recIdx) const;
    QModelIndex getHChanIdx(const QModelIndex& recIdx, const QModelIndex& magIdx) const;
    QModelIndex getChan(const QModelIndex& recIdx, ChannelType type) const;
    ProcmetaData generateProcmetaData(const QList<ChanRecComponent>& components) const;
    void extractRecData(ProcmetaData& data, const ChanRecComponent& component) const;
    QSet<QString> getCSAMTSiteIDFromRec(const QString& recId);

    // Removes the CSAMT sites whose electric recording is recId, and only those.
    void deleteSitesByRecId(const QString& recId);

    SiteControllerProxyModel* siteSelector() const { return m_selector; }

public slots:
    void recsInserted(const QModelIndex& parent, int start, int last);
    void recordingRemoved(const QModelIndex& parent, int start, int last);
    void metaDataUpdated(const QString& eRecId = QString(), const QStringList& eTags = QStringList(),
                         bool updateLocation = true);
    void sensorUpdated(const QString& hRecId = QString(), const QStringList& hTags = QStringList());
    void magSourceUpdated(const QModelIndex& eRecIdx);
    void rebuildSiteFromRec(const QString& eRecId);
    // A recording whose folder could not be removed is back: the sites of the electric recordings
    // that take their magnetic channel from it, removed with it, come back too.
    void recordingRestored(const QString& recId);
    void calibrationUpdated();
    void gridOriginUpdated();
    void confirmCalibrationChange(const QModelIndex& calIndex, int actionType);

signals:
    void sitesLocationUpdated();
    void sitesOutputUpdated(QStringList uuidList);

private:
    // The CSAMT sites the selector shows now, in its row order.
    QList<QSharedPointer<CSAMTProcessSite>> selectedSites() const;
    // Removes exactly the sites the selector shows now, from the highest model row down.
    void removeSelectedSites();
    QString basePath(const QModelIndex& recIdx) const;
    // Has the calibration model read its folder before a site takes its default calibrations.
    void knowCalibrations();

    RecordingModel* m_recModel;
    CalibrationModel* m_calModel;
    ProcessDataModel* m_procModel;
    SiteControllerProxyModel* m_selector;
};
