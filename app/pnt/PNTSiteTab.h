#pragma once

#include "common/ItemStatus.h"
#include "common/ProcParams.h"
#include "sites/SiteFingerprint.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/MatrixMT.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QWidget>

#include <map>
#include <vector>

class DialogProcessSite;
class PNTProcSiteTree;
class PNTProcessSite;
class QSplitter;
class SensorProxyModel;
class VtGraph;
class VtPntPlot;

// The project's "Processed PNT Data" tab: the noise-test sites, the status panel of the selected
// one and the plot of one channel pair of it, live while the site is processed.
class PNTSiteTab : public QWidget {
    Q_OBJECT
public:
    PNTSiteTab(SensorProxyModel* sensorModel, QList<QSharedPointer<PNTProcessSite>> sites,
               QWidget* parent = nullptr);
    ~PNTSiteTab() override;

    VtPntPlot* plot() const { return m_plot; }
    PNTProcSiteTree* tree() const { return m_tree; }
    DialogProcessSite* panel() const { return m_panel; }
    QString currentSiteId() const { return m_currentSiteId; }
    QSharedPointer<PNTProcessSite> site(const QString& id) const { return m_sites.value(id); }
    // The proposed file name of the CSV export of the plotted pair of that site.
    QString proposedCsvName(const QString& siteName) const;

signals:
    void siteCancelRequested(QString uuid);

public slots:
    void newSiteAdded(QSharedPointer<PNTProcessSite> site, bool isExisting);
    void updateSiteProgress(QString uuid, int progress);
    void updateLiveResults(QString uuid, std::map<double, MatrixMT> avgCrossPowerDump);
    void finishAndSave(QString id, ProcParams params, std::map<double, std::vector<CrossPowerOut_t>> cpDump);
    void removeInvalidSite(QString uuid);
    void cancelSite(QString uuid);
    void deleteSite(QString uuid);
    void selectSite(QSharedPointer<PNTProcessSite> site, bool isExisting = false);
    void updatePlotter(QSharedPointer<PNTProcessSite> site, bool channelsChanged = false);
    void itemStateChanged(SiteFingerprint uuid, ItemStatus status, QString name, QString notes);
    void saveCSV();
    void openMetaDataViewer(QString siteUUID);
    void saveSettings();

protected:
    void showEvent(QShowEvent* event) override;
    void loadSettings();
    void setupConnections();
    void deleteUIData(QString uuid);

private:
    // Like the other pages, the page shows with a site drawn: the first in the list's order,
    // while the user has chosen none.
    void showFirstSite();
    void drawReferenceCurves(const QSharedPointer<PNTProcessSite>& site, int channel1, int channel2);

    QString m_currentSiteId;
    VtPntPlot* m_plot = nullptr;
    PNTProcSiteTree* m_tree = nullptr;
    DialogProcessSite* m_panel = nullptr;
    QSplitter* m_treeSplitter = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    SensorProxyModel* m_sensorModel;
    QMap<QString, QSharedPointer<PNTProcessSite>> m_sites;
    // Runs the user cancelled whose finish may still be on its way.
    QSet<QString> m_cancelled;
};
