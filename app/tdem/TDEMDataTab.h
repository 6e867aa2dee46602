#pragma once

#include "common/ItemStatus.h"
#include "procmeta/TechniqueComponents.h"
#include "sites/SiteFingerprint.h"
#include "tdem/TDEMSiteExport.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <cstdint>

class DialogProcessSite;
class ProcessDataModel;
class ProcessDataProxyModel;
class ProcessFilterModel;
class ProcessGroupModel;
class ProcessSiteFilterToolbar;
class TDEMProcessSite;
class VtBaseDblPlot;
class VtSinglePlot;

namespace Ui {
class TDEMDataTab;
}

// The "Processed TDEM Data" page of a project: the TDEM sites in a filtered tree and on a map,
// the site panel, the stack editors, and three plots (stacked waveform with the transmitter
// current, decay, resistivity) holding one group per drawn workbench. A site computes its
// workbenches synchronously; the tab draws any number of them at once. GUI thread only.
class TDEMDataTab : public QWidget {
    Q_OBJECT
public:
    TDEMDataTab(ProcessDataModel* model, const QString& projectPath, QWidget* parent = nullptr);
    ~TDEMDataTab() override;

    // The result writers' entry points; without them the export button stays disabled.
    void setExportHandler(const TDEMSiteExport& handler);

    QSharedPointer<TDEMProcessSite> getSite(const QString& siteId) const;
    void refreshUI();
    void clearSelection();
    void reconstructMap();
    void populateColourBuffer();
    void updatePlotHeader(SiteFingerprint fingerprint);
    void addSiteToPlot(SiteFingerprint fingerprint, bool zoom);
    void removeSiteFromPlot(SiteFingerprint fingerprint);
    void checkForRHOProcessing(QString message, ProcessingComponents component,
                               QSharedPointer<TDEMProcessSite> site);

    // What is drawn, for the project window and the tests.
    const QMap<SiteFingerprint, QSharedPointer<TDEMProcessSite>>& plottedSites() const { return m_plottedSites; }
    const QMap<SiteFingerprint, Qt::GlobalColor>& siteColours() const { return m_siteColours; }
    QWidget* openEditor(const QString& siteId) const { return m_openEditors.value(siteId); }
    // Whether a site built from the recording (as its TDEM or its JEX recording) is open in the
    // stack editor.
    bool recordingOpenInEditor(const QString& recId) const;
    VtBaseDblPlot* waveformPlot() const { return m_waveformPlot; }
    VtSinglePlot* decayPlot() const { return m_decayPlot; }
    VtSinglePlot* rhoPlot() const { return m_rhoPlot; }
    DialogProcessSite* siteDialog() const { return m_siteDialog; }
    ProcessSiteFilterToolbar* filterToolbar() const { return m_filterToolbar; }

signals:
    void disableSelectAllCheckBox(bool check);
    void disableToolbarExportBtn(bool disable);
    void viewRecordingRequested(QString recID);

public slots:
    void deleteWorkbench(SiteFingerprint fingerprint);
    void deleteSites(QModelIndex parent, int start, int last);
    void exportSites(bool onlySelected) const;
    void updateDialogProcessSite();
    void refreshSelectedSite(QString recID, QList<QString> chanTags);
    void invalidateJEXData(QString jexRecID);
    void selectionChanged(QList<SiteFingerprint> selectedSites, QList<SiteFingerprint> deselectedSites);
    void mapSelectionChanged(QList<QPersistentModelIndex> selectedItems);
    void setSitesSelected(bool select);
    void launchStackEditor(SiteFingerprint fp);
    void stackEditorClosed(SiteFingerprint prevActiveFp, SiteFingerprint curActiveFp);
    void updateWidgets(SiteFingerprint prev, SiteFingerprint cur);
    void saveToCsv();
    void itemStateChanged(SiteFingerprint fp, ItemStatus status, QString name, QString notes);
    void setActiveWorkbench(SiteFingerprint fingerprint);
    void removeWorkbench(SiteFingerprint fingerprint, uint32_t newActiveWb);
    void exportProcessSite(SiteFingerprint fingerprint);
    void changeProcGroupData(QVariant currentData);

private:
    void initConnections();
    // Runs checkForRHOProcessing with the message that fits the site's links.
    void checkSiteMetadata(const QSharedPointer<TDEMProcessSite>& site);
    QString workbenchName(const QSharedPointer<TDEMProcessSite>& site, unsigned workbenchId) const;
    void setSubTitles(const QString& text);
    void addTimeGatesOf(const SiteFingerprint& fingerprint, const QSharedPointer<TDEMProcessSite>& site);
    void updateExportButton();

    Ui::TDEMDataTab* ui = nullptr;
    VtBaseDblPlot* m_waveformPlot = nullptr;
    VtSinglePlot* m_decayPlot = nullptr;
    VtSinglePlot* m_rhoPlot = nullptr;
    ProcessDataModel* m_dataModel = nullptr;
    ProcessDataProxyModel* m_proxyModel = nullptr;
    QMap<SiteFingerprint, QSharedPointer<TDEMProcessSite>> m_plottedSites;
    QMap<SiteFingerprint, Qt::GlobalColor> m_siteColours;
    QMap<SiteFingerprint, int> m_waveformGroups;
    QMap<SiteFingerprint, int> m_decayGroups;
    QMap<SiteFingerprint, int> m_rhoGroups;
    QMap<QString, QWidget*> m_openEditors;
    // True while editors of leaving sites close: their report finds the site going.
    bool m_removingSites = false;
    ProcessFilterModel* m_filterModel = nullptr;
    ProcessGroupModel* m_groupModel = nullptr;
    ProcessSiteFilterToolbar* m_filterToolbar = nullptr;
    DialogProcessSite* m_siteDialog = nullptr;
    QList<Qt::GlobalColor> m_colourBuffer;
    // The axis ranges of each drawn entry, by TDEMProcessSite::TDEMDataTypeRanges.
    QMap<SiteFingerprint, QVector<QPair<double, double>>> m_entryRanges;
    TDEMSiteExport m_export;
};
