#pragma once

#include "common/ItemStatus.h"
#include "csamt/CSAMTSiteExport.h"
#include "sites/SiteFingerprint.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>

class CSAMTProcessOutput;
class CSAMTProcessSite;
class CSAMTSiteController;
class DialogProcessSite;
class ProcessDataModel;
class ProcessDataProxyModel;
class ProcessFilterModel;
class ProcessGroupModel;
class ProcessSiteFilterToolbar;
class QEventLoop;
class StackRejectionDialog;
class VtCustomDblPlot;

namespace Ui {
class CSAMTDataTab;
}

// The "Processed CSAMT Data" page of a project: the CSAMT and JEX sites in a tree and on a map,
// the site editor, and one double plot holding one group per picked workbench. A site computes a
// workbench's result in the thread pool; the tab waits for it in a local event loop with itself
// disabled, so every addition runs after the one before. GUI thread only.
class CSAMTDataTab : public QWidget {
    Q_OBJECT
public:
    CSAMTDataTab(ProcessDataModel* model, CSAMTSiteController* controller, const QString& projectPath,
                 QWidget* parent = nullptr);
    ~CSAMTDataTab() override;

    // The export subsystem's entry points; without them an export tells the user it is missing.
    void setExportHandler(const CSAMTSiteExport& handler) { m_export = handler; }

    void reconstructMap();
    void cancelCsamtProcFutures();
    void addSiteToPlot(const SiteFingerprint& fp, bool highlight);
    void removeSiteFromPlot(SiteFingerprint fp);
    void refreshUI();
    void updatePlotHeader(SiteFingerprint fp, bool selectMode);
    void updateDialogProcessSite();
    void removeHighlightedSite();
    QSharedPointer<CSAMTProcessSite> getSite(const QString& siteId) const;
    SiteFingerprint getFingerPrintFromGrpIdx(int groupIdx) const;

    // The plotted workbenches with their plot groups, in fingerprint order.
    const QMap<SiteFingerprint, int>& plotGroups() const { return m_plotGroups; }
    SiteFingerprint selectedFingerprint() const { return m_selectedFp; }
    StackRejectionDialog* openEditor(const QString& siteId) const { return m_openEditors.value(siteId); }
    VtCustomDblPlot* plot() const { return m_plot; }

signals:
    void disableSelectAllCheckBox(bool check);
    void disableToolbarExportBtn(bool disable);

public slots:
    void updatePlots(QStringList uuids);
    void selectionChanged(QList<SiteFingerprint> selectedSites, QList<SiteFingerprint> deselectedSites);
    void mapSelectionChanged(QList<QPersistentModelIndex> items);
    void setSitesSelected(bool select);
    void blockWidgetSignals(bool tf);
    void changeSearchBarText(QVariant searchData);
    void changeProcFilterData(QVariant currentData);
    void changeProcGroupData(QVariant currentData);
    void updatePlotMetadata(SiteFingerprint fp);
    void newGeoModeRequested();
    void clearSelection();

    void deleteWorkbench(SiteFingerprint fingerprint);
    void removeWorkbench(SiteFingerprint fingerprint, uint32_t newActiveWb);
    void setActiveWorkbench(SiteFingerprint fingerprint);
    void updateWidgets(SiteFingerprint prev, SiteFingerprint cur);
    void launchStackEditor(SiteFingerprint fp);
    void stackEditorClosed(SiteFingerprint prevActiveFp, SiteFingerprint curActiveFp);
    void itemStateChanged(SiteFingerprint fp, ItemStatus status, QString name, QString notes);
    void deleteSites(QModelIndex parent, int start, int last);
    void openMetaDataViewer(QString siteUUID);
    void exportProcessSite(SiteFingerprint fingerprint);
    void exportSites(bool onlySelected);
    void saveToCsv();

private:
    void initConnections();
    // The step that puts one computed output of `from` on the plot; nothing is drawn when `from`
    // is no longer the page's site of that id (removed or rebuilt while it computed).
    void plotOutput(const SiteFingerprint& fp, bool highlight, const CSAMTProcessSite* from,
                    CSAMTProcessOutput* output, const QString& errorStr);
    void highlightEntry(int index);
    void setMultipleHeader();
    QString wbName(const SiteFingerprint& fp) const;
    QString labelOf(const SiteFingerprint& fp) const;
    bool siteShown(const QString& siteId) const;
    void runExport(const CSAMTSiteExport::Request& request);

    Ui::CSAMTDataTab* m_ui = nullptr;
    ProcessFilterModel* m_filterModel = nullptr;
    ProcessGroupModel* m_groupModel = nullptr;
    ProcessSiteFilterToolbar* m_filterToolbar = nullptr;
    DialogProcessSite* m_siteEditor = nullptr;
    ProcessDataModel* m_dataModel = nullptr;
    CSAMTSiteController* m_siteController = nullptr;
    ProcessDataProxyModel* m_proxyModel = nullptr;
    VtCustomDblPlot* m_plot = nullptr;
    SiteFingerprint m_selectedFp;
    // The loop addSiteToPlot waits in, on its own stack; quit through this pointer.
    QEventLoop* m_waitLoop = nullptr;
    // The site whose result that loop waits for.
    QString m_waitingSiteId;
    bool m_cancelRequested = false;
    // While sites leave the model, a closing editor is only forgotten.
    bool m_removingSites = false;
    QMap<SiteFingerprint, int> m_plotGroups;
    QMap<QString, StackRejectionDialog*> m_openEditors;
    CSAMTSiteExport m_export;
};
